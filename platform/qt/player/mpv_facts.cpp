/*
 * Turns each libmpv event into calls on the playback session. ObserveSessionProperties registers
 * six properties, each with its ReplyId as userdata, so TellSession can route a property change by
 * that id to OnPropertyChange. Replies to loadfile come back with kLoadReplyBase plus the load
 * number and go to OnLoadReply. Lifecycle events (start, loaded, restart, idle, end) and log lines
 * map one to one onto session calls; every other event is ignored.
 */
#include "platform/qt/player/mpv_facts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/qt/trace.h"

namespace platform::qt {
namespace {

void OnLoadReply(lumora::PlaybackSession& session, const mpv_event& event) {
    // TellSession passes only ids at or above kLoadReplyBase, so this subtraction never wraps:
    // reply 1003 is load 3.
    const std::uint64_t load = event.reply_userdata - kLoadReplyBase;
    if (event.error < 0) {  // mpv refused the load itself
        session.LoadRefused(load, EndErrorOf(event.error), mpv_error_string(event.error));
        return;
    }
    // mpv answers loadfile with the id of the playlist entry it made.
    const auto* reply = static_cast<const mpv_event_command*>(event.data);
    // The entry id is looked up by key in the reply's node map. A reply without one, or of another
    // shape, is only traced and the session hears nothing.
    if (reply && reply->result.format == MPV_FORMAT_NODE_MAP && reply->result.u.list) {
        const mpv_node_list& map = *reply->result.u.list;
        for (int i = 0; i < map.num; ++i) {
            if (std::string_view(map.keys[i]) == "playlist_entry_id" &&
                map.values[i].format == MPV_FORMAT_INT64) {
                session.LoadAnswered(load, map.values[i].u.int64);
                return;
            }
        }
    }
    TracePlayer("load reply without an entry id");
}

void OnPropertyChange(lumora::PlaybackSession& session, std::uint64_t id,
                      const mpv_event_property& property) {
    switch (id) {
        // When mpv reports a property as unavailable (format none), these three cases tell the
        // session false or no value. The seekable and cache-state cases then pass nothing on at
        // all.
        case kPausedForCache:
            session.PausedForCache(property.format == MPV_FORMAT_FLAG &&
                                   *static_cast<int*>(property.data) != 0);
            break;
        case kDuration:
            session.DurationChanged(property.format == MPV_FORMAT_DOUBLE
                                        ? std::optional<double>(*static_cast<double*>(property.data))
                                        : std::nullopt);
            break;
        case kFileSize:
            session.FileSizeChanged(
                property.format == MPV_FORMAT_INT64
                    ? std::optional<std::int64_t>(*static_cast<std::int64_t*>(property.data))
                    : std::nullopt);
            break;
        case kVideoParams:  // none while the stream has no picture (sound alone)
            session.VideoPresent(property.format != MPV_FORMAT_NONE);
            break;
        case kSeekable:
            if (property.format == MPV_FORMAT_FLAG)
                session.SeekableChanged(*static_cast<int*>(property.data) != 0);
            break;
        case kCacheBufferingState:
            // mpv's percentage is clamped into 0..100, so 120 reaches the session as 100 and -5 as
            // 0.
            if (property.format == MPV_FORMAT_INT64)
                session.CachePercent(static_cast<int>(
                    std::clamp<std::int64_t>(*static_cast<std::int64_t*>(property.data), 0, 100)));
            break;
        default:
            break;
    }
}

}  // namespace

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
    // Stops at the first refusal and returns its code; properties registered before it stay
    // observed.
    for (const auto& property : observed) {
        if (const int rc = mpv_observe_property(core, property.id, property.name, property.format); rc < 0)
            return rc;
    }
    return 0;
}

void TellSession(lumora::PlaybackSession& session, const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY:
            // Replies below kLoadReplyBase belong to other commands and are dropped.
            if (event.reply_userdata >= kLoadReplyBase) OnLoadReply(session, event);
            break;
        case MPV_EVENT_START_FILE:
            session.EntryStarted(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
            break;
        case MPV_EVENT_FILE_LOADED:
            session.EntryLoaded();
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            session.PlaybackRestarted();
            break;
        case MPV_EVENT_IDLE:
            session.EngineIdle();
            break;
        case MPV_EVENT_END_FILE: {
            const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
            // An error kind and text are given only for an end caused by an error; a stop, finish
            // or redirect carries None and an empty text.
            const bool failed = end.reason == MPV_END_FILE_REASON_ERROR;
            session.EntryEnded(end.playlist_entry_id, EndReasonOf(end.reason),
                               failed ? EndErrorOf(end.error) : lumora::EndError::None,
                               failed ? mpv_error_string(end.error) : "");
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            OnPropertyChange(session, event.reply_userdata,
                             *static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            std::string_view text(message->text);
            // mpv's log lines end with a newline, which is removed before the line is passed on
            // and traced.
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            session.Logged(message->prefix, text);
            TracePlayer(std::string("mpv [") + message->prefix + "] " + std::string(text));
            break;
        }
        default:
            break;
    }
}

}  // namespace platform::qt
