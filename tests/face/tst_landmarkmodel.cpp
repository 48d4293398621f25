// Tests of the landmark cascade: the same points as dlib's shape_predictor on real faces, damaged models refused,
// and the prepared copy written, used, and replaced when damaged or stale.
#include "face/LandmarkModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <cmath>
#include <cstring>

namespace {

const char* const kModelFile = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";         // libdlib-data
const char* const kAstronautFile = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"; // python3-skimage
const char* const kHopperFile = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";  // python-matplotlib-data

using Grey = dlib::array2d<unsigned char>;

Grey ToGrey(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    Grey out(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(&out[y][0], grey.constScanLine(y), size_t(grey.width()));
    return out;
}

GreyView View(const Grey& grey) { return { &grey[0][0], grey.nc(), grey.nr(), long(grey.width_step()) }; }

FaceBox Box(const dlib::rectangle& r) { return { r.left(), r.top(), r.right(), r.bottom() }; }

// dlib's serialisation of one unsigned integer: a byte holding the length, then the bytes, lowest first.
QByteArray Number(uint64_t value)
{
    QByteArray bytes;
    for (uint64_t rest = value; rest != 0 || bytes.isEmpty(); rest >>= 8)
        bytes.append(char(rest & 0xFF));
    return char(bytes.size()) + bytes;
}

// Walks dlib's serialisation of the landmark model far enough to find where its parts begin, so that tests can
// damage a chosen number. Each integer is a control byte whose low nibble is the count of bytes that follow;
// each float two integers.
struct ModelWalker {
    const QByteArray& bytes;
    qsizetype at = 0;

    uint64_t Read()
    {
        const int size = bytes[at] & 0x0F;
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint64_t(uchar(bytes[at + 1 + i])) << (8 * i);
        at += 1 + size;
        return value;
    }
    void Skip(uint64_t numbers)
    {
        for (uint64_t i = 0; i < numbers; ++i)
            at += 1 + (bytes[at] & 0x0F);
    }
};

// Where the parts of the model file begin.
struct ModelLayout {
    qsizetype version = 0, forests = 0, firstTrees = 0, firstSplit = 0, firstLeafRows = 0, firstLeafValue = 0,
              anchors = 0, firstAnchor = 0;
    uint64_t features = 0;  // feature pixels per cascade level
};

ModelLayout Walk(const QByteArray& bytes)
{
    ModelLayout layout;
    ModelWalker walk { bytes };
    walk.Read();  // version
    walk.Read();  // mean shape: rows,
    walk.Read();  // columns
    walk.Skip(136 * 2);
    layout.forests = walk.at;
    const uint64_t forests = walk.Read();
    for (uint64_t f = 0; f < forests; ++f) {
        if (f == 0)
            layout.firstTrees = walk.at;
        const uint64_t trees = walk.Read();
        for (uint64_t t = 0; t < trees; ++t) {
            const uint64_t splits = walk.Read();
            if (f == 0 && t == 0)
                layout.firstSplit = walk.at;
            walk.Skip(splits * 4);
            const uint64_t leaves = walk.Read();
            for (uint64_t l = 0; l < leaves; ++l) {
                if (f == 0 && t == 0 && l == 0) {
                    layout.firstLeafRows = walk.at;
                    layout.firstLeafValue = walk.at + 1 + (bytes[walk.at] & 0x0F) + 1 + (bytes[walk.at + 1 + (bytes[walk.at] & 0x0F)] & 0x0F);
                }
                walk.Read();
                walk.Read();
                walk.Skip(136 * 2);
            }
        }
    }
    layout.anchors = walk.at;
    walk.Read();
    layout.features = walk.Read();
    layout.firstAnchor = walk.at;
    return layout;
}

// `bytes` with the `numbers` numbers from `at` on replaced by `replacement`, however long either is.
QByteArray Replaced(const QByteArray& bytes, qsizetype at, int numbers, const QByteArray& replacement)
{
    ModelWalker walk { bytes, at };
    walk.Skip(uint64_t(numbers));
    return bytes.left(at) + replacement + bytes.mid(walk.at);
}

} // namespace

class TestLandmarkModel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QByteArray m_model;  // the real model's bytes
    dlib::shape_predictor m_dlib;
    std::unique_ptr<LandmarkModel> m_ours;
    std::unique_ptr<LandmarkModel> m_prepared;  // the same model through its prepared copy, whose leaves are read from the file
    Grey m_astronaut;
    Grey m_hopper;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QFile model(QString::fromLatin1(kModelFile));
        if (!model.open(QIODevice::ReadOnly))
            QSKIP("The face landmark model is missing: install libdlib-data (scripts/setup-deps.sh)");
        m_model = model.readAll();
        const QImage astronaut(QString::fromLatin1(kAstronautFile));
        const QImage hopper(QString::fromLatin1(kHopperFile));
        if (astronaut.isNull() || hopper.isNull())
            QSKIP("The portraits are missing: install python3-skimage and python-matplotlib-data (scripts/setup-deps.sh)");
        m_astronaut = ToGrey(astronaut);
        m_hopper = ToGrey(hopper);
        dlib::deserialize(kModelFile) >> m_dlib;
        QString error;
        m_ours = LandmarkModel::Parse(m_model, &error);
        QVERIFY2(m_ours, qPrintable(error));
        QCOMPARE(m_ours->Parts(), 68);
        const QString cache = m_folder.filePath(QStringLiteral("prepared"));
        m_prepared = LandmarkModel::Open(QString::fromLatin1(kModelFile), cache, &error);
        QVERIFY2(m_prepared && m_prepared->FromCache(), qPrintable(error));
    }

    // Every one of the 68 points within a pixel of dlib's (which rounds its points to whole pixels), on the
    // detector's box and on boxes moved and resized, as the finder's working copies give them; the prepared
    // copy, which reads its leaves from the file, gives the very same points.
    void sameAsDlib_data()
    {
        QTest::addColumn<int>("photo");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("grow");
        for (const int photo : { 0, 1 }) {
            const char* name = photo == 0 ? "astronaut" : "hopper";
            QTest::addRow("%s, detector's box", name) << photo << 0 << 0;
            QTest::addRow("%s, box moved", name) << photo << 9 << 0;
            QTest::addRow("%s, box larger", name) << photo << -6 << 12;
        }
    }

    void sameAsDlib()
    {
        QFETCH(int, photo);
        QFETCH(int, shift);
        QFETCH(int, grow);
        const Grey& grey = photo == 0 ? m_astronaut : m_hopper;
        dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
        const std::vector<dlib::rectangle> faces = detector(grey);
        QCOMPARE(faces.size(), size_t(1));
        const dlib::rectangle& found = faces.front();
        const dlib::rectangle box(found.left() + shift, found.top() + shift, found.right() + shift + grow, found.bottom() + shift + grow);
        const dlib::full_object_detection theirs = m_dlib(grey, box);
        const std::vector<QPointF> ours = m_ours->Fit(View(grey), Box(box));
        QCOMPARE(ours.size(), size_t(theirs.num_parts()));
        QCOMPARE(m_prepared->Fit(View(grey), Box(box)), ours);
        for (size_t i = 0; i < ours.size(); ++i) {
            const double dx = ours[i].x() - double(theirs.part(i).x());
            const double dy = ours[i].y() - double(theirs.part(i).y());
            QVERIFY2(std::hypot(dx, dy) <= 1.0, qPrintable(QStringLiteral("point %1: (%2, %3), dlib (%4, %5)").arg(i)
                .arg(ours[i].x()).arg(ours[i].y()).arg(theirs.part(i).x()).arg(theirs.part(i).y())));
        }
    }

    // A face box partly outside the picture reads black there, as in dlib, and stays inside its arrays.
    void boxOutsideThePicture()
    {
        const std::vector<QPointF> points = m_ours->Fit(View(m_astronaut), FaceBox { -300, -400, 40, 20 });
        QCOMPARE(points.size(), size_t(68));
        const dlib::full_object_detection theirs = m_dlib(m_astronaut, dlib::rectangle(-300, -400, 40, 20));
        for (size_t i = 0; i < points.size(); ++i)
            QVERIFY(std::hypot(points[i].x() - double(theirs.part(i).x()), points[i].y() - double(theirs.part(i).y())) <= 1.0);
    }

    // Damaged copies of the real model, cut short or with one number changed: refused with a reason. Each row
    // says where to cut the model, or which numbers to replace with what.
    void damaged_data()
    {
        QTest::addColumn<qsizetype>("cut");
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<int>("numbers");
        QTest::addColumn<QByteArray>("replacement");
        if (m_model.isEmpty())
            QSKIP("no model");
        const ModelLayout at = Walk(m_model);
        const auto cut = [](const char* name, qsizetype size) { QTest::newRow(name) << size << qsizetype(0) << 0 << QByteArray(); };
        const auto change = [](const char* name, qsizetype offset, int numbers, const QByteArray& replacement) {
            QTest::newRow(name) << qsizetype(-1) << offset << numbers << replacement;
        };
        cut("empty", 0);
        cut("one byte", 1);
        cut("cut in the mean shape", 100);
        cut("cut in the first tree", at.firstSplit + 20);
        cut("cut in half", m_model.size() / 2);
        cut("last byte missing", m_model.size() - 1);
        change("version 2", at.version, 1, Number(2));
        change("a million cascade levels", at.forests, 1, Number(1'000'000));
        change("one cascade level more", at.forests, 1, Number(16));
        change("65535 trees in the first level", at.firstTrees, 1, Number(65535));
        change("a split reading a pixel past the last", at.firstSplit, 1, Number(at.features));
        change("a split reading pixel 2^40", at.firstSplit, 1, Number(uint64_t(1) << 40));
        change("a leaf of 134 values", at.firstLeafRows, 1, Number(134));
        change("an infinite leaf value", at.firstLeafValue, 2, Number(1) + Number(32000));
        change("an anchor at point 68", at.firstAnchor, 1, Number(68));
        change("a negative count", at.anchors, 1, QByteArray("\x81\x0F", 2));
        change("a number of 9 bytes", at.firstTrees, 1, QByteArray("\x09\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
    }

    void damaged()
    {
        QFETCH(qsizetype, cut);
        QFETCH(qsizetype, at);
        QFETCH(int, numbers);
        QFETCH(QByteArray, replacement);
        const QByteArray bytes = cut >= 0 ? m_model.left(cut) : Replaced(m_model, at, numbers, replacement);
        QString error;
        QVERIFY(!LandmarkModel::Parse(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    // The prepared copy: written on first use, mapped afterwards with the same points; damaged or stale, it is
    // read again from the model and written anew; a folder that cannot hold it leaves the model working.
    void preparedCopy()
    {
        const QString folder = m_folder.filePath(QStringLiteral("cache"));
        const QString modelPath = QString::fromLatin1(kModelFile);
        const QString cachePath = LandmarkModel::CachePath(modelPath, folder);
        QVERIFY(QFileInfo(cachePath).fileName().startsWith(QLatin1String("face-landmarks-")));
        QString error;
        const auto first = LandmarkModel::Open(modelPath, folder, &error);
        QVERIFY2(first, qPrintable(error));
        QVERIFY(QFileInfo::exists(cachePath));
        const auto again = LandmarkModel::Open(modelPath, folder, &error);
        QVERIFY(again && again->FromCache());
        const FaceBox box { 179, 83, 266, 170 };
        QCOMPARE(again->Fit(View(m_astronaut), box), m_ours->Fit(View(m_astronaut), box));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);  // nothing left half-written beside it

        QFile file(cachePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        uint32_t counts[5];  // parts, cascades, trees, splits, features
        std::memcpy(counts, whole.constData() + 24, sizeof counts);
        const qsizetype firstSplit = whole.size() - qsizetype(counts[1]) * counts[2] * counts[3] * 12;  // the splits come last
        QByteArray badIndex = whole;
        std::memset(badIndex.data() + firstSplit, 0xFF, 4);
        QByteArray stale = whole;
        stale[16] = char(stale[16] ^ 1);  // the model's time
        QByteArray badMagic = whole;
        badMagic[0] = 'X';
        for (const QByteArray& damaged : { whole.left(whole.size() - 1), badIndex, stale, badMagic, QByteArray() }) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
            file.close();
            const auto reread = LandmarkModel::Open(modelPath, folder, &error);
            QVERIFY2(reread, qPrintable(error));
            QCOMPARE(reread->Fit(View(m_astronaut), box), m_ours->Fit(View(m_astronaut), box));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll() == whole, true);
            file.close();
        }

        // A cache folder below a file cannot be made.
        const QString blocked = m_folder.filePath(QStringLiteral("a-file"));
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto uncached = LandmarkModel::Open(modelPath, blocked + QStringLiteral("/cache"), &error);
        QVERIFY(uncached && !uncached->FromCache());
        QCOMPARE(uncached->Fit(View(m_astronaut), box), m_ours->Fit(View(m_astronaut), box));
    }

    void missingModel()
    {
        QString error;
        const QString path = m_folder.filePath(QStringLiteral("none.dat"));
        QVERIFY(!LandmarkModel::Open(path, QString(), &error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestLandmarkModel)
#include "tst_landmarkmodel.moc"
