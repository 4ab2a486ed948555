#pragma once

// Time spent inside a set of library calls, measured without touching the
// converter: the benchmark executable is linked with the linker's --wrap
// option for every entry point of the set, so each call reaches a __wrap_
// function that times the real one. The accounts add up the time of every
// thread.

#include <time.h>

#include <atomic>
#include <cstdint>

// A clock's reading in nanoseconds.
inline int64_t ClockNanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class TimeAccount {
public:
    double Seconds() const { return static_cast<double>(nanoseconds_.load()) / 1e9; }
    void Reset() { nanoseconds_ = 0; }
    void Add(int64_t nanoseconds) { nanoseconds_ += nanoseconds; }

    // Calls `function` and adds the wall time it took: waiting for the disk
    // counts.
    template <typename Function, typename... Args>
    auto TimedCall(Function& function, Args... args) {
        const Stopwatch stopwatch(*this);
        return function(args...);
    }

private:
    class Stopwatch {
    public:
        explicit Stopwatch(TimeAccount& account) : account_(account), start_(ClockNanoseconds(CLOCK_MONOTONIC)) {}
        ~Stopwatch() { account_.Add(ClockNanoseconds(CLOCK_MONOTONIC) - start_); }
        Stopwatch(const Stopwatch&) = delete;
        Stopwatch& operator=(const Stopwatch&) = delete;

    private:
        TimeAccount& account_;
        int64_t start_;
    };

    std::atomic<int64_t> nanoseconds_{0};
};

// The processor time of every PNG encoding, on the thread that encodes it,
// from its first libpng call (creating the write structure) to the end of
// its last (destroying it): libpng and the zlib calls it makes, and between
// the calls only the encoder's own row unpacking, a few percent of it.
// Time a thread spends waiting for a processor does not count
// (libpng_timer.cpp). Timing every call instead would cost one clock reading
// per image row, more than the row's own work on small images.
extern TimeAccount libpngTime;

// The wall time inside the read(), write() and fsync() calls that load the
// ROM and the Content files and write both output files (io_timer.cpp).
extern TimeAccount fileIoTime;
