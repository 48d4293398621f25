// Resampling a picture into the photo bitmap: bilinear, with a support that widens when shrinking.
#pragma once

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

// Draws `picture` (32-bit) into `target` of `destination` (ARGB32, same bitmap size as before), resampled
// with a triangle filter: bilinear when enlarging, averaging over every source pixel when shrinking, so a
// 24-megapixel picture reduced to a photo does not alias. Pixels outside `target` are left untouched.
void ResampleInto(QImage& destination, const QRect& target, const QImage& picture);

// Where the picture goes in a photo of `photoSize`: the whole bitmap when stretching, else the largest
// rectangle of the picture's proportions anchored at the top-left corner (sides taken to the nearest
// integer, ties to even).
QRect PhotoTarget(QSize photoSize, QSize pictureSize, bool stretch);

// Paints the photo as the print command does: opaque white, then the picture into PhotoTarget.
void FillPhoto(QImage& photo, const QImage& picture, bool stretch);
// Paints the photo from the `source` rectangle of the picture (a frame of the photo's proportions) over the
// whole photo. A source outside the picture is cut to it; an empty one leaves the photo white.
void FillPhotoFrom(QImage& photo, const QImage& picture, const QRect& source);

// Resampling fed one source row at a time, for a picture that is never held whole: `destination` gets exactly
// the pixels ResampleInto(destination, target, picture) gives it, for any picture of `sourceSize` whose
// rows are fed. The visible rows of the target are made by parts, each fed the source rows it needs in
// order; different parts may be fed on different threads at once. The destination must outlive the parts.
class RowResampler {
    struct Plan;

public:
    RowResampler(QImage& destination, const QRect& target, QSize sourceSize);
    ~RowResampler();
    RowResampler(const RowResampler&) = delete;
    RowResampler& operator=(const RowResampler&) = delete;

    // How many target rows are visible in the destination; parts split [0, Rows()).
    int Rows() const;

    class Part {
    public:
        // The source rows this part wants, in order: [SourceBegin(), SourceEnd()).
        int SourceBegin() const { return m_sourceBegin; }
        int SourceEnd() const { return m_sourceEnd; }
        // Takes the next source row (32-bit pixels, the source's width) and writes every destination row
        // that it completes.
        void Feed(const uchar* row);

    private:
        friend class RowResampler;
        Part(const Plan& plan, int first, int last);
        const Plan* m_plan;
        int m_next;          // the next destination row of the part, counted from the first visible one
        int m_last;
        int m_sourceBegin;
        int m_sourceEnd;
        int m_fed;           // the next source row expected
        int m_ringRows;
        std::vector<uint16_t> m_ring;  // the latest horizontally filtered rows, m_ringRows of them
        std::vector<int32_t> m_sums;
    };
    // The part that makes visible rows [first, last).
    Part MakePart(int first, int last) const;

private:
    std::unique_ptr<Plan> m_plan;
};
