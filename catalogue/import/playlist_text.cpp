/*
 * Turns a playlist's raw bytes into a Playlist by choosing an encoding and passing UTF-8 text to
 * ReadPlaylist, and fetches playlist bytes over HTTP. A forced encoding wins; otherwise a
 * byte-order mark, then a UTF-8 validity check, then the guess of uchardet decide, in that order.
 * UTF-8 bytes go to ReadPlaylist as they are. UTF-16, UTF-32 and UCS text is decoded whole first,
 * and any other encoding is decoded line by line through a shared iconv Converter, so the parser
 * still holds each line's raw bytes beside its text.
 */
#include "catalogue/import/playlist_text.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cctype>
#include <cerrno>
#include <memory>

#include "catalogue/fetch.h"
#include "catalogue/utf8.h"

namespace lumora {
namespace {

struct Converter {
    // iconv_open returns (iconv_t)-1 on failure; usable() tests for that value, and the destructor
    // closes only a real handle.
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
            // E2BIG only means the buffer is full: what fit is appended and the loop calls again
            // from the same input position.
            const size_t done = iconv(handle, &in, &left, &to, &room);
            out.append(buffer, static_cast<size_t>(to - buffer));
            // Any other error, such as an invalid sequence or one cut short at the end, skips
            // exactly one byte, writes U+FFFD and resets the state. For example, a lone trailing
            // "\x81" in GB18030 gives one U+FFFD, and left drops to 0.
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
        // Only a U+FFFD read from a one-byte step counts as invalid; a real U+FFFD in the text
        // spans three bytes and passes.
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
    // The decoded text is UTF-8, so ReadPlaylist gets no line decoder.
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
        // A UTF-8 mark stays in the bytes, since ReadPlaylist drops it itself when it has no
        // decoder; the UTF-16 marks are cut off here.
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
    // Accepts "UTF-8" and "UTF8" in any case, so a forced "utf8" skips iconv.
    if (IsUtf8Name(name)) return ReadPlaylist(bytes, {}, sink);
    // Converter cannot be copied, so it is shared to let the copyable lambda below hold it for as
    // long as lines are decoded.
    auto converter = std::make_shared<Converter>(name);
    if (!converter->usable()) {
        error = "unknown encoding \"" + name + "\"";
        return std::nullopt;
    }
    // In these encodings a line end is several bytes (LF is 0A 00 in UTF-16LE), so splitting the
    // raw bytes at CR or LF would cut characters in half.
    if (Upper(name).starts_with("UTF-16") || Upper(name).starts_with("UTF-32") ||
        Upper(name).starts_with("UCS-")) {
        return ReadPlaylist(converter->Decode(bytes), {}, sink);
    }
    return ReadPlaylist(
        bytes, [converter](std::string_view line) { return converter->Decode(line); }, sink);
}

bool IsPlaylistUrl(std::string_view argument) {
    return IsHttpAddress(argument);
}

Fetched FetchPlaylist(const std::string& url, long timeoutSeconds, const FetchWatch& watch) {
    Fetched fetched;
    FetchLimits limits{kMaxPlaylistBytes, timeoutSeconds};
    limits.going = watch;
    FetchOutcome outcome = FetchInPieces(url, limits, [&](std::string_view piece) {
        fetched.bytes.append(piece);
        return true;
    });
    fetched.url = std::move(outcome.url);
    fetched.error = outcome.stopped ? std::string("cancelled") : std::move(outcome.error);
    // On any error, cancellation included, partial bytes are dropped, so a caller never gets part
    // of a playlist.
    if (!fetched.error.empty()) fetched.bytes.clear();
    return fetched;
}

}  // namespace lumora
