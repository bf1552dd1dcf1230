// The rules of playing one channel, whatever plays it: which load is current,
// when nothing arriving means a timeout, whether an end is a drop or a finish,
// how a live stream is brought back, what the status line says and what goes
// over the picture. A backend (libmpv on the desktop, a simulation in the
// headless backend, the stream probe) tells the session what happened, as
// facts; the session answers through PlaybackHost with what to do next.
//
// Facts about an entry that is no longer current (a channel the user already
// left, a try given up) change nothing: every load has a number, and an entry
// counts only when its number is at or past the first entry the current load
// made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/stream_address.h"
#include "session/entry_gate.h"
#include "session/player_status.h"
#include "session/reconnect.h"

namespace lumora {

// A stream that sends nothing usable for this long is given up as timed out.
inline constexpr std::int64_t kNothingArrivesMs = 15000;
// How long failure and reconnecting words stay over the picture.
inline constexpr std::int64_t kOverPictureMs = 4000;

enum class SessionTimer { Watchdog, Retry, OverPicture };

// How an entry ended, as the engine says it.
enum class EndReason {
    Finished,    // the data ran out (a live stream that dropped ends like this too)
    Stopped,     // we asked it to stop
    Failed,      // with an EndError
    Redirected,  // the entries it led to follow (a playlist file)
    Other,
};

// What the session asks of the one who plays.
class PlaybackHost {
  public:
    virtual ~PlaybackHost() = default;
    virtual std::int64_t NowMs() const = 0;
    // Open the stream, with its header fields; `load` comes back with the facts about it.
    virtual void LoadStream(std::uint64_t load, const StreamAddress& stream) = 0;
    virtual void StopStream() = 0;
    // Between channels and after a failure the last picture must not stay.
    virtual void BlankPicture() = 0;
    virtual void ShowStatus(PlayerStatus status, int percent, const std::string& text) = 0;
    // The text over the picture; empty takes it away.
    virtual void DrawOverPicture(const std::string& text) = 0;
    // One-shot timers; starting a running one starts it again. The host calls TimerFired.
    virtual void StartTimer(SessionTimer timer, std::int64_t ms) = 0;
    virtual void StopTimer(SessionTimer timer) = 0;
    // A line for the trace of tests and benchmarks ("retry 1", ...).
    virtual void Note(const std::string& line) = 0;
};

// What the engine said about the length of the entry. A finished programme has an end that
// stays put. libmpv reports a live HLS playlist's file size (of the playlist) and, as its
// duration, the end of what it has buffered: that duration grows with every segment, playback
// reaches it when the stream drops, and FFmpeg lets a live playlist not seek.
struct LengthFacts {
    bool durationKnown = false;
    bool sizeKnown = false;
    bool seekable = false;
    bool durationGrew = false;  // by more than kDurationGrowthSeconds while it played
};
inline constexpr double kDurationGrowthSeconds = 1.0;

// Whether the entry has an end at which it may finish: a known duration and size, and either a
// source that can seek or a duration that held still.
inline bool HasAnEnd(const LengthFacts& facts) {
    return facts.durationKnown && facts.sizeKnown && (facts.seekable || !facts.durationGrew);
}

// The player fills the screen only while it is shown: hidden behind the browser there is nothing
// to show on the whole screen. Leaving full screen is always allowed.
inline bool FullScreenAllowed(bool on, bool playerShown) {
    return !on || playerShown;
}

class PlaybackSession {
  public:
    explicit PlaybackSession(PlaybackHost& host) : host_(host) {}
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // --- what the user asks ---
    // Plays the channel's address field from its first line (each line an address with its
    // "|Name=Value" header suffix, lines joined by "^"); the empty field ends playback. A line
    // that fails to start, or a live stream whose reconnect tries give up, moves on to the next
    // line by itself; once every line has failed, the failure stays.
    void Open(const std::string& address);
    // Plays the current line again from its start, if there is one.
    void Play();
    void Stop();
    // Moves to the next line, after the last to the first, and plays it. False, doing nothing,
    // for a channel with one line.
    bool NextLine();
    // Whatever happens to the line that plays now, no other line is tried until the user asks
    // for one again (the window was hidden: nothing new should start behind the user's back).
    void StayOnLine();
    // The player's bar with its status line is shown, or the picture alone (then failures and
    // reconnecting go over the picture for a while).
    void ShowBar(bool shown);
    // The same by the names "full" (the bar) and "none"; false, changing nothing, for others.
    bool SetUiMode(std::string_view mode);
    // What the channel shows now, from the programme guide: while it plays the status line says
    // "正在播放 · TITLE". Empty says nothing more.
    void SetProgramme(const std::string& title);
    // A programme that has aired, from the archive of the channel's current line: `address` (with
    // its header suffix) plays as a finite stream, never brought back when it ends, and the status
    // line says "回看 WHAT" while it plays. At its end, if it fails, or when asked with the empty
    // address, the current line plays live again. Nothing without a channel.
    void PlayCatchup(const std::string& address, const std::string& what);
    // Words over the picture for kOverPictureMs while the bar is hidden, kept through the start of
    // the stream; a failure or reconnecting that must go over the picture takes their place.
    void SayOverPicture(const std::string& text);

    // --- facts from the engine ---
    void LoadAnswered(std::uint64_t load, std::int64_t firstEntry);
    void LoadRefused(std::uint64_t load, EndError error, const std::string& errorWords);
    void EntryStarted(std::int64_t entry);
    void EntryLoaded();
    void PlaybackRestarted();  // the first picture or sound, or again after a wait
    void EntryEnded(std::int64_t entry, EndReason reason, EndError error = EndError::None,
                    const std::string& errorWords = {});
    void Logged(std::string_view prefix, std::string_view text);
    // Everything the engine had to say for now is in: the log lines that explain a failure may
    // come after the end itself, so an ended entry is put into words only here.
    void FactsSettled();
    void PausedForCache(bool paused);
    void CachePercent(int percent);
    void DurationChanged(std::optional<double> seconds);
    void FileSizeChanged(std::optional<std::int64_t> bytes);
    void SeekableChanged(bool seekable);
    void TimerFired(SessionTimer timer);
    // The engine is about to open `engineAddress` as `entry`: the line itself, or an entry a
    // playlist led to. False: it must not be opened (the engine makes the entry fail instead, and
    // the session skips it as it skips a refused line). Every address the engine opens is asked
    // here, so a playlist cannot reach past the address rule or keep a load going for ever.
    bool AdmitEntry(std::int64_t entry, std::string_view engineAddress);
    // The engine has nothing more to open: the entries a playlist led to are all done.
    void EngineIdle();
    // The stream has a picture (false for sound alone, or before the engine knows).
    void VideoPresent(bool present) { video_ = present; }

    // --- what it shows ---
    PlayerStatus Status() const { return status_; }
    const std::string& StatusLine() const { return statusText_; }
    const std::string& OverPicture() const { return overPicture_; }
    // The line that plays, or played last.
    const std::string& Address() const { return address_; }
    // 1-based; 0 without a channel.
    int LineNumber() const { return lines_.empty() ? 0 : static_cast<int>(line_) + 1; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    bool BarShown() const { return barShown_; }
    // A catch-up plays, or is on its way, or was stopped by the user (Play starts it again).
    bool CatchupPlays() const { return catchup_.has_value(); }
    // The current entry has started and not ended.
    bool EntryRunning() const { return started_; }
    bool HasVideo() const { return video_; }
    int TriesMade() const { return reconnect_.TriesMade(); }

  private:
    static constexpr std::int64_t kNoEntry = -1;
    struct PendingFailure {
        EndError error;
        std::string words;
    };

    enum class LoadKind { Chosen, Retry };
    void Load(LoadKind kind);
    void PlayLine(std::size_t line);
    // The catch-up is over: the current line plays live again.
    void BackToLive(const std::string& why);
    // Makes the next line current, unless every line has been tried (then false).
    bool StepToNextLine(PlayerStatus failure, const std::string& errorWords = {});
    // The current line failed for good: plays the next line, unless every line has been tried
    // (then false: the caller ends in the failure).
    bool MovedToNextLine(PlayerStatus failure, const std::string& errorWords = {});
    // The watchdog for what the current entry may take, within what is left of the load's budget.
    void ArmWatchdog();
    // Nothing more of the current load can play: the next line, or the failure for good.
    void GiveUpLoad(PlayerStatus failure, const std::string& errorWords = {});
    // The same with how the playlist's last failed entry failed, or `otherwise` if none did.
    void GiveUpAfterEntries(PlayerStatus otherwise);
    void EndPlayback(PlayerStatus why, const std::string& errorWords = {});
    void ForgetEntry();
    bool WillReconnect() const;
    void OnNothingArrives();
    void OnEntryEnded(PlayerStatus failure, const std::string& errorWords = {});
    void Dropped(PlayerStatus failure, const std::string& errorWords);
    void OnPlaying();
    void Show(PlayerStatus status, int percent = 0, const std::string& errorWords = {});
    void ClearOverPicture();
    bool IsCurrentEntry(std::int64_t entry) const { return entryBase_ != kNoEntry && entry >= entryBase_; }

    PlaybackHost& host_;
    std::vector<std::string> lines_;
    std::size_t line_ = 0;
    // Lines started since the user last chose: the last one ends the automatic moves.
    std::size_t linesTried_ = 0;
    // Why the line before this one was left, while this one is on its way ("" otherwise).
    std::string leftLineWords_;
    std::string address_;
    bool barShown_ = true;
    ReconnectPlan reconnect_;
    LoadLog log_;

    // The current load: its number, the first entry it made (entries it redirects to come after
    // it), and how far it got.
    std::uint64_t load_ = 0;
    std::int64_t entryBase_ = kNoEntry;
    bool started_ = false;
    bool video_ = false;
    bool pausedForCache_ = false;
    bool playedChannel_ = false;  // the current channel has played since the user chose it
    int cachePercent_ = 0;
    LengthFacts length_;
    double firstDuration_ = 0;
    std::int64_t watchdogMs_ = kNothingArrivesMs;
    std::optional<PendingFailure> pendingFailure_;
    // What the current load may open, and until when it may try, until something plays.
    EntryGate gate_;
    bool budgetRuns_ = false;
    std::int64_t loadDeadlineMs_ = 0;
    // An entry a playlist led to has ended without playing: the engine may open the next one,
    // and the load is over only once it has nothing more to open.
    bool awaitingEntry_ = false;
    bool refusedEntry_ = false;                   // the load refused an entry
    std::int64_t lastRefused_ = kNoEntry;         // the entry refused last
    std::optional<PendingFailure> entryFailure_;  // how the last entry of a playlist failed

    PlayerStatus status_ = PlayerStatus::Idle;
    std::string statusText_;
    std::string programme_;
    std::optional<std::string> catchup_;  // what the catch-up that plays is, for the status line
    std::string overPicture_;
    bool sayingOverPicture_ = false;  // overPicture_ holds words asked for, not a status
};

}  // namespace lumora
