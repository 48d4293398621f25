// The face landmark cascade: dlib's 68-point model read into flat arrays, kept as a prepared copy, and run.
#pragma once

#include <QByteArrayView>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;

// A grey picture the cascade reads pixels from; rows `stride` bytes apart.
struct GreyView {
    const unsigned char* pixels = nullptr;
    long width = 0;
    long height = 0;
    long stride = 0;
};

// A face box as the detector gives it: the first and last column and row inside it.
struct FaceBox {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

// The cascade of regression trees that places the landmarks of one face (Kazemi and Sullivan's method, in
// dlib's shape_predictor): starting from the mean shape fitted to the face box, each level reads the grey
// values of pixels placed relative to the shape so far, and each tree adds the offsets of the leaf those
// values lead to. The arrays live in one block: read from dlib's file, or mapped from the prepared copy.
// Once made, a model is only read: Fit may run on any number of threads at once.
class LandmarkModel {
public:
    ~LandmarkModel();
    LandmarkModel(const LandmarkModel&) = delete;
    LandmarkModel& operator=(const LandmarkModel&) = delete;

    // The model of dlib's file `modelPath`: from its prepared copy in `cacheFolder` when there is one for this
    // very file (path, size and time), else read from the file and its prepared copy written there (written
    // beside, then renamed into place; a folder that cannot be written just keeps none). An empty
    // `cacheFolder` keeps no copy. Null, with the reason in `error`, when the file is missing or damaged.
    static std::unique_ptr<LandmarkModel> Open(const QString& modelPath, const QString& cacheFolder, QString* error);
    // The model in `data`, the bytes of dlib's serialised shape_predictor. Every count and index is checked
    // against the data: damaged data gives null and the reason, never a crash.
    static std::unique_ptr<LandmarkModel> Parse(QByteArrayView data, QString* error);
    // Where Open keeps the prepared copy of `modelPath` in `cacheFolder`.
    static QString CachePath(const QString& modelPath, const QString& cacheFolder);

    int Parts() const { return int(m_parts); }
    // True when the arrays were mapped from the prepared copy rather than read from dlib's file.
    bool FromCache() const { return m_file != nullptr; }
    // The landmarks of the face in `box` of `grey`, in its pixels.
    std::vector<QPointF> Fit(const GreyView& grey, const FaceBox& box) const;

    // One split of a tree, as the block holds it.
    struct Split {
        uint32_t first;   // the feature pixels compared
        uint32_t second;
        float threshold;  // the left child when first - second is above it
    };

private:
    LandmarkModel() = default;
    // Points the arrays into m_block's bytes; false when the header's counts do not fit its size.
    bool Attach(const unsigned char* block, uint64_t size);
    // Checks the feature and anchor indices, which the cascade uses to index its arrays.
    bool IndicesValid() const;
    // The leaves the trees of level `cascade` lead to, `places[t]` the place of tree t's leaf in its tree, as
    // pointers into the block, or into `copies` for leaves read from the prepared copy's file. A fit reads one
    // leaf in sixteen, scattered over the whole level; through the mapping, a new process pays for the first
    // touch of every page it reads from (on some virtual machines several microseconds a page: 35 to 47 ms
    // for one fit), while reading the runs that hold them copies from the page cache for a fraction of that.
    void LevelLeaves(uint32_t cascade, const std::vector<uint32_t>& places, std::vector<const float*>& leaves,
        std::vector<float>& copies) const;

    std::vector<unsigned char> m_owned;  // the block when read from dlib's file
    std::unique_ptr<QFile> m_file;       // the prepared copy, mapped, otherwise
    const unsigned char* m_block = nullptr;
    uint64_t m_size = 0;

    uint32_t m_parts = 0;
    uint32_t m_cascades = 0;
    uint32_t m_trees = 0;     // per cascade
    uint32_t m_splits = 0;    // per tree, a full tree: its leaves are m_splits + 1
    uint32_t m_features = 0;  // feature pixels per cascade
    // The block's arrays, in its order after the header.
    const float* m_leaves = nullptr;     // [cascades][splits + 1][trees][parts * 2]: by place in the tree
    const float* m_initial = nullptr;    // [parts * 2]: the mean shape in the unit square of the face box
    const uint32_t* m_anchors = nullptr; // [cascades][features]: the shape point a feature pixel hangs from
    const float* m_deltas = nullptr;     // [cascades][features][2]: its offset from that point in the mean shape
    const Split* m_tree = nullptr;       // [cascades][trees][splits]
};
