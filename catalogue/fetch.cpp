/*
 * Fetches an http or https address and hands the body to a caller's function chunk by chunk.
 * libcurl is opened with dlopen at the first fetch, its entry points are found by name, and
 * TheCurl keeps them for the process. FetchInPieces sets up one transfer. Its write callback
 * Receive enforces the byte limit and forwards the data, and its optional progress callback Going
 * lets the caller stop; both share one Reception. The outcome carries the final URL and either one
 * error phrase or the stopped flag.
 */
#include "catalogue/fetch.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace lumora {
namespace {

// libcurl and what it stands on (two TLS libraries, LDAP, SSH, Kerberos: some twenty-five
// libraries) took the player longer to load and relocate than Qt's own, before its window could
// show. The player fetches only after the window is up (a guide) or when asked (a list), so the
// library is opened at the first fetch. The name is libcurl's soname, unchanged since 2006.
struct Curl {
    void* library = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    // Casts dlsym's pointer to the field's exact function type; null means the symbol is absent.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Opened once for the process (a static's initialisation is safe across threads), with its
// global set-up, and never closed: the TLS libraries behind it do not all unload cleanly.
const Curl* TheCurl() {
    static const Curl curl = [] {
        Curl found;
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        CURLcode (*globalInit)(long) = nullptr;
        // Every entry point and curl_global_init must succeed before `library` is set. The lambda
        // runs only once, so after a failed load every later call gets nullptr without trying
        // again.
        if (library && Find(library, "curl_easy_init", found.easyInit) &&
            Find(library, "curl_easy_cleanup", found.easyCleanup) &&
            Find(library, "curl_easy_setopt", found.easySetopt) &&
            Find(library, "curl_easy_perform", found.easyPerform) &&
            Find(library, "curl_easy_getinfo", found.easyGetinfo) &&
            Find(library, "curl_easy_strerror", found.easyStrerror) &&
            Find(library, "curl_global_init", globalInit) && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK)
            found.library = library;
        return found;
    }();
    return curl.library ? &curl : nullptr;
}

struct Reception {
    const std::function<bool(std::string_view)>* receive;
    long long maxBytes = 0;
    long long total = 0;
    bool tooLarge = false;
    bool stopped = false;
    const std::function<bool(long long)>* going = nullptr;
};

int Going(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* reception = static_cast<Reception*>(user);
    // A nonzero return makes libcurl abort the transfer, and `stopped` lets the caller tell this
    // apart from an error.
    if ((*reception->going)(reception->total)) return 0;
    reception->stopped = true;
    return 1;  // ends the transfer
}

size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* reception = static_cast<Reception*>(user);
    const size_t got = size * count;
    reception->total += static_cast<long long>(got);
    // The limit is checked after adding the chunk. A body of exactly maxBytes passes, and the
    // chunk that crosses the limit ends the transfer before it reaches `receive`.
    if (reception->total > reception->maxBytes) {
        reception->tooLarge = true;
        return 0;  // ends the transfer
    }
    // Returning fewer bytes than were given makes libcurl end the transfer, which is reported as
    // stopped.
    if (!(*reception->receive)(std::string_view(data, got))) {
        reception->stopped = true;
        return 0;
    }
    return got;
}

std::string Megabytes(long long bytes) {
    // Whole megabytes, truncated: 1572864 bytes gives "1 MB".
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

}  // namespace

bool IsHttpAddress(std::string_view argument) {
    const auto starts = [&](std::string_view prefix) {
        if (argument.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(argument[i])) != prefix[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

FetchOutcome FetchInPieces(const std::string& url, const FetchLimits& limits,
                           const std::function<bool(std::string_view)>& receive) {
    FetchOutcome outcome;
    const Curl* lib = TheCurl();
    if (!lib) {
        outcome.error = "libcurl cannot be loaded";
        return outcome;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easyInit(), lib->easyCleanup);
    if (!curl) {
        outcome.error = "libcurl cannot start";
        return outcome;
    }
    Reception reception{&receive, limits.maxBytes};
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    lib->easySetopt(c, CURLOPT_URL, url.c_str());
    lib->easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easySetopt(c, CURLOPT_MAXREDIRS, 5L);
    lib->easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easySetopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every compression libcurl knows
    // Lets libcurl refuse a body whose announced size already exceeds the limit; Receive covers
    // bodies of unknown size.
    lib->easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    lib->easySetopt(c, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    // The connect timeout is capped at 15 s: a 60 s limit allows 15 s to connect and a 10 s limit
    // allows 10 s.
    lib->easySetopt(c, CURLOPT_CONNECTTIMEOUT, std::min(limits.timeoutSeconds, 15L));
    // Keeps libcurl from using signals for its timeouts, which a multi-threaded process needs.
    lib->easySetopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(c, CURLOPT_USERAGENT, "lumora-catalogue");
    lib->easySetopt(c, CURLOPT_FAILONERROR, 1L);  // an error page is no body
    lib->easySetopt(c, CURLOPT_WRITEFUNCTION, Receive);
    lib->easySetopt(c, CURLOPT_WRITEDATA, &reception);
    lib->easySetopt(c, CURLOPT_ERRORBUFFER, message);
    // Installed only when `going` is set, because Going calls it without checking.
    if (limits.going) {
        reception.going = &limits.going;
        lib->easySetopt(c, CURLOPT_NOPROGRESS, 0L);
        lib->easySetopt(c, CURLOPT_XFERINFOFUNCTION, Going);
        lib->easySetopt(c, CURLOPT_XFERINFODATA, &reception);
    }
    const CURLcode result = lib->easyPerform(c);
    long status = 0;
    // Read even after a failure: with FAILONERROR an error status ends the transfer, and the
    // status then names the error.
    lib->easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (char* effective = nullptr;
        lib->easyGetinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        outcome.url = effective;
    if (outcome.url.empty()) outcome.url = url;
    const long timeout = limits.timeoutSeconds;
    // The order decides which cause is reported: the caller's stop first, then the size limit,
    // then the HTTP status, then the specific libcurl codes. Anything else falls back to libcurl's
    // own text.
    if (reception.stopped) {
        outcome.stopped = true;
    } else if (reception.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        outcome.error = "larger than " + Megabytes(limits.maxBytes);
    } else if (status >= 400) {
        outcome.error = "HTTP " + std::to_string(status);
    } else if (result == CURLE_COULDNT_RESOLVE_HOST) {
        outcome.error = "host not found";
    } else if (result == CURLE_COULDNT_CONNECT) {
        outcome.error = "connection refused";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        outcome.error = "no answer within " + std::to_string(timeout) + " s";
    } else if (result == CURLE_TOO_MANY_REDIRECTS) {
        outcome.error = "more than 5 redirects";
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        outcome.error = "redirected to an address that is not http or https";
    } else if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE) {
        outcome.error = "certificate not trusted";
    } else if (result != CURLE_OK) {
        // Uses libcurl's detailed message when it wrote one into the buffer, and the generic text
        // for the code otherwise.
        outcome.error = message[0] != '\0' ? message : lib->easyStrerror(result);
    }
    return outcome;
}

}  // namespace lumora
