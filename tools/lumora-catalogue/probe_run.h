// `lumora-catalogue probe`, run: the planned probes, several at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/lumora-catalogue/probe_plan.h"

namespace lumora::tool {

// Probes every task, `jobs` at a time, each within `timeout` seconds: a page here, a stream in a
// lumora-stream-probe child of the job's own. `finished` hears of each task as it ends, of one
// at a time. Runs none, and gives back why, when a stream is to be probed and the child's program
// is not found.
std::string RunTasks(std::vector<Task>& tasks, int jobs, double timeout,
                     const std::function<void(const Task&)>& finished);

}  // namespace lumora::tool
