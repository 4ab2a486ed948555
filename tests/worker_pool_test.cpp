// The worker pool's promises that whole conversions cannot show: where and
// when a task runs, what becomes of a task never asked for, and the
// workers' signal mask.

#include <gtest/gtest.h>

#include <future>
#include <thread>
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
