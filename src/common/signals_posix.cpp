/*
 * Blocks every signal on the calling thread while startThreads runs, so that each thread it starts
 * inherits the full mask, then restores the caller's previous mask.
 */
#include <pthread.h>

#include <csignal>
#include <functional>

#include "common/signals.h"

namespace common {

namespace {

// Blocks every signal on this thread while it lives.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace

void StartThreadsWithoutSignals(const std::function<void()>& startThreads) {
    // Must live through startThreads: its destructor, at the end of this scope, puts the old mask
    // back.
    const AllSignalsBlocked inheritedByTheNewThreads;
    startThreads();
}

}  // namespace common
