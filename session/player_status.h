// What the player's status line says, and the one place where the way an
// entry ended becomes words for the user.
//
// The engine reports a failed load with a small set of error kinds; several
// causes share one kind (a 404 and a refused connection both fail the load),
// so the warnings it logged while opening the address tell them apart.
//
// Certificates of https (and other TLS) streams are verified; a refused one is
// a failure of its own, so the user can tell an untrusted server from a dead one.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace lumora {

enum class PlayerStatus {
    Idle,  // nothing asked yet: the status line is empty
    Connecting,
    Buffering,
    Playing,
    Stopped,
    Reconnecting,  // a live stream dropped; the player is bringing it back
    // Failures: playback has ended and the line says why.
    CannotConnect,
    NotFound,
    UnsupportedFormat,
    TimedOut,
    UnsupportedAddress,
    NoVideoOutput,
    CertificateNotTrusted,
    OtherFailure,
};

inline bool IsFailure(PlayerStatus status) {
    return status >= PlayerStatus::CannotConnect;
}

// The status line. percent is shown while buffering; errorWords name an error we have no words
// of our own for (the engine's own text for it).
std::string StatusText(PlayerStatus status, int percent = 0, std::string_view errorWords = {});

// Why the engine says an entry could not be played (libmpv's error codes, in our words).
enum class EndError {
    None,
    LoadingFailed,      // the address could not be opened: the log says why
    UnknownFormat,      // what came is no media we can read
    NothingToPlay,      // no audio or video in it
    VideoOutputFailed,  // the picture cannot be shown
    Other,
};

// The warnings and errors the engine logged since the current address was given to it.
class LoadLog {
  public:
    void Clear() { lines_.clear(); }
    void Add(std::string_view prefix, std::string_view text);
    bool Mentions(std::string_view needle) const;

  private:
    static constexpr std::size_t kKeep = 64;
    std::deque<std::string> lines_;
};

// Whether the TLS layer refused the server's certificate: not signed by a trusted authority,
// expired, or issued for another host.
bool RefusedCertificate(const LoadLog& log);

// Why an entry ended in error, from the engine's error kind and what it logged on the way.
PlayerStatus FailureOfEndedFile(EndError error, const LoadLog& log);

// Whether a status goes over the picture when the player's bar (and its status line) is hidden.
inline bool ShowsOverPicture(PlayerStatus status) {
    return IsFailure(status) || status == PlayerStatus::Reconnecting;
}

}  // namespace lumora
