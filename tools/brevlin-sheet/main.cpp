// brevlin-sheet: the sheet engine from the command line, for print kiosks, scripts and photo labs.
#include "platform/Printer.h"
#include "platform/VirtualPage.h"
#include "face/FaceFinder.h"
#include "sheet/Adjustments.h"
#include "sheet/FormatRules.h"
#include "sheet/Framing.h"
#include "sheet/IDPrinter.h"
#include "sheet/LabPapers.h"
#include "sheet/PhotoFormats.h"
#include "sheet/PictureFile.h"
#include "sheet/Resample.h"
#include "sheet/Rounding.h"
#include "sheet/SheetFileName.h"
#include "sheet/SheetRenderer.h"
#include "sheet/SheetWriter.h"
#include "tools/brevlin-sheet/PageSpec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <stdexcept>

namespace {

constexpr const char* kUsage = R"(usage:
  brevlin-sheet formats
  brevlin-sheet frame PICTURE --format N
  brevlin-sheet layout [PICTURE --frame FRAME] --format N [--count N] [--cut-guides] PAGE
  brevlin-sheet make PICTURE --format N [--count N] [--keep-proportions] [--rotate K]
                [--greyscale | --sepia] [--frame FRAME] [--cut-guides] PAGE -o OUT(.jpg|.png|.bmp|.pdf)
  brevlin-sheet print PICTURE --format N [--count N] [--keep-proportions] [--rotate K]
                [--greyscale | --sepia] [--frame FRAME] [--cut-guides] [--printer NAME]
PAGE:
  --printer NAME
  --page-dots W,H --offset-dots X,Y --dpi X[,Y]
  --paper A4|A5|Letter|Legal|10x15cm|13x18cm|4x6in|5x7in|<W>x<H>mm|<W>x<H>in --dpi D [--margin-mm M]
      (the paper turned whichever way holds more photos (upright when equal), the photos centred on it, at
      least M mm from its edges; M is 3 or more, 3 when not given)
--cut-guides: thin grey marks at the photos' corners, in the gaps and margins of 2 mm or more.
frame: finds the face and proposes the frame that meets the format's rule; one JSON line. Exit status 1
  when no face (or several, or a face turned on its side) is found.
FRAME: X,Y,W,H, the part of the picture (upright, after --rotate) that becomes the photo, of the format's
  proportions; or auto, the frame that frame proposes.
)";

// Two hundred thousand dots is over four metres at 1200 dpi: anything larger is a typing error. Every sum
// of page lengths the layout makes stays far inside int.
constexpr int kMaxPageDots = 200000;

// Bad input: one line on stderr and exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const QString& message)
{
    throw UsageError(message.toStdString());
}

// No face to frame (none, several, or one on its side): exit status 1.
class NoFaceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    QString command;
    QString picture;
    QString output;
    std::optional<int> format;
    std::optional<int> count;
    bool keepProportions = false;
    int rotate = 0;
    bool greyscale = false;
    bool sepia = false;
    bool cutGuides = false;
    std::optional<QString> printer;
    std::optional<QString> pageDots;
    std::optional<QString> offsetDots;
    std::optional<QString> dpi;
    std::optional<QString> paper;
    std::optional<QString> marginMm;
    std::optional<QString> frame;
};

int ToInt(const QString& text, const char* option)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        Fail(QStringLiteral("%1 needs a whole number, not \"%2\"").arg(QLatin1String(option), text));
    return value;
}

Options ParseArguments(const QStringList& args)
{
    Options o;
    if (args.isEmpty())
        Fail(QStringLiteral("no command given"));
    o.command = args[0];
    const bool takesPicture = o.command == QLatin1String("make") || o.command == QLatin1String("print")
        || o.command == QLatin1String("frame") || o.command == QLatin1String("layout");
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                Fail(QStringLiteral("%1 needs a value").arg(arg));
            return args[++i];
        };
        if (arg == QLatin1String("--format"))
            o.format = ToInt(value(), "--format");
        else if (arg == QLatin1String("--count"))
            o.count = ToInt(value(), "--count");
        else if (arg == QLatin1String("--rotate"))
            o.rotate = ToInt(value(), "--rotate");
        else if (arg == QLatin1String("--keep-proportions"))
            o.keepProportions = true;
        else if (arg == QLatin1String("--greyscale") || arg == QLatin1String("--grayscale"))
            o.greyscale = true;
        else if (arg == QLatin1String("--sepia"))
            o.sepia = true;
        else if (arg == QLatin1String("--cut-guides"))
            o.cutGuides = true;
        else if (arg == QLatin1String("--printer"))
            o.printer = value();
        else if (arg == QLatin1String("--page-dots"))
            o.pageDots = value();
        else if (arg == QLatin1String("--offset-dots"))
            o.offsetDots = value();
        else if (arg == QLatin1String("--dpi"))
            o.dpi = value();
        else if (arg == QLatin1String("--paper"))
            o.paper = value();
        else if (arg == QLatin1String("--margin-mm"))
            o.marginMm = value();
        else if (arg == QLatin1String("--frame"))
            o.frame = value();
        else if (arg == QLatin1String("-o") || arg == QLatin1String("--output"))
            o.output = value();
        else if (takesPicture && o.picture.isEmpty() && !arg.startsWith(QLatin1Char('-')))
            o.picture = arg;
        else
            Fail(QStringLiteral("unexpected argument \"%1\"").arg(arg));
    }
    if (o.command == QLatin1String("layout") && o.frame.has_value() != !o.picture.isEmpty())
        Fail(QStringLiteral("layout takes a picture only with --frame, and --frame only with a picture"));
    if (o.frame && o.command == QLatin1String("frame"))
        Fail(QStringLiteral("frame proposes the frame: --frame does not apply"));
    if (o.greyscale && o.sepia)
        Fail(QStringLiteral("--greyscale and --sepia exclude each other"));
    if (!o.output.isEmpty() && o.command != QLatin1String("make"))
        Fail(QStringLiteral("-o goes with make: %1 writes no file").arg(o.command));
    if (o.count && *o.count < 0)
        Fail(QStringLiteral("--count cannot be negative"));
    if (o.count && *o.count == 0)
        Fail(QStringLiteral("--count must be at least 1: a sheet of no photo is no sheet"));
    if (o.format && (*o.format < 0 || *o.format >= kFormatCount))
        Fail(QStringLiteral("unknown format %1: the formats are numbered 0 to %2 (see \"brevlin-sheet formats\")")
                 .arg(*o.format)
                 .arg(kFormatCount - 1));
    return o;
}

QString BuiltIn(const QString& text)
{
    return text;
}

PhotoFormat Format(int index)
{
    const auto format = ParseFormatLabel(FormatLabel(kPhotoFormats[index], BuiltIn));
    if (!format)
        Fail(QStringLiteral("the label of format %1 cannot be read").arg(index));
    return *format;
}

// The page the sheet goes on, and whether that page is the whole paper (a paper size, on which the photos
// are centred) or the printable area of a printer inside its paper.
struct Page {
    std::unique_ptr<platform::Printer> printer;
    bool wholePaper = false;
};

Page MakePage(const Options& o, bool printing)
{
    const int kinds = int(o.printer.has_value()) + int(o.pageDots.has_value()) + int(o.paper.has_value());
    if (kinds > 1)
        Fail(QStringLiteral("give one page: --printer, --page-dots or --paper"));
    if (kinds == 0 && !printing)
        Fail(QStringLiteral("no page given: --printer, --page-dots or --paper"));
    if (printing || o.printer) {
        if (o.pageDots || o.paper)
            Fail(QStringLiteral("print goes to a printer: --page-dots and --paper do not apply"));
        try {
            Page page { platform::OpenPrinter(o.printer.value_or(QString())), false };
            page.printer->Metrics();
            return page;
        } catch (const platform::PrinterError& error) {
            Fail(QString::fromStdString(error.what()));
        }
    }
    if (o.marginMm && !o.paper)
        Fail(QStringLiteral("--margin-mm goes with --paper"));
    if (!o.dpi)
        Fail(QStringLiteral("the page needs --dpi"));
    const auto dpi = ParseDpi(*o.dpi);
    if (!dpi)
        Fail(QStringLiteral("--dpi needs one or two resolutions from 1 to 9600, not \"%1\"").arg(*o.dpi));
    platform::PageMetrics m;
    m.dpiX = dpi->first;
    m.dpiY = dpi->second;
    if (o.pageDots) {
        const auto size = ParsePair(*o.pageDots);
        if (!size || size->first <= 0 || size->second <= 0)
            Fail(QStringLiteral("--page-dots needs W,H in dots, not \"%1\"").arg(*o.pageDots));
        if (size->first > kMaxPageDots || size->second > kMaxPageDots)
            Fail(QStringLiteral("the page of %1 x %2 dots is too large").arg(size->first).arg(size->second));
        const auto offset = o.offsetDots ? ParsePair(*o.offsetDots) : std::optional(std::pair { 0, 0 });
        if (!offset || offset->first < 0 || offset->second < 0)
            Fail(QStringLiteral("--offset-dots needs X,Y in dots, not \"%1\"").arg(o.offsetDots.value_or(QString())));
        // The layout keeps a margin of the offset on both sides of the page: offsets of half the page or more
        // leave no room at all.
        if (2LL * offset->first >= size->first || 2LL * offset->second >= size->second)
            Fail(QStringLiteral("--offset-dots %1 leave no room on a page of %2 x %3 dots")
                     .arg(*o.offsetDots)
                     .arg(size->first)
                     .arg(size->second));
        m.pageWidth = size->first;
        m.pageHeight = size->second;
        m.offsetX = offset->first;
        m.offsetY = offset->second;
    } else if (o.paper) {
        const auto paper = ParsePaper(*o.paper);
        if (!paper)
            Fail(QStringLiteral("unknown paper \"%1\"").arg(*o.paper));
        double margin = kPaperMarginMm;
        if (o.marginMm) {
            bool ok = false;
            margin = o.marginMm->toDouble(&ok);
            if (!ok || !std::isfinite(margin) || margin < 0 || margin > 1000)
                Fail(QStringLiteral("--margin-mm needs a length in millimetres, not \"%1\"").arg(*o.marginMm));
            if (margin < kPaperMarginMm)
                Fail(QStringLiteral("--margin-mm must be at least %1: a lab trims the paper's edges").arg(kPaperMarginMm));
        }
        // Turned whichever way holds more photos, as the preview lays out a lab paper.
        if (!o.format)
            Fail(QStringLiteral("--format is required"));
        m = LabPage(*paper, m.dpiX, m.dpiY, SheetPhotoSize(Format(*o.format)), margin);
    }
    if (m.pageWidth > kMaxPageDots || m.pageHeight > kMaxPageDots)
        Fail(QStringLiteral("the page of %1 x %2 dots is too large").arg(m.pageWidth).arg(m.pageHeight));
    return { std::make_unique<platform::VirtualPage>(m), o.paper.has_value() };
}

// The engine for the page, sized for the format, with Count set (the capacity unless --count).
std::unique_ptr<TIDPrinter> MakeEngine(const Options& o, platform::Printer& printer, bool centred)
{
    if (!o.format)
        Fail(QStringLiteral("--format is required"));
    const PhotoFormat format = Format(*o.format);
    const PhotoSize size = SheetPhotoSize(format);
    const platform::PageMetrics m = printer.Metrics();
    const QSize dots = PhotoDots(size, m.dpiX, m.dpiY);
    if (qint64(dots.width()) * dots.height() > kMaxPicturePixels)
        Fail(QStringLiteral("a photo at %1 x %2 dpi would be too large").arg(m.dpiX).arg(m.dpiY));
    auto engine = std::make_unique<TIDPrinter>(printer);
    engine->SetPhotoSize(size);
    engine->SetCentred(centred);
    engine->SetCutGuides(o.cutGuides);
    if (engine->Capacity() == 0)
        Fail(QStringLiteral("the page is too small for one photo of %1").arg(format.label.section(QLatin1String(" ("), 0, 0)));
    engine->SetCount(o.count.value_or(engine->Capacity()));
    return engine;
}

// With BREVLIN_TIMING set, each stage of a sheet reports its wall time on stderr.
void Stage(const char* name)
{
    static const bool enabled = qEnvironmentVariableIsSet("BREVLIN_TIMING");
    static QElapsedTimer clock;
    if (!enabled)
        return;
    if (!clock.isValid())
        clock.start();
    std::fprintf(stderr, "%8.1f ms  %s\n", clock.nsecsElapsed() / 1e6, name);
    clock.restart();
}

int QuarterTurns(const Options& o)
{
    return ((o.rotate % 4) + 4) % 4;
}

// A small copy of the picture, decoded quickly and turned as asked, and the picture's full upright size
// after those turns: enough to find the face and to check a frame.
struct Glance {
    QImage picture;
    QSize fullSize;
};

// The glance's smallest size; the decoder takes the largest reduction that keeps it.
constexpr QSize kGlanceSize(400, 400);

// The glance from a decoded picture, turned as asked.
Glance Glanced(const Options& o, PictureResult loaded)
{
    if (loaded.picture.isNull())
        Fail(loaded.error);
    Glance glance { std::move(loaded.picture), loaded.fullSize };
    for (int i = 0; i < QuarterTurns(o); ++i) {
        glance.picture = RotateQuarter(glance.picture);
        glance.fullSize.transpose();
    }
    return glance;
}

// `atLeast`: the copy's smallest size.
Glance GlancePicture(const Options& o, QSize atLeast = kGlanceSize)
{
    if (o.picture.isEmpty())
        Fail(QStringLiteral("no picture given"));
    return Glanced(o, LoadPictureFile(o.picture, atLeast));
}

// The one face of the picture, in its full upright pixels. A face too small to be found in the quick copy
// is looked for again in one of a quarter of the picture's size (a 24-megapixel photo gives 1000 x 1500).
// The program's one face finder.
FaceFinder& Finder()
{
    static FaceFinder finder;
    return finder;
}

// Starts reading the face models on another thread, so that they are ready when the picture has been glanced at.
std::future<void> ReadFaceModels()
{
    return std::async(std::launch::async, [] { Finder().Load(); });
}

FaceMarks FindFace(const Options& o, const Glance& glance)
{
    FaceFinder& finder = Finder();
    finder.Load();
    Stage("face models read");
    FaceSearch search = finder.Find(glance.picture, glance.fullSize);
    Stage("face looked for");
    if (search.status == FaceStatus::NoFace && glance.picture.width() * 4 <= glance.fullSize.width())
        search = finder.Find(GlancePicture(o, glance.fullSize / 4).picture, glance.fullSize);
    if (search.status == FaceStatus::ModelUnavailable)
        Fail(search.error);
    if (search.status != FaceStatus::Found)
        throw NoFaceError(FaceStatusText(search.status));
    return search.marks;
}

QRect ParseFrame(const QString& text)
{
    const std::optional<std::vector<int>> values = ParseIntegers(text, 4);
    if (!values)
        Fail(QStringLiteral("--frame needs X,Y,W,H in picture pixels or auto, not \"%1\"").arg(text));
    return { (*values)[0], (*values)[1], (*values)[2], (*values)[3] };
}

// The frame the options ask for, in the full upright picture's pixels: checked when given, proposed from
// the face when auto.
QRect ChosenFrame(const Options& o, const Glance& glance, double aspect)
{
    if (*o.frame == QLatin1String("auto")) {
        const FormatRule& rule = FormatRuleAt(*o.format);
        const FrameProposal proposal = ProposeFrame(glance.fullSize, FindFace(o, glance), rule, aspect);
        if (!proposal.fits)
            std::fprintf(stderr, "brevlin-sheet: the picture is too tight for the format's rule: the frame is "
                                 "as close to it as the picture allows\n");
        return proposal.frame;
    }
    const QRect frame = ParseFrame(*o.frame);
    if (const QString problem = FrameProblem(frame, glance.fullSize, aspect); !problem.isEmpty())
        Fail(problem);
    return frame;
}

// The decoded size at which `frame` of a picture of `fullSize` gives at least `photo` pixels.
QSize SizeForFrame(QSize photo, QSize fullSize, const QRect& frame)
{
    const auto needed = [](int photoSide, int fullSide, int frameSide) {
        return int(std::ceil(double(photoSide) * fullSide / std::max(1, frameSide)));
    };
    return { needed(photo.width(), fullSize.width(), frame.width()), needed(photo.height(), fullSize.height(), frame.height()) };
}

QImage Adjusted(const Options& o, QImage picture)
{
    if (o.greyscale)
        ApplyGreyscale(picture);
    if (o.sepia)
        ApplySepia(picture);
    for (int i = 0; i < QuarterTurns(o); ++i)
        picture = RotateQuarter(picture);
    return picture;
}

// Paints the photo from the frame: the picture is decoded at the smallest scale that still gives the
// frame at the photo's size. With auto, the other core reads the face models and then decodes the picture,
// by one decoder, beside the glance and the face search, at a scale that serves any frame of two thirds of
// the picture or more (a smaller frame is decoded again at the scale it needs). The models come first and
// nothing else runs beside the two, so that the glance, which the search waits for, has its core to itself.
// The file is read once, by this thread while the other reads the models, and both decode its bytes.
void PaintFramedPhoto(const Options& o, TIDPrinter& engine)
{
    const QSize photo = engine.Photo().size();
    const double aspect = engine.Size().AspectRatio();
    const bool turned = QuarterTurns(o) % 2;
    const auto unturned = [turned](QSize size) { return turned ? size.transposed() : size; };
    Stage("start");
    // The bytes outlive the early decoding, whose end its future awaits when it goes. The promise that they
    // were read goes first: a way out before it is kept leaves it broken, which ends the other thread's wait.
    platform::BigBuffer bytes;
    std::future<PictureResult> early;
    std::promise<void> read;
    if (*o.frame == QLatin1String("auto")) {
        const QSize atLeast = unturned(photo * 3 / 2);
        early = std::async(std::launch::async, [&bytes, readable = read.get_future(), atLeast]() mutable {
            Finder().Load();
            readable.get();  // throws, ending this thread, when the file could not be read
            return DecodePicture(bytes.View(), atLeast, nullptr, true);
        });
    }
    if (const QString unreadable = ReadPictureFile(o.picture, bytes); !unreadable.isEmpty())
        Fail(unreadable);
    read.set_value();
    Stage("file read");
    Glance glance = Glanced(o, DecodePicture(bytes.View(), kGlanceSize));
    Stage("picture glanced at");
    const QRect frame = ChosenFrame(o, glance, aspect);
    Stage("frame chosen");
    const QSize needed = SizeForFrame(photo, glance.fullSize, frame);
    PictureResult loaded;
    if (early.valid())
        loaded = early.get();
    const QSize got = unturned(loaded.picture.size());
    if (loaded.picture.isNull() || got.width() < needed.width() || got.height() < needed.height())
        loaded = DecodePicture(bytes.View(), unturned(needed));
    bytes = platform::BigBuffer();
    if (loaded.picture.isNull())
        Fail(loaded.error);
    Stage("picture decoded");
    const QImage picture = Adjusted(o, std::move(loaded.picture));
    glance.picture = QImage();
    const double sx = double(picture.width()) / glance.fullSize.width();
    const double sy = double(picture.height()) / glance.fullSize.height();
    const QRect source(RoundHalfEven(frame.x() * sx), RoundHalfEven(frame.y() * sy), RoundHalfEven(frame.width() * sx),
        RoundHalfEven(frame.height() * sy));
    FillPhotoFrom(engine.Photo(), picture, source & picture.rect());
    Stage("photo resampled");
}

// Loads the picture and paints the engine's photo with it, adjusted as asked.
void PaintPhoto(const Options& o, TIDPrinter& engine)
{
    if (o.picture.isEmpty())
        Fail(QStringLiteral("no picture given"));
    engine.UpdateMetrics();
    if (o.frame) {
        PaintFramedPhoto(o, engine);
        return;
    }
    QSize atLeast = engine.Photo().size();
    if (QuarterTurns(o) % 2)
        atLeast.transpose();
    Stage("start");
    if (QuarterTurns(o) == 0) {
        // Decoded straight into the photo, never held whole.
        const QString error = PaintPhotoFromFile(o.picture, engine.Photo(), !o.keepProportions,
            o.greyscale ? GreyscaleRow : o.sepia ? SepiaToneRow : nullptr);
        if (!error.isEmpty())
            Fail(error);
        Stage("picture decoded into the photo");
        return;
    }
    PictureResult loaded = LoadPictureFile(o.picture, atLeast);
    if (loaded.picture.isNull())
        Fail(loaded.error);
    Stage("picture decoded");
    const QImage picture = Adjusted(o, std::move(loaded.picture));
    FillPhoto(engine.Photo(), picture, !o.keepProportions);
    Stage("photo resampled");
}

// Numbers as JSON writes them: pixels to a tenth, ratios to four places.
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString PointJson(QPointF point)
{
    return QStringLiteral("[%1,%2]").arg(Number(point.x(), 1), Number(point.y(), 1));
}

QString RectJson(const QRectF& rect, int decimals)
{
    return QStringLiteral("[%1,%2,%3,%4]")
        .arg(Number(rect.x(), decimals), Number(rect.y(), decimals), Number(rect.width(), decimals),
            Number(rect.height(), decimals));
}

QString RangeJson(const RuleRange& range)
{
    return QStringLiteral("[%1,%2]").arg(Number(range.min, 4), Number(range.max, 4));
}

int Frame(const Options& o)
{
    if (!o.format)
        Fail(QStringLiteral("--format is required"));
    const double aspect = SheetPhotoSize(Format(*o.format)).AspectRatio();
    const FormatRule& rule = FormatRuleAt(*o.format);
    const std::future<void> models = ReadFaceModels();
    const Glance glance = GlancePicture(o);
    const FaceMarks face = FindFace(o, glance);
    const FrameProposal proposal = ProposeFrame(glance.fullSize, face, rule, aspect);
    const FrameCheck check = CheckFrame(proposal.frame, face, rule);
    // Keys in a fixed order, as scripts that read this line expect them.
    const QString json = QStringLiteral("{\"picture\":[%1,%2],\"face\":%3,\"eyes\":[%4,%5],\"chin\":%6,"
                                        "\"crown\":%7,\"frame\":%8,\"head_ratio\":%9,")
                             .arg(QString::number(glance.fullSize.width()), QString::number(glance.fullSize.height()),
                                 RectJson(face.face, 1), PointJson(face.eyes[0]), PointJson(face.eyes[1]),
                                 PointJson(face.chin), PointJson(face.crown), RectJson(proposal.frame, 0),
                                 Number(check.headRatio, 4))
        + QStringLiteral("\"eye_ratio\":%1,\"rule\":{\"head\":%2,\"eyes\":%3,\"colour\":%4},\"fits\":%5}")
              .arg(Number(check.eyeRatio, 4), RangeJson(rule.head),
                  rule.eyes ? RangeJson(*rule.eyes) : QStringLiteral("null"),
                  rule.colour ? QStringLiteral("true") : QStringLiteral("false"),
                  proposal.fits ? QStringLiteral("true") : QStringLiteral("false"));
    std::printf("%s\n", json.toUtf8().constData());
    return 0;
}

int Layout(const Options& o)
{
    Page page = MakePage(o, false);
    auto engine = MakeEngine(o, *page.printer, page.wholePaper);
    engine->UpdateMetrics();
    // With a picture and its frame, the frame is checked (or proposed) and named in the line.
    QString frameJson;
    if (o.frame) {
        const QRect frame = ChosenFrame(o, GlancePicture(o), engine->Size().AspectRatio());
        frameJson = QStringLiteral(",\"frame\":") + RectJson(frame, 0);
    }
    const SheetLayout layout = engine->Layout();
    // Keys in a fixed order, as scripts that read this line expect them.
    const auto pair = [](int a, int b) { return QStringLiteral("[%1,%2]").arg(a).arg(b); };
    QStringList places;
    for (const QPoint& place : layout.places)
        places << pair(place.x(), place.y());
    const QString json = QStringLiteral("{\"dpi\":%1,\"page_dots\":%2,\"offset_dots\":%3,\"area_dots\":%4,"
                                        "\"photo_dots\":%5,\"columns\":%6,\"rows\":%7,\"capacity\":%8,"
                                        "\"gap_dots\":%9,\"places\":[%10]}")
                             .arg(pair(layout.page.dpiX, layout.page.dpiY),
                                 pair(layout.page.pageWidth, layout.page.pageHeight),
                                 pair(layout.page.offsetX, layout.page.offsetY),
                                 pair(engine->AreaWidth(), engine->AreaHeight()),
                                 pair(layout.photoWidth, layout.photoHeight), QString::number(layout.columns),
                                 QString::number(layout.rows), QString::number(layout.Capacity()),
                                 pair(layout.gapX, layout.gapY))
                             .arg(places.join(QLatin1Char(',')));
    std::printf("%s\n", (json.chopped(1) + frameJson + QLatin1Char('}')).toUtf8().constData());
    return 0;
}

int Make(const Options& o)
{
    if (o.output.isEmpty())
        Fail(QStringLiteral("make needs -o OUT"));
    const auto type = SheetFileTypeFor(o.output);
    if (!type)
        Fail(QStringLiteral("the output must end in .jpg, .jpeg, .png, .bmp or .pdf: %1").arg(o.output));
    if (SameFile(o.picture, o.output))
        Fail(QStringLiteral("the output %1 is the picture itself: the sheet would replace it").arg(o.output));
    Page page = MakePage(o, false);
    auto engine = MakeEngine(o, *page.printer, page.wholePaper);
    PaintPhoto(o, *engine);
    const SheetRenderer renderer(engine->Layout(), engine->Photo());
    engine.reset();  // the renderer holds the photo itself; the engine's other memory goes
    const QString error = WriteSheetFile(o.output, *type, renderer, page.wholePaper);
    if (!error.isEmpty())
        Fail(error);
    Stage("sheet written");
    return 0;
}

int Print(const Options& o)
{
    Page page = MakePage(o, true);
    auto engine = MakeEngine(o, *page.printer, page.wholePaper);
    PaintPhoto(o, *engine);
    try {
        engine->PrintSheet(QStringLiteral("Brevlin"));
    } catch (const platform::PrinterError& error) {
        Fail(QString::fromStdString(error.what()));
    }
    return 0;
}

int Formats()
{
    for (int i = 0; i < kFormatCount; ++i) {
        const QString label = FormatLabel(kPhotoFormats[i], BuiltIn);
        const SizeMm size = SheetSizeMm(Format(i));
        std::printf("%d\t%s\t%dx%d\n", i, label.toUtf8().constData(), size.width, size.height);
    }
    return 0;
}

bool NeedsGui(const Options& o)
{
    return o.command == QLatin1String("print") || o.printer
        || (o.command == QLatin1String("make") && SheetFileTypeFor(o.output) == SheetFileType::Pdf);
}

// Qt's own chatter (a missing runtime folder, font fallbacks) is not for the users of a command-line tool:
// they get one line when something goes wrong, and nothing otherwise.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("BREVLIN_DEBUG"))
        std::fprintf(stderr, "brevlin-sheet: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietQtMessages);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    try {
        const Options options = ParseArguments(args);
        // Printers and PDF pages need Qt's GUI layer; plain picture files do not, and start faster.
        std::unique_ptr<QCoreApplication> app;
        if (NeedsGui(options)) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        if (options.command == QLatin1String("formats"))
            return Formats();
        if (options.command == QLatin1String("layout"))
            return Layout(options);
        if (options.command == QLatin1String("frame"))
            return Frame(options);
        if (options.command == QLatin1String("make"))
            return Make(options);
        if (options.command == QLatin1String("print"))
            return Print(options);
        Fail(QStringLiteral("unknown command \"%1\"").arg(options.command));
    } catch (const NoFaceError& error) {
        std::fprintf(stderr, "brevlin-sheet: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brevlin-sheet: %s\n", error.what());
        return 2;
    }
}
