// The worker pool's promises that whole conversions cannot show: where and
// when a task runs, what becomes of a task never asked for, and the
// workers' signal mask.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/worker_pool.h"
#include "support/in_process.h"
#include "support/system.h"

namespace {

TEST(WorkerPool, OneJobRunsEachTaskOnTheCallingThreadWhenItsResultIsAsked) {
    common::WorkerPool pool(1);
    std::vector<int> ran;
    common::Task<std::thread::id> first = pool.Submit([&] {
        ran.push_back(1);
        return std::this_thread::get_id();
    });
    common::Task<std::thread::id> second = pool.Submit([&] {
        ran.push_back(2);
        return std::this_thread::get_id();
    });
    {
        common::Task<int> dropped = pool.Submit([&] {
            ran.push_back(3);
            return 3;
        });
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(second.Get(), std::this_thread::get_id());
    EXPECT_EQ(first.Get(), std::this_thread::get_id());
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

TEST(WorkerPool, AFailureIsHandedOverToTheThreadThatAsks) {
    common::WorkerPool pool(2);
    common::Task<int> failing = pool.Submit([]() -> int { common::Fail("Sound_DecodeWaves: %s", "failed"); });
    EXPECT_EQ(FatalMessageOf([&] { failing.Get(); }), "Sound_DecodeWaves: failed");
}

// The order in which a conversion's values go no longer matters: a task owns
// what it works on, and its handle shares the queue. Torn down in the reverse
// of the usual order, the pools first and the values the tasks were made from
// next, every task still hands over its result: one that a worker ran, and
// one that had not run, which runs on the thread that asks.
TEST(WorkerPool, TasksOutliveThePoolAndTheValuesTheyWereMadeFrom) {
    using Result = std::pair<size_t, std::thread::id>;
    std::optional<common::Task<Result>> ranByAWorker;
    std::optional<common::Task<Result>> notRunYet;
    {
        auto workers = std::make_unique<common::WorkerPool>(2);
        auto callingThreadOnly = std::make_unique<common::WorkerPool>(1);
        auto shared = std::make_shared<const std::vector<int>>(1000, 7);
        std::promise<void> started;
        ranByAWorker.emplace(workers->Submit([shared, &started] {
            started.set_value();
            return Result(shared->size(), std::this_thread::get_id());
        }));
        started.get_future().wait();
        ranByAWorker->Wait();
        std::vector<int> owned(5, 1);
        notRunYet.emplace(callingThreadOnly->Submit([shared, owned = std::move(owned)] {
            return Result(shared->size() + owned.size(), std::this_thread::get_id());
        }));
        workers.reset();
        callingThreadOnly.reset();
        shared.reset();
    }
    const Result fromWorker = ranByAWorker->Get();
    EXPECT_EQ(fromWorker.first, 1000u);
    EXPECT_NE(fromWorker.second, std::this_thread::get_id());
    EXPECT_EQ(notRunYet->Get(), Result(1005, std::this_thread::get_id()));
}

TEST(WorkerPool, WorkersBlockEverySignalSoThatTheCallingThreadReceivesThem) {
    if (kOnWindows) {
        GTEST_SKIP() << "Windows has no signals to block: console events arrive on a thread of their own";
    }
    common::WorkerPool pool(2);
    std::promise<void> started;
    common::Task<int> onWorker = pool.Submit([&] {
        started.set_value();
        return TerminationSignalsBlockedHere();
    });
    started.get_future().wait();  // a worker has taken the task
    EXPECT_EQ(onWorker.Get(), 4);
    EXPECT_EQ(TerminationSignalsBlockedHere(), 0);
}

}  // namespace
