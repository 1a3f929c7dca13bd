// Jobs on a few worker threads whose calls to the outside run on the calling thread, in job
// order: every call of job 0, then every call of job 1, and so on. Independent folders decode
// side by side this way while the caller's callbacks still see one thread and the archive's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::kel {

class OrderedJobs;

// A job's way to the calling thread. A call returns false to stop everything: the calls not yet
// run are dropped, waiting jobs are released, and jobs not yet started never start.
class JobChannel {
public:
    // Queues fn for the calling thread and goes on.
    void post(std::function<bool()> fn);
    // Queues fn and waits until the calling thread has run it; false when it was dropped.
    bool call(std::function<bool()> fn);
    // True once a call stopped the jobs: the job should end soon.
    bool stopped() const;

private:
    friend class OrderedJobs;
    JobChannel(OrderedJobs& jobs, std::size_t job) : jobs_(jobs), job_(job) {}
    OrderedJobs& jobs_;
    std::size_t job_;
};

struct JobPlan {
    unsigned workers = 1;             // threads at most (one job runs per thread)
    std::vector<std::uint64_t> memory;  // per job, in job order: bytes it holds while it runs
    std::uint64_t memoryCeiling = 0;  // jobs start in order while their memory fits beside the running ones'
};

// Runs work(job, channel) for every job of the plan, jobs starting in index order, and runs
// their calls on this thread until all have ended. Returns false when a call stopped them. An
// exception of a job or a call stops the others and is thrown again here once every thread
// has ended.
bool runOrderedJobs(const JobPlan& plan, const std::function<void(std::size_t job, JobChannel& channel)>& work);

} // namespace velmora::kel
