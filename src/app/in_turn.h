#pragma once

// Work that runs on a pool while other work does prints into a log of its
// own (common::CollectingLog) whose messages are held for its turn: they are
// printed when the work's result is taken, in the order of a run on one
// thread, and never mixed with another's.

#include "common/log.h"
#include "common/worker_pool.h"

namespace app {

// Waits for `task`, prints what it held (up to its failure, if it failed)
// and hands over its result or rethrows its failure.
template <typename Result>
Result InTurn(common::Task<Result>& task, const common::CollectingLog& held, common::Log& log) {
    task.Wait();
    log.Write(held.text());
    return task.Get();
}

}  // namespace app
