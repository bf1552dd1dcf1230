// The web-page half of the probe, over libcurl: a GET that stops at the first
// byte of the body, so a large page costs no more than a small one.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tools/lumora-catalogue/probe.h"

namespace lumora::tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Mozilla/5.0 (X11; Linux x86_64) Lumora";

// Used as the write callback: returning 0 makes libcurl abort the transfer with CURLE_WRITE_ERROR
// at the first body bytes, and the flag lets ProbePage tell that abort from a real write failure.
size_t StopAtBody(char*, size_t, size_t, void* started) {
    *static_cast<bool*>(started) = true;
    return 0;  // enough: the answer has come
}

// Owns the easy handle of one request. The handle is null when curl_easy_init fails, which
// ProbePage checks, and copying is deleted so cleanup runs only once.
struct Easy {
    CURL* handle = curl_easy_init();
    ~Easy() {
        if (handle != nullptr) curl_easy_cleanup(handle);
    }
    Easy() = default;
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
};

// E.g. 10 gives "10 s" and 2.5 gives "2.5 s".
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

void InitPageProbes() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

ProbeOutcome ProbePage(std::string_view url, double timeoutSeconds) {
    const Clock::time_point start = Clock::now();
    Easy easy;
    if (easy.handle == nullptr) return {Verdict::Dead, "libcurl: cannot start a request", {}, 0};
    CURL* curl = easy.handle;
    const std::string address(url);
    char error[CURL_ERROR_SIZE] = {};
    bool bodyStarted = false;
    const long timeoutMs = static_cast<long>(timeoutSeconds * 1000);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // file is allowed only for the first address, because redirects may lead only to http or
    // https, never to a local file.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // threads: no SIGALRM for name lookups
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, StopAtBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodyStarted);
    const CURLcode result = curl_easy_perform(curl);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    // The deliberate abort counts as success. The status read is the last one after any redirects:
    // a 404 gives Dead "HTTP 404", and a 301 that leads to a 200 gives Alive.
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && bodyStarted)) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) return {Verdict::Dead, "HTTP " + std::to_string(status), {}, seconds};
        return {Verdict::Alive, {}, {}, seconds};
    }
    // libcurl's own error text is preferred as the detail; without it, the generic text for the
    // code is used.
    const std::string detail = error[0] != '\0' ? error : curl_easy_strerror(result);
    switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            // An address outside http, https and file, such as ftp, is reported as skipped, not
            // dead.
            return {Verdict::Skipped, "not checked: neither http, https nor file", detail, seconds};
        case CURLE_OPERATION_TIMEDOUT:
            return {Verdict::Dead, "no answer within " + Seconds(timeoutSeconds), detail, seconds};
        case CURLE_COULDNT_RESOLVE_HOST:
            return {Verdict::Dead, "host not found", detail, seconds};
        case CURLE_FILE_COULDNT_READ_FILE:
            return {Verdict::Dead, "file not found", detail, seconds};
        case CURLE_TOO_MANY_REDIRECTS:
            return {Verdict::Dead, "too many redirects", detail, seconds};
        default:
            break;
    }
    // For other codes the reason comes from NetworkReason on the detail, so like failures share
    // one reason; the generic text is the fallback.
    std::string reason = NetworkReason(detail);
    if (reason.empty()) reason = curl_easy_strerror(result);
    return {Verdict::Dead, reason, detail, seconds};
}

}  // namespace lumora::tool
