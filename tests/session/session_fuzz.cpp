// libFuzzer: the session's walk over a channel's lines and what they lead the engine to. The input
// makes a row of lines (refused, dead, silent, good, playlists of such entries, playlists that
// name themselves or other playlists) and a simulated engine that answers each load as the line
// says. Whatever the row, the walk must end: in play or in a failure, within the load's budget
// for each line, with no more loads than the lines a channel may have.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/channel_lines.h"
#include "session/playback_session.h"

namespace lumora {
namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "session fuzz: %s\n", why);
    std::abort();
}

// What an address does when the engine opens it.
enum class Kind : std::uint8_t { Dead, Silent, Good, Playlist };

struct Engine final : PlaybackHost {
    PlaybackSession session{*this};
    std::int64_t now = 0;
    std::map<SessionTimer, std::int64_t> due;
    std::deque<std::function<void()>> events;
    std::map<std::string, Kind> kinds;                        // by address
    std::map<std::string, std::vector<std::string>> entries;  // a playlist's entries
    std::int64_t nextEntry = 1;
    int loads = 0;
    std::uint64_t current = 0;

    std::int64_t NowMs() const override { return now; }
    void LoadStream(std::uint64_t load, const StreamAddress& stream) override {
        ++loads;
        current = load;
        const std::string url = stream.url;
        events.push_back([this, load, url] {
            if (load != current) return;  // replaced before the engine got to it
            const std::int64_t entry = nextEntry++;
            session.LoadAnswered(load, entry);
            Open(load, entry, url);
        });
    }
    void StopStream() override { ++current; }
    void BlankPicture() override {}
    void ShowStatus(PlayerStatus, int, const std::string&) override {}
    void DrawOverPicture(const std::string&) override {}
    void StartTimer(SessionTimer timer, std::int64_t ms) override { due[timer] = now + ms; }
    void StopTimer(SessionTimer timer) override { due.erase(timer); }
    void Note(const std::string&) override {}

    // The engine opens one entry, then (for a playlist) the entries it names, one per event.
    void Open(std::uint64_t load, std::int64_t entry, const std::string& url) {
        session.EntryStarted(entry);
        if (!session.AdmitEntry(entry, url)) {
            session.EntryEnded(entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
            session.FactsSettled();
            return;
        }
        const auto kind = kinds.find(url);
        switch (kind == kinds.end() ? Kind::Dead : kind->second) {
            case Kind::Dead:
                session.EntryEnded(entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
                session.FactsSettled();
                break;
            case Kind::Silent:
                break;
            case Kind::Good:
                session.EntryLoaded();
                session.PlaybackRestarted();
                session.FactsSettled();
                break;
            case Kind::Playlist: {
                session.EntryEnded(entry, EndReason::Redirected);
                session.FactsSettled();
                std::vector<std::string> named = entries[url];
                events.push_back([this, load, named] { Next(load, named, 0); });
                break;
            }
        }
    }
    // The playlist's entry `at`, after the one before it ended; idle after the last.
    void Next(std::uint64_t load, std::vector<std::string> named, std::size_t at) {
        if (load != current) return;
        if (at == named.size()) {
            session.EngineIdle();
            return;
        }
        const std::int64_t entry = nextEntry++;
        Open(load, entry, named[at]);
        // An entry that neither plays nor stays silent gives way to the next.
        const auto kind = kinds.find(named[at]);
        const bool waits =
            kind != kinds.end() && (kind->second == Kind::Silent || kind->second == Kind::Good);
        if (!waits && session.Status() != PlayerStatus::Playing)
            events.push_back([this, load, named, at] { Next(load, named, at + 1); });
    }

    // Runs events, then timers, until the channel plays or nothing is left; false if that takes too
    // many steps. (What a stream that plays does later, dropping and coming back, is another walk.)
    bool Settle() {
        for (int steps = 0; steps < 1'000'000; ++steps) {
            if (session.Status() == PlayerStatus::Playing) return true;
            if (!events.empty()) {
                auto event = std::move(events.front());
                events.pop_front();
                event();
                continue;
            }
            if (due.empty()) return true;
            auto next = due.begin();
            for (auto it = due.begin(); it != due.end(); ++it)
                if (it->second < next->second) next = it;
            now = next->second;
            const SessionTimer timer = next->first;
            due.erase(next);
            if (timer == SessionTimer::OverPicture) continue;
            session.TimerFired(timer);
        }
        return false;
    }
};

}  // namespace
}  // namespace lumora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora;
    if (size < 2) return 0;
    Engine engine;
    std::size_t at = 0;
    const auto byte = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    // Addresses: refused ones ("x", a device), and http addresses of each kind.
    const auto address = [&](std::uint8_t b, int n) -> std::string {
        switch (b % 8) {
            case 0:
                return "x";
            case 1:
                return "/dev/zero";
            case 2:
                return "http://h/list" + std::to_string(b / 8 % 4) + ".m3u";  // possibly itself
            default: {
                const std::string url = "http://h/" + std::to_string(n) + ".ts";
                engine.kinds[url] = static_cast<Kind>(b % 3);
                return url;
            }
        }
    };
    for (int p = 0; p < 4; ++p) {
        const std::string list = "http://h/list" + std::to_string(p) + ".m3u";
        engine.kinds[list] = Kind::Playlist;
        const int count = byte() % 6;
        for (int e = 0; e < count; ++e) engine.entries[list].push_back(address(byte(), 100 * (p + 1) + e));
    }
    std::string row;
    const int lines = 1 + byte() % 80;
    for (int n = 0; n < lines && at < size; ++n) {
        if (n > 0) row += kChannelLineSeparator;
        row += address(byte(), n);
    }
    if (row.empty()) return 0;  // no channel: nothing to walk
    engine.session.Open(row);
    if (!engine.Settle()) Fail("the walk did not end");
    const PlayerStatus status = engine.session.Status();
    if (status != PlayerStatus::Playing && !IsFailure(status) && status != PlayerStatus::Connecting)
        Fail("the walk ended neither in play nor in a failure");
    // Connecting with nothing left to happen would be a walk that hangs.
    if (status == PlayerStatus::Connecting) Fail("the walk stopped half-way");
    if (engine.loads > static_cast<int>(kMaxChannelLines)) Fail("more loads than a channel has lines");
    if (engine.now > static_cast<std::int64_t>(kMaxChannelLines) * kLoadBudgetMs)
        Fail("the walk took longer than its lines' budgets");
    return 0;
}
