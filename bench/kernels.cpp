// Benchmarks of the picture adjustments on a 24-megapixel camera picture (6000 x 4000, 32-bit ARGB).
#include "bench/CameraPicture.h"
#include "sheet/Adjustments.h"
#include "sheet/Resample.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = kCameraWidth;
constexpr int kHeight = kCameraHeight;

// Runs `adjust` on a fresh copy of the picture each time, as the program does after reloading it.
template <typename Adjust>
void InPlace(benchmark::State& state, Adjust adjust)
{
    for (auto _ : state) {
        state.PauseTiming();
        QImage picture = CameraPicture().copy();
        state.ResumeTiming();
        adjust(picture);
        benchmark::DoNotOptimize(picture.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Greyscale(benchmark::State& state)
{
    InPlace(state, ApplyGreyscale);
}

void BM_Sepia(benchmark::State& state)
{
    InPlace(state, ApplySepia);
}

// The copy the program made before adjusting in place, timed with the kernel: fresh memory for 96 MB.
template <typename Adjust>
void CopyThenInPlace(benchmark::State& state, Adjust adjust)
{
    const QImage& picture = CameraPicture();
    for (auto _ : state) {
        QImage copy = picture;
        adjust(copy);
        benchmark::DoNotOptimize(copy.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Adjusted into pixels of its own in one pass, as the window does.
template <typename Adjusted>
void IntoNew(benchmark::State& state, Adjusted adjusted)
{
    const QImage& picture = CameraPicture();
    for (auto _ : state) {
        QImage out = adjusted(picture);
        benchmark::DoNotOptimize(out.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_GreyscaleCopyFirst(benchmark::State& state)
{
    CopyThenInPlace(state, ApplyGreyscale);
}

void BM_SepiaCopyFirst(benchmark::State& state)
{
    CopyThenInPlace(state, ApplySepia);
}

void BM_Greyscaled(benchmark::State& state)
{
    IntoNew(state, Greyscaled);
}

void BM_SepiaToned(benchmark::State& state)
{
    IntoNew(state, SepiaToned);
}

// The picture made into a 35 x 45 mm photo at 1200 dpi.
void BM_ResamplePhoto(benchmark::State& state)
{
    const QImage& picture = CameraPicture();
    QImage photo(1653, 2125, QImage::Format_ARGB32);
    for (auto _ : state) {
        FillPhoto(photo, picture, true);
        benchmark::DoNotOptimize(photo.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_RotateQuarter(benchmark::State& state)
{
    const QImage& picture = CameraPicture();
    for (auto _ : state) {
        QImage turned = RotateQuarter(picture);
        benchmark::DoNotOptimize(turned.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

// Wall time, and the processor time of all threads: the kernels share their work between the cores.
BENCHMARK(BM_Greyscale)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Sepia)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GreyscaleCopyFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SepiaCopyFirst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Greyscaled)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SepiaToned)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ResamplePhoto)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RotateQuarter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
