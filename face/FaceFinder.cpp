// The face finder: dlib's HOG face detector and 68-point landmark cascade on a reduced grey copy of the picture.
//
// How a search goes: the picture is reduced by a whole factor to a grey copy whose longer side is about
// kFirstSide pixels (each grey pixel the mean of a block of the picture), reduced further by area when the
// whole factor leaves it much longer, and the detector looks for faces there. A portrait's face fills a good
// part of the picture, so it is found at that size, which is what keeps a search fast. When none is found, a
// larger copy (kSecondSide) is searched for a smaller face; then the first copy turned a quarter each way, to
// tell a picture lying on its side from one without a face. On the one face found, the landmark cascade places
// 68 points; the eye centres are the means of each eye's six points, the chin is the lowest point of the jaw
// line, and the crown is estimated from those.
#include "face/FaceFinder.h"

#include "face/LandmarkModel.h"
#include "sheet/Parallel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/revision.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <sstream>

namespace {

// Where Debian's libdlib-data installs the 68-point landmark model; BREVLIN_FACE_MODEL names another file.
constexpr const char* kLandmarkModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// The longer side, in pixels, of the grey copies searched: the detector finds faces from about 80 pixels
// high (its box, brows to chin), so the first copy finds a face of a sixth of the picture's longer side and
// more, the second one of a twentieth: a head a tenth as high as the picture. Smaller faces give NoFace.
constexpr int kFirstSide = 480;
constexpr int kSecondSide = 1600;
// Twice the height of the smallest face the detector finds, in working pixels: a face this high in a copy
// shows any other face half as high or more. A face of at least kSeesSecondFaces shows those of 4/7 of its
// height and more, which is taken as enough: a finer copy for the last few percent would double the time.
constexpr double kTwiceSmallestFace = 160;
constexpr long kSeesSecondFaces = 140;
// A picture smaller than the first copy is enlarged at most this many times.
constexpr int kMostEnlargement = 4;
// Faces smaller than this share of the largest one are people in the background, not a second sitter.
constexpr double kBackgroundFace = 1.0 / 3.0;
// How sure the detector must be of a face beside the sitter's to count it (its own scale: 0 is its threshold,
// clear faces score from about 0.5).
constexpr double kSecondFaceConfidence = 0.3;
// An eye line tilted further than this is a head rolled to the side, or a picture turned.
constexpr double kMostRollDegrees = 35;
// A roll below this many degrees is left as the landmark cascade finds it.
constexpr double kRollLeft = 4;
// The crown lies on the line from the chin through the midpoint of the eyes, this many times as far from the
// chin as the eyes are. Measured by eye on two portraits: 2.15 to the top of a full head of hair
// (scikit-image's astronaut), 2.22 to the top of a peaked cap (matplotlib's Grace Hopper).
constexpr double kCrownFromChin = 2.2;

using Grey = dlib::array2d<unsigned char>;

// Below this many picture pixels read, a grey copy is made on the calling thread alone.
constexpr int64_t kParallelSamples = int64_t(4) << 20;

// A grey copy of `picture` reduced by the whole factor `factor`: each grey pixel is the mean of a
// factor x factor block; in blocks of 6 and more a regular grid of 2 x 2 to 5 x 5 of the block's pixels stands
// for it, which reads a fraction of a large picture's rows and still keeps the detector's edges clean.
Grey ReducedGrey(const QImage& source, int factor)
{
    QImage picture = source;
    const QImage::Format format = picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_Grayscale8)
        picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const int width = picture.width() / factor;
    const int height = picture.height() / factor;
    Grey reduced(height, width);
    const int step = std::max(1, factor / 3);
    const int samples = (factor + step - 1) / step;
    const uint32_t count = uint32_t(samples * samples);
    const auto row = [&](int y) {
        unsigned char* out = &reduced[y][0];
        for (int x = 0; x < width; ++x) {
            uint32_t sum = 0;
            for (int dy = 0; dy < factor; dy += step) {
                const uchar* line = picture.constScanLine(y * factor + dy);
                if (grey) {
                    for (int dx = 0; dx < factor; dx += step)
                        sum += uint32_t(line[x * factor + dx]) << 8;
                } else {
                    const auto* pixels = reinterpret_cast<const QRgb*>(line) + x * factor;
                    for (int dx = 0; dx < factor; dx += step) {
                        const QRgb rgb = pixels[dx];
                        sum += uint32_t(qRed(rgb)) * 77 + uint32_t(qGreen(rgb)) * 150 + uint32_t(qBlue(rgb)) * 29;
                    }
                }
            }
            out[x] = static_cast<unsigned char>((sum / count + 128) >> 8);
        }
    };
    // A small copy (an eighth of a photo: well under a millisecond) is made here: starting a thread for a
    // share of it costs more, and more still when the other core is busy decoding the picture for the photo.
    if (int64_t(width) * height * count < kParallelSamples) {
        for (int y = 0; y < height; ++y)
            row(y);
    } else {
        ParallelRows(0, height, row);
    }
    return reduced;
}

// `grey` turned a quarter: clockwise or counter-clockwise.
Grey QuarterTurned(const Grey& grey, bool clockwise)
{
    const long rows = grey.nr();
    const long columns = grey.nc();
    Grey turned(columns, rows);
    for (long y = 0; y < columns; ++y)
        for (long x = 0; x < rows; ++x)
            turned[y][x] = clockwise ? grey[rows - 1 - x][y] : grey[x][columns - 1 - y];
    return turned;
}

// `grey` enlarged `times` times, bilinear, pixel centres kept in place.
Grey Enlarged(const Grey& grey, int times)
{
    const long rows = grey.nr();
    const long columns = grey.nc();
    Grey enlarged(rows * times, columns * times);
    for (long y = 0; y < enlarged.nr(); ++y) {
        const double sy = std::clamp((y + 0.5) / times - 0.5, 0.0, double(rows - 1));
        const long y0 = std::min(long(sy), rows - 1);
        const long y1 = std::min(y0 + 1, rows - 1);
        const double fy = sy - double(y0);
        for (long x = 0; x < enlarged.nc(); ++x) {
            const double sx = std::clamp((x + 0.5) / times - 0.5, 0.0, double(columns - 1));
            const long x0 = std::min(long(sx), columns - 1);
            const long x1 = std::min(x0 + 1, columns - 1);
            const double fx = sx - double(x0);
            const double top = grey[y0][x0] + fx * (grey[y0][x1] - grey[y0][x0]);
            const double bottom = grey[y1][x0] + fx * (grey[y1][x1] - grey[y1][x0]);
            enlarged[y][x] = static_cast<unsigned char>(std::lround(top + fy * (bottom - top)));
        }
    }
    return enlarged;
}

QPointF Mean(const std::vector<QPointF>& points, int first, int count)
{
    QPointF sum;
    for (int i = first; i < first + count; ++i)
        sum += points[size_t(i)];
    return sum / count;
}

QString DefaultCacheFolder()
{
    const QString own = qEnvironmentVariable("BREVLIN_FACE_CACHE");
    if (!own.isEmpty())
        return own;
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/brevlin");
}

} // namespace

const char* FaceStatusText(FaceStatus status)
{
    switch (status) {
    case FaceStatus::Found:
        return "face found";
    case FaceStatus::NoFace:
        return "no face found";
    case FaceStatus::SeveralFaces:
        return "several faces";
    case FaceStatus::Turned:
        return "the face is turned";
    case FaceStatus::ModelUnavailable:
        return "the face models could not be read";
    }
    return "unknown";
}

struct FaceFinder::Models {
    std::mutex mutex;  // held while loading
    std::atomic<bool> tried { false };
    bool loaded = false;
    QString error;
    QString cacheFolder = DefaultCacheFolder();
    dlib::frontal_face_detector detector;
    std::unique_ptr<LandmarkModel> landmarks;
};

namespace {

// The prepared copy of the face detector: a header, the SHA-256 of the rest, then dlib's serialisation of the
// detector. dlib builds the detector from text it carries, which takes most of a second; reading this copy
// takes milliseconds. The hash keeps a damaged copy from ever reaching dlib's reader.
constexpr char kDetectorMagic[8] = { 'B', 'V', 'N', 'F', 'H', 'O', 'G', '1' };

QString DetectorCachePath(const QString& cacheFolder)
{
    return QDir(cacheFolder).filePath(QStringLiteral("face-detector-dlib%1.%2.dat").arg(DLIB_MAJOR_VERSION).arg(DLIB_MINOR_VERSION));
}

bool ReadDetector(const QString& path, dlib::frontal_face_detector& detector)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > (64 << 20))
        return false;
    const QByteArray bytes = file.readAll();
    constexpr qsizetype head = sizeof kDetectorMagic + 32;
    if (bytes.size() <= head || !bytes.startsWith(QByteArrayView(kDetectorMagic, sizeof kDetectorMagic))
        || QCryptographicHash::hash(bytes.mid(head), QCryptographicHash::Sha256) != bytes.mid(sizeof kDetectorMagic, 32))
        return false;
    try {
        std::istringstream in(bytes.mid(head).toStdString());
        dlib::deserialize(detector, in);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteDetector(const QString& path, const dlib::frontal_face_detector& detector)
{
    std::ostringstream out;
    dlib::serialize(detector, out);
    const std::string serialised = out.str();
    const QByteArray payload(serialised.data(), qsizetype(serialised.size()));
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly))
        return;
    file.write(kDetectorMagic, sizeof kDetectorMagic);
    file.write(QCryptographicHash::hash(payload, QCryptographicHash::Sha256));
    file.write(payload);
    file.commit();
}

} // namespace

FaceFinder::FaceFinder()
    : m_models(std::make_unique<Models>())
{
}

FaceFinder::~FaceFinder() = default;

void FaceFinder::SetCacheFolder(const QString& folder)
{
    const std::lock_guard lock(m_models->mutex);
    m_models->cacheFolder = folder;
}

bool FaceFinder::Load() { return LoadedModels().loaded; }

QString FaceFinder::LoadError() const
{
    const std::lock_guard lock(m_models->mutex);
    return m_models->error;
}

FaceFinder::Models& FaceFinder::LoadedModels() const
{
    Models& models = *m_models;
    if (models.tried.load(std::memory_order_acquire))
        return models;
    const std::lock_guard lock(models.mutex);
    if (models.tried.load(std::memory_order_relaxed))
        return models;
    QString path = qEnvironmentVariable("BREVLIN_FACE_MODEL");
    if (path.isEmpty())
        path = QString::fromLatin1(kLandmarkModel);
    models.landmarks = LandmarkModel::Open(path, models.cacheFolder, &models.error);
    if (models.landmarks && models.landmarks->Parts() != 68) {
        models.error = QStringLiteral("The face landmark model %1 does not place 68 points.").arg(path);
        models.landmarks.reset();
    }
    if (models.landmarks) {
        const QString detectorPath = models.cacheFolder.isEmpty() ? QString() : DetectorCachePath(models.cacheFolder);
        if (!ReadDetector(detectorPath, models.detector)) {
            models.detector = dlib::get_frontal_face_detector();
            if (!detectorPath.isEmpty())
                WriteDetector(detectorPath, models.detector);
        }
        models.loaded = true;
    }
    models.tried.store(true, std::memory_order_release);
    return models;
}

namespace {

// The faces in `grey` of a size comparable to the largest one's, the most certain first. A second face counts
// only when the detector is fairly sure of it: patterns it barely takes for a face (a badge, a print on a shirt)
// are common in large copies of a portrait.
std::vector<dlib::rectangle> ComparableFaces(dlib::frontal_face_detector& detector, const Grey& grey)
{
    if (grey.nr() < 40 || grey.nc() < 40)
        return {};
    std::vector<dlib::rect_detection> found;
    detector(grey, found);
    std::vector<dlib::rectangle> faces;
    if (found.empty())
        return faces;
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.detection_confidence > b.detection_confidence; });
    long largest = 0;
    for (const dlib::rect_detection& face : found)
        largest = std::max(largest, long(face.rect.height()));
    for (const dlib::rect_detection& face : found)
        if (double(face.rect.height()) >= largest * kBackgroundFace && (faces.empty() || face.detection_confidence >= kSecondFaceConfidence))
            faces.push_back(face.rect);
    return faces;
}

// One working copy searched: how many picture pixels a working pixel spans, its pixels and the comparable
// faces found there, in its pixels. The detector may have looked at a smaller copy of it (`searched`), whose
// pixels span `detection` picture pixels; without one, `searched` is empty and `detection` is `scale`.
struct Pass {
    double scale = 0;
    double detection = 0;
    Grey grey;
    Grey searched;
    std::vector<dlib::rectangle> faces;

    const Grey& Searched() const { return searched.size() ? searched : grey; }
};

// `grey` reduced to `columns` x `rows` by area: each pixel is the mean of the part of `grey` it covers. Row by
// row, each from the source rows it covers, so that nothing beyond one line is held on the side.
Grey Shrunk(const Grey& grey, long columns, long rows)
{
    // The source pixels a target pixel covers along one axis: the first, and the weights of it and those
    // after it, which add up to 1.
    struct Spans {
        std::vector<long> first;
        std::vector<size_t> begin;  // into weights; one more than targets
        std::vector<float> weights;
    };
    const auto spans = [](long from, long to) {
        Spans result;
        const double ratio = double(from) / double(to);
        for (long i = 0; i < to; ++i) {
            const double start = double(i) * ratio;
            const double end = std::min(double(from), double(i + 1) * ratio);
            result.first.push_back(long(start));
            result.begin.push_back(result.weights.size());
            for (long j = long(start); double(j) < end; ++j)
                result.weights.push_back(float((std::min(end, double(j + 1)) - std::max(start, double(j))) / ratio));
        }
        result.begin.push_back(result.weights.size());
        return result;
    };
    const Spans across = spans(grey.nc(), columns);
    const Spans down = spans(grey.nr(), rows);
    std::vector<float> line(size_t(grey.nc()));
    Grey shrunk(rows, columns);
    for (long y = 0; y < rows; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        for (size_t k = down.begin[size_t(y)]; k < down.begin[size_t(y) + 1]; ++k) {
            const unsigned char* source = &grey[down.first[size_t(y)] + long(k - down.begin[size_t(y)])][0];
            const float weight = down.weights[k];
            for (long x = 0; x < grey.nc(); ++x)
                line[size_t(x)] += weight * float(source[x]);
        }
        unsigned char* target = &shrunk[y][0];
        for (long x = 0; x < columns; ++x) {
            const float* source = line.data() + across.first[size_t(x)];
            float sum = 0;
            for (size_t k = across.begin[size_t(x)]; k < across.begin[size_t(x) + 1]; ++k)
                sum += across.weights[k] * source[k - across.begin[size_t(x)]];
            target[x] = static_cast<unsigned char>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return shrunk;
}

// Searches a copy of `picture` reduced by the whole factor `factor`; a `factor` below 1 enlarges a picture
// smaller than the first copy to about that copy's size (a reduced copy handed in by the caller). With
// `longest`, the detector looks at that copy reduced further to `longest` pixels on its longer side when the
// whole factor leaves it much longer (a picture decoded at an eighth, 750 pixels high, is searched at 480:
// the detector's time grows with the pixels), and the faces it finds are placed in the copy's pixels.
Pass Search(dlib::frontal_face_detector& detector, const QImage& picture, int factor, long longest = 0)
{
    Pass pass;
    if (factor >= 1) {
        pass.scale = factor;
        pass.grey = ReducedGrey(picture, factor);
    } else {
        const int longSide = std::max(picture.width(), picture.height());
        const int times = std::clamp((kFirstSide + longSide / 2) / longSide, 1, kMostEnlargement);
        pass.scale = 1.0 / times;
        pass.grey = times > 1 ? Enlarged(ReducedGrey(picture, 1), times) : ReducedGrey(picture, 1);
    }
    pass.detection = pass.scale;
    const long longSide = std::max(pass.grey.nc(), pass.grey.nr());
    if (longest > 0 && longSide > longest * 5 / 4) {
        const double ratio = double(longSide) / double(longest);
        const long columns = std::max(1L, std::lround(double(pass.grey.nc()) / ratio));
        const long rows = std::max(1L, std::lround(double(pass.grey.nr()) / ratio));
        pass.searched = Shrunk(pass.grey, columns, rows);
        pass.detection = pass.scale * ratio;
        const double rx = double(pass.grey.nc()) / double(columns);
        const double ry = double(pass.grey.nr()) / double(rows);
        for (const dlib::rectangle& face : ComparableFaces(detector, pass.searched))
            pass.faces.emplace_back(std::lround(double(face.left()) * rx), std::lround(double(face.top()) * ry),
                std::lround(double(face.right() + 1) * rx) - 1, std::lround(double(face.bottom() + 1) * ry) - 1);
        return pass;
    }
    pass.faces = ComparableFaces(detector, pass.grey);
    return pass;
}

// The marks of the one face of `pass`, in the pixels of a picture of `upright`, or the reason there are none.
// The angle of the line from the first eye's six points to the second's, in degrees, clockwise.
double Roll(const std::vector<QPointF>& shape)
{
    const QPointF line = Mean(shape, 42, 6) - Mean(shape, 36, 6);
    return std::atan2(line.y(), line.x()) * 180 / std::numbers::pi;
}

// The square of `size` pixels of `grey` around `centre`, turned by `degrees` (bilinear; black outside).
Grey TurnedCrop(const Grey& grey, QPointF centre, double degrees, long size)
{
    const double c = std::cos(degrees * std::numbers::pi / 180);
    const double s = std::sin(degrees * std::numbers::pi / 180);
    const double half = double(size) / 2;
    Grey crop(size, size);
    for (long v = 0; v < size; ++v)
        for (long u = 0; u < size; ++u) {
            const double du = double(u) - half;
            const double dv = double(v) - half;
            const double x = centre.x() + c * du - s * dv;
            const double y = centre.y() + s * du + c * dv;
            const long x0 = long(std::floor(x));
            const long y0 = long(std::floor(y));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= grey.nc() || y0 + 1 >= grey.nr()) {
                crop[v][u] = 0;
                continue;
            }
            const double fx = x - double(x0);
            const double fy = y - double(y0);
            const double top = grey[y0][x0] + fx * (grey[y0][x0 + 1] - grey[y0][x0]);
            const double bottom = grey[y0 + 1][x0] + fx * (grey[y0 + 1][x0 + 1] - grey[y0 + 1][x0]);
            crop[v][u] = static_cast<unsigned char>(std::lround(top + fy * (bottom - top)));
        }
    return crop;
}

// The landmarks of the face in `box`, and the face's roll in degrees. The cascade starts from an upright mean
// shape and follows a head tilted by more than about 20 degrees only part of the way (a head tilted by 35 degrees
// comes out at 14), so the face is turned upright by the roll found so far and fitted again, until the roll left
// is small.
std::vector<QPointF> UprightFit(const LandmarkModel& landmarks, const Grey& grey, const dlib::rectangle& box, double& roll)
{
    const GreyView view { &grey[0][0], grey.nc(), grey.nr(), long(grey.width_step()) };
    std::vector<QPointF> shape = landmarks.Fit(view, FaceBox { box.left(), box.top(), box.right(), box.bottom() });
    roll = Roll(shape);
    if (!std::isfinite(roll) || std::abs(roll) < kRollLeft)
        return shape;
    const QPointF centre((double(box.left()) + double(box.right())) / 2, (double(box.top()) + double(box.bottom())) / 2);
    const long size = 2 * std::max(long(box.width()), long(box.height()));
    const long left = size / 2 - long(box.width()) / 2;
    const long top = size / 2 - long(box.height()) / 2;
    const FaceBox centred { left, top, left + long(box.width()) - 1, top + long(box.height()) - 1 };
    for (int round = 0; round < 4; ++round) {
        const Grey crop = TurnedCrop(grey, centre, roll, size);
        std::vector<QPointF> turned = landmarks.Fit(GreyView { &crop[0][0], crop.nc(), crop.nr(), long(crop.width_step()) }, centred);
        const double left_over = Roll(turned);
        if (!std::isfinite(left_over))
            break;
        // Back into the grey copy's pixels.
        const double c = std::cos(roll * std::numbers::pi / 180);
        const double s = std::sin(roll * std::numbers::pi / 180);
        for (QPointF& point : turned) {
            const QPointF d = point - QPointF(double(size) / 2, double(size) / 2);
            point = centre + QPointF(c * d.x() - s * d.y(), s * d.x() + c * d.y());
        }
        shape = std::move(turned);
        roll += left_over;
        if (std::abs(left_over) < kRollLeft)
            break;
    }
    return shape;
}

FaceSearch Marks(const LandmarkModel& landmarks, const Pass& pass, QSize pictureSize, QSize upright)
{
    FaceSearch search;
    const dlib::rectangle& box = pass.faces.front();
    double roll = 0;
    const std::vector<QPointF> shape = UprightFit(landmarks, pass.grey, box, roll);
    const QPointF eyeA = Mean(shape, 36, 6);
    const QPointF eyeB = Mean(shape, 42, 6);
    const QPointF chin = shape[8];
    for (const QPointF& point : { eyeA, eyeB, chin })
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return search;
    const QPointF eyeLine = eyeB - eyeA;
    if (std::abs(roll) > kMostRollDegrees) {
        search.status = FaceStatus::Turned;
        return search;
    }
    const QPointF eyes = (eyeA + eyeB) / 2;
    const double eyeGap = std::hypot(eyeLine.x(), eyeLine.y());
    const double chinDrop = std::hypot(chin.x() - eyes.x(), chin.y() - eyes.y());
    // Landmarks that do not look like a face (eyes on top of each other, a chin at the eyes) are not reported.
    if (eyeGap < 0.15 * double(box.width()) || chinDrop < 0.5 * eyeGap || chin.y() <= eyes.y())
        return search;
    // A working pixel spans `scale` picture pixels each way; marks go to the upright picture's pixels.
    const double scale = pass.scale;
    const double sx = double(upright.width()) / pictureSize.width();
    const double sy = double(upright.height()) / pictureSize.height();
    const auto toUpright = [&](QPointF p) {
        return QPointF((p.x() + 0.5) * scale * sx - 0.5, (p.y() + 0.5) * scale * sy - 0.5);
    };
    search.status = FaceStatus::Found;
    search.marks.face = QRectF(toUpright(QPointF(double(box.left()) - 0.5, double(box.top()) - 0.5)),
        toUpright(QPointF(double(box.right()) + 0.5, double(box.bottom()) + 0.5)));
    search.marks.eyes = { toUpright(eyeA), toUpright(eyeB) };
    if (search.marks.eyes[1].x() < search.marks.eyes[0].x())
        std::swap(search.marks.eyes[0], search.marks.eyes[1]);
    search.marks.chin = toUpright(chin);
    search.marks.crown = toUpright(chin + kCrownFromChin * (eyes - chin));
    return search;
}

} // namespace

FaceSearch FaceFinder::Find(const QImage& picture, QSize uprightSize) const
{
    FaceSearch search;
    if (picture.isNull() || picture.width() < 16 || picture.height() < 16)
        return search;
    Models& models = LoadedModels();
    if (!models.loaded) {
        search.status = FaceStatus::ModelUnavailable;
        search.error = models.error;
        return search;
    }
    if (uprightSize.isEmpty())
        uprightSize = picture.size();
    try {
        // The detector keeps its working pyramid in itself: each search has its own copy.
        dlib::frontal_face_detector detector = models.detector;
        const int longSide = std::max(picture.width(), picture.height());
        const int finestFactor = std::max(1, longSide / kSecondSide);
        const int firstFactor = longSide >= kFirstSide * 3 / 4 ? std::max(1, longSide / kFirstSide) : 0;
        Pass first = Search(detector, picture, firstFactor, kFirstSide);
        Pass found;
        if (!first.faces.empty())
            found = std::move(first);
        else if (finestFactor < firstFactor || first.searched.size())
            found = Search(detector, picture, finestFactor);
        if (found.faces.empty()) {
            // No face upright: one that appears with the picture turned a quarter means the picture lies on its side.
            for (const bool clockwise : { true, false })
                if (!ComparableFaces(detector, QuarterTurned(first.Searched(), clockwise)).empty()) {
                    search.status = FaceStatus::Turned;
                    return search;
                }
            return search;
        }
        // A second face half as high as the first may be too small for the detector in this copy: when the face
        // is small in it, a finer copy is searched as well (no larger than the small-face search's), and its face
        // is the one measured. Smaller second faces count when a copy shows them; searching every copy fine
        // enough for a third of the sitter's height would triple the time.
        // The face's height as the detector saw it.
        const double height = double(found.faces.front().height()) * found.scale / found.detection;
        const int fineFactor = std::max(finestFactor, int(found.detection * height / kTwiceSmallestFace));
        if (found.faces.size() == 1 && height < double(kSeesSecondFaces) && fineFactor < found.detection) {
            Pass fine = Search(detector, picture, fineFactor);
            if (!fine.faces.empty())
                found = std::move(fine);
        }
        if (found.faces.size() > 1) {
            search.status = FaceStatus::SeveralFaces;
            return search;
        }
        return Marks(*models.landmarks, found, picture.size(), uprightSize);
    } catch (const std::exception&) {
        // dlib reports a picture it cannot work on with an exception; that picture shows no face.
        return FaceSearch();
    }
}
