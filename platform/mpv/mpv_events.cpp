/*
 * Turns libmpv's raw events into the program's own Event value and hands them on to a
 * PlaybackSession, so no libmpv type reaches the session. WaitEvent takes one event from the core
 * and reads out the parts that matter: its kind, reply id, error, playlist entry, property value,
 * log line or hook id. ObserveSessionProperties registers the properties whose changes later come
 * back as PropertyChange events, each tagged with its reply id. TellSession routes an Event to the
 * session method for its kind, and routes load answers by reply ids at or above kLoadReplyBase.
 * ObserveSessionProperties has to succeed before any property change can reach the session.
 */
#include "platform/mpv/mpv_events.h"

#include <mpv/client.h>

#include <algorithm>
#include <string_view>

namespace platform::mpv {
namespace {

// QUIT and any reason this switch does not list both become Other.
lumora::EndReason EndReasonOf(mpv_end_file_reason reason) {
    switch (reason) {
        case MPV_END_FILE_REASON_EOF:
            return lumora::EndReason::Finished;
        case MPV_END_FILE_REASON_STOP:
            return lumora::EndReason::Stopped;
        case MPV_END_FILE_REASON_ERROR:
            return lumora::EndReason::Failed;
        case MPV_END_FILE_REASON_REDIRECT:
            return lumora::EndReason::Redirected;
        case MPV_END_FILE_REASON_QUIT:
        default:
            return lumora::EndReason::Other;
    }
}

// mpv answers loadfile with the id of the playlist entry it made.
std::int64_t EntryOfLoadAnswer(const mpv_event& event) {
    // Only a command that returns a map, as loadfile does, has an entry to read; any other result,
    // or a map without an int64 "playlist_entry_id", gives -1.
    const auto* reply = static_cast<const mpv_event_command*>(event.data);
    if (reply && reply->result.format == MPV_FORMAT_NODE_MAP && reply->result.u.list) {
        const mpv_node_list& map = *reply->result.u.list;
        for (int i = 0; i < map.num; ++i) {
            if (std::string_view(map.keys[i]) == "playlist_entry_id" &&
                map.values[i].format == MPV_FORMAT_INT64)
                return map.values[i].u.int64;
        }
    }
    return -1;
}

// MPV_FORMAT_NONE means the property is unavailable, so hasValue is false. Only flag, int64 and
// double values are read; a node such as video-params sets hasValue alone.
void ReadProperty(const mpv_event_property& property, Event& out) {
    out.hasValue = property.format != MPV_FORMAT_NONE;
    switch (property.format) {
        case MPV_FORMAT_FLAG:
            out.flag = *static_cast<int*>(property.data) != 0;
            break;
        case MPV_FORMAT_INT64:
            out.integer = *static_cast<std::int64_t*>(property.data);
            break;
        case MPV_FORMAT_DOUBLE:
            out.number = *static_cast<double*>(property.data);
            break;
        default:
            break;
    }
}

}  // namespace

// 0 means no error; any code not listed here becomes Other.
lumora::EndError EndErrorOf(int mpvError) {
    switch (mpvError) {
        case 0:
            return lumora::EndError::None;
        case MPV_ERROR_LOADING_FAILED:
            return lumora::EndError::LoadingFailed;
        case MPV_ERROR_UNKNOWN_FORMAT:
            return lumora::EndError::UnknownFormat;
        case MPV_ERROR_NOTHING_TO_PLAY:
            return lumora::EndError::NothingToPlay;
        case MPV_ERROR_VO_INIT_FAILED:
            return lumora::EndError::VideoOutputFailed;
        default:
            return lumora::EndError::Other;
    }
}

// libmpv's event stays valid only until the next wait on this core, so every field is read out
// here. `seconds` is the timeout; when nothing arrives in time, the kind is None.
Event WaitEvent(mpv_handle* core, double seconds) {
    const mpv_event& raw = *mpv_wait_event(core, seconds);
    Event event;
    event.name = mpv_event_name(raw.event_id);
    event.reply = raw.reply_userdata;
    // This is the event's general error; EndFile replaces it below.
    event.error = raw.error;
    switch (raw.event_id) {
        case MPV_EVENT_NONE:
            event.kind = EventKind::None;
            break;
        case MPV_EVENT_COMMAND_REPLY:
            event.kind = EventKind::CommandAnswered;
            // Only a successful reply carries a result that could name an entry.
            if (raw.error >= 0) event.entry = EntryOfLoadAnswer(raw);
            break;
        case MPV_EVENT_START_FILE:
            event.kind = EventKind::StartFile;
            event.entry = static_cast<const mpv_event_start_file*>(raw.data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            event.kind = EventKind::FileLoaded;
            break;
        case MPV_EVENT_VIDEO_RECONFIG:
            event.kind = EventKind::VideoReconfig;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            event.kind = EventKind::PlaybackRestart;
            break;
        case MPV_EVENT_IDLE:
            event.kind = EventKind::Idle;
            break;
        case MPV_EVENT_END_FILE: {
            const auto& end = *static_cast<const mpv_event_end_file*>(raw.data);
            event.kind = EventKind::EndFile;
            event.entry = end.playlist_entry_id;
            event.endReason = EndReasonOf(end.reason);
            // libmpv's end error means something only for an ERROR end; any other reason reports
            // 0, so TellSession passes EndError::None.
            event.error = end.reason == MPV_END_FILE_REASON_ERROR ? end.error : 0;
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            event.kind = EventKind::PropertyChange;
            ReadProperty(*static_cast<const mpv_event_property*>(raw.data), event);
            break;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto& message = *static_cast<const mpv_event_log_message*>(raw.data);
            event.kind = EventKind::LogLine;
            std::string_view text(message.text);
            // mpv's log text ends in a newline, and one is stripped.
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            event.logPrefix = message.prefix;
            event.logText = text;
            break;
        }
        case MPV_EVENT_HOOK:
            event.kind = EventKind::Hook;
            // This hook id must go back through ContinueHook, or the core waits.
            event.hook = static_cast<const mpv_event_hook*>(raw.data)->id;
            break;
        case MPV_EVENT_SHUTDOWN:
            event.kind = EventKind::Shutdown;
            break;
        default:
            event.kind = EventKind::Other;
            break;
    }
    return event;
}

// The observe id doubles as each change event's reply, which is how TellProperty tells the
// properties apart. Observing stops at the first failure and returns mpv's negative error; the
// properties before it stay observed.
int ObserveSessionProperties(mpv_handle* core) {
    const struct {
        ReplyId id;
        const char* name;
        mpv_format format;
    } observed[] = {
        {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
        {kCacheBufferingState, "cache-buffering-state", MPV_FORMAT_INT64},
        {kDuration, "duration", MPV_FORMAT_DOUBLE},
        {kFileSize, "file-size", MPV_FORMAT_INT64},
        {kSeekable, "seekable", MPV_FORMAT_FLAG},
        {kVideoParams, "video-params", MPV_FORMAT_NODE},
    };
    for (const auto& property : observed) {
        if (const int rc = mpv_observe_property(core, property.id, property.name, property.format); rc < 0)
            return rc;
    }
    return 0;
}

namespace {

// The fields are optional because an unavailable property has no value. A missing paused-for-cache
// counts as not paused, while a missing seekable or cache state is skipped. The cache state is
// clamped, so 130 becomes 100 and -5 becomes 0.
void TellProperty(lumora::PlaybackSession& session, const Event& event) {
    switch (event.reply) {
        case kPausedForCache:
            session.PausedForCache(event.flag.value_or(false));
            break;
        case kDuration:
            session.DurationChanged(event.number);
            break;
        case kFileSize:
            session.FileSizeChanged(event.integer);
            break;
        case kVideoParams:  // none while the stream has no picture (sound alone)
            session.VideoPresent(event.hasValue);
            break;
        case kSeekable:
            if (event.flag) session.SeekableChanged(*event.flag);
            break;
        case kCacheBufferingState:
            if (event.integer)
                session.CachePercent(static_cast<int>(std::clamp<std::int64_t>(*event.integer, 0, 100)));
            break;
        default:
            break;
    }
}

}  // namespace

bool TellSession(lumora::PlaybackSession& session, const Event& event) {
    switch (event.kind) {
        case EventKind::CommandAnswered: {
            // Replies below kLoadReplyBase answer other commands and are ignored. A reply of
            // kLoadReplyBase + 7 is load 7.
            if (event.reply < kLoadReplyBase) break;
            const std::uint64_t load = event.reply - kLoadReplyBase;
            if (event.error < 0) {  // mpv refused the load itself
                session.LoadRefused(load, EndErrorOf(event.error), mpv_error_string(event.error));
                break;
            }
            // An accepted load with no entry id cannot be matched to its entry, so the event is
            // reported as not understood.
            if (event.entry < 0) return false;
            session.LoadAnswered(load, event.entry);
            break;
        }
        case EventKind::StartFile:
            session.EntryStarted(event.entry);
            break;
        case EventKind::FileLoaded:
            session.EntryLoaded();
            break;
        case EventKind::PlaybackRestart:
            session.PlaybackRestarted();
            break;
        case EventKind::Idle:
            session.EngineIdle();
            break;
        case EventKind::EndFile: {
            // Only a failed end carries an error and its text; every other end passes None and "".
            const bool failed = event.endReason == lumora::EndReason::Failed;
            session.EntryEnded(event.entry, event.endReason,
                               failed ? EndErrorOf(event.error) : lumora::EndError::None,
                               failed ? mpv_error_string(event.error) : "");
            break;
        }
        case EventKind::PropertyChange:
            TellProperty(session, event);
            break;
        case EventKind::LogLine:
            session.Logged(event.logPrefix, event.logText);
            break;
        default:
            break;
    }
    return true;
}

}  // namespace platform::mpv
