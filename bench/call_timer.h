#pragma once

// Time spent inside a set of library calls, measured without touching the
// converter: the benchmark executable is linked with the linker's --wrap
// option for every entry point of the set, so each call reaches a __wrap_
// function that times the real one through TimedCall.

#include <chrono>

class TimeAccount {
public:
    double Seconds() const { return std::chrono::duration<double>(inside_).count(); }
    long Calls() const { return calls_; }
    void Reset() { *this = {}; }

    // Calls `function` and adds the time it took.
    template <typename Function, typename... Args>
    auto TimedCall(Function& function, Args... args) {
        const Stopwatch stopwatch(*this);
        return function(args...);
    }

private:
    using Clock = std::chrono::steady_clock;

    class Stopwatch {
    public:
        explicit Stopwatch(TimeAccount& account) : account_(account), start_(Clock::now()) {}
        ~Stopwatch() {
            account_.inside_ += Clock::now() - start_;
            ++account_.calls_;
        }
        Stopwatch(const Stopwatch&) = delete;
        Stopwatch& operator=(const Stopwatch&) = delete;

    private:
        TimeAccount& account_;
        Clock::time_point start_;
    };

    Clock::duration inside_{};
    long calls_ = 0;
};

// The time inside libpng, and in the zlib calls libpng makes: every libpng
// entry point the encoder calls is wrapped (libpng_timer.cpp). The encoder's
// write callback runs inside those calls.
extern TimeAccount libpngTime;

// The time inside the read() and write() calls that load the ROM and the
// Content files and write both output files (io_timer.cpp).
extern TimeAccount fileIoTime;
