// The face landmark cascade: reading dlib's serialised shape_predictor, the prepared copy, and the cascade itself.
//
// dlib's file holds, in its own serialisation (every integer a control byte, low nibble its length, high bit
// its sign, then that many little-endian bytes; every float a signed mantissa and an exponent, both such
// integers): a version (1); the mean shape as a column matrix (rows, columns, then its values); the forests,
// one per cascade level, each a list of trees, each tree its splits (two feature indices and a threshold) and
// its leaves (one column matrix of offsets each); the anchor point of each feature pixel per level; and each
// feature pixel's offset from its anchor. dlib reads all of it number by number, which takes seconds for the
// 68-point model's 16 million leaf values; the prepared copy holds the arrays as they sit in memory and is
// mapped in a moment.
#include "face/LandmarkModel.h"

#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// The prepared copy's header; the arrays follow it in the order of the members of LandmarkModel.
struct CacheHeader {
    char magic[8];        // kCacheMagic
    uint64_t sourceSize;  // the size and modification time (ms since 1970) of the model file it was made from
    int64_t sourceTime;
    uint32_t parts;
    uint32_t cascades;
    uint32_t trees;
    uint32_t splits;
    uint32_t features;
    uint32_t reserved;
    uint64_t totalSize;   // of the whole block, header included
    uint64_t padding;
};
static_assert(sizeof(CacheHeader) == 64);
constexpr char kCacheMagic[8] = { 'B', 'V', 'N', 'L', 'M', 'K', '2', '\0' };

// Reading the leaves of one level of the prepared copy: wanted leaves at most kLeafGap apart are read in one run,
// of at most kRunLeaves leaves (68 KB for the 68-point model).
constexpr uint64_t kLeafGap = 16;
constexpr uint64_t kRunLeaves = 128;

// Bounds on the model's shape far beyond any real model's, so that sizes computed from them cannot overflow.
constexpr uint64_t kMostParts = 1000;
constexpr uint64_t kMostCascades = 100;
constexpr uint64_t kMostTrees = 100000;
constexpr uint64_t kMostSplits = 4095;
constexpr uint64_t kMostFeatures = 100000;

// A damaged model file: the reason, caught where parsing began.
struct ModelDamage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads dlib's serialisation from a block of bytes, every read checked against its end.
class SerialReader {
public:
    explicit SerialReader(QByteArrayView data)
        : m_at(reinterpret_cast<const unsigned char*>(data.data()))
        , m_end(m_at + data.size())
    {
    }

    uint64_t Remaining() const { return uint64_t(m_end - m_at); }

    uint64_t Unsigned(int mostBytes = 8)
    {
        const unsigned control = Byte();
        const unsigned size = control & 0x8F;
        if (size == 0 || size > unsigned(mostBytes))
            throw ModelDamage("a number is malformed");
        return Bytes(size);
    }

    int64_t Signed(int mostBytes = 8)
    {
        const unsigned control = Byte();
        const unsigned size = control & 0x0F;
        if (size == 0 || size > unsigned(mostBytes))
            throw ModelDamage("a number is malformed");
        const uint64_t magnitude = Bytes(size);
        if (magnitude > uint64_t(INT64_MAX))
            throw ModelDamage("a number is out of range");
        return (control & 0x80) ? -int64_t(magnitude) : int64_t(magnitude);
    }

    float Float()
    {
        // Most of the model is floats: read them straight from the bytes when the longest one still fits.
        if (Remaining() >= 12) {
            const unsigned mantissaSize = m_at[0] & 0x0F;
            if (mantissaSize == 0 || mantissaSize > 8)
                throw ModelDamage("a number is malformed");
            const unsigned exponentControl = m_at[1 + mantissaSize];
            const unsigned exponentSize = exponentControl & 0x0F;
            if (exponentSize == 0 || exponentSize > 2)
                throw ModelDamage("a number is malformed");
            uint64_t magnitude;
            std::memcpy(&magnitude, m_at + 1, 8);
            if (mantissaSize < 8)
                magnitude &= (uint64_t(1) << (8 * mantissaSize)) - 1;
            const unsigned char* exponentBytes = m_at + 2 + mantissaSize;
            const int64_t exponent = exponentSize == 1 ? exponentBytes[0] : exponentBytes[0] | (exponentBytes[1] << 8);
            const bool negative = (m_at[0] & 0x80) != 0;
            m_at = exponentBytes + exponentSize;
            return Value(negative, magnitude, (exponentControl & 0x80) ? -exponent : exponent);
        }
        const int64_t mantissa = Signed(8);
        const int64_t exponent = Signed(2);
        return Value(mantissa < 0, uint64_t(mantissa < 0 ? -mantissa : mantissa), exponent);
    }

    // A count of items each at least `leastBytes` long that must all still fit in the data.
    uint64_t Count(uint64_t leastBytes, uint64_t most)
    {
        const uint64_t count = Unsigned();
        if (count > most || count > Remaining() / leastBytes)
            throw ModelDamage("a count is larger than the file");
        return count;
    }

    // A column matrix of `rows` values (any when `rows` is 0); returns its rows.
    uint64_t ColumnHeader(uint64_t rows)
    {
        const int64_t r = Signed();
        const int64_t c = Signed();
        // The newer serialisation writes the sizes negated.
        const uint64_t nr = uint64_t(r < 0 ? -r : r);
        const uint64_t nc = uint64_t(c < 0 ? -c : c);
        if (nc != 1 || (rows != 0 && nr != rows))
            throw ModelDamage("a shape has the wrong size");
        if (nr > Remaining() / 4)
            throw ModelDamage("a count is larger than the file");
        return nr;
    }

private:
    // mantissa * 2^exponent, as dlib computes it. dlib keeps at most a float's 24 mantissa bits, so the product
    // in double precision is exact; its codes for infinity and not-a-number (exponents 32000 to 32002) have no
    // place in a model.
    static float Value(bool negative, uint64_t magnitude, int64_t exponent)
    {
        if (exponent < -kMostExponent || exponent > kMostExponent || magnitude > (uint64_t(1) << 53))
            throw ModelDamage("a value is not a finite number");
        static const std::array<double, 2 * kMostExponent + 1> powers = [] {
            std::array<double, 2 * kMostExponent + 1> table {};
            for (int e = -kMostExponent; e <= kMostExponent; ++e)
                table[size_t(e + kMostExponent)] = std::ldexp(1.0, e);
            return table;
        }();
        const float value = float(double(magnitude) * powers[size_t(exponent + kMostExponent)]);
        if (!std::isfinite(value))
            throw ModelDamage("a value is not a finite number");
        return negative ? -value : value;
    }

    static constexpr int kMostExponent = 300;

    unsigned Byte()
    {
        if (m_at == m_end)
            throw ModelDamage("the file ends too early");
        return *m_at++;
    }

    uint64_t Bytes(unsigned size)
    {
        if (Remaining() < size)
            throw ModelDamage("the file ends too early");
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i)
            value |= uint64_t(m_at[i]) << (8 * i);
        m_at += size;
        return value;
    }

    const unsigned char* m_at;
    const unsigned char* m_end;
};

// Where the parsed model goes, in the block's order: the leaf values as they are read (most of the model), then
// the smaller arrays, then the header, written last into the room kept for it at the start.
class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual void Write(const void* data, size_t size) = 0;
    virtual void WriteHeader(const CacheHeader& header) = 0;

    // Leaf `leaf` of tree `tree` of a level of `trees` trees of `leaves` leaves each, as dlib's file lists them
    // (tree by tree). The block holds a level's leaves by their place in the tree instead, all the trees' first
    // leaves, then all their second leaves...: a fit reads one leaf of each of thousands of trees, and the
    // leaves it picks are then mostly neighbours on the same memory pages (each page a new program touches
    // costs it time: one fit reads a third as many as with the leaves tree by tree). The level is written out
    // after its last leaf.
    void Leaf(uint64_t tree, uint64_t leaf, uint64_t trees, uint64_t leaves, const std::vector<float>& values)
    {
        if (m_level.empty())
            m_level.resize(trees * leaves * values.size());
        std::copy(values.begin(), values.end(), m_level.begin() + ptrdiff_t((leaf * trees + tree) * values.size()));
        if (tree + 1 == trees && leaf + 1 == leaves) {
            Write(m_level.data(), m_level.size() * sizeof(float));
            m_level.clear();
        }
    }

private:
    std::vector<float> m_level;
};

// Into memory.
class MemorySink : public BlockSink {
public:
    explicit MemorySink(std::vector<unsigned char>& block)
        : m_block(block)
    {
    }
    void Write(const void* data, size_t size) override
    {
        const size_t at = m_block.size();
        m_block.resize(at + size);
        if (size)
            std::memcpy(m_block.data() + at, data, size);
    }
    void WriteHeader(const CacheHeader& header) override { std::memcpy(m_block.data(), &header, sizeof header); }

private:
    std::vector<unsigned char>& m_block;
};

// Straight into the prepared copy's file, so that reading the model never holds all of it in memory.
class FileSink : public BlockSink {
public:
    explicit FileSink(QFileDevice& file)
        : m_file(file)
    {
    }
    void Write(const void* data, size_t size) override
    {
        if (size && m_file.write(static_cast<const char*>(data), qint64(size)) != qint64(size))
            throw std::runtime_error("cannot write");
    }
    void WriteHeader(const CacheHeader& header) override
    {
        if (!m_file.seek(0) || m_file.write(reinterpret_cast<const char*>(&header), sizeof header) != sizeof header)
            throw std::runtime_error("cannot write");
    }

private:
    QFileDevice& m_file;
};

template <typename T>
void Put(BlockSink& sink, const std::vector<T>& values)
{
    sink.Write(values.data(), values.size() * sizeof(T));
}

// Reads dlib's serialisation in `data` into `sink`; the reason when it is damaged.
QString ParseInto(QByteArrayView data, BlockSink& sink, uint64_t sourceSize, int64_t sourceTime)
{
    using Split = LandmarkModel::Split;
    try {
        SerialReader in(data);
        if (in.Signed(4) != 1)
            throw ModelDamage("it is not a landmark model of a known version");
        const uint64_t shapeRows = in.ColumnHeader(0);
        if (shapeRows == 0 || shapeRows % 2 != 0 || shapeRows / 2 > kMostParts)
            throw ModelDamage("its mean shape has the wrong size");
        std::vector<float> initial(shapeRows);
        for (float& value : initial)
            value = in.Float();

        CacheHeader header {};
        sink.Write(&header, sizeof header);
        // A tree is at least its two counts and one split; a split three numbers; a leaf its two sizes and values.
        const uint64_t cascades = in.Count(4, kMostCascades);
        uint64_t trees = 0;
        uint64_t splits = 0;
        std::vector<Split> tree;
        std::vector<float> leaf(shapeRows);
        for (uint64_t c = 0; c < cascades; ++c) {
            const uint64_t count = in.Count(4, kMostTrees);
            if (c == 0)
                trees = count;
            else if (count != trees)
                throw ModelDamage("its cascade levels differ in size");
            for (uint64_t t = 0; t < trees; ++t) {
                const uint64_t splitCount = in.Count(6, kMostSplits);
                if (c == 0 && t == 0) {
                    splits = splitCount;
                    if (splits == 0 || !std::has_single_bit(splits + 1))
                        throw ModelDamage("its trees are not full");
                    tree.reserve(cascades * trees * splits);
                } else if (splitCount != splits) {
                    throw ModelDamage("its trees differ in size");
                }
                for (uint64_t s = 0; s < splits; ++s) {
                    Split split;
                    const uint64_t first = in.Unsigned();
                    const uint64_t second = in.Unsigned();
                    if (first >= kMostFeatures || second >= kMostFeatures)
                        throw ModelDamage("a tree compares a pixel that does not exist");
                    split.first = uint32_t(first);
                    split.second = uint32_t(second);
                    split.threshold = in.Float();
                    tree.push_back(split);
                }
                if (in.Count(4 + 4 * shapeRows, splits + 1) != splits + 1)
                    throw ModelDamage("a tree has the wrong number of leaves");
                // A level's leaves are gathered before they are written: only as many as the file can hold (a
                // leaf value takes at least two bytes) are made room for.
                if (t == 0 && trees * (splits + 1) * shapeRows > in.Remaining() / 2)
                    throw ModelDamage("the file ends too early");
                for (uint64_t l = 0; l <= splits; ++l) {
                    in.ColumnHeader(shapeRows);
                    for (float& value : leaf)
                        value = in.Float();
                    sink.Leaf(t, l, trees, splits + 1, leaf);
                }
            }
        }

        if (in.Count(2, kMostCascades) != cascades)
            throw ModelDamage("its feature pixels do not match its cascade");
        uint64_t features = 0;
        std::vector<uint32_t> anchors;
        for (uint64_t c = 0; c < cascades; ++c) {
            const uint64_t count = in.Count(2, kMostFeatures);
            if (c == 0)
                features = count;
            else if (count != features)
                throw ModelDamage("its cascade levels differ in feature pixels");
            for (uint64_t i = 0; i < features; ++i) {
                const uint64_t anchor = in.Unsigned();
                if (anchor >= shapeRows / 2)
                    throw ModelDamage("a feature pixel hangs from a point that does not exist");
                anchors.push_back(uint32_t(anchor));
            }
        }
        if (in.Count(2, kMostCascades) != cascades)
            throw ModelDamage("its feature pixels do not match its cascade");
        std::vector<float> deltas;
        deltas.reserve(cascades * features * 2);
        for (uint64_t c = 0; c < cascades; ++c) {
            if (in.Count(8, kMostFeatures) != features)
                throw ModelDamage("its feature pixels do not match their anchors");
            for (uint64_t i = 0; i < features * 2; ++i)
                deltas.push_back(in.Float());
        }
        if (features == 0 || cascades == 0)
            throw ModelDamage("it reads no pixels");
        for (const Split& split : tree)
            if (split.first >= features || split.second >= features)
                throw ModelDamage("a tree compares a pixel that does not exist");

        Put(sink, initial);
        Put(sink, anchors);
        Put(sink, deltas);
        Put(sink, tree);
        std::memcpy(header.magic, kCacheMagic, sizeof header.magic);
        header.sourceSize = sourceSize;
        header.sourceTime = sourceTime;
        header.parts = uint32_t(shapeRows / 2);
        header.cascades = uint32_t(cascades);
        header.trees = uint32_t(trees);
        header.splits = uint32_t(splits);
        header.features = uint32_t(features);
        header.totalSize = sizeof header + cascades * trees * (splits + 1) * shapeRows * sizeof(float)
            + (initial.size() + deltas.size()) * sizeof(float) + anchors.size() * sizeof(uint32_t) + tree.size() * sizeof(Split);
        sink.WriteHeader(header);
        return {};
    } catch (const ModelDamage& damage) {
        return QString::fromLatin1(damage.what());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("there is not enough memory to read it");
    }
}

} // namespace

LandmarkModel::~LandmarkModel() = default;

std::unique_ptr<LandmarkModel> LandmarkModel::Parse(QByteArrayView data, QString* error)
{
    auto model = std::unique_ptr<LandmarkModel>(new LandmarkModel);
    MemorySink sink(model->m_owned);
    const QString damage = ParseInto(data, sink, 0, 0);
    if (damage.isEmpty() && model->Attach(model->m_owned.data(), model->m_owned.size()) && model->IndicesValid())
        return model;
    if (error)
        *error = damage.isEmpty() ? QStringLiteral("its arrays do not add up") : damage;
    return nullptr;
}

bool LandmarkModel::Attach(const unsigned char* block, uint64_t size)
{
    if (size < sizeof(CacheHeader))
        return false;
    CacheHeader header;
    std::memcpy(&header, block, sizeof header);
    if (std::memcmp(header.magic, kCacheMagic, sizeof header.magic) != 0 || header.totalSize != size)
        return false;
    if (header.parts == 0 || header.parts > kMostParts || header.cascades == 0 || header.cascades > kMostCascades
        || header.trees == 0 || header.trees > kMostTrees || header.splits == 0 || header.splits > kMostSplits
        || !std::has_single_bit(uint64_t(header.splits) + 1) || header.features == 0 || header.features > kMostFeatures)
        return false;
    const uint64_t shape = uint64_t(header.parts) * 2;
    const uint64_t featureCount = uint64_t(header.cascades) * header.features;
    const uint64_t splitCount = uint64_t(header.cascades) * header.trees * header.splits;
    const uint64_t leafBytes = uint64_t(header.cascades) * header.trees * (header.splits + 1) * shape * sizeof(float);
    const uint64_t expected = sizeof header + shape * 4 + featureCount * 4 + featureCount * 8 + splitCount * sizeof(Split)
        + leafBytes;
    if (expected != size)
        return false;
    m_block = block;
    m_size = size;
    m_parts = header.parts;
    m_cascades = header.cascades;
    m_trees = header.trees;
    m_splits = header.splits;
    m_features = header.features;
    const unsigned char* at = block + sizeof header;
    m_leaves = reinterpret_cast<const float*>(at);
    at += leafBytes;
    m_initial = reinterpret_cast<const float*>(at);
    at += shape * 4;
    m_anchors = reinterpret_cast<const uint32_t*>(at);
    at += featureCount * 4;
    m_deltas = reinterpret_cast<const float*>(at);
    at += featureCount * 8;
    m_tree = reinterpret_cast<const Split*>(at);
    return true;
}

bool LandmarkModel::IndicesValid() const
{
    const uint64_t featureCount = uint64_t(m_cascades) * m_features;
    for (uint64_t i = 0; i < featureCount; ++i)
        if (m_anchors[i] >= m_parts)
            return false;
    const uint64_t splitCount = uint64_t(m_cascades) * m_trees * m_splits;
    for (uint64_t i = 0; i < splitCount; ++i)
        if (m_tree[i].first >= m_features || m_tree[i].second >= m_features)
            return false;
    return true;
}

QString LandmarkModel::CachePath(const QString& modelPath, const QString& cacheFolder)
{
    const QFileInfo info(modelPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(info.absoluteFilePath().toUtf8());
    hash.addData(QByteArray::number(info.size()));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    return QDir(cacheFolder).filePath(QStringLiteral("face-landmarks-%1.bin").arg(QString::fromLatin1(hash.result().toHex().left(16))));
}

std::unique_ptr<LandmarkModel> LandmarkModel::Open(const QString& modelPath, const QString& cacheFolder, QString* error)
{
    const QFileInfo info(modelPath);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("The face landmark model %1 is missing (Debian package libdlib-data).").arg(modelPath);
        return nullptr;
    }
    const uint64_t sourceSize = uint64_t(info.size());
    const int64_t sourceTime = info.lastModified().toMSecsSinceEpoch();
    const QString cachePath = cacheFolder.isEmpty() ? QString() : CachePath(modelPath, cacheFolder);

    // The prepared copy, when it is whole and made from this very file.
    const auto mapped = [&]() -> std::unique_ptr<LandmarkModel> {
        auto file = std::make_unique<QFile>(cachePath);
        if (cachePath.isEmpty() || !file->open(QIODevice::ReadOnly) || file->size() < qint64(sizeof(CacheHeader)))
            return nullptr;
        const unsigned char* block = file->map(0, file->size());
        if (!block)
            return nullptr;
        CacheHeader header;
        std::memcpy(&header, block, sizeof header);
        auto model = std::unique_ptr<LandmarkModel>(new LandmarkModel);
        if (header.sourceSize != sourceSize || header.sourceTime != sourceTime
            || !model->Attach(block, uint64_t(file->size())) || !model->IndicesValid())
            return nullptr;
        model->m_file = std::move(file);
        return model;
    };
    if (auto model = mapped())
        return model;

    QFile file(modelPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The face landmark model %1 cannot be read: %2").arg(modelPath, file.errorString());
        return nullptr;
    }
    const qint64 size = file.size();
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    QByteArray read;
    if (!bytes && size > 0) {
        read = file.readAll();
        bytes = reinterpret_cast<const uchar*>(read.constData());
    }
    const QByteArrayView source(bytes, bytes ? size : 0);
    // Read straight into the prepared copy, then map it; when it cannot be written, into memory.
    if (!cachePath.isEmpty() && QDir().mkpath(QFileInfo(cachePath).absolutePath())) {
        QSaveFile copy(cachePath);
        if (copy.open(QIODevice::WriteOnly)) {
            try {
                FileSink sink(copy);
                const QString damage = ParseInto(source, sink, sourceSize, sourceTime);
                if (!damage.isEmpty()) {
                    copy.cancelWriting();
                    if (error)
                        *error = QStringLiteral("The face landmark model %1 is damaged: %2.").arg(modelPath, damage);
                    return nullptr;
                }
                if (copy.commit()) {
                    if (auto model = mapped())
                        return model;
                }
            } catch (const std::runtime_error&) {
                copy.cancelWriting();
            }
        }
    }
    QString damage;
    std::unique_ptr<LandmarkModel> model = Parse(source, &damage);
    if (!model && error)
        *error = QStringLiteral("The face landmark model %1 is damaged: %2.").arg(modelPath, damage);
    return model;
}

void LandmarkModel::LevelLeaves(uint32_t cascade, const std::vector<uint32_t>& places, std::vector<const float*>& leaves,
    std::vector<float>& copies) const
{
    const uint64_t values = uint64_t(m_parts) * 2;
    const float* level = m_leaves + uint64_t(cascade) * (m_splits + 1) * m_trees * values;
    for (uint32_t t = 0; t < m_trees; ++t)
        leaves[t] = level + (uint64_t(places[t]) * m_trees + t) * values;
    if (!m_file)
        return;
    // The leaves wanted, by their place in the level's array: by place in the tree, then by tree.
    std::vector<uint64_t> order(m_trees);
    for (uint32_t t = 0; t < m_trees; ++t)
        order[t] = uint64_t(places[t]) * m_trees + t;
    std::sort(order.begin(), order.end());
    copies.resize(uint64_t(m_trees) * values);
    std::vector<float> run;
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && order[end] - order[end - 1] <= kLeafGap && order[end] - order[first] < kRunLeaves)
            ++end;
        const uint64_t count = order[end - 1] - order[first] + 1;
        run.resize(count * values);
        const auto* start = reinterpret_cast<const unsigned char*>(level + order[first] * values);
        // A run that cannot be read is left to the mapping, which holds the same bytes.
        if (platform::ReadAt(*m_file, qint64(start - m_block), run.data(), qint64(count * values * sizeof(float)))) {
            for (size_t k = first; k < end; ++k) {
                const uint64_t t = order[k] % m_trees;
                float* copy = copies.data() + t * values;
                std::memcpy(copy, run.data() + (order[k] - order[first]) * values, values * sizeof(float));
                leaves[t] = copy;
            }
        }
        first = end;
    }
}

std::vector<QPointF> LandmarkModel::Fit(const GreyView& grey, const FaceBox& box) const
{
    const uint32_t values = m_parts * 2;
    std::vector<float> shape(m_initial, m_initial + values);
    std::vector<float> pixels(m_features);
    std::vector<uint32_t> places(m_trees);
    std::vector<const float*> leaves(m_trees);
    std::vector<float> copies;
    // The unit square of the mean shape onto the face box, as dlib's shape_predictor maps it.
    const double left = double(box.left);
    const double top = double(box.top);
    const double width = double(box.right - box.left);
    const double height = double(box.bottom - box.top);
    for (uint32_t cascade = 0; cascade < m_cascades; ++cascade) {
        // The similarity (scale and rotation) that best takes the mean shape onto the shape so far, by least
        // squares; the feature pixels' offsets turn with it.
        double meanFrom[2] = { 0, 0 };
        double meanTo[2] = { 0, 0 };
        for (uint32_t p = 0; p < m_parts; ++p)
            for (int k = 0; k < 2; ++k) {
                meanFrom[k] += m_initial[2 * p + k];
                meanTo[k] += shape[2 * p + k];
            }
        for (int k = 0; k < 2; ++k) {
            meanFrom[k] /= m_parts;
            meanTo[k] /= m_parts;
        }
        double dot = 0;
        double cross = 0;
        double spread = 0;
        for (uint32_t p = 0; p < m_parts; ++p) {
            const double fx = m_initial[2 * p] - meanFrom[0];
            const double fy = m_initial[2 * p + 1] - meanFrom[1];
            const double tx = shape[2 * p] - meanTo[0];
            const double ty = shape[2 * p + 1] - meanTo[1];
            dot += fx * tx + fy * ty;
            cross += fx * ty - fy * tx;
            spread += fx * fx + fy * fy;
        }
        const float a = spread > 0 ? float(dot / spread) : 1.0f;
        const float b = spread > 0 ? float(cross / spread) : 0.0f;

        const uint32_t* anchors = m_anchors + uint64_t(cascade) * m_features;
        const float* deltas = m_deltas + uint64_t(cascade) * m_features * 2;
        for (uint32_t i = 0; i < m_features; ++i) {
            const float dx = deltas[2 * i];
            const float dy = deltas[2 * i + 1];
            const float px = a * dx + -b * dy + shape[2 * anchors[i]];
            const float py = b * dx + a * dy + shape[2 * anchors[i] + 1];
            const double x = std::floor(left + width * double(px) + 0.5);
            const double y = std::floor(top + height * double(py) + 0.5);
            // Outside the picture (or not a number at all) a feature pixel reads black.
            if (x >= 0 && y >= 0 && x < double(grey.width) && y < double(grey.height))
                pixels[i] = grey.pixels[long(y) * grey.stride + long(x)];
            else
                pixels[i] = 0;
        }

        const Split* splits = m_tree + uint64_t(cascade) * m_trees * m_splits;
        for (uint32_t t = 0; t < m_trees; ++t) {
            const Split* node = splits + uint64_t(t) * m_splits;
            uint32_t i = 0;
            while (i < m_splits)
                i = pixels[node[i].first] - pixels[node[i].second] > node[i].threshold ? 2 * i + 1 : 2 * i + 2;
            places[t] = i - m_splits;
        }
        LevelLeaves(cascade, places, leaves, copies);
        // In the trees' order, so that the sum is dlib's to the bit.
        for (uint32_t t = 0; t < m_trees; ++t)
            for (uint32_t v = 0; v < values; ++v)
                shape[v] += leaves[t][v];
    }
    std::vector<QPointF> points(m_parts);
    for (uint32_t p = 0; p < m_parts; ++p)
        points[p] = QPointF(left + width * double(shape[2 * p]), top + height * double(shape[2 * p + 1]));
    return points;
}
