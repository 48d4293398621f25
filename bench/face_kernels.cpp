// Benchmarks of the face finder: one search on a 24-megapixel portrait, and loading the models, the first
// time (nothing prepared yet), from the prepared copies, and as dlib reads them itself.
#include "face/FaceFinder.h"
#include "face/LandmarkModel.h"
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

// The portrait as brevlin-sheet first looks at it: decoded at an eighth, 500 x 750.
const QImage& Glance()
{
    static const QImage glance = Portrait().scaled(500, 750, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return glance;
}

// One search: in the whole picture (0), or in the eighth brevlin-sheet decodes for it (1).
void BM_FaceFind(benchmark::State& state)
{
    static FaceFinder finder;
    finder.SetCacheFolder(CacheFolder().path());
    if (!finder.Load()) {
        state.SkipWithError(qPrintable(finder.LoadError()));
        return;
    }
    const QImage& picture = state.range(0) ? Glance() : Portrait();
    for (auto _ : state) {
        const FaceSearch search = finder.Find(picture, Portrait().size());
        if (search.status != FaceStatus::Found)
            state.SkipWithError("no face found");
        benchmark::DoNotOptimize(search.marks.chin);
    }
}

// One fit of the 68 landmarks to the face in the eighth of the portrait, with the prepared model opened once
// (0), or opened afresh and fitted (1), as a new program finds it. The fit reads the leaves it needs from the
// prepared copy's file, so the two differ by the opening; what a new process saves by not touching the mapped
// leaves (the first touch of a page is dear on some virtual machines) shows only in a new process:
// `BREVLIN_TIMING=1 brevlin-sheet frame` and bench/frame-bench.sh.
void BM_LandmarkFit(benchmark::State& state)
{
    {
        FaceFinder first;
        first.SetCacheFolder(CacheFolder().path());
        first.Load();
    }
    const QImage grey = Glance().convertToFormat(QImage::Format_Grayscale8);
    const GreyView view { grey.constBits(), grey.width(), grey.height(), long(grey.bytesPerLine()) };
    const FaceBox box { 161, 185, 376, 400 };  // where the detector finds Grace Hopper's face in it
    QString error;
    std::unique_ptr<LandmarkModel> model;
    for (auto _ : state) {
        if (!model || state.range(0)) {
            state.PauseTiming();
            model.reset();
            state.ResumeTiming();
            model = LandmarkModel::Open(QString::fromLatin1(kModel), CacheFolder().path(), &error);
        }
        if (!model) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(model->Fit(view, box));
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

BENCHMARK(BM_FaceFind)->ArgName("glance")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LandmarkFit)->ArgName("mapped_afresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceModelLoad)->ArgName("prepared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlibDetectorBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlibDetectorRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DlibLandmarkRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
