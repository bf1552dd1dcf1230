/*
 * Runs the planned tasks on a pool of threads. Each worker claims the next task index from a
 * shared atomic counter and probes the task as a stream, through its own StreamProber, or as a
 * page. It stores the outcome in that task, then reports it under a mutex, so calls to `finished`
 * never overlap.
 */
#include "tools/lumora-catalogue/probe_run.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "catalogue/catalogue.h"
#include "catalogue/stream_address.h"

namespace lumora::tool {

std::string RunTasks(std::vector<Task>& tasks, int jobs, double timeout,
                     const std::function<void(const Task&)>& finished) {
    const std::filesystem::path streamProbe = FindStreamProbe();
    const bool anyStream =
        std::any_of(tasks.begin(), tasks.end(), [](const Task& t) { return t.kind == RowKind::Stream; });
    // Checked before any work, so no task runs when a stream would need the missing program.
    if (anyStream && streamProbe.empty())
        return std::string(kStreamProbe) + " is not installed beside this program";
    InitPageProbes();
    std::signal(SIGPIPE, SIG_IGN);  // a stream probe that died must not take us with it

    std::mutex mutex;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        StreamProber prober(streamProbe);
        // fetch_add hands each index to exactly one worker; an index past the end ends that
        // worker's loop.
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            Task& task = tasks[i];
            task.outcome = task.kind == RowKind::Stream
                               ? prober.Probe(SplitStreamAddress(task.target), timeout)
                               : ProbePage(task.target, timeout);
            const std::lock_guard lock(mutex);
            finished(task);
        }
    };
    std::vector<std::thread> workers;
    // At most one thread per task: with 4 jobs and 2 tasks, two threads start.
    const size_t count = std::min<size_t>(static_cast<size_t>(jobs), tasks.size());
    for (size_t j = 0; j < count; ++j) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    return {};
}

}  // namespace lumora::tool
