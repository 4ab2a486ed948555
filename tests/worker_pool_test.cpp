// The worker pool's promises that whole conversions cannot show: where and
// when a task runs, what becomes of a task never asked for, and the
// workers' signal mask.

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <future>
#include <thread>

#include "common/worker_pool.h"
#include "support/in_process.h"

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
    common::WorkerPool pool(2);
    std::promise<void> started;
    common::Task<bool> onWorker = pool.Submit([&] {
        started.set_value();
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        return sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
               sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGPIPE) == 1;
    });
    started.get_future().wait();  // a worker has taken the task
    EXPECT_TRUE(onWorker.Get());
    sigset_t callerMask;
    pthread_sigmask(SIG_SETMASK, nullptr, &callerMask);
    EXPECT_EQ(sigismember(&callerMask, SIGINT), 0);
}

}  // namespace
