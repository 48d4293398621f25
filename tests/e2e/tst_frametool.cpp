// End-to-end tests of framing from the command line: brevlin-sheet frame on real faces, pictures it must
// refuse, and sheets made and printed from a frame.
#include "tests/JpegOrientation.h"
#include "PrintedSheet.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run Sheet(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("BREVLIN_FACE_CACHE", qEnvironmentVariable("BREVLIN_TEST_FACE_CACHE"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BREVLIN_SHEET), args);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Photos of faces that Debian packages ship: the astronaut of scikit-image and Grace Hopper of matplotlib,
// both in the public domain. Copied as JPEG files into the test's folder.
const char* const kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
const char* const kHopper = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";

QImage Shipped(const char* path)
{
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
}

#define REQUIRE_FACES()                                                                                      \
    if (!QFile::exists(kAstronaut) || !QFile::exists(kHopper))                                               \
        QSKIP("the face photos of python3-skimage and python3-matplotlib are not installed");

QString Save(const QImage& picture, const QString& path)
{
    picture.save(path, "JPG", 95);
    return path;
}


QRect RectOf(const QJsonArray& a)
{
    return { a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt() };
}

QPointF PointOf(const QJsonArray& a)
{
    return { a[0].toDouble(), a[1].toDouble() };
}

// A picture of 1200 x 1000 pixels: green, with a frame of 350 x 450 at (400, 300) whose left half is red
// and right half blue. A photo painted from that frame is red and blue only, split at its middle.
const QRect kColourFrame(400, 300, 350, 450);

QImage FramedColours()
{
    QImage picture(1200, 1000, QImage::Format_RGB32);
    picture.fill(qRgb(20, 200, 20));
    QPainter painter(&picture);
    painter.fillRect(kColourFrame.adjusted(0, 0, -kColourFrame.width() / 2, 0), qRgb(220, 20, 20));
    painter.fillRect(kColourFrame.adjusted(kColourFrame.width() / 2, 0, 0, 0), qRgb(20, 20, 220));
    return picture;
}

bool IsGreen(QRgb c)
{
    return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90;
}

}  // namespace

class TestFrameTool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_cache;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid() && m_cache.isValid());
        qputenv("BREVLIN_TEST_FACE_CACHE", m_cache.path().toLocal8Bit());
    }

    void framesRealFaces_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("aspect");
        for (const char* photo : { kAstronaut, kHopper }) {
            const QString name = QFileInfo(QString::fromLatin1(photo)).baseName();
            QTest::addRow("%s, 35 x 45 mm", qPrintable(name)) << QString::fromLatin1(photo) << 19 << 35.0 / 45;
            QTest::addRow("%s, 2 x 2 in", qPrintable(name)) << QString::fromLatin1(photo) << 69 << 1.0;
            QTest::addRow("%s, 50 x 70 mm", qPrintable(name)) << QString::fromLatin1(photo) << 13 << 50.0 / 70;
        }
    }
    void framesRealFaces()
    {
        REQUIRE_FACES();
        QFETCH(QString, photo);
        QFETCH(int, format);
        QFETCH(double, aspect);
        const QImage picture(Shipped(qPrintable(photo)));
        const QString file = Save(picture, m_dir.filePath(QFileInfo(photo).baseName() + ".jpg"));
        const Run run = Sheet({ "frame", file, "--format", QString::number(format) });
        QVERIFY2(run.status == 0, run.err.constData());
        // Keys in their fixed order.
        QVERIFY(run.out.startsWith("{\"picture\":[" + QByteArray::number(picture.width()) + ","
            + QByteArray::number(picture.height()) + "],\"face\":["));
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(json.keys().size(), 10);
        const QRect frame = RectOf(json["frame"].toArray());
        QVERIFY(picture.rect().contains(frame));
        QVERIFY(std::abs(frame.width() - frame.height() * aspect) <= 1);
        const QRectF face(PointOf(json["face"].toArray()), QSizeF(json["face"].toArray()[2].toDouble(), json["face"].toArray()[3].toDouble()));
        const QPointF left = PointOf(json["eyes"].toArray()[0].toArray());
        const QPointF right = PointOf(json["eyes"].toArray()[1].toArray());
        const QPointF chin = PointOf(json["chin"].toArray());
        const QPointF crown = PointOf(json["crown"].toArray());
        QVERIFY(left.x() < right.x());
        QVERIFY(face.contains(left) && face.contains(right));
        QVERIFY(crown.y() < left.y() && left.y() < chin.y());
        // The ratios are the frame's, and inside the rule when the frame fits.
        const double head = (chin.y() - crown.y()) / frame.height();
        QVERIFY(std::abs(json["head_ratio"].toDouble() - head) < 1e-3);
        const double eyes = (frame.bottom() + 1 - (left.y() + right.y()) / 2) / frame.height();
        QVERIFY(std::abs(json["eye_ratio"].toDouble() - eyes) < 1e-3);
        const QJsonObject rule = json["rule"].toObject();
        QVERIFY(rule["colour"].isBool());
        const QJsonArray headRange = rule["head"].toArray();
        QVERIFY(json["fits"].toBool());
        QVERIFY(head >= headRange[0].toDouble() - 1e-3 && head <= headRange[1].toDouble() + 1e-3);
        if (!rule["eyes"].isNull()) {
            const QJsonArray eyeRange = rule["eyes"].toArray();
            QVERIFY(eyes >= eyeRange[0].toDouble() - 1e-3 && eyes <= eyeRange[1].toDouble() + 1e-3);
        }
        // Centred on the face, unless that would take it past a side of the picture.
        const bool atSide = frame.left() == 0 || frame.right() == picture.width() - 1;
        QVERIFY(atSide || std::abs(QRectF(frame).center().x() - (left.x() + right.x()) / 2) <= 1);
    }

    void refusesWhatItCannotFrame_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no face") << "none" << 1 << "no face found";
        QTest::newRow("two faces") << "two" << 1 << "several faces";
        QTest::newRow("turned a quarter") << "turned" << 1 << "the face is turned";
        QTest::newRow("missing file") << "missing" << 2 << "";
        QTest::newRow("not a picture") << "text" << 2 << "";
    }
    void refusesWhatItCannotFrame()
    {
        REQUIRE_FACES();
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QImage face = Shipped(kHopper);
        const QString file = m_dir.filePath(kind + ".jpg");
        if (kind == "none") {
            QImage plain(800, 600, QImage::Format_RGB32);
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    plain.setPixel(x, y, qRgb(x / 4, y / 3, 128));
            Save(plain, file);
        } else if (kind == "two") {
            QImage two(face.width() * 2, face.height(), QImage::Format_RGB32);
            QPainter painter(&two);
            painter.drawImage(0, 0, face);
            painter.drawImage(face.width(), 0, face.mirrored(true, false));
            painter.end();
            Save(two, file);
        } else if (kind == "turned") {
            Save(face.transformed(QTransform().rotate(90)), file);
        } else if (kind == "text") {
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("no picture here\n");
        }
        const Run run = Sheet({ "frame", file, "--format", "19" });
        QCOMPARE(run.status, status);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.startsWith("brevlin-sheet: "), run.err.constData());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        // A sheet asked for with an automatic frame is refused the same way, and none is written.
        const QString out = m_dir.filePath(kind + "-sheet.png");
        const Run make = Sheet({ "make", file, "--format", "19", "--frame", "auto", "--paper", "10x15cm", "--dpi", "150", "-o", out });
        QCOMPARE(make.status, status);
        QVERIFY(!QFile::exists(out));
    }

    void findsTheFaceOfAnExifTurnedPicture()
    {
        REQUIRE_FACES();
        // Stored on its side with the orientation that turns it upright: the face is found upright.
        const QImage face = Shipped(kHopper);
        QByteArray stored;
        {
            QBuffer buffer(&stored);
            buffer.open(QIODevice::WriteOnly);
            face.transformed(QTransform().rotate(-90)).save(&buffer, "JPG", 95);
        }
        const QString file = m_dir.filePath("exif6.jpg");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(WithOrientation(stored, 6));
        out.close();
        const Run turned = Sheet({ "frame", file, "--format", "19" });
        QVERIFY2(turned.status == 0, turned.err.constData());
        const Run upright = Sheet({ "frame", Save(face, m_dir.filePath("upright.jpg")), "--format", "19" });
        QCOMPARE(upright.status, 0);
        const QJsonObject a = QJsonDocument::fromJson(turned.out).object();
        const QJsonObject b = QJsonDocument::fromJson(upright.out).object();
        QCOMPARE(a["picture"].toArray(), b["picture"].toArray());
        // The same face to the pixel or two that JPEG's second pass changes.
        const QRect fa = RectOf(a["frame"].toArray());
        const QRect fb = RectOf(b["frame"].toArray());
        QVERIFY2((fa.topLeft() - fb.topLeft()).manhattanLength() <= 6 && std::abs(fa.height() - fb.height()) <= 6,
            turned.out + upright.out);
    }

    void checksTheFrameItIsGiven_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("message");
        QTest::newRow("outside") << "900,300,350,450" << "does not lie inside the picture";
        QTest::newRow("wrong proportions") << "400,300,450,450" << "does not have the format's proportions";
        QTest::newRow("not four numbers") << "400,300,350" << "--frame needs X,Y,W,H";
        QTest::newRow("not numbers") << "a,b,c,d" << "--frame needs X,Y,W,H";
        QTest::newRow("no area") << "400,300,0,0" << "has no area";
    }
    void checksTheFrameItIsGiven()
    {
        QFETCH(QString, frame);
        QFETCH(QString, message);
        const QString picture = Save(FramedColours(), m_dir.filePath("colours.jpg"));
        const QString out = m_dir.filePath("refused.png");
        const Run run = Sheet({ "make", picture, "--format", "19", "--frame", frame, "--paper", "10x15cm", "--dpi", "150", "-o", out });
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QVERIFY(!QFile::exists(out));
    }

    void makesTheSheetFromTheFrame()
    {
        // Every photo is the frame: red and blue split at its middle, never the green around the frame,
        // whatever the picture's own proportions.
        const QString picture = Save(FramedColours(), m_dir.filePath("colours.jpg"));
        const QString out = m_dir.filePath("framed.png");
        const QString frame = QStringLiteral("%1,%2,%3,%4").arg(kColourFrame.x()).arg(kColourFrame.y()).arg(kColourFrame.width()).arg(kColourFrame.height());
        const Run run = Sheet({ "make", picture, "--format", "19", "--frame", frame, "--page-dots", "900,700", "--dpi", "300", "--count", "2", "-o", out });
        QVERIFY2(run.status == 0, run.err.constData());
        const QImage sheet(out);
        QVERIFY(!sheet.isNull());
        const QRect photo(0, 0, 413, 531);  // 35 x 45 mm at 300 dpi, at the page's corner
        int green = 0;
        for (int y = photo.top() + 2; y < photo.bottom() - 2; ++y)
            for (int x = photo.left() + 2; x < photo.right() - 2; ++x)
                green += IsGreen(sheet.pixel(x, y));
        QCOMPARE(green, 0);
        QVERIFY(IsRed(sheet.pixel(photo.center().x() - 4, photo.center().y())));
        QVERIFY(!IsRed(sheet.pixel(photo.center().x() + 4, photo.center().y())));
        // The layout names the frame it checked.
        const Run layout = Sheet({ "layout", picture, "--frame", frame, "--format", "19", "--page-dots", "900,700", "--dpi", "300" });
        QVERIFY2(layout.status == 0, layout.err.constData());
        QCOMPARE(QJsonDocument::fromJson(layout.out).object()["frame"].toArray(), (QJsonArray { 400, 300, 350, 450 }));
        // With --rotate the frame is in the turned picture's pixels: 1000 x 1200 after one turn.
        const Run turned = Sheet({ "make", picture, "--format", "19", "--rotate", "1", "--frame", "250,400,350,450", "--page-dots", "900,700", "--dpi", "300", "-o", m_dir.filePath("turned.png") });
        QVERIFY2(turned.status == 0, turned.err.constData());
    }

    void makesAnAutomaticallyFramedSheet()
    {
        REQUIRE_FACES();
        const QString file = Save(Shipped(kHopper), m_dir.filePath("hopper.jpg"));
        const QString out = m_dir.filePath("auto.jpg");
        const Run run = Sheet({ "make", file, "--format", "19", "--frame", "auto", "--paper", "10x15cm", "--dpi", "300", "-o", out });
        QVERIFY2(run.status == 0, run.err.constData());
        // The photo is the proposed frame: the same pixels as the sheet made from the frame named by hand,
        // to the rounding of a picture decoded at another scale.
        const QJsonObject json = QJsonDocument::fromJson(Sheet({ "frame", file, "--format", "19" }).out).object();
        const QRect frame = RectOf(json["frame"].toArray());
        const QString byHand = m_dir.filePath("byhand.jpg");
        const Run named = Sheet({ "make", file, "--format", "19", "--frame", QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()), "--paper", "10x15cm", "--dpi", "300", "-o", byHand });
        QVERIFY2(named.status == 0, named.err.constData());
        const QImage a(out);
        const QImage b(byHand);
        QCOMPARE(a.size(), b.size());
        qint64 difference = 0;
        for (int y = 0; y < a.height(); y += 3)
            for (int x = 0; x < a.width(); x += 3)
                difference += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        QVERIFY2(difference / ((a.width() / 3) * (a.height() / 3)) <= 3, qPrintable(QString::number(difference)));
    }

    void printsTheFramedPhotoUndeformed()
    {
        REQUIRE_TEST_PRINTER(pdfDir);
        const QString picture = Save(FramedColours(), m_dir.filePath("colours-print.jpg"));
        const QStringList before = PrintedPdfs(pdfDir);
        const Run run = Sheet({ "print", picture, "--format", "19", "--count", "3", "--printer", "TestPDF", "--frame", "400,300,350,450" });
        QVERIFY2(run.status == 0, run.err.constData());
        const QString printed = WaitForNewPdf(pdfDir, before, "Brevlin");
        QVERIFY2(!printed.isEmpty(), "no PDF came out of the test printer");
        const QJsonObject layout = QJsonDocument::fromJson(Sheet({ "layout", "--format", "19", "--printer", "TestPDF" }).out).object();
        const int dpi = layout["dpi"].toArray()[0].toInt();
        const QPoint offset(layout["offset_dots"].toArray()[0].toInt(), layout["offset_dots"].toArray()[1].toInt());
        const QJsonArray places = layout["places"].toArray();
        const int rasterDpi = 50;
        const QImage raster = Rasterise(printed, rasterDpi, m_dir);
        QVERIFY(!raster.isNull());
        std::vector<QPoint> expected;
        for (int i = 0; i < 3; ++i)
            expected.push_back(QPoint(places[i].toArray()[0].toInt(), places[i].toArray()[1].toInt()));
        // The red halves sit at the photos' places ...
        const QList<QPoint> red = RedBlocks(raster);
        const QString misplaced = MisplacedPhotos(red, expected, offset, dpi, rasterDpi);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        // ... half a photo wide (17.5 mm) and a whole photo high (45 mm): not stretched, no green.
        const QPoint corner = red.first();
        int width = 0;
        while (IsRed(raster.pixel(corner.x() + width, corner.y() + 5)))
            ++width;
        int height = 0;
        while (corner.y() + height < raster.height() && IsRed(raster.pixel(corner.x() + 5, corner.y() + height)))
            ++height;
        QVERIFY2(std::abs(width - 17.5 / 25.4 * rasterDpi) <= 2, qPrintable(QString::number(width)));
        QVERIFY2(std::abs(height - 45 / 25.4 * rasterDpi) <= 2, qPrintable(QString::number(height)));
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x)
                QVERIFY(!IsGreen(raster.pixel(x, y)));
    }
};

QTEST_MAIN(TestFrameTool)
#include "tst_frametool.moc"
