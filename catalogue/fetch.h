// Fetching a document by its http or https address, for every list and guide the programs take
// from the network: one place for the schemes, redirects, time limits, TLS checks and size caps.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumora {

struct FetchLimits {
    long long maxBytes = 64LL * 1024 * 1024;  // of the answer as received, after any Content-Encoding
    long timeoutSeconds = 30;
    // Told the bytes received so far, about once a second and as pieces come, even while the
    // server sends nothing; false stops the transfer (FetchOutcome::stopped). Empty: not asked.
    std::function<bool(long long received)> going = {};
};

struct FetchOutcome {
    std::string url;    // where it came from in the end, after redirects
    std::string error;  // not empty: why it failed ("HTTP 404", "host not found", "larger than 64 MB", ...)
    bool stopped = false;  // the receiver asked to stop; its own reason is its own
};

// GETs `url`: http and https only, redirects followed (at most 5, to http or https only), the
// certificate verified against the system's trusted authorities, compressed answers accepted,
// at most `limits.maxBytes`, within `limits.timeoutSeconds`. The body goes to `receive` as it
// arrives; reception ends when `receive` returns false.
FetchOutcome FetchInPieces(const std::string& url, const FetchLimits& limits,
                           const std::function<bool(std::string_view)>& receive);

// Whether `argument` starts with http:// or https:// (in any case).
bool IsHttpAddress(std::string_view argument);

}  // namespace lumora
