// Checking one channel: whether its stream gives a picture or a sound, or its
// page answers. Each call is independent and may run on any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "catalogue/stream_address.h"

namespace lumora::tool {

enum class Verdict { Alive, Dead, Skipped };

struct ProbeOutcome {
    Verdict verdict = Verdict::Dead;
    std::string reason;  // short, shared by like failures: "HTTP 404", "connection refused"; empty when alive
    std::string detail;  // the message behind the reason, when there is one
    double seconds = 0;  // to the first picture or sound (kind M) or the page's answer (kind F)
};

// Opens the stream with libmpv without picture or sound output, until the
// first frame or audio is decoded, the stream fails, or `timeoutSeconds` pass.
ProbeOutcome ProbeStream(const StreamAddress& stream, double timeoutSeconds);

// ProbeStream in a child process of its own (this program run as
// "lumora-catalogue probe-stream"), killed if it outlives the timeout by far.
ProbeOutcome ProbeStreamApart(const StreamAddress& stream, double timeoutSeconds);

// The child's side: "probe-stream [--timeout S] [--user-agent UA] [--referrer R] -- URL";
// prints the outcome as four lines: verdict, reason, detail, seconds.
int RunProbeStreamChild(std::span<const std::string_view> args);

// Asks for the page (http, https or file) and waits for its answer: a status
// below 400 after redirects is alive.
ProbeOutcome ProbePage(std::string_view url, double timeoutSeconds);

// Once, before any thread probes a page.
void InitPageProbes();

// The short reason for a failure message of the network layer, or empty when
// the message names none of the usual ones.
std::string NetworkReason(std::string_view message);

}  // namespace lumora::tool
