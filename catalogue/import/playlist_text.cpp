#include "catalogue/import/playlist_text.h"

#include <curl/curl.h>
#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cctype>
#include <cerrno>
#include <memory>

#include "catalogue/utf8.h"

namespace lumora {
namespace {

struct Converter {
    explicit Converter(const std::string& from) : handle(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (usable()) iconv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool usable() const { return handle != reinterpret_cast<iconv_t>(-1); }

    // `bytes` as UTF-8; what does not decode is read as U+FFFD, one byte at a time.
    std::string Decode(std::string_view bytes) {
        std::string out;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);  // a line starts in the initial state
        char buffer[4096];
        char* in = const_cast<char*>(bytes.data());
        size_t left = bytes.size();
        while (left > 0) {
            char* to = buffer;
            size_t room = sizeof buffer;
            const size_t done = iconv(handle, &in, &left, &to, &room);
            out.append(buffer, static_cast<size_t>(to - buffer));
            if (done == static_cast<size_t>(-1) && errno != E2BIG) {
                AppendUtf8(out, kReplacementCharacter);
                ++in;
                --left;
                iconv(handle, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

    iconv_t handle;
};

// Without a copy: a playlist may be tens of megabytes.
bool IsValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t from = at;
        if (NextCodePoint(bytes, at) == kReplacementCharacter && at - from == 1) return false;
    }
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsUtf8Name(const std::string& name) {
    const std::string upper = Upper(name);
    return upper == "UTF-8" || upper == "UTF8";
}

std::string Detect(std::string_view bytes) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                      uchardet_delete);
    uchardet_handle_data(detector.get(), bytes.data(), bytes.size());
    uchardet_data_end(detector.get());
    std::string name = uchardet_get_charset(detector.get());
    // Windows tools write Windows-1252, a superset of Latin-1 in all that is printable.
    if (Upper(name) == "ISO-8859-1") name = "WINDOWS-1252";
    // GBK text is GB18030 too, and GB18030 also decodes the bytes GBK lacks.
    if (Upper(name) == "GBK" || Upper(name) == "GB2312") name = "GB18030";
    return name;
}

// Reads UTF-16 as a whole: its line ends are two bytes wide.
Playlist ReadWhole(std::string_view bytes, const std::string& from, const PlaylistSink& sink) {
    Converter converter(from);
    return ReadPlaylist(converter.Decode(bytes), {}, sink);
}

}  // namespace

bool KnownEncoding(const std::string& encoding) {
    return Converter(encoding).usable();
}

std::optional<Playlist> ReadPlaylistText(std::string_view bytes, const std::string& forced,
                                         std::string& encoding, std::string& error,
                                         const PlaylistSink& sink) {
    std::string name = forced;
    if (name.empty()) {
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            name = "UTF-8";
        } else if (bytes.starts_with("\xFF\xFE")) {
            encoding = "UTF-16LE";
            return ReadWhole(bytes.substr(2), encoding, sink);
        } else if (bytes.starts_with("\xFE\xFF")) {
            encoding = "UTF-16BE";
            return ReadWhole(bytes.substr(2), encoding, sink);
        } else if (IsValidUtf8(bytes)) {
            name = "UTF-8";
        } else {
            name = Detect(bytes);
            // No guess: the most common encoding of such lists besides UTF-8.
            if (name.empty() || Upper(name) == "ASCII") name = "GB18030";
        }
    }
    encoding = name;
    if (IsUtf8Name(name)) return ReadPlaylist(bytes, {}, sink);
    auto converter = std::make_shared<Converter>(name);
    if (!converter->usable()) {
        error = "unknown encoding \"" + name + "\"";
        return std::nullopt;
    }
    if (Upper(name).starts_with("UTF-16") || Upper(name).starts_with("UTF-32") ||
        Upper(name).starts_with("UCS-")) {
        return ReadPlaylist(converter->Decode(bytes), {}, sink);
    }
    return ReadPlaylist(
        bytes, [converter](std::string_view line) { return converter->Decode(line); }, sink);
}

bool IsPlaylistUrl(std::string_view argument) {
    const auto starts = [&](std::string_view prefix) {
        if (argument.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(argument[i])) != prefix[i]) return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

namespace {

struct Download {
    std::string bytes;
    bool tooLarge = false;
    const FetchWatch* watch = nullptr;
    bool stopped = false;
};

int Watch(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* download = static_cast<Download*>(user);
    if ((*download->watch)(static_cast<long long>(download->bytes.size()))) return 0;
    download->stopped = true;
    return 1;  // ends the transfer
}

size_t Receive(char* data, size_t size, size_t count, void* user) {
    auto* download = static_cast<Download*>(user);
    const size_t got = size * count;
    if (download->bytes.size() + got > static_cast<size_t>(kMaxPlaylistBytes)) {
        download->tooLarge = true;
        return 0;  // ends the transfer
    }
    download->bytes.append(data, got);
    return got;
}

}  // namespace

Fetched FetchPlaylist(const std::string& url, long timeoutSeconds, const FetchWatch& watch) {
    Fetched fetched;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        fetched.error = "libcurl cannot start";
        return fetched;
    }
    Download download;
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every compression libcurl knows
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxPlaylistBytes));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(timeoutSeconds, 15L));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "lumora-catalogue");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    if (watch) {
        download.watch = &watch;
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Watch);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &download);
    }
    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (char* effective = nullptr;
        curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        fetched.url = effective;
    if (fetched.url.empty()) fetched.url = url;
    if (download.stopped) {
        fetched.error = "cancelled";
    } else if (download.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        fetched.error = "larger than 64 MB";
    } else if (result == CURLE_COULDNT_RESOLVE_HOST) {
        fetched.error = "host not found";
    } else if (result == CURLE_COULDNT_CONNECT) {
        fetched.error = "connection refused";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        fetched.error = "no answer within " + std::to_string(timeoutSeconds) + " s";
    } else if (result == CURLE_TOO_MANY_REDIRECTS) {
        fetched.error = "more than 5 redirects";
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        fetched.error = "redirected to an address that is not http or https";
    } else if (result != CURLE_OK) {
        fetched.error = message[0] != '\0' ? message : curl_easy_strerror(result);
    } else if (status >= 400) {
        fetched.error = "HTTP " + std::to_string(status);
    } else {
        fetched.bytes = std::move(download.bytes);
    }
    return fetched;
}

}  // namespace lumora
