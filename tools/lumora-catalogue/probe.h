// Checking one channel: whether its stream gives a picture or a sound, or its
// page answers. Each call is independent and may run on any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/stream_address.h"

namespace lumora::tool {

enum class Verdict { Alive, Dead, Skipped };

struct ProbeOutcome {
    Verdict verdict = Verdict::Dead;
    std::string reason;  // short, shared by like failures: "HTTP 404", "connection refused"; empty when alive
    std::string detail;  // the message behind the reason, when there is one
    double seconds = 0;  // to the first picture or sound (kind M) or the page's answer (kind F)
};

// Opens the stream with libmpv (in lumora-stream-probe only) without picture
// or sound output, until the first frame or audio is decoded, the stream
// fails, or `timeoutSeconds` pass. `answered`, if set, gets the outcome before
// the player core is taken apart, which may take a while on a stuck network.
ProbeOutcome ProbeStream(const StreamAddress& stream, double timeoutSeconds,
                         const std::function<void(const ProbeOutcome&)>& answered = {});

inline constexpr std::string_view kStreamProbe = "lumora-stream-probe";

// The helper program that runs ProbeStream for one address, or empty when it
// cannot be found.
std::filesystem::path FindStreamProbe();
// Where FindStreamProbe looks, in order, given this program's own path as the
// kernel names it (none when it cannot): beside it (a build folder) and in the
// program folder of an installed tree; without a path of its own, only in the
// installed package's program folder. Never the current folder or PATH.
std::vector<std::filesystem::path> StreamProbeCandidates(const std::optional<std::filesystem::path>& self,
                                                         const std::filesystem::path& installedProgramFolder);
// The program folder the package installs to, compiled in.
std::filesystem::path InstalledProgramFolder();

// ProbeStream in a child process: lumora-stream-probe (see FindStreamProbe)
// started once and asked for one stream after the other. Not for several
// threads at once: each job has its own. A child that outlives a probe's
// timeout by far, or crashes, is killed and replaced by a new one.
class StreamProber {
  public:
    explicit StreamProber(std::filesystem::path helper);
    ~StreamProber();
    StreamProber(const StreamProber&) = delete;
    StreamProber& operator=(const StreamProber&) = delete;

    ProbeOutcome Probe(const StreamAddress& stream, double timeoutSeconds);

  private:
    bool Start();
    int Stop(bool kill);  // the child's wait status

    std::filesystem::path helper_;
    int child_ = -1;  // pid
    int requests_ = -1, answers_ = -1;
};

// Asks for the page (http, https or file) and waits for its answer: a status
// below 400 after redirects is alive.
ProbeOutcome ProbePage(std::string_view url, double timeoutSeconds);

// Once, before any thread probes a page.
void InitPageProbes();

// The short reason for a failure message of the network layer, or empty when
// the message names none of the usual ones.
std::string NetworkReason(std::string_view message);

}  // namespace lumora::tool
