#include "catalogue/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace lumora {
namespace {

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
    if ((*reception->going)(reception->total)) return 0;
    reception->stopped = true;
    return 1;  // ends the transfer
}

size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* reception = static_cast<Reception*>(user);
    const size_t got = size * count;
    reception->total += static_cast<long long>(got);
    if (reception->total > reception->maxBytes) {
        reception->tooLarge = true;
        return 0;  // ends the transfer
    }
    if (!(*reception->receive)(std::string_view(data, got))) {
        reception->stopped = true;
        return 0;
    }
    return got;
}

std::string Megabytes(long long bytes) {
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
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        outcome.error = "libcurl cannot start";
        return outcome;
    }
    Reception reception{&receive, limits.maxBytes};
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every compression libcurl knows
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(limits.timeoutSeconds, 15L));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "lumora-catalogue");
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);  // an error page is no body
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reception);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    if (limits.going) {
        reception.going = &limits.going;
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Going);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &reception);
    }
    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (char* effective = nullptr;
        curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        outcome.url = effective;
    if (outcome.url.empty()) outcome.url = url;
    const long timeout = limits.timeoutSeconds;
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
        outcome.error = message[0] != '\0' ? message : curl_easy_strerror(result);
    }
    return outcome;
}

}  // namespace lumora
