// Fuzz target: the face landmark model reader. A model file may be damaged in any way; a model it accepts has
// consistent arrays, and fitting it to a face box anywhere in or out of a picture reads only that picture and
// gives one point per landmark.
#include "FuzzSupport.h"

#include "face/LandmarkModel.h"

#include <array>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const std::unique_ptr<LandmarkModel> model = LandmarkModel::Parse(QByteArrayView(data, qsizetype(size)), &error);
    FUZZ_CHECK(model || !error.isEmpty());
    if (!model)
        return 0;
    FUZZ_CHECK(model->Parts() > 0);
    std::array<unsigned char, 48 * 40> pixels;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 37);
    const GreyView grey { pixels.data(), 48, 40, 48 };
    for (const FaceBox box : { FaceBox { 4, 4, 40, 36 }, FaceBox { -30, -20, 10, 5 }, FaceBox { 40, 30, 400, 300 } })
        FUZZ_CHECK(model->Fit(grey, box).size() == size_t(model->Parts()));
    return 0;
}
