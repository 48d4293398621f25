// Sharing independent rows of a picture between the processor's cores.
#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

// Runs `band(first, last)` on consecutive parts [first, last) that together cover [begin, end) exactly once,
// one part per core (at most 8) and each on its own thread; the call returns when every part is done. A range
// shorter than `serialBelow` is one part on the calling thread, and so is any part whose thread cannot be
// started. The parts must not depend on one another.
template <typename BandFn>
void ParallelBands(int begin, int end, int serialBelow, const BandFn& band)
{
    const int count = end - begin;
    if (count <= 0)
        return;
    const int threads = std::min(int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)), count);
    if (threads == 1 || count < serialBelow) {
        band(begin, end);
        return;
    }
    const auto run = [&](int part) {
        band(begin + int(long(count) * part / threads), begin + int(long(count) * (part + 1) / threads));
    };
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    int part = 1;
    try {
        for (; part < threads; ++part)
            workers.emplace_back(run, part);
    } catch (const std::system_error&) {
        // Out of threads: what was not handed out is done here.
        for (; part < threads; ++part)
            run(part);
    }
    run(0);
}

// Runs `row(y)` for every y in [begin, end), the rows shared between the processor's cores.
template <typename RowFn>
void ParallelRows(int begin, int end, const RowFn& row)
{
    ParallelBands(begin, end, 64, [&](int first, int last) {
        for (int y = first; y < last; ++y)
            row(y);
    });
}
