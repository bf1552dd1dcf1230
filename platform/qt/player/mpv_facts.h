// libmpv's events as the playback session's facts. The way an end reads (EndErrorOf,
// EndReasonOf) is shared by the player and the stream probe, so both put the same end into the
// same words.
#pragma once

#include <mpv/client.h>

#include <cstdint>

#include "session/playback_session.h"

namespace platform::qt {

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

// Asks mpv for the properties the session hears about; mpv's error code, or 0.
int ObserveSessionProperties(mpv_handle* core);

// Tells the session what one event says. Log lines are passed on as they come; after a drain the
// caller tells the session its facts are settled.
void TellSession(lumora::PlaybackSession& session, const mpv_event& event);

inline lumora::EndError EndErrorOf(int mpvError) {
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

inline lumora::EndReason EndReasonOf(mpv_end_file_reason reason) {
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

}  // namespace platform::qt
