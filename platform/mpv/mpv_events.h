// libmpv's events, read off the core's queue into plain values, and what they tell the playback
// session. The way an end reads (EndErrorOf, EndReasonOf) is shared by the player and the stream
// prober, so both put the same end into the same words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "session/playback_session.h"
#include "session/player_status.h"

struct mpv_handle;

namespace platform::mpv {

// Reply ids: one per observed property, and kLoadReplyBase + n for the session's n-th load.
enum ReplyId : std::uint64_t {
    kPausedForCache = 1,
    kCacheBufferingState = 2,
    kDuration = 3,
    kFileSize = 4,
    kSeekable = 5,
    kVideoParams = 6,
    kEntryHook = 7,  // the hook before each entry is opened
    kLoadReplyBase = 1000,
};

enum class EventKind {
    None,             // the queue is empty (or the wait ran out)
    CommandAnswered,  // an asynchronous command (a load: see `reply`) was answered
    StartFile,
    FileLoaded,
    VideoReconfig,
    PlaybackRestart,  // the first picture or sound of what was loaded
    Idle,
    EndFile,
    PropertyChange,
    LogLine,
    Hook,  // an entry is about to be opened: judge it, then ContinueHook
    Shutdown,
    Other,
};

// One event, copied out of libmpv's memory: only the fields its kind uses are set.
struct Event {
    EventKind kind = EventKind::None;
    const char* name = "";    // libmpv's name of the event, for traces
    std::uint64_t reply = 0;  // the reply id of a command, property or hook
    int error = 0;            // mpv's error code: a refused command, an entry that failed
    std::int64_t entry = -1;  // the playlist entry a start, end or load answer is about
    lumora::EndReason endReason = lumora::EndReason::Other;
    std::uint64_t hook = 0;  // what ContinueHook needs
    std::string logPrefix;   // a log line: the module that wrote it, and the text without
    std::string logText;     // its line end
    // A property's new value: the one its format carries; none of them when it has none.
    std::optional<bool> flag;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
    bool hasValue = false;
};

// The next event, waiting up to `seconds` (0: only what is queued).
Event WaitEvent(mpv_handle* core, double seconds);

// Asks mpv for the properties the session hears about; mpv's error code, or 0.
int ObserveSessionProperties(mpv_handle* core);

// Tells the session what one event says. Log lines are passed on as they come; after a drain the
// caller tells the session its facts are settled. False for a load's answer that named no entry.
bool TellSession(lumora::PlaybackSession& session, const Event& event);

lumora::EndError EndErrorOf(int mpvError);

}  // namespace platform::mpv
