// Tests of the face finder on real portraits: marks against positions measured by eye, no face, two faces,
// turned pictures, faces at the edge and small faces, picture formats, missing or damaged models.
#include "tests/JpegOrientation.h"
#include "face/FaceFinder.h"
#include "sheet/PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <cmath>
#include <future>
#include <vector>

namespace {

// Portraits that Debian packages install; each test copies what it reads into its own folder.
const char* const kAstronautFile = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";  // python3-skimage
const char* const kCoffeeFile = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";        // python3-skimage
const char* const kHopperFile = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";   // python-matplotlib-data
const char* const kModelFile = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";          // libdlib-data

// Marks measured by eye on enlarged crops of each portrait, in its own pixels. The eye is the middle of the iris,
// the chin the middle of the chin's lower edge. `faceHeight` is brows to chin, `top` the top of
// the head as the photo shows it: the hair on the astronaut, the peaked cap that hides Grace Hopper's hair.
struct HandMarks {
    QPointF eyes[2];
    QPointF chin;
    QPointF top;
    double faceHeight;
};
const HandMarks kAstronaut { { { 203, 101 }, { 247, 103 } }, { 222, 176 }, { 228, 16 }, 88 };
const HandMarks kHopper { { { 221.5, 191 }, { 305, 187.5 } }, { 275, 327 }, { 260, 23 }, 159 };

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QString Text(QPointF p) { return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1); }

QImage Scaled(const QImage& picture, double scale)
{
    return picture.scaled(QSize(qRound(picture.width() * scale), qRound(picture.height() * scale)), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
}

// `picture` drawn at `scale` with its top left corner at `at` on a white canvas of `size`.
QImage OnCanvas(const QImage& picture, QSize size, QPoint at, double scale)
{
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(at, Scaled(picture, scale));
    return canvas;
}

QByteArray Jpeg(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}


} // namespace

class TestFaceFinder : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QImage m_astronaut;
    QImage m_hopper;
    QImage m_coffee;
    FaceFinder m_finder;  // shared, so the models are read once

    // Copies a file a Debian package installs into the test's folder; empty when the package is missing.
    QString Copy(const char* path)
    {
        const QString copy = m_folder.filePath(QFileInfo(QString::fromLatin1(path)).fileName());
        if (!QFileInfo::exists(copy) && !QFile::copy(QString::fromLatin1(path), copy))
            return {};
        return copy;
    }

    // Checks the marks found in a picture that shows `hand` enlarged by `scale` and moved by `offset`: the eyes and
    // the chin's height within 5 % of the face's height, the chin sideways within 10 % (on Grace Hopper's broad
    // chin the landmarks move by up to 5 % with the detector's box), the crown within 8 % of the head's height.
    static void CheckMarks(const FaceSearch& search, const HandMarks& hand, double scale, QPointF offset)
    {
        CheckMarks(search, hand, QTransform::fromTranslate(offset.x(), offset.y()).scale(scale, scale));
    }

    // The same, for a picture that shows the portrait moved by `toPicture`; the chin's tolerances are taken
    // along the face's own axes.
    static void CheckMarks(const FaceSearch& search, const HandMarks& hand, const QTransform& toPicture)
    {
        QCOMPARE(FaceStatusText(search.status), FaceStatusText(FaceStatus::Found));
        const auto at = [&](QPointF p) { return toPicture.map(p); };
        const double scale = std::sqrt(std::abs(toPicture.determinant()));
        const double tolerance = 0.05 * hand.faceHeight * scale;
        for (int i = 0; i < 2; ++i)
            QVERIFY2(Distance(search.marks.eyes[i], at(hand.eyes[i])) <= tolerance,
                qPrintable(QStringLiteral("eye %1 at %2, by eye %3").arg(i).arg(Text(search.marks.eyes[i]), Text(at(hand.eyes[i])))));
        // The lowest point of a broad chin is well defined in height only: sideways it may be off by more.
        const QPointF chinOff = search.marks.chin - at(hand.chin);
        const QPointF down = (at(hand.chin) - at(hand.top)) / Distance(at(hand.chin), at(hand.top));
        const double along = chinOff.x() * down.x() + chinOff.y() * down.y();
        const double across = chinOff.x() * down.y() - chinOff.y() * down.x();
        QVERIFY2(std::abs(along) <= tolerance && std::abs(across) <= 2 * tolerance,
            qPrintable(QStringLiteral("chin at %1, by eye %2").arg(Text(search.marks.chin), Text(at(hand.chin)))));
        const double headHeight = Distance(at(hand.chin), at(hand.top));
        QVERIFY2(Distance(search.marks.crown, at(hand.top)) <= 0.08 * headHeight,
            qPrintable(QStringLiteral("crown at %1, by eye %2").arg(Text(search.marks.crown), Text(at(hand.top)))));
        QVERIFY2(search.marks.face.contains(search.marks.eyes[0]) && search.marks.face.contains(search.marks.eyes[1]),
            "the face box holds the eyes");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_astronaut = QImage(Copy(kAstronautFile)).convertToFormat(QImage::Format_ARGB32);
        m_coffee = QImage(Copy(kCoffeeFile)).convertToFormat(QImage::Format_ARGB32);
        const QString hopper = Copy(kHopperFile);
        if (!hopper.isEmpty())
            m_hopper = LoadPictureFile(hopper).picture;
        if (m_astronaut.isNull() || m_hopper.isNull() || m_coffee.isNull())
            QSKIP("The portraits are missing: install python3-skimage and python-matplotlib-data (scripts/setup-deps.sh)");
        if (!QFileInfo::exists(QString::fromLatin1(kModelFile)))
            QSKIP("The face landmark model is missing: install libdlib-data (scripts/setup-deps.sh)");
        m_finder.SetCacheFolder(m_folder.filePath(QStringLiteral("cache")));
        QVERIFY2(m_finder.Load(), qPrintable(m_finder.LoadError()));
    }

    // The same marks on the portrait as it is, enlarged, reduced with the marks asked for in the full picture,
    // cut close to the face, and in other pixel formats.
    void marks_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("upright");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        for (const auto& [photo, picture] : { std::pair { QStringLiteral("astronaut"), m_astronaut }, std::pair { QStringLiteral("hopper"), m_hopper } }) {
            const auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s %s", qPrintable(photo), name) << photo; };
            row("as it is") << picture << QSize() << 1.0 << QPointF();
            row("enlarged 7 times") << Scaled(picture, 7) << QSize() << 7.0 << QPointF();
            row("half size, marks in the full picture") << Scaled(picture, 0.5) << picture.size() << 1.0 << QPointF();
            row("grey") << picture.convertToFormat(QImage::Format_Grayscale8) << QSize() << 1.0 << QPointF();
            row("256 colours") << picture.convertToFormat(QImage::Format_Indexed8) << QSize() << 1.0 << QPointF();
            row("24-bit") << picture.convertToFormat(QImage::Format_RGB888) << QSize() << 1.0 << QPointF();
        }
        // The head's top cut away (the astronaut's hair above the brows, Grace Hopper's cap), the face close to
        // the left edge.
        QTest::addRow("astronaut, hair cut off") << "astronaut" << m_astronaut.copy(150, 70, 200, 200) << QSize() << 1.0 << QPointF(-150, -70);
        QTest::addRow("hopper, cap cut off") << "hopper" << m_hopper.copy(0, 120, 512, 480) << QSize() << 1.0 << QPointF(0, -120);
        QTest::addRow("astronaut at the left edge") << "astronaut" << m_astronaut.copy(172, 0, 340, 512) << QSize() << 1.0 << QPointF(-172, 0);
    }

    void marks()
    {
        QFETCH(QString, photo);
        QFETCH(QImage, picture);
        QFETCH(QSize, upright);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        CheckMarks(m_finder.Find(picture, upright), photo == QLatin1String("astronaut") ? kAstronaut : kHopper, scale, offset);
    }

    // A small face: a head a tenth as high as the picture is found; a head of a fortieth is below the finder's
    // smallest face (a twentieth of the picture's longer side, brows to chin) and gives NoFace, never marks
    // somewhere else.
    void smallFace()
    {
        const QSize canvas(2400, 3600);
        const double headHeight = kHopper.chin.y() - kHopper.top.y();
        const double tenth = canvas.height() / 10.0 / headHeight;
        CheckMarks(m_finder.Find(OnCanvas(m_hopper, canvas, QPoint(1700, 2800), tenth)), kHopper, tenth, QPointF(1700, 2800));
        const double fortieth = canvas.height() / 40.0 / headHeight;
        QCOMPARE(FaceStatusText(m_finder.Find(OnCanvas(m_hopper, canvas, QPoint(2300, 3450), fortieth)).status),
            FaceStatusText(FaceStatus::NoFace));
    }

    void noFace_data()
    {
        QTest::addColumn<QImage>("picture");
        QImage gradient(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < gradient.height(); ++y)
            for (int x = 0; x < gradient.width(); ++x)
                gradient.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, 128));
        QImage white(3000, 4000, QImage::Format_RGB32);
        white.fill(Qt::white);
        QTest::newRow("coffee") << m_coffee;
        QTest::newRow("gradient") << gradient;
        QTest::newRow("white") << white;
        QTest::newRow("empty") << QImage();
        QTest::newRow("one pixel") << m_hopper.copy(260, 190, 1, 1);
        QTest::newRow("a strip") << m_hopper.copy(0, 190, 512, 3);
        QTest::newRow("upside down") << m_hopper.mirrored(false, true);
    }

    void noFace()
    {
        QFETCH(QImage, picture);
        QCOMPARE(FaceStatusText(m_finder.Find(picture).status), FaceStatusText(FaceStatus::NoFace));
    }

    // Two sitters side by side, at the same size and at two thirds of it.
    void severalFaces_data()
    {
        QTest::addColumn<double>("secondScale");
        QTest::newRow("same size") << 1.0;
        QTest::newRow("two thirds") << 0.66;
    }

    void severalFaces()
    {
        QFETCH(double, secondScale);
        QImage pair(1100, 600, QImage::Format_ARGB32);
        pair.fill(Qt::gray);
        QPainter painter(&pair);
        painter.drawImage(0, 0, m_hopper);
        painter.drawImage(540, 0, Scaled(m_astronaut, 600.0 / 512 * secondScale));
        painter.end();
        QCOMPARE(FaceStatusText(m_finder.Find(pair).status), FaceStatusText(FaceStatus::SeveralFaces));
    }

    // A portrait lying on its side, either way: Turned. The same pixels with the EXIF orientation that says how
    // to show them are turned upright when the file is read and give the face.
    void turned_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("orientation");
        QTest::newRow("clockwise") << 90 << 8;
        QTest::newRow("counter-clockwise") << -90 << 6;
    }

    void turned()
    {
        QFETCH(int, degrees);
        QFETCH(int, orientation);
        const QImage lying = m_hopper.transformed(QTransform().rotate(degrees));
        QCOMPARE(FaceStatusText(m_finder.Find(lying).status), FaceStatusText(FaceStatus::Turned));
        const PictureResult read = DecodePicture(WithOrientation(Jpeg(lying), orientation));
        QVERIFY2(!read.picture.isNull(), qPrintable(read.error));
        QCOMPARE(read.picture.size(), m_hopper.size());
        CheckMarks(m_finder.Find(read.picture), kHopper, 1.0, QPointF());
    }

    // A head tilted to one side: up to 35 degrees its marks follow it; beyond, the face counts as turned.
    void rolled_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("found");
        QTest::newRow("hopper, 20 clockwise") << "hopper" << 20 << true;
        QTest::newRow("hopper, 30 counter-clockwise") << "hopper" << -30 << true;
        QTest::newRow("astronaut, 30 clockwise") << "astronaut" << 30 << true;
        QTest::newRow("hopper, 40 clockwise") << "hopper" << 40 << false;
        QTest::newRow("astronaut, 40 counter-clockwise") << "astronaut" << -40 << false;
    }

    void rolled()
    {
        QFETCH(QString, photo);
        QFETCH(int, degrees);
        QFETCH(bool, found);
        const QImage& portrait = photo == QLatin1String("astronaut") ? m_astronaut : m_hopper;
        const QTransform turn = QTransform().rotate(degrees);
        const FaceSearch search = m_finder.Find(portrait.transformed(turn, Qt::SmoothTransformation));
        if (found)
            CheckMarks(search, photo == QLatin1String("astronaut") ? kAstronaut : kHopper,
                QImage::trueMatrix(turn, portrait.width(), portrait.height()));
        else
            QCOMPARE(FaceStatusText(search.status), FaceStatusText(FaceStatus::Turned));
    }

    // Finders searching at once, the first search of each loading the models, agree with one another.
    void concurrentSearches()
    {
        FaceFinder finder;
        finder.SetCacheFolder(QString());
        std::vector<std::future<FaceSearch>> searches;
        for (int i = 0; i < 3; ++i)
            searches.push_back(std::async(std::launch::async, [&] { return finder.Find(m_astronaut); }));
        const FaceSearch first = searches.front().get();
        CheckMarks(first, kAstronaut, 1.0, QPointF());
        for (size_t i = 1; i < searches.size(); ++i) {
            const FaceSearch other = searches[i].get();
            QCOMPARE(other.status, first.status);
            QCOMPARE(other.marks.chin, first.marks.chin);
            QCOMPARE(other.marks.eyes[0], first.marks.eyes[0]);
        }
    }

    // A missing or damaged landmark model: ModelUnavailable with the reason, from Load and from Find.
    void modelUnavailable_data()
    {
        QTest::addColumn<QByteArray>("model");  // the file's bytes; null: no file at all
        QFile real(QString::fromLatin1(kModelFile));
        QVERIFY(real.open(QIODevice::ReadOnly));
        const QByteArray head = real.read(1 << 20);
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("text") << QByteArray("not a landmark model\n");
        QTest::newRow("cut after a megabyte") << head;
    }

    void modelUnavailable()
    {
        QFETCH(QByteArray, model);
        const QString path = m_folder.filePath(QStringLiteral("model.dat"));
        QFile::remove(path);
        if (!model.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(model), model.size());
        }
        qputenv("BREVLIN_FACE_MODEL", path.toLocal8Bit());
        FaceFinder finder;
        finder.SetCacheFolder(m_folder.filePath(QStringLiteral("damaged-cache")));
        const FaceSearch search = finder.Find(m_astronaut);
        qunsetenv("BREVLIN_FACE_MODEL");
        QCOMPARE(FaceStatusText(search.status), FaceStatusText(FaceStatus::ModelUnavailable));
        QVERIFY2(search.error.contains(path), qPrintable(search.error));
        QVERIFY(!finder.Load());
        QCOMPARE(finder.LoadError(), search.error);
    }
};

QTEST_GUILESS_MAIN(TestFaceFinder)
#include "tst_facefinder.moc"
