#pragma once

// Work that runs on a pool while other work does prints into a log of its
// own whose messages are held for its turn: they are printed when the work's
// result is taken, in the order of a run on one thread, and never mixed with
// another's. What the work printed, and its result or its failure, are one
// value that the task owns and hands over.

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "common/log.h"
#include "common/worker_pool.h"

namespace app {

// What work printed, with its result, or the failure that ended it.
template <typename Result>
struct Held {
    std::string printed;
    std::optional<Result> result;
    std::exception_ptr failure;
};

// Work that takes a log, made into work whose result is a Held: what it
// prints is kept, and a failure kept after it.
template <typename Work>
auto Holding(Work work) {
    using Result = std::invoke_result_t<Work&, common::Log&>;
    return [work = std::move(work)]() mutable {
        common::CollectingLog messages;
        Held<Result> held;
        try {
            held.result.emplace(work(messages.log()));
        } catch (...) {
            held.failure = std::current_exception();
        }
        held.printed = messages.text();
        return held;
    };
}

// Waits for `task`, prints what it held (up to its failure, if it failed)
// and hands over its result or rethrows its failure.
template <typename Result>
Result InTurn(common::Task<Held<Result>>& task, common::Log& log) {
    Held<Result> held = task.Get();
    log.Write(held.printed);
    if (held.failure) {
        std::rethrow_exception(held.failure);
    }
    return std::move(*held.result);
}

}  // namespace app
