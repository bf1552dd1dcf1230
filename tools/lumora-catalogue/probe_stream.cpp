// The libmpv half of the probe. Each probe has its own player core: libmpv
// cores are independent of each other, so probes on several threads do not meet.
#include <mpv/client.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/playable_address.h"
#include "platform/qt/player/mpv_core.h"
#include "platform/qt/player/mpv_facts.h"
#include "session/entry_gate.h"
#include "session/player_status.h"
#include "tools/lumora-catalogue/probe.h"

namespace lumora::tool {
namespace {

using Clock = std::chrono::steady_clock;

struct Core {
    mpv_handle* handle = mpv_create();
    ~Core() {
        if (handle != nullptr) mpv_terminate_destroy(handle);
    }
    Core() = default;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
};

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
        error < 0
            ? StatusText(FailureOfEndedFile(platform::qt::EndErrorOf(error), log), 0, mpv_error_string(error))
            : StatusText(PlayerStatus::Stopped);
    for (const std::string& message : messages) {
        outcome.reason = NetworkReason(message);
        if (!outcome.reason.empty()) {
            outcome.detail = playerWords + ": " + message;
            return outcome;
        }
    }
    outcome.reason = error < 0 ? mpv_error_string(error) : "ended before the first picture or sound";
    outcome.detail = messages.empty() ? playerWords : playerWords + ": " + messages.front();
    return outcome;
}

// Plays the stream on `core` until it shows or fails.
ProbeOutcome Observe(Core& core, const StreamAddress& stream, double timeoutSeconds,
                     Clock::time_point start) {
    if (core.handle == nullptr) return {Verdict::Dead, "libmpv: cannot create a player", {}, 0};
    const std::string timeout = std::to_string(static_cast<int>(timeoutSeconds + 0.999));
    const std::pair<const char*, std::string> options[] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"vo", "null"},
        {"ao", "null"},
        {"audio-display", "no"},
        {"sid", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"resume-playback", "no"},
        // What a player core sets up for a viewer costs more than the probe itself: the
        // built-in Lua scripts, and fontconfig's font list for subtitles and the OSD.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"osc", "no"},
        {"sub-auto", "no"},
        {"sub-font-provider", "none"},
        {"network-timeout", timeout},
        {"user-agent", stream.userAgent},
        {"referrer", stream.referrer},
    };
    for (const auto& [name, value] : options) {
        const bool header = std::string_view(name) == "user-agent" || std::string_view(name) == "referrer";
        if (std::string_view(name) == "user-agent" && value.empty()) continue;  // keep libmpv's own
        if (header && !IsSafeHeaderValue(value)) continue;        // would write a line of its own
        mpv_set_option_string(core.handle, name, value.c_str());  // an option this libmpv lacks is no loss
    }
    // Certificates are verified, as the player does: a probe sends the list's header fields too.
    // Without verification there is no probe, never a silent unverified one.
    if (platform::qt::RequireVerifiedTls(core.handle) < 0) {
        return {Verdict::Dead, "libmpv: cannot verify certificates", {}, SecondsSince(start)};
    }
    // The other header fields as a list node: a value may hold a comma, which the
    // option's text form would take for the end of an item.
    std::vector<std::string> lines;
    for (const HeaderField& field : stream.fields) {
        if (IsHeaderFieldName(field.name) && IsSafeHeaderValue(field.value)) {
            lines.push_back(field.name + ": " + field.value);
        }
    }
    if (!lines.empty()) {
        std::vector<mpv_node> items(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            items[i].format = MPV_FORMAT_STRING;
            items[i].u.string = lines[i].data();
        }
        mpv_node_list list{static_cast<int>(items.size()), items.data(), nullptr};
        mpv_node node;
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
        mpv_set_option(core.handle, "http-header-fields", MPV_FORMAT_NODE, &node);
    }
    mpv_request_log_messages(core.handle, "warn");
    if (const int error = mpv_initialize(core.handle); error < 0) {
        return {Verdict::Dead, std::string("libmpv: ") + mpv_error_string(error), {}, 0};
    }
    // Each address the load leads to is judged as the player judges it.
    constexpr std::uint64_t kEntryHook = 1;
    if (const int error = platform::qt::AskBeforeEachEntry(core.handle, kEntryHook); error < 0) {
        return {Verdict::Dead, std::string("libmpv: ") + mpv_error_string(error), {}, 0};
    }
    EntryGate gate;
    gate.Begin(stream.url);
    std::string refusal;  // why the last entry the gate refused was refused
    int lastError = 0;    // how the last entry a playlist led to failed
    const char* command[] = {"loadfile", stream.url.c_str(), nullptr};
    if (const int error = mpv_command(core.handle, command); error < 0) {
        return {Verdict::Dead, mpv_error_string(error), {}, SecondsSince(start)};
    }

    std::vector<std::string> messages;  // warnings and errors, oldest first
    bool loaded = false;
    bool redirected = false;  // the address was a playlist
    for (;;) {
        const double left = timeoutSeconds - SecondsSince(start);
        if (left <= 0) break;
        const mpv_event* event = mpv_wait_event(core.handle, left);
        switch (event->event_id) {
            case MPV_EVENT_LOG_MESSAGE: {
                const auto* log = static_cast<const mpv_event_log_message*>(event->data);
                if (messages.size() < 32) messages.push_back(Trimmed(log->text));
                break;
            }
            case MPV_EVENT_FILE_LOADED:
                loaded = true;
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                return {Verdict::Alive, {}, {}, SecondsSince(start)};
            case MPV_EVENT_HOOK: {
                const std::string address = platform::qt::EntryAddressAboutToOpen(core.handle);
                const EntryVerdict verdict = gate.Judge(address);
                if (verdict != EntryVerdict::Open) {
                    platform::qt::RefuseEntryAboutToOpen(core.handle);
                    refusal = "refused the entry \"" + address +
                              "\": " + std::string(DescribeEntryVerdict(verdict));
                }
                mpv_hook_continue(core.handle, static_cast<const mpv_event_hook*>(event->data)->id);
                if (verdict == EntryVerdict::OverBudget) {
                    return {Verdict::Dead, std::string(DescribeEntryVerdict(verdict)), refusal,
                            SecondsSince(start)};
                }
                break;
            }
            case MPV_EVENT_IDLE:
                // A playlist whose entries all ended without playing.
                if (!redirected) break;
                if (lastError < 0 || refusal.empty())
                    return Failure(messages, lastError, SecondsSince(start));
                return {Verdict::Dead, "address not allowed", refusal, SecondsSince(start)};
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                const int error = end->reason == MPV_END_FILE_REASON_ERROR ? end->error : 0;
                // A playlist: the entries it names follow, each judged; the one that plays decides.
                if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
                    redirected = true;
                    break;
                }
                if (redirected) {
                    if (refusal.empty() || error != MPV_ERROR_LOADING_FAILED) lastError = error;
                    break;
                }
                const double seconds = SecondsSince(start);
                // The log travels apart from the events: the messages that say why
                // may come just after the end. They come at once or not at all.
                for (const mpv_event* late;
                     (late = mpv_wait_event(core.handle, 0.1))->event_id != MPV_EVENT_NONE;) {
                    if (late->event_id == MPV_EVENT_LOG_MESSAGE && messages.size() < 32) {
                        messages.push_back(
                            Trimmed(static_cast<const mpv_event_log_message*>(late->data)->text));
                    }
                }
                return Failure(messages, error, seconds);
            }
            case MPV_EVENT_SHUTDOWN:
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
        const ProbeOutcome refused{
            Verdict::Dead, "address not allowed: " + std::string(DescribeAddressVerdict(verdict)), {}, 0};
        if (answered) answered(refused);
        return refused;
    }
    Core core;
    const ProbeOutcome outcome = Observe(core, stream, timeoutSeconds, start);
    if (answered) answered(outcome);
    return outcome;  // the player core goes now, after the answer
}

}  // namespace lumora::tool
