/*
 * Runs startThreads directly: nothing on this side blocks any signal.
 */
#include <functional>

#include "common/signals.h"

namespace common {

void StartThreadsWithoutSignals(const std::function<void()>& startThreads) {
    startThreads();
}

}  // namespace common
