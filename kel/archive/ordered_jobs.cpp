// One lock guards the queues and counters; the calling thread sleeps on `delivered_` until its
// current job queues a call or ends, the workers on `answered_` for an answer or for memory.
#include "archive/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace velmora::kel {

class OrderedJobs {
public:
    // Filled in by the calling thread under the lock: done ends the poster's wait, and ran tells
    // whether fn actually ran or was dropped after a stop.
    struct Answer {
        bool done = false, ran = false;
    };

    // One Job per entry of plan.memory; plan_ is a reference, so the plan must outlive the run.
    explicit OrderedJobs(const JobPlan& plan) : plan_(plan), jobs_(plan.memory.size()) {}

    bool run(const std::function<void(std::size_t, JobChannel&)>& work) {
        // At least one thread and never more than there are jobs: workers 8 with 3 jobs starts 3
        // threads, and an empty plan still starts one, which returns at once.
        const unsigned threads = std::max(1u, std::min<unsigned>(plan_.workers, static_cast<unsigned>(jobs_.size())));
        std::vector<std::thread> workers;
        workers.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) workers.emplace_back([&] { workLoop(work); });
        // The constructing thread becomes the delivery thread and returns only after every job has
        // ended; the workers are joined after that.
        deliver();
        for (std::thread& t : workers) t.join();
        // Only the first exception recorded by stopLocked is kept; later ones are dropped.
        if (error_) std::rethrow_exception(error_);
        return !stopped_;
    }

    void post(std::size_t job, std::function<bool()> fn, Answer* answer) {
        std::unique_lock lock(mutex_);
        jobs_[job].calls.push_back(Pending{std::move(fn), answer});
        delivered_.notify_one();
        // The worker blocks until deliver answers this call, whether it runs fn or drops it after
        // a stop.
        if (answer) answered_.wait(lock, [&] { return answer->done; });
    }

    bool stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    struct Pending {
        std::function<bool()> fn;
        Answer* answer;  // null for a posted call
    };
    struct Job {
        std::deque<Pending> calls;
        bool ended = false;
    };

    // Keeps the first error, marks the run stopped, and wakes every worker waiting for an answer
    // or for memory so that it sees the stop.
    void stopLocked(std::exception_ptr error) {
        if (error && !error_) error_ = error;
        stopped_ = true;
        answered_.notify_all();
    }

    // Starts the jobs in order, each once its memory fits beside the running jobs' memory.
    void workLoop(const std::function<void(std::size_t, JobChannel&)>& work) {
        for (;;) {
            std::unique_lock lock(mutex_);
            // A worker may take the next job when its memory fits, when no job is running (so a
            // job larger than the ceiling still runs alone), or after a stop, when it only skips
            // the job.
            answered_.wait(lock, [&] {
                if (next_ >= jobs_.size() || stopped_ || running_ == 0) return true;
                return memoryInUse_ + plan_.memory[next_] <= plan_.memoryCeiling;
            });
            if (next_ >= jobs_.size()) return;
            const std::size_t job = next_++;
            // Jobs claimed after a stop are skipped but still counted and marked ended, so deliver
            // does not wait on them forever.
            const bool skip = stopped_;
            ++running_;
            memoryInUse_ += plan_.memory[job];
            lock.unlock();
            if (!skip) {
                try {
                    JobChannel channel(*this, job);
                    work(job, channel);
                } catch (...) {
                    std::lock_guard relock(mutex_);
                    stopLocked(std::current_exception());
                }
            }
            // Relocking to release the job's memory and mark it ended, which wakes deliver for
            // this job and any workers waiting for memory.
            lock.lock();
            --running_;
            memoryInUse_ -= plan_.memory[job];
            jobs_[job].ended = true;
            delivered_.notify_one();
            answered_.notify_all();
        }
    }

    // The calling thread: each job's calls in turn, the next job once this one has ended.
    void deliver() {
        std::unique_lock lock(mutex_);
        for (Job& job : jobs_) {
            for (;;) {
                delivered_.wait(lock, [&] { return !job.calls.empty() || job.ended; });
                // Calls queued before the job ended are still delivered; an empty queue at this
                // point means the job has ended.
                if (job.calls.empty()) break;
                Pending call = std::move(job.calls.front());
                job.calls.pop_front();
                bool ran = false;
                // After a stop, queued calls are answered as not run instead of being run.
                if (!stopped_) {
                    lock.unlock();
                    bool goOn = false;
                    std::exception_ptr error;
                    try {
                        goOn = call.fn();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    lock.lock();
                    ran = true;
                    // A false return or an exception from fn stops everything; the exception, if
                    // any, is kept for run to throw.
                    if (!goOn) stopLocked(error);
                }
                if (call.answer) {
                    call.answer->done = true;
                    call.answer->ran = ran;
                    answered_.notify_all();
                }
            }
        }
    }

    const JobPlan& plan_;
    std::vector<Job> jobs_;
    mutable std::mutex mutex_;
    std::condition_variable delivered_, answered_;
    std::size_t next_ = 0;
    unsigned running_ = 0;
    std::uint64_t memoryInUse_ = 0;
    bool stopped_ = false;
    std::exception_ptr error_;
};

void JobChannel::post(std::function<bool()> fn) { jobs_.post(job_, std::move(fn), nullptr); }

bool JobChannel::call(std::function<bool()> fn) {
    OrderedJobs::Answer answer;
    jobs_.post(job_, std::move(fn), &answer);
    // answer lives in this frame; post returns only after done is set, so deliver never touches it
    // afterwards.
    return answer.ran;
}

bool JobChannel::stopped() const { return jobs_.stopped(); }

bool runOrderedJobs(const JobPlan& plan, const std::function<void(std::size_t, JobChannel&)>& work) {
    OrderedJobs jobs(plan);
    return jobs.run(work);
}

} // namespace velmora::kel
