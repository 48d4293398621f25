// Benchmarks of the face finder: one search on a 24-megapixel portrait, and loading the models, the first
// time (nothing prepared yet), from the prepared copies, and as dlib reads them itself.
#include "face/FaceFinder.h"
#include "sheet/PictureFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <cstdlib>
#include <sstream>

namespace {

// matplotlib's portrait of Grace Hopper (python-matplotlib-data), enlarged and cut to 4000 x 6000.
const char* const kPortrait = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";
const char* const kModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

const QImage& Portrait()
{
    static const QImage picture = [] {
        const QImage small = LoadPictureFile(QString::fromLatin1(kPortrait)).picture;
        if (small.isNull()) {
            std::fprintf(stderr, "%s is missing: install python-matplotlib-data\n", kPortrait);
            std::exit(1);
        }
        const QImage tall = small.scaledToHeight(6000, Qt::SmoothTransformation);
        return tall.copy((tall.width() - 4000) / 2, 0, 4000, 6000).convertToFormat(QImage::Format_ARGB32);
    }();
    return picture;
}

QTemporaryDir& CacheFolder()
{
    static QTemporaryDir folder;
    return folder;
}

void BM_FaceFind(benchmark::State& state)
{
    static FaceFinder finder;
    finder.SetCacheFolder(CacheFolder().path());
    if (!finder.Load()) {
        state.SkipWithError(qPrintable(finder.LoadError()));
        return;
    }
    const QImage& picture = Portrait();
    for (auto _ : state) {
        const FaceSearch search = finder.Find(picture);
        if (search.status != FaceStatus::Found)
            state.SkipWithError("no face found");
        benchmark::DoNotOptimize(search.marks.chin);
    }
}

// Both models, as a fresh program loads them: with no prepared copies (each run writes them to an empty
// folder), or with the copies a first run left.
void BM_FaceModelLoad(benchmark::State& state)
{
    const bool prepared = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir fresh;
        const QString folder = prepared ? CacheFolder().path() : fresh.path();
        if (prepared) {
            FaceFinder first;
            first.SetCacheFolder(folder);
            first.Load();
        }
        state.ResumeTiming();
        FaceFinder finder;
        finder.SetCacheFolder(folder);
        if (!finder.Load())
            state.SkipWithError(qPrintable(finder.LoadError()));
    }
}

// What dlib itself takes: building the face detector from the text it carries, reading a serialised one, and
// reading the landmark model.
void BM_DlibDetectorBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(dlib::get_frontal_face_detector());
}

void BM_DlibDetectorRead(benchmark::State& state)
{
    std::ostringstream out;
    dlib::serialize(dlib::get_frontal_face_detector(), out);
    const std::string serialised = out.str();
    for (auto _ : state) {
        std::istringstream in(serialised);
        dlib::frontal_face_detector detector;
        dlib::deserialize(detector, in);
        benchmark::DoNotOptimize(detector);
    }
}

void BM_DlibLandmarkRead(benchmark::State& state)
{
    for (auto _ : state) {
        dlib::shape_predictor landmarks;
        dlib::deserialize(kModel) >> landmarks;
        benchmark::DoNotOptimize(landmarks);
    }
}

} // namespace

BENCHMARK(BM_FaceFind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceModelLoad)->ArgName("prepared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlibDetectorBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlibDetectorRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlibLandmarkRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
