#include "session/playback_session.h"

#include <algorithm>
#include <utility>

#include "catalogue/channel_lines.h"
#include "catalogue/playable_address.h"

namespace lumora {

// --- what the user asks --------------------------------------------------------------------------

void PlaybackSession::Open(const std::string& address) {
    catchup_.reset();
    lines_.clear();
    line_ = 0;
    if (address.empty()) {
        address_.clear();
        EndPlayback(PlayerStatus::Stopped);
        return;
    }
    const std::vector<std::string_view> lines = SplitChannelLines(address);
    const std::size_t kept = std::min(lines.size(), kMaxChannelLines);
    lines_.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept));
    if (kept < lines.size())
        host_.Note("left out " + std::to_string(lines.size() - kept) + " lines past " + std::to_string(kept));
    linesTried_ = 0;
    PlayLine(0);
}

void PlaybackSession::Play() {
    if (lines_.empty()) return;
    if (catchup_) {
        Load(LoadKind::Chosen);  // the programme again from its start
        return;
    }
    linesTried_ = 0;
    PlayLine(line_);
}

bool PlaybackSession::NextLine() {
    if (lines_.size() < 2) return false;
    linesTried_ = 0;
    leftLineWords_.clear();
    PlayLine((line_ + 1) % lines_.size());
    host_.Note("line " + std::to_string(line_ + 1) + " by hand");
    return true;
}

void PlaybackSession::StayOnLine() {
    linesTried_ = lines_.size();
}

// --- the lines of a channel ----------------------------------------------------------------------

void PlaybackSession::PlayLine(std::size_t line) {
    catchup_.reset();
    line_ = line;
    address_ = lines_[line];
    ++linesTried_;
    Load(LoadKind::Chosen);
}

bool PlaybackSession::StepToNextLine(PlayerStatus failure, const std::string& errorWords) {
    if (linesTried_ >= lines_.size()) return false;
    leftLineWords_ = StatusText(failure, 0, errorWords);
    const std::size_t next = (line_ + 1) % lines_.size();
    host_.Note("line " + std::to_string(next + 1) + " after " + leftLineWords_);
    line_ = next;
    address_ = lines_[next];
    ++linesTried_;
    return true;
}

bool PlaybackSession::MovedToNextLine(PlayerStatus failure, const std::string& errorWords) {
    // An archive that fails is no reason to leave the line it belongs to.
    if (catchup_) {
        BackToLive(StatusText(failure, 0, errorWords));
        return true;
    }
    if (!StepToNextLine(failure, errorWords)) return false;
    Load(LoadKind::Chosen);
    return true;
}

void PlaybackSession::PlayCatchup(const std::string& address, const std::string& what) {
    if (lines_.empty()) return;
    if (address.empty()) {
        BackToLive("asked");
        return;
    }
    catchup_ = what;
    address_ = address;
    leftLineWords_.clear();
    host_.Note("catch-up " + what);
    Load(LoadKind::Chosen);
}

void PlaybackSession::BackToLive(const std::string& why) {
    host_.Note("live again after catch-up: " + why);
    linesTried_ = 0;
    PlayLine(line_);
}

void PlaybackSession::Stop() {
    EndPlayback(PlayerStatus::Stopped);
}

void PlaybackSession::ShowBar(bool shown) {
    barShown_ = shown;
    if (shown) ClearOverPicture();  // the status line says it now
}

bool PlaybackSession::SetUiMode(std::string_view mode) {
    if (mode != "full" && mode != "none") return false;
    ShowBar(mode == "full");
    return true;
}

// --- loading and ending --------------------------------------------------------------------------

// Retry: a try to bring back a live stream that dropped, not a channel the user chose.
void PlaybackSession::Load(LoadKind kind) {
    host_.StopTimer(SessionTimer::Retry);
    ++load_;
    ForgetEntry();
    pausedForCache_ = false;
    cachePercent_ = 0;
    length_ = {};
    firstDuration_ = 0;
    log_.Clear();
    // The address may carry the header fields its server wants after a "|". Refused lines are
    // passed over here, one after another, not by a call per line: a row may hold many.
    StreamAddress stream = SplitStreamAddress(address_);
    if (catchup_ && !IsPlayableAddress(stream.url)) {
        host_.Note("refused " + stream.url);
        catchup_.reset();
        address_ = lines_[line_];
        stream = SplitStreamAddress(address_);
    }
    while (!IsPlayableAddress(stream.url)) {
        host_.Note("refused " + stream.url);
        if (!StepToNextLine(PlayerStatus::UnsupportedAddress)) {
            EndPlayback(PlayerStatus::UnsupportedAddress);
            return;
        }
        kind = LoadKind::Chosen;  // another line is a new start, not a try to bring one back
        stream = SplitStreamAddress(address_);
    }
    if (kind == LoadKind::Chosen) {
        reconnect_.Reset();
        playedChannel_ = false;
    }
    gate_.Begin(stream.url);
    budgetRuns_ = true;
    loadDeadlineMs_ = host_.NowMs() + kLoadBudgetMs;
    awaitingEntry_ = false;
    refusedEntry_ = false;
    lastRefused_ = kNoEntry;
    entryFailure_.reset();
    host_.LoadStream(load_, stream);
    if (kind == LoadKind::Retry) {
        host_.Note("retry " + std::to_string(reconnect_.TriesMade()));
        Show(PlayerStatus::Reconnecting);
        watchdogMs_ = reconnect_.TryLimitMs(host_.NowMs());
    } else {
        Show(PlayerStatus::Connecting);
        watchdogMs_ = kNothingArrivesMs;
    }
    ArmWatchdog();
}

void PlaybackSession::ArmWatchdog() {
    std::int64_t ms = watchdogMs_;
    if (budgetRuns_) ms = std::clamp<std::int64_t>(loadDeadlineMs_ - host_.NowMs(), 0, ms);
    host_.StartTimer(SessionTimer::Watchdog, ms);
}

void PlaybackSession::GiveUpLoad(PlayerStatus failure, const std::string& errorWords) {
    awaitingEntry_ = false;
    if (WillReconnect()) {
        Dropped(failure, errorWords);
    } else if (!MovedToNextLine(failure, errorWords)) {
        // The engine may still hold entries of a playlist: none of them is opened now.
        EndPlayback(failure, errorWords);
    }
}

// The current entry's late facts change nothing from here on.
void PlaybackSession::ForgetEntry() {
    entryBase_ = kNoEntry;
    started_ = false;
    pendingFailure_.reset();
}

// Ends what is playing and forgets it.
void PlaybackSession::EndPlayback(PlayerStatus why, const std::string& errorWords) {
    ++load_;
    ForgetEntry();
    host_.StopTimer(SessionTimer::Watchdog);
    host_.StopTimer(SessionTimer::Retry);
    reconnect_.Reset();
    leftLineWords_.clear();
    host_.StopStream();
    Show(why, 0, errorWords);
}

// --- live streams that drop ----------------------------------------------------------------------

// A stream that had played and then stopped delivering is a drop, if it is live; so is any end of
// a try to bring one back.
bool PlaybackSession::WillReconnect() const {
    if (catchup_) return false;  // a programme from the archive has an end: it finished
    if (reconnect_.Active()) return true;
    return playedChannel_ && IsLiveStream(SplitStreamAddress(address_).url, HasAnEnd(length_));
}

void PlaybackSession::OnNothingArrives() {
    if (WillReconnect())
        Dropped(PlayerStatus::TimedOut, {});
    else if (!MovedToNextLine(PlayerStatus::TimedOut))
        EndPlayback(PlayerStatus::TimedOut);
}

// The current entry ended by itself: failure is what to say if it stays ended (Stopped at a
// plain end).
void PlaybackSession::OnEntryEnded(PlayerStatus failure, const std::string& errorWords) {
    if (WillReconnect()) {
        // An end without an error while bringing a stream back still means it is not back.
        Dropped(failure == PlayerStatus::Stopped ? PlayerStatus::CannotConnect : failure, errorWords);
        return;
    }
    if (catchup_) {
        BackToLive(IsFailure(failure) ? StatusText(failure, 0, errorWords) : "its end");
        return;
    }
    if (IsFailure(failure) && MovedToNextLine(failure, errorWords)) return;
    host_.StopTimer(SessionTimer::Watchdog);
    leftLineWords_.clear();
    Show(failure, 0, errorWords);
}

// failure: how the stream or the last try ended, which the status shows once the tries run out.
void PlaybackSession::Dropped(PlayerStatus failure, const std::string& errorWords) {
    const auto wait = reconnect_.Next(host_.NowMs());
    if (!wait) {
        host_.Note("reconnect gave up");
        if (!MovedToNextLine(failure, errorWords)) EndPlayback(failure, errorWords);
        return;
    }
    // Forget the dead entry and wait before the next try.
    ++load_;
    ForgetEntry();
    host_.StopTimer(SessionTimer::Watchdog);
    host_.StopStream();
    Show(PlayerStatus::Reconnecting);
    host_.StartTimer(SessionTimer::Retry, *wait);
}

void PlaybackSession::OnPlaying() {
    host_.StopTimer(SessionTimer::Watchdog);
    budgetRuns_ = false;  // it plays: what comes next has a watchdog of its own
    gate_.Played();
    playedChannel_ = true;
    leftLineWords_.clear();
    if (reconnect_.Active()) {
        host_.Note("reconnected after " + std::to_string(reconnect_.TriesMade()) + " tries");
        reconnect_.Reset();
    }
    Show(PlayerStatus::Playing);
}

// --- facts from the engine -----------------------------------------------------------------------

void PlaybackSession::LoadAnswered(std::uint64_t load, std::int64_t firstEntry) {
    if (load == load_) entryBase_ = firstEntry;
}

void PlaybackSession::LoadRefused(std::uint64_t load, EndError error, const std::string& errorWords) {
    if (load != load_) return;
    host_.StopTimer(SessionTimer::Watchdog);
    pendingFailure_ = PendingFailure{error, errorWords};
}

void PlaybackSession::EntryStarted(std::int64_t entry) {
    if (!IsCurrentEntry(entry)) return;
    started_ = true;
    awaitingEntry_ = false;
    if (status_ != PlayerStatus::Connecting && status_ != PlayerStatus::Reconnecting) {
        // The next entry of a playlist the address led to.
        Show(PlayerStatus::Connecting);
        ArmWatchdog();
    }
}

void PlaybackSession::EntryLoaded() {
    if (started_ && status_ == PlayerStatus::Connecting) Show(PlayerStatus::Buffering, cachePercent_);
}

void PlaybackSession::PlaybackRestarted() {
    if (!started_) return;
    if (pausedForCache_) {
        Show(PlayerStatus::Buffering, cachePercent_);
        return;
    }
    OnPlaying();
}

void PlaybackSession::EntryEnded(std::int64_t entry, EndReason reason, EndError error,
                                 const std::string& errorWords) {
    if (!IsCurrentEntry(entry)) return;  // a channel the user already left
    switch (reason) {
        case EndReason::Finished:
            started_ = false;
            OnEntryEnded(PlayerStatus::Stopped);
            break;
        case EndReason::Stopped:
            started_ = false;
            host_.StopTimer(SessionTimer::Watchdog);
            Show(PlayerStatus::Stopped);
            break;
        case EndReason::Failed:
            started_ = false;
            if (entry != entryBase_ || entry == lastRefused_) {
                // An entry a playlist led to, or one we refused: the engine goes on to the next
                // entry of the playlist, if there is one.
                awaitingEntry_ = true;
                if (entry != lastRefused_) entryFailure_ = PendingFailure{error, errorWords};
                break;
            }
            host_.StopTimer(SessionTimer::Watchdog);
            pendingFailure_ = PendingFailure{error, errorWords};
            break;
        case EndReason::Redirected:
            // A playlist: its entries follow, or the engine finds none and goes idle.
            started_ = false;
            awaitingEntry_ = true;
            break;
        case EndReason::Other:
            break;
    }
}

bool PlaybackSession::AdmitEntry(std::int64_t entry, std::string_view engineAddress) {
    // An entry of a load given up already: the engine is about to drop it, but opens nothing
    // the address rule refuses in the meantime.
    if (entryBase_ != kNoEntry && entry < entryBase_) return IsPlayableAddress(EntryUrl(engineAddress));
    const EntryVerdict verdict = gate_.Judge(engineAddress);
    if (verdict == EntryVerdict::Open) return true;
    host_.Note("refused entry " + std::string(engineAddress) + ": " +
               std::string(DescribeEntryVerdict(verdict)));
    refusedEntry_ = true;
    lastRefused_ = entry;
    if (verdict == EntryVerdict::OverBudget && entryBase_ != kNoEntry)
        GiveUpAfterEntries(PlayerStatus::CannotConnect);
    return false;
}

void PlaybackSession::GiveUpAfterEntries(PlayerStatus otherwise) {
    const std::optional<PendingFailure> failure = std::move(entryFailure_);
    entryFailure_.reset();
    if (failure) {
        GiveUpLoad(FailureOfEndedFile(failure->error, log_), failure->words);
    } else {
        GiveUpLoad(otherwise);
    }
}

void PlaybackSession::EngineIdle() {
    if (!awaitingEntry_ || entryBase_ == kNoEntry) return;
    // The playlist had nothing more: say how its last entry failed, else that it was refused.
    GiveUpAfterEntries(refusedEntry_ ? PlayerStatus::UnsupportedAddress
                                     : FailureOfEndedFile(EndError::NothingToPlay, log_));
}

void PlaybackSession::Logged(std::string_view prefix, std::string_view text) {
    log_.Add(prefix, text);
}

void PlaybackSession::FactsSettled() {
    if (!pendingFailure_) return;
    const PendingFailure failure = std::move(*pendingFailure_);
    pendingFailure_.reset();
    OnEntryEnded(FailureOfEndedFile(failure.error, log_), failure.words);
}

void PlaybackSession::PausedForCache(bool paused) {
    if (paused == pausedForCache_) return;
    pausedForCache_ = paused;
    if (!started_) return;
    if (paused) {
        Show(PlayerStatus::Buffering, cachePercent_);
        ArmWatchdog();
    } else if (status_ == PlayerStatus::Buffering) {
        OnPlaying();
    }
}

void PlaybackSession::CachePercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    const bool progress = percent > cachePercent_;
    cachePercent_ = percent;
    if (started_ && status_ == PlayerStatus::Buffering) {
        Show(PlayerStatus::Buffering, percent);
        if (progress) ArmWatchdog();  // slow, but something arrives
    }
}

// Once known, a length stays known: the engine drops these facts again as the entry ends.
void PlaybackSession::DurationChanged(std::optional<double> seconds) {
    if (!started_ || !seconds) return;
    if (!length_.durationKnown) {
        length_.durationKnown = true;
        firstDuration_ = *seconds;
    } else if (*seconds > firstDuration_ + kDurationGrowthSeconds) {
        length_.durationGrew = true;
    }
}

void PlaybackSession::FileSizeChanged(std::optional<std::int64_t> bytes) {
    // A broadcast over HTTP is sent without a length.
    if (started_ && bytes) length_.sizeKnown = true;
}

void PlaybackSession::SeekableChanged(bool seekable) {
    if (started_) length_.seekable = seekable;
}

void PlaybackSession::TimerFired(SessionTimer timer) {
    switch (timer) {
        case SessionTimer::Watchdog:
            OnNothingArrives();
            break;
        case SessionTimer::Retry:
            Load(LoadKind::Retry);
            break;
        case SessionTimer::OverPicture:
            ClearOverPicture();
            break;
    }
}

void PlaybackSession::SetProgramme(const std::string& title) {
    if (title == programme_) return;
    programme_ = title;
    if (status_ == PlayerStatus::Playing) Show(PlayerStatus::Playing);
}

// --- what it shows -------------------------------------------------------------------------------

void PlaybackSession::Show(PlayerStatus status, int percent, const std::string& errorWords) {
    if (status == PlayerStatus::Connecting || status == PlayerStatus::Stopped ||
        status == PlayerStatus::Reconnecting || IsFailure(status))
        host_.BlankPicture();
    std::string text = StatusText(status, percent, errorWords);
    // Which line plays, for a channel with several; the failure that ends the last is said as
    // for a channel with one.
    const bool movingOn = !leftLineWords_.empty() && status == PlayerStatus::Connecting;
    if (lines_.size() > 1 && WantsToPlay(status) && !catchup_) {
        const std::string which = "线路 " + std::to_string(line_ + 1) + "/" + std::to_string(lines_.size());
        text = movingOn ? leftLineWords_ + "，正在尝试" + which : text + "（" + which + "）";
    }
    if (status == PlayerStatus::Playing && catchup_) {
        text = "回看 " + *catchup_;
    } else if (status == PlayerStatus::Playing && !programme_.empty()) {
        text += " · " + programme_;
    }
    if (status == status_ && text == statusText_) return;
    status_ = status;
    statusText_ = std::move(text);
    // Without the bar there is no status line: failures, reconnecting and the move to another
    // line go over the picture.
    if (!barShown_ && (ShowsOverPicture(status) || movingOn)) {
        sayingOverPicture_ = false;
        overPicture_ = statusText_;
        host_.DrawOverPicture(overPicture_);
        host_.StartTimer(SessionTimer::OverPicture, kOverPictureMs);
    } else if (status != PlayerStatus::Buffering && !sayingOverPicture_) {
        ClearOverPicture();
    }
    host_.ShowStatus(status_, percent, statusText_);
}

void PlaybackSession::SayOverPicture(const std::string& text) {
    if (barShown_ || text.empty()) return;  // the status line is there to read
    sayingOverPicture_ = true;
    overPicture_ = text;
    host_.DrawOverPicture(overPicture_);
    host_.StartTimer(SessionTimer::OverPicture, kOverPictureMs);
}

void PlaybackSession::ClearOverPicture() {
    sayingOverPicture_ = false;
    host_.StopTimer(SessionTimer::OverPicture);
    if (overPicture_.empty()) return;
    overPicture_.clear();
    host_.DrawOverPicture(overPicture_);
}

}  // namespace lumora
