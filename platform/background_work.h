// Work that runs off the user-interface thread while the window goes on: what it tells while it
// runs, how it is stopped, and what runs once it is over.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace platform {

// Written by the work, read by the progress dialog; `cancel` the other way round.
struct WorkProgress {
    std::atomic<long long> bytes{0};  // downloaded so far
    std::atomic<int> entries{0};      // read so far
    std::atomic<bool> cancel{false};  // the user asked to stop
};

struct BackgroundWork {
    std::string caption;                      // what the progress dialog says is going on
    std::function<void(WorkProgress&)> work;  // on a worker thread: touches no form, control or program state
    std::function<void()> done;               // then on the user-interface thread, once
};

}  // namespace platform
