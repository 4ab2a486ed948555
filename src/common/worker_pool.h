#pragma once

// Threads for the independent pieces of one conversion.
//
// A pool made for N jobs has N threads at work: N - 1 workers it starts, and
// the thread that made it, which works whenever it waits for a result. It
// first runs the task it waits for itself, if no worker has taken it yet, and
// then, while that task runs elsewhere, any other queued task. A pool for one
// job starts no thread: every task then runs on the calling thread when its
// result is asked for, and not at all if it never is.
//
// Tasks are taken in the order they were submitted. A task keeps its result,
// or the exception it threw, for Task::Get to hand over on the thread that
// asks. A task whose handle is destroyed before it starts never runs; one
// that runs is waited for, so that no task outlives its handle. A task owns
// what it works on (the work is a value, holding values or shared pointers
// to what it reads), and a handle shares the queue it was made in, so that
// the pool, its handles and what they work on may go in any order: a task
// still queued when the pool goes runs on the thread that asks for it.
//
// The workers take no signal (common/signals.h), so that signals reach the
// calling thread alone (it holds termination signals back while an output
// file has a temporary name).

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {

template <typename Result>
class Task;

class WorkerPool {
public:
    // `jobs` threads at work, the calling thread included; 0 for one per
    // hardware thread. When the system refuses a thread the pool works with
    // those it has: the results are the same, only later.
    explicit WorkerPool(unsigned jobs);
    // The workers finish the tasks they run, and stop; a task still queued
    // runs on the thread that asks for it.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `work` for the next free thread.
    template <typename Work>
    Task<std::invoke_result_t<Work&>> Submit(Work work) {
        Task<std::invoke_result_t<Work&>> task = Defer(std::move(work));
        queue_->Enqueue(task.job_);
        return task;
    }

    // Work that only the thread asking for its result runs, when it asks:
    // for what must happen in its turn on the calling thread.
    template <typename Work>
    Task<std::invoke_result_t<Work&>> Defer(Work work) {
        return {queue_, std::make_shared<JobOf<std::invoke_result_t<Work&>, Work>>(std::move(work))};
    }

private:
    template <typename Result>
    friend class Task;

    enum class JobState { Waiting, Running, Done, Dropped };

    class Job {
    public:
        virtual ~Job() = default;
        // Keeps the result or the exception; never throws.
        virtual void Run() noexcept = 0;

        JobState state = JobState::Waiting;  // guarded by the pool's mutex
    };

    // What a job leaves for its task handle.
    template <typename Result>
    class JobWithResult : public Job {
    public:
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    // Whatever the work holds goes as soon as it has run.
    template <typename Result, typename Work>
    class JobOf final : public JobWithResult<Result> {
    public:
        explicit JobOf(Work work) : work_(std::move(work)) {}
        void Run() noexcept override {
            try {
                this->result.emplace((*work_)());
            } catch (...) {
                this->failure = std::current_exception();
            }
            work_.reset();
        }

    private:
        std::optional<Work> work_;
    };

    // The jobs and the state they are in, shared by the pool's workers and
    // every task handle.
    class Queue {
    public:
        void Enqueue(std::shared_ptr<Job> job);
        // Returns once `job` is done, having run it or other queued jobs here.
        void WaitFor(Job& job);
        // A job not started yet never will be; a running one is waited for.
        void Drop(Job& job);
        // A worker's life: the queued jobs one by one until the pool stops.
        void Work();
        void Stop();

    private:
        // The first job still waiting in the queue, taken out; null when none.
        std::shared_ptr<Job> NextQueued();
        // Runs `job` on this thread; the lock is held on entry and on return.
        void RunHere(std::unique_lock<std::mutex>& lock, Job& job);

        std::mutex mutex_;
        std::condition_variable changed_;  // a job was queued or finished, or the pool stops
        std::deque<std::shared_ptr<Job>> jobs_;
        bool stopping_ = false;
    };

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::vector<std::thread> workers_;
};

// The handle of one task of a pool, through which its result is taken once.
template <typename Result>
class Task {
public:
    Task(Task&& other) noexcept = default;
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (job_) {
            queue_->Drop(*job_);
        }
    }

    // Returns once the task has run, leaving its result in place.
    void Wait() { queue_->WaitFor(*job_); }

    // Waits, then hands over the result or rethrows the task's exception.
    Result Get() {
        Wait();
        if (job_->failure) {
            std::rethrow_exception(job_->failure);
        }
        return std::move(*job_->result);
    }

private:
    friend class WorkerPool;
    using Job = WorkerPool::JobWithResult<Result>;

    Task(std::shared_ptr<WorkerPool::Queue> queue, std::shared_ptr<Job> job)
        : queue_(std::move(queue)), job_(std::move(job)) {}

    std::shared_ptr<WorkerPool::Queue> queue_;
    std::shared_ptr<Job> job_;
};

}  // namespace common
