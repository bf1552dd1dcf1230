// The libmpv half of the probe. Each probe has its own player core: libmpv
// cores are independent of each other, so probes on several threads do not meet.
// The core's rules (its confined options, verified TLS, the header fields, the judge
// before each entry, how an end reads) are the player's, from platform/mpv/.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/playable_address.h"
#include "platform/mpv/mpv_core.h"
#include "platform/mpv/mpv_events.h"
#include "session/entry_gate.h"
#include "session/player_status.h"
#include "tools/lumora-catalogue/probe.h"

namespace lumora::tool {
namespace {

using Clock = std::chrono::steady_clock;
using platform::mpv::Event;
using platform::mpv::EventKind;
namespace mpv = platform::mpv;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A failed stream: the reason from what the network layer logged, else libmpv's
// own word for the end. The detail starts with what the player's status line says
// for the same end (the same rule reads it), so a list's report and the player agree.
ProbeOutcome Failure(const std::vector<std::string>& messages, int error, double seconds) {
    ProbeOutcome outcome{Verdict::Dead, {}, {}, seconds};
    LoadLog log;
    for (const std::string& message : messages) log.Add("", message);
    const std::string playerWords =
        error < 0 ? StatusText(FailureOfEndedFile(mpv::EndErrorOf(error), log), 0, mpv::ErrorText(error))
                  : StatusText(PlayerStatus::Stopped);
    for (const std::string& message : messages) {
        outcome.reason = NetworkReason(message);
        if (!outcome.reason.empty()) {
            outcome.detail = playerWords + ": " + message;
            return outcome;
        }
    }
    outcome.reason = error < 0 ? mpv::ErrorText(error) : "ended before the first picture or sound";
    outcome.detail = messages.empty() ? playerWords : playerWords + ": " + messages.front();
    return outcome;
}

// Plays the stream on `core` until it shows or fails.
ProbeOutcome Observe(mpv_handle* core, const StreamAddress& stream, double timeoutSeconds,
                     Clock::time_point start) {
    if (core == nullptr) return {Verdict::Dead, "libmpv: cannot create a player", {}, 0};
    const std::string timeout = std::to_string(static_cast<int>(timeoutSeconds + 0.999));
    // Besides what every core of ours is confined to: no picture, no sound, and nothing a
    // player core sets up for a viewer, which costs more than the probe itself (the built-in
    // Lua scripts, and fontconfig's font list for subtitles and the OSD).
    const std::pair<const char*, std::string> probeOptions[] = {
        {"vo", "null"},
        {"ao", "null"},
        {"audio-display", "no"},
        {"sid", "no"},
        {"resume-playback", "no"},
        {"sub-auto", "no"},
        {"sub-font-provider", "none"},
        {"network-timeout", timeout},
    };
    for (const auto& [name, value] : mpv::ConfinedCoreOptions()) mpv::SetOption(core, name, value);
    for (const auto& [name, value] : probeOptions) {
        mpv::SetOption(core, name, value.c_str());  // an option this libmpv lacks is no loss
    }
    // Certificates are verified, as the player does: a probe sends the list's header fields too.
    // Without verification there is no probe, never a silent unverified one.
    if (mpv::RequireVerifiedTls(core) < 0) {
        return {Verdict::Dead, "libmpv: cannot verify certificates", {}, SecondsSince(start)};
    }
    mpv::SetStreamHeaders(core, stream, "");  // no user agent of the row's: libmpv's own
    mpv::AskForWarnings(core);
    if (const int error = mpv::StartCore(core); error < 0) {
        return {Verdict::Dead, std::string("libmpv: ") + mpv::ErrorText(error), {}, 0};
    }
    // Each address the load leads to is judged as the player judges it.
    if (const int error = mpv::AskBeforeEachEntry(core, mpv::kEntryHook); error < 0) {
        return {Verdict::Dead, std::string("libmpv: ") + mpv::ErrorText(error), {}, 0};
    }
    EntryGate gate;
    gate.Begin(stream.url);
    std::string refusal;  // why the last entry the gate refused was refused
    int lastError = 0;    // how the last entry a playlist led to failed
    if (const int error = mpv::Load(core, stream.url); error < 0) {
        return {Verdict::Dead, mpv::ErrorText(error), {}, SecondsSince(start)};
    }

    std::vector<std::string> messages;  // warnings and errors, oldest first
    bool loaded = false;
    bool redirected = false;  // the address was a playlist
    for (;;) {
        const double left = timeoutSeconds - SecondsSince(start);
        if (left <= 0) break;
        const Event event = mpv::WaitEvent(core, left);
        switch (event.kind) {
            case EventKind::LogLine:
                if (messages.size() < 32) messages.push_back(Trimmed(event.logText));
                break;
            case EventKind::FileLoaded:
                loaded = true;
                break;
            case EventKind::PlaybackRestart:
                return {Verdict::Alive, {}, {}, SecondsSince(start)};
            case EventKind::Hook: {
                const std::string address = mpv::EntryAddressAboutToOpen(core);
                const EntryVerdict verdict = gate.Judge(address);
                if (verdict != EntryVerdict::Open) {
                    mpv::RefuseEntryAboutToOpen(core);
                    refusal = "refused the entry \"" + address +
                              "\": " + std::string(DescribeEntryVerdict(verdict));
                }
                mpv::ContinueHook(core, event.hook);
                if (verdict == EntryVerdict::OverBudget) {
                    return {Verdict::Dead, std::string(DescribeEntryVerdict(verdict)), refusal,
                            SecondsSince(start)};
                }
                break;
            }
            case EventKind::Idle:
                // A playlist whose entries all ended without playing.
                if (!redirected) break;
                if (lastError < 0 || refusal.empty())
                    return Failure(messages, lastError, SecondsSince(start));
                return {Verdict::Dead, "address not allowed", refusal, SecondsSince(start)};
            case EventKind::EndFile: {
                const int error = event.error;  // 0 unless the entry failed
                // A playlist: the entries it names follow, each judged; the one that plays decides.
                if (event.endReason == EndReason::Redirected) {
                    redirected = true;
                    break;
                }
                if (redirected) {
                    if (refusal.empty() || mpv::EndErrorOf(error) != EndError::LoadingFailed)
                        lastError = error;
                    break;
                }
                const double seconds = SecondsSince(start);
                // The log travels apart from the events: the messages that say why
                // may come just after the end. They come at once or not at all.
                for (Event late; (late = mpv::WaitEvent(core, 0.1)).kind != EventKind::None;) {
                    if (late.kind == EventKind::LogLine && messages.size() < 32)
                        messages.push_back(Trimmed(late.logText));
                }
                return Failure(messages, error, seconds);
            }
            case EventKind::Shutdown:
                return {Verdict::Dead, "the player shut down", {}, SecondsSince(start)};
            default:
                break;
        }
    }
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g s", timeoutSeconds);
    ProbeOutcome outcome{Verdict::Dead,
                         loaded ? "opened, but no picture or sound within " + std::string(limit)
                                : "no answer within " + std::string(limit),
                         {},
                         SecondsSince(start)};
    if (!messages.empty()) outcome.detail = messages.back();
    return outcome;
}

}  // namespace

ProbeOutcome ProbeStream(const StreamAddress& stream, double timeoutSeconds,
                         const std::function<void(const ProbeOutcome&)>& answered) {
    const Clock::time_point start = Clock::now();
    // probe checks this before it asks; the helper may be started by anyone, with any address, and
    // no player core is made for one it refuses.
    if (const AddressVerdict verdict = CheckPlayableAddress(stream.url);
        verdict != AddressVerdict::Playable) {
        ProbeOutcome refused{
            Verdict::Dead, "address not allowed: " + std::string(DescribeAddressVerdict(verdict)), {}, 0};
        if (answered) answered(refused);
        return refused;
    }
    const mpv::CoreHandle core = mpv::CreateCore();
    ProbeOutcome outcome = Observe(core.get(), stream, timeoutSeconds, start);
    if (answered) answered(outcome);
    return outcome;  // the player core goes now, after the answer
}

}  // namespace lumora::tool
