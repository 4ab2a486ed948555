/*
 * Carries tasks between handles, workers and waiting threads through one Queue whose mutex guards
 * every job's state. A job goes from Waiting to Running to Done, or from Waiting to Dropped; only
 * a thread that finds it Waiting under the lock runs it, so each job runs at most once. changed_
 * wakes every sleeper when a job is queued or finishes, or when the pool stops.
 */
#include "common/worker_pool.h"

#include <system_error>

#include "common/signals.h"

namespace common {

namespace {

unsigned ThreadsAtWork(unsigned jobs) {
    if (jobs != 0) {
        return jobs;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : hardware;
}

}  // namespace

WorkerPool::WorkerPool(unsigned jobs) {
    // The calling thread is the last one at work: jobs 4 starts 3 workers, and jobs 1, or 0 on a
    // machine reporting 0 hardware threads, starts none.
    const unsigned workers = ThreadsAtWork(jobs) - 1;
    workers_.reserve(workers);
    StartThreadsWithoutSignals([&] {
        for (unsigned i = 0; i < workers; ++i) {
            try {
                workers_.emplace_back([queue = queue_] { queue->Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    });
}

WorkerPool::~WorkerPool() {
    queue_->Stop();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::Queue::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

void WorkerPool::Queue::Enqueue(std::shared_ptr<Job> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void WorkerPool::Queue::WaitFor(Job& job) {
    std::unique_lock lock(mutex_);
    // The job stays in jobs_ after running here; NextQueued skips it later.
    if (job.state == JobState::Waiting) {
        RunHere(lock, job);
    }
    while (job.state != JobState::Done) {
        if (const std::shared_ptr<Job> other = NextQueued()) {
            RunHere(lock, *other);
        } else {
            changed_.wait(lock);
        }
    }
}

void WorkerPool::Queue::Drop(Job& job) {
    std::unique_lock lock(mutex_);
    if (job.state == JobState::Waiting) {
        job.state = JobState::Dropped;
        return;
    }
    // Waits out a running job so that its work never outlives the handle; a Done or Dropped job
    // returns at once.
    changed_.wait(lock, [&job] { return job.state != JobState::Running; });
}

// A stopped pool's workers leave what is still queued to the threads that
// ask for it.
void WorkerPool::Queue::Work() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (const std::shared_ptr<Job> job = NextQueued()) {
            RunHere(lock, *job);
        } else {
            changed_.wait(lock);
        }
    }
}

// Jobs that a waiting thread ran, or whose handles were dropped, stay in the
// queue until they reach its front.
std::shared_ptr<WorkerPool::Job> WorkerPool::Queue::NextQueued() {
    while (!jobs_.empty()) {
        std::shared_ptr<Job> job = std::move(jobs_.front());
        jobs_.pop_front();
        if (job->state == JobState::Waiting) {
            return job;
        }
    }
    return nullptr;
}

void WorkerPool::Queue::RunHere(std::unique_lock<std::mutex>& lock, Job& job) {
    job.state = JobState::Running;
    lock.unlock();
    job.Run();
    lock.lock();
    job.state = JobState::Done;
    changed_.notify_all();
}

}  // namespace common
