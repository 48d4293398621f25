// Sharing independent rows of a picture between the processor's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs `band(first, last)` on consecutive parts [first, last) that together cover [begin, end) exactly once,
// shared between the cores (at most 8 threads, the calling one among them); the call returns when every part
// is done. The parts are small and handed out in turn, so a core that the system gives less time to takes
// fewer of them instead of holding the others up. A range shorter than `serialBelow` is one part on the
// calling thread; when no thread can be started the calling thread does every part. The parts must not
// depend on one another.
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
    const int parts = std::min(count, threads * 16);
    std::atomic<int> next { 0 };
    const auto work = [&] {
        for (int part = next.fetch_add(1, std::memory_order_relaxed); part < parts;
             part = next.fetch_add(1, std::memory_order_relaxed))
            band(begin + int(long(count) * part / parts), begin + int(long(count) * (part + 1) / parts));
    };
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    try {
        for (int i = 1; i < threads; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Out of threads: the ones running and this one share the parts.
    }
    work();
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
