// The playback session alone: facts in, requests and status out, on a clock of the test's own.
#include "session/playback_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/channel_lines.h"

namespace lumora {
namespace {

// Records what the session asks and runs its timers on a simulated clock.
class TestHost : public PlaybackHost {
  public:
    PlaybackSession session{*this};
    std::int64_t now = 1'000'000;
    std::map<SessionTimer, std::int64_t> due;
    std::vector<std::string> requests;  // "load URL", "stop", "over TEXT", "over off"
    std::vector<std::string> notes;
    std::uint64_t lastLoad = 0;
    StreamAddress lastStream;
    std::int64_t nextEntry = 1;
    std::int64_t entry = -1;  // the entry of the last load the engine answered

    std::int64_t NowMs() const override { return now; }
    void LoadStream(std::uint64_t load, const StreamAddress& stream) override {
        lastLoad = load;
        lastStream = stream;
        requests.push_back("load " + stream.url);
    }
    void StopStream() override { requests.push_back("stop"); }
    void BlankPicture() override {}
    void ShowStatus(PlayerStatus, int, const std::string&) override {}
    void DrawOverPicture(const std::string& text) override {
        requests.push_back(text.empty() ? "over off" : "over " + text);
    }
    void StartTimer(SessionTimer timer, std::int64_t ms) override { due[timer] = now + ms; }
    void StopTimer(SessionTimer timer) override { due.erase(timer); }
    void Note(const std::string& line) override { notes.push_back(line); }

    void Advance(std::int64_t ms) {
        const std::int64_t end = now + ms;
        while (!due.empty()) {
            auto next = due.begin();
            for (auto it = due.begin(); it != due.end(); ++it)
                if (it->second < next->second) next = it;
            if (next->second > end) break;
            now = next->second;
            const SessionTimer timer = next->first;
            due.erase(next);
            session.TimerFired(timer);
        }
        now = end;
    }

    // The engine answers the last load and starts its entry.
    void Answer() {
        entry = nextEntry++;
        session.LoadAnswered(lastLoad, entry);
        session.EntryStarted(entry);
        session.EntryLoaded();
    }
    // ... and the first picture comes.
    void Plays() {
        Answer();
        session.PlaybackRestarted();
        session.FactsSettled();
    }
    // The connection is refused.
    void Refused() {
        Answer();
        session.EntryEnded(entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
        session.Logged("ffmpeg", "tcp: Connection to tcp://h:80 failed: Connection refused");
        session.FactsSettled();
    }
    void Ends() {
        session.EntryEnded(entry, EndReason::Finished);
        session.FactsSettled();
    }
    int Loads() const {
        int n = 0;
        for (const std::string& r : requests) n += r.starts_with("load ") ? 1 : 0;
        return n;
    }
    std::string Words() const { return session.StatusLine(); }
    std::string LineNumberWords() const {
        const std::string& w = session.StatusLine();
        const auto at = w.find("线路");
        return at == std::string::npos ? "" : w.substr(at);
    }
};

TEST(PlaybackSession, LateFactsOfAnEntryTheUserLeftChangeNothing) {
    const struct {
        const char* name;
        std::function<void(TestHost&, std::uint64_t oldLoad, std::int64_t oldEntry)> late;
    } cases[] = {
        {"end", [](TestHost& h, auto, auto e) { h.session.EntryEnded(e, EndReason::Finished); }},
        {"stop", [](TestHost& h, auto, auto e) { h.session.EntryEnded(e, EndReason::Stopped); }},
        {"failure",
         [](TestHost& h, auto, auto e) {
             h.session.EntryEnded(e, EndReason::Failed, EndError::LoadingFailed, "loading failed");
         }},
        {"start", [](TestHost& h, auto, auto e) { h.session.EntryStarted(e); }},
        {"refused load reply",
         [](TestHost& h, auto l, auto) { h.session.LoadRefused(l, EndError::LoadingFailed, "x"); }},
        {"load reply", [](TestHost& h, auto l, auto) { h.session.LoadAnswered(l, 0); }},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open("http://h/a.ts");
        h.Plays();
        const std::uint64_t oldLoad = h.lastLoad;
        const std::int64_t oldEntry = h.entry;
        h.session.Open("http://h/b.ts");
        h.Plays();
        const auto requests = h.requests;
        tc.late(h, oldLoad, oldEntry);
        h.session.FactsSettled();
        EXPECT_EQ(h.Words(), "正在播放") << tc.name;
        EXPECT_EQ(h.requests, requests) << tc.name;
        // The new entry still counts.
        h.Ends();
        EXPECT_EQ(h.Words(), "正在重新连接") << tc.name;
    }
}

TEST(PlaybackSession, NothingArrivingForFifteenSecondsIsATimeout) {
    TestHost h;
    h.session.Open("http://h/a.ts");
    EXPECT_EQ(h.Words(), "正在连接…");
    h.Answer();
    EXPECT_EQ(h.Words(), "正在缓冲 0%");
    h.Advance(kNothingArrivesMs - 1);
    EXPECT_EQ(h.Words(), "正在缓冲 0%");
    h.Advance(1);
    EXPECT_EQ(h.Words(), "连接超时");
    EXPECT_EQ(h.requests.back(), "stop");
    h.Advance(60000);
    EXPECT_EQ(h.Loads(), 1) << "a channel that never played is not tried again";
}

TEST(PlaybackSession, AStallThatStaysIsATimeoutOrADrop) {
    const struct {
        const char* address;
        bool hasEnd;  // duration, size and seeking reported
        const char* words;
    } cases[] = {
        {"http://h/live.ts", false, "正在重新连接"},
        {"https://h/film.mp4", true, "连接超时"},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open(tc.address);
        h.Answer();
        if (tc.hasEnd) {
            h.session.DurationChanged(600.0);
            h.session.FileSizeChanged(1 << 20);
            h.session.SeekableChanged(true);
        }
        h.session.PlaybackRestarted();
        h.session.PausedForCache(true);
        EXPECT_EQ(h.Words(), "正在缓冲 0%");
        // Data trickles in: the wait starts again with each step.
        h.Advance(10000);
        h.session.CachePercent(40);
        EXPECT_EQ(h.Words(), "正在缓冲 40%");
        h.Advance(kNothingArrivesMs - 1);
        EXPECT_EQ(h.Words(), "正在缓冲 40%") << tc.address;
        h.Advance(1);
        EXPECT_EQ(h.Words(), tc.words) << tc.address;
    }
}

// The stall that ends by itself, just short of the limit: the picture goes on, and neither the
// stall's watchdog nor a try comes later.
TEST(PlaybackSession, AStallThatEndsByItselfPlaysOnWithNoTry) {
    for (const char* address : {"http://h/live.ts", "https://h/film.mp4"}) {
        TestHost h;
        h.session.Open(address);
        h.Answer();
        h.session.PlaybackRestarted();
        ASSERT_EQ(h.Words(), "正在播放") << address;
        h.session.PausedForCache(true);
        EXPECT_EQ(h.Words(), "正在缓冲 0%") << address;
        h.Advance(kNothingArrivesMs - 1);
        h.session.PausedForCache(false);
        EXPECT_EQ(h.Words(), "正在播放") << address;
        EXPECT_FALSE(h.due.contains(SessionTimer::Watchdog)) << address;
        h.Advance(10 * kNothingArrivesMs);
        EXPECT_EQ(h.Words(), "正在播放") << address;
        EXPECT_EQ(h.Loads(), 1) << address;
        EXPECT_EQ(std::count(h.requests.begin(), h.requests.end(), "stop"), 0) << address;
    }
}

TEST(PlaybackSession, OnlyAStreamWithAnEndFinishesAtItsEnd) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumora-session-test.ts";
    std::ofstream(file) << "x";
    const struct {
        std::string address;
        std::optional<double> duration, laterDuration;
        std::optional<std::int64_t> size;
        bool seekable;
        bool played;
        const char* words;
    } cases[] = {
        // A broadcast over HTTP: no size.
        {"http://h/live.ts", 3.0, 30.0, std::nullopt, false, true, "正在重新连接"},
        // A live HLS playlist: the playlist's size; a duration that follows what was buffered.
        {"https://h/live.m3u8", 2.88, 30.0, 241, false, true, "正在重新连接"},
        {"https://h/live.m3u8", 0.0, 11.96, 241, false, true, "正在重新连接"},
        // A finished HLS playlist seeks.
        {"https://h/vod.m3u8", 600.0, 600.0, 169, true, true, "已停止"},
        {"http://h/clip.mp4", 10.0, std::nullopt, 981397, true, true, "已停止"},
        // A file from a server without ranges: no seeking, but its duration held still.
        {"http://h/clip.ts", 3.96, 3.96, 402320, false, true, "已停止"},
        // Broadcast protocols never finish.
        {"rtmp://h/live/a", 10.0, 10.0, 1000, true, true, "正在重新连接"},
        // Nor do they come back if they never played.
        {"http://h/live.ts", std::nullopt, std::nullopt, std::nullopt, false, false, "已停止"},
        // Local files never reconnect.
        {"file://" + file.string(), std::nullopt, std::nullopt, std::nullopt, false, true, "已停止"},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open(tc.address);
        h.Answer();
        h.session.DurationChanged(tc.duration);
        h.session.FileSizeChanged(tc.size);
        h.session.SeekableChanged(tc.seekable);
        if (tc.played) h.session.PlaybackRestarted();
        h.session.DurationChanged(tc.laterDuration);
        h.session.DurationChanged(std::nullopt);  // gone as the entry ends
        h.Ends();
        EXPECT_EQ(h.Words(), tc.words) << tc.address << " " << tc.duration.value_or(-1);
        h.Advance(60000);
        EXPECT_EQ(h.Loads() > 1, std::string(tc.words) == "正在重新连接") << tc.address;
    }
    std::filesystem::remove(file);
}

TEST(PlaybackSession, ADroppedStreamIsTriedAgainUntilItIsBack) {
    TestHost h;
    h.session.Open("http://h/live.ts|User-Agent=Box/1");
    h.Plays();
    h.Ends();
    EXPECT_EQ(h.Words(), "正在重新连接");
    EXPECT_EQ(h.requests.back(), "stop");
    h.Advance(999);
    EXPECT_EQ(h.Loads(), 1);
    h.Advance(1);
    EXPECT_EQ(h.Loads(), 2);
    EXPECT_EQ(h.lastStream.userAgent, "Box/1") << "each try sends the channel's header fields";
    h.Refused();
    EXPECT_EQ(h.Words(), "正在重新连接");
    h.Advance(2000);
    EXPECT_EQ(h.Loads(), 3);
    h.Plays();
    EXPECT_EQ(h.Words(), "正在播放");
    EXPECT_EQ(h.notes, (std::vector<std::string>{"retry 1", "retry 2", "reconnected after 2 tries"}));
    // A later drop has its three tries again, starting with the shortest wait.
    h.Ends();
    h.Advance(1000);
    EXPECT_EQ(h.Loads(), 4);
}

TEST(PlaybackSession, TriesEndInTheFailureWithinTheirWindow) {
    const struct {
        const char* name;
        bool triesAnswer;  // refused at once, or connect to nothing
        int tries;         // a try that hangs uses up its 15 s of the 30 s window
        const char* words;
    } cases[] = {
        {"refused", true, ReconnectPlan::kTries, "无法连接"},
        {"silent", false, 2, "连接超时"},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open("http://h/live.ts");
        h.Plays();
        const std::int64_t dropped = h.now;
        h.Ends();
        while (h.session.Status() == PlayerStatus::Reconnecting && h.now - dropped < 120000) {
            const int loads = h.Loads();
            h.Advance(100);
            if (h.Loads() > loads && tc.triesAnswer) h.Refused();
        }
        EXPECT_EQ(h.Words(), tc.words) << tc.name;
        EXPECT_LE(h.now - dropped, ReconnectPlan::kWindowMs) << tc.name;
        EXPECT_EQ(h.Loads(), 1 + tc.tries) << tc.name;
        EXPECT_EQ(h.notes.back(), "reconnect gave up") << tc.name;
        EXPECT_TRUE(h.due.empty()) << tc.name;
    }
}

TEST(PlaybackSession, TheUsersStopOrNextChannelEndsTheTries) {
    for (const bool stop : {true, false}) {
        TestHost h;
        h.session.Open("http://h/live.ts");
        h.Plays();
        h.Ends();
        h.Advance(1000);  // the first try is on its way
        if (stop) {
            h.session.Stop();
            EXPECT_EQ(h.Words(), "已停止");
        } else {
            h.session.Open("http://h/other.ts");
            EXPECT_EQ(h.Words(), "正在连接…");
        }
        const int loads = h.Loads();
        h.Refused();  // the try's late answer, or the new channel failing: no try either way
        h.Advance(60000);
        EXPECT_EQ(h.Loads(), loads) << stop;
        EXPECT_NE(h.Words(), "正在重新连接") << stop;
    }
}

TEST(PlaybackSession, WithoutTheBarFailuresAndReconnectingGoOverThePictureForAWhile) {
    TestHost h;
    ASSERT_TRUE(h.session.SetUiMode("none"));
    EXPECT_FALSE(h.session.SetUiMode("mini"));
    h.session.Open("http://h/live.ts");
    h.Plays();
    h.Ends();
    EXPECT_EQ(h.session.OverPicture(), "正在重新连接");
    h.Advance(1000);  // a try: reconnecting again shows nothing new
    h.Plays();
    EXPECT_EQ(h.session.OverPicture(), "") << "playing again puts nothing over the picture";
    h.session.Open("http://h/missing.ts");
    h.Answer();
    h.session.EntryEnded(h.entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
    h.session.Logged("ffmpeg", "HTTP error 404 Not Found");
    h.session.FactsSettled();
    EXPECT_EQ(h.session.OverPicture(), "找不到该节目");
    h.Advance(kOverPictureMs);
    EXPECT_EQ(h.session.OverPicture(), "");
    EXPECT_EQ(h.Words(), "找不到该节目") << "the status stays";
    EXPECT_EQ(h.requests.back(), "over off");
    // With the bar the status line says it.
    h.session.Open("http://h/missing.ts");
    h.session.SetUiMode("full");
    h.Refused();
    EXPECT_EQ(h.session.OverPicture(), "");
}

TEST(PlaybackSession, AnAddressThePlayerMayNotOpenIsNeverLoaded) {
    for (const char* address : {"fd://0", "-", "av://lavfi:sine", "http://h/a\nb", "file:///dev/zero"}) {
        TestHost h;
        h.session.Open(address);
        EXPECT_EQ(h.Words(), "不支持的地址") << address;
        EXPECT_EQ(h.Loads(), 0) << address;
    }
    TestHost h;
    h.session.Open("");
    EXPECT_EQ(h.Words(), "已停止");
    EXPECT_EQ(h.Loads(), 0);
}

// --- a channel with several lines ---------------------------------------------------------------

// Every way a line can fail to start moves on to the next line at once, saying what failed.
TEST(ChannelLines, ALineThatFailsToStartGivesWayToTheNextAtOnce) {
    const struct {
        const char* name;
        const char* first;
        std::function<void(TestHost&)> fail;
        std::int64_t after;  // how long the failure takes to show
        const char* words;
    } cases[] = {
        {"refused", "http://h/1.ts", [](TestHost& h) { h.Refused(); }, 0, "无法连接"},
        {"not found", "http://h/1.ts",
         [](TestHost& h) {
             h.Answer();
             h.session.Logged("ffmpeg", "http: HTTP error 404 Not Found");
             h.session.EntryEnded(h.entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
             h.session.FactsSettled();
         },
         0, "找不到该节目"},
        {"not media", "http://h/1.ts",
         [](TestHost& h) {
             h.Answer();
             h.session.EntryEnded(h.entry, EndReason::Failed, EndError::UnknownFormat,
                                  "unrecognized file format");
             h.session.FactsSettled();
         },
         0, "不支持的格式"},
        {"silent", "http://h/1.ts", [](TestHost& h) { h.Advance(kNothingArrivesMs); }, kNothingArrivesMs,
         "连接超时"},
        {"address not allowed", "fd://0", [](TestHost&) {}, 0, "不支持的地址"},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open(std::string(tc.first) + "^http://h/2.ts^http://h/3.ts");
        const std::int64_t opened = h.now;
        tc.fail(h);
        EXPECT_EQ(h.requests.back(), "load http://h/2.ts") << tc.name;
        EXPECT_EQ(h.now - opened, tc.after) << tc.name;
        EXPECT_EQ(h.Words(), std::string(tc.words) + "，正在尝试线路 2/3") << tc.name;
        EXPECT_EQ(h.session.LineNumber(), 2) << tc.name;
        h.Plays();
        EXPECT_EQ(h.Words(), "正在播放（线路 2/3）") << tc.name;
        EXPECT_EQ(h.session.Address(), "http://h/2.ts") << tc.name;
    }
}

TEST(ChannelLines, WhenEveryLineFailsTheLastFailureStaysInItsOwnWords) {
    TestHost h;
    h.session.Open("http://h/1.ts^http://h/2.ts^http://h/3.ts");
    h.Refused();
    h.Advance(kNothingArrivesMs);  // line 2 says nothing
    h.Refused();
    EXPECT_EQ(h.Words(), "无法连接");
    EXPECT_TRUE(IsFailure(h.session.Status()));
    EXPECT_EQ(h.notes, (std::vector<std::string>{"line 2 after 无法连接", "line 3 after 连接超时"}));
    h.Advance(120000);
    EXPECT_EQ(h.Loads(), 3) << "each line once, then nothing";
    // Play starts the line that failed last again, and moves on from there.
    h.session.Play();
    EXPECT_EQ(h.requests.back(), "load http://h/3.ts");
    h.Refused();
    EXPECT_EQ(h.requests.back(), "load http://h/1.ts");
}

TEST(ChannelLines, ALiveLineThatDiesMovesOnAfterItsReconnectTries) {
    TestHost h;
    h.session.Open("http://h/live1.ts^http://h/live2.ts|Referer=http://r/");
    h.Plays();
    EXPECT_EQ(h.Words(), "正在播放（线路 1/2）");
    h.Ends();
    EXPECT_EQ(h.Words(), "正在重新连接（线路 1/2）");
    while (h.session.Status() == PlayerStatus::Reconnecting && h.Loads() < 10) {
        const int loads = h.Loads();
        h.Advance(100);
        if (h.Loads() > loads) h.Refused();
    }
    EXPECT_EQ(h.Loads(), 1 + ReconnectPlan::kTries + 1);
    EXPECT_EQ(h.requests.back(), "load http://h/live2.ts");
    EXPECT_EQ(h.lastStream.referrer, "http://r/") << "the line keeps its own header fields";
    EXPECT_EQ(h.Words(), "无法连接，正在尝试线路 2/2");
    // The new line has reconnect tries of its own.
    h.Plays();
    h.Ends();
    h.Advance(1000);
    EXPECT_EQ(h.requests.back(), "load http://h/live2.ts");
    EXPECT_EQ(h.Words(), "正在重新连接（线路 2/2）");
}

TEST(ChannelLines, ByHandTheNextLineWrapsAndAutomaticMovesStartAgainFromIt) {
    TestHost h;
    h.session.Open("http://h/1.ts");
    EXPECT_FALSE(h.session.NextLine()) << "one line: nowhere to go";
    EXPECT_EQ(h.Loads(), 1);
    EXPECT_EQ(h.LineNumberWords(), "");

    h.session.Open("http://h/1.ts^http://h/2.ts^http://h/3.ts");
    h.Plays();
    ASSERT_TRUE(h.session.NextLine());
    ASSERT_TRUE(h.session.NextLine());
    EXPECT_EQ(h.requests.back(), "load http://h/3.ts");
    h.Plays();
    ASSERT_TRUE(h.session.NextLine());
    EXPECT_EQ(h.requests.back(), "load http://h/1.ts");
    EXPECT_EQ(h.Words(), "正在连接…（线路 1/3）");
    // Chosen by hand, every other line is tried again when it fails.
    h.Refused();
    h.Refused();
    EXPECT_EQ(h.requests.back(), "load http://h/3.ts");
    h.Refused();
    EXPECT_EQ(h.Words(), "无法连接");
}

TEST(ChannelLines, StopANewChannelOrStayingOnTheLineEndTheMoves) {
    const struct {
        const char* name;
        std::function<void(TestHost&)> act;
        const char* words;
    } cases[] = {
        {"stop", [](TestHost& h) { h.session.Stop(); }, "已停止"},
        {"new channel", [](TestHost& h) { h.session.Open("http://h/other.ts"); }, "无法连接"},
        {"stay on the line", [](TestHost& h) { h.session.StayOnLine(); }, "无法连接"},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open("http://h/1.ts^http://h/2.ts^http://h/3.ts");
        h.Refused();  // line 2 is on its way
        tc.act(h);
        const int loads = h.Loads();
        h.Refused();  // line 2's late answer, or the new channel failing
        h.Advance(60000);
        EXPECT_EQ(h.Loads(), loads) << tc.name;
        EXPECT_EQ(h.Words(), tc.words) << tc.name;
    }
}

// The move and the line go over the picture while the bar is hidden, as failures do.
TEST(ChannelLines, WithoutTheBarTheMoveGoesOverThePicture) {
    TestHost h;
    ASSERT_TRUE(h.session.SetUiMode("none"));
    h.session.Open("http://h/1.ts^http://h/2.ts");
    h.Refused();
    EXPECT_EQ(h.session.OverPicture(), "无法连接，正在尝试线路 2/2");
    h.Plays();
    EXPECT_EQ(h.session.OverPicture(), "");
}

// --- what a line leads the engine to --------------------------------------------------------------

// The engine opens a playlist (the line's own entry), which redirects to the entries it names; each
// is asked for before it is opened, as the engine's hook asks.
struct Playlist {
    TestHost& h;
    std::int64_t base = 0;
    std::int64_t next = 0;
    explicit Playlist(TestHost& host) : h(host) {
        h.entry = base = next = h.nextEntry;
        h.nextEntry += 1000;
        h.session.LoadAnswered(h.lastLoad, base);
        h.session.EntryStarted(base);
        EXPECT_TRUE(h.session.AdmitEntry(base, h.lastStream.url));
        h.session.EntryEnded(base, EndReason::Redirected);
        h.session.FactsSettled();
    }
    // The engine starts the next entry, naming `address`; whether it was let through.
    bool Entry(const std::string& address) {
        h.entry = ++next;
        h.session.EntryStarted(h.entry);
        if (h.session.AdmitEntry(h.entry, address)) return true;
        h.session.EntryEnded(h.entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
        h.session.FactsSettled();
        return false;
    }
    void Fails() {
        h.session.Logged("ffmpeg", "tcp: Connection to tcp://h:80 failed: Connection refused");
        h.session.EntryEnded(h.entry, EndReason::Failed, EndError::LoadingFailed, "loading failed");
        h.session.FactsSettled();
    }
    void Plays() {
        h.session.EntryLoaded();
        h.session.PlaybackRestarted();
        h.session.FactsSettled();
    }
    void Idle() { h.session.EngineIdle(); }
};

TEST(PlaylistEntries, EachEntryIsJudgedAndARefusedOneIsPassedOver) {
    const std::string fifo = std::filesystem::temp_directory_path() / "lumora-entry-fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string address;
    } refused[] = {
        {"a pipe named by path", fifo},
        {"a device", "/dev/zero"},
        {"our own inputs", "/proc/self/environ"},
        {"a folder, walked by the engine", std::filesystem::temp_directory_path()},
        {"a pipe as a URL", "file://" + fifo},
        {"a scheme the rule refuses", "av://lavfi:sine"},
        {"the list's own address again", "http://h/list.m3u"},
    };
    for (const auto& tc : refused) {
        TestHost h;
        h.session.Open("http://h/list.m3u");
        Playlist list(h);
        EXPECT_FALSE(list.Entry(tc.address)) << tc.name;
        EXPECT_EQ(h.Words(), "正在连接…") << tc.name << ": the next entry may still play";
        EXPECT_TRUE(list.Entry("http://h/good.ts")) << tc.name;
        list.Plays();
        EXPECT_EQ(h.Words(), "正在播放") << tc.name;
        EXPECT_EQ(h.Loads(), 1) << tc.name;
    }
    std::filesystem::remove(fifo);
}

TEST(PlaylistEntries, APlaylistThatLeadsNowhereEndsInTheFailureOnceTheEngineIsIdle) {
    const struct {
        const char* name;
        std::function<void(Playlist&)> entries;
        const char* words;
    } cases[] = {
        {"a dead entry, then itself",
         [](Playlist& l) {
             EXPECT_TRUE(l.Entry("http://dead/a.ts"));
             l.Fails();
             EXPECT_FALSE(l.Entry("http://h/list.m3u"));
         },
         "无法连接"},
        {"only refused entries",
         [](Playlist& l) {
             EXPECT_FALSE(l.Entry("/dev/zero"));
             EXPECT_FALSE(l.Entry("fd://0"));
         },
         "不支持的地址"},
        {"no entries at all", [](Playlist&) {}, "不支持的格式"},
    };
    for (const auto& tc : cases) {
        TestHost h;
        h.session.Open("http://h/list.m3u");
        Playlist list(h);
        tc.entries(list);
        EXPECT_EQ(h.Words(), "正在连接…") << tc.name;
        list.Idle();
        EXPECT_EQ(h.Words(), tc.words) << tc.name;
        EXPECT_EQ(h.requests.back(), "stop") << tc.name;
        EXPECT_FALSE(h.due.contains(SessionTimer::Watchdog)) << tc.name;
    }
    // With another line, that line is next.
    TestHost h;
    h.session.Open("http://h/list.m3u^http://h/2.ts");
    Playlist list(h);
    EXPECT_FALSE(list.Entry("http://h/list.m3u"));
    list.Idle();
    EXPECT_EQ(h.requests.back(), "load http://h/2.ts");
}

TEST(PlaylistEntries, ALoadHasABudgetOfEntriesAndTimeThatLaterEntriesDoNotRenew) {
    {
        // A server that names a new playlist each time: the load stops after its budget.
        TestHost h;
        h.session.Open("http://h/list.m3u");
        Playlist list(h);
        int opened = 0;
        while (opened <= kEntriesPerLoad && list.Entry("http://h/list.m3u?" + std::to_string(opened))) {
            h.session.EntryEnded(h.entry, EndReason::Redirected);
            ++opened;
        }
        EXPECT_EQ(opened, kEntriesPerLoad);
        EXPECT_EQ(h.Words(), "无法连接");
        EXPECT_EQ(h.requests.back(), "stop");
    }
    {
        // Entries that keep starting and never send anything: the load's time runs out.
        TestHost h;
        h.session.Open("http://h/list.m3u");
        Playlist list(h);
        int i = 0;
        // A new entry every 14 s, each just before the watchdog of the one before would end it.
        for (std::int64_t second = 1; h.Words() == "正在连接…" && second < 90; ++second) {
            h.Advance(1000);
            if (second % 14 == 0) {
                list.Fails();
                list.Entry("http://h/slow" + std::to_string(i++) + ".ts");
            }
        }
        EXPECT_EQ(h.Words(), "连接超时");
        EXPECT_GE(i, 2) << "later entries started before the end";
        EXPECT_LE(h.now - 1'000'000, kLoadBudgetMs);
    }
    {
        // Once something plays, the clips after it have a budget of their own.
        TestHost h;
        h.session.Open("http://h/clips.m3u");
        Playlist list(h);
        for (int i = 0; i < 2 * kEntriesPerLoad; ++i) {
            ASSERT_TRUE(list.Entry("http://h/clip" + std::to_string(i) + ".mp4")) << i;
            h.session.DurationChanged(10.0);
            h.session.FileSizeChanged(100000);
            h.session.SeekableChanged(true);
            list.Plays();
            h.session.EntryEnded(h.entry, EndReason::Finished);
        }
        EXPECT_FALSE(list.Entry("http://h/clip0.mp4")) << "an address of this load is opened once";
    }
}

TEST(ChannelLines, ARowOfThousandsOfRefusedLinesEndsInTheFailureWithoutLoading) {
    for (const std::string& row : {std::string(16000 * 2 - 1, '^'), [] {
                                       std::string r;
                                       for (int i = 0; i < 16000; ++i) r += i ? "^a" : "a";
                                       return r;
                                   }()}) {
        TestHost h;
        h.session.Open(row);
        EXPECT_EQ(h.Words(), "不支持的地址");
        EXPECT_EQ(h.Loads(), 0);
        EXPECT_EQ(h.session.LineCount(), static_cast<int>(kMaxChannelLines));
    }
    // A good line past the most a channel has is never reached.
    TestHost h;
    std::string row;
    for (size_t i = 0; i < kMaxChannelLines; ++i) row += "x^";
    h.session.Open(row + "http://h/late.ts");
    EXPECT_EQ(h.Loads(), 0);
}

TEST(FullScreen, OnlyAShownPlayerFillsTheScreen) {
    EXPECT_TRUE(FullScreenAllowed(true, true));
    EXPECT_FALSE(FullScreenAllowed(true, false));
    EXPECT_TRUE(FullScreenAllowed(false, false));
}

// --- catch-up: a programme from the archive ------------------------------------------------------

namespace catchup {

constexpr const char* kChannel = "http://h/live1.m3u8^http://h/live2.m3u8";
constexpr const char* kArchive = "http://h/live2.m3u8?playseek=20260714190000-20260714193100";
constexpr const char* kWhat = "新闻联播 19:00–19:31";

// A channel of two lines on its second, playing, with a programme named; then the catch-up.
void CatchupOnLineTwo(TestHost& h) {
    h.session.Open(kChannel);
    ASSERT_TRUE(h.session.NextLine());
    h.Plays();
    h.session.SetProgramme("新闻联播");
    h.session.PlayCatchup(kArchive, kWhat);
    EXPECT_EQ(h.requests.back(), std::string("load ") + kArchive);
    EXPECT_TRUE(h.session.CatchupPlays());
}

}  // namespace catchup

// However the archive's stream ends, it is not brought back: the line it came from plays live.
TEST(Catchup, AtItsEndOrFailureTheLineItCameFromPlaysLiveAgain) {
    using namespace catchup;
    const struct {
        const char* name;
        std::function<void(TestHost&)> end;
    } cases[] = {
        // A live-looking HLS stream (no length reported) that ends would otherwise be reconnected.
        {"its end", [](TestHost& h) { h.Plays(), h.Ends(); }},
        {"a drop after a stall",
         [](TestHost& h) {
             h.Plays();
             h.session.PausedForCache(true);
             h.Advance(kNothingArrivesMs);
         }},
        {"refused", [](TestHost& h) { h.Refused(); }},
        {"nothing arrives", [](TestHost& h) { h.Advance(kNothingArrivesMs); }},
    };
    for (const auto& tc : cases) {
        TestHost h;
        CatchupOnLineTwo(h);
        const int loads = h.Loads();
        tc.end(h);
        EXPECT_EQ(h.Loads(), loads + 1) << tc.name;
        EXPECT_EQ(h.requests.back(), "load http://h/live2.m3u8") << tc.name << ": the line it came from";
        EXPECT_FALSE(h.session.CatchupPlays()) << tc.name;
        EXPECT_EQ(h.session.TriesMade(), 0) << tc.name;
        EXPECT_FALSE(h.due.contains(SessionTimer::Retry)) << tc.name;
        h.Plays();
        EXPECT_EQ(h.Words(), "正在播放（线路 2/2） · 新闻联播") << tc.name;
        // The live line is live again: its drop is reconnected as ever.
        h.Ends();
        EXPECT_EQ(h.Words(), "正在重新连接（线路 2/2）") << tc.name;
    }
}

TEST(Catchup, TheStatusLineSaysWhatPlaysFromTheArchive) {
    using namespace catchup;
    TestHost h;
    CatchupOnLineTwo(h);
    EXPECT_EQ(h.Words(), "正在连接…");
    h.Answer();
    EXPECT_EQ(h.Words(), "正在缓冲 0%");
    h.session.PlaybackRestarted();
    EXPECT_EQ(h.Words(), "回看 新闻联播 19:00–19:31") << "neither the line nor the programme on now";
    h.session.SetProgramme("焦点访谈");  // the minute moves on: live has another programme
    EXPECT_EQ(h.Words(), "回看 新闻联播 19:00–19:31");
    h.session.Stop();
    EXPECT_EQ(h.Words(), "已停止");
}

// What the user asks while a catch-up plays: back to live, stop and play, another line or channel.
TEST(Catchup, TheUsersCommandsWhileItPlays) {
    using namespace catchup;
    {
        TestHost h;
        CatchupOnLineTwo(h);
        h.Plays();
        h.session.PlayCatchup("", "");
        EXPECT_EQ(h.requests.back(), "load http://h/live2.m3u8");
        EXPECT_FALSE(h.session.CatchupPlays());
    }
    {
        TestHost h;
        CatchupOnLineTwo(h);
        h.Plays();
        h.session.Stop();
        h.session.Play();
        EXPECT_EQ(h.requests.back(), std::string("load ") + kArchive) << "play starts the programme again";
        EXPECT_TRUE(h.session.CatchupPlays());
    }
    {
        TestHost h;
        CatchupOnLineTwo(h);
        ASSERT_TRUE(h.session.NextLine());
        EXPECT_EQ(h.requests.back(), "load http://h/live1.m3u8");
        EXPECT_FALSE(h.session.CatchupPlays());
    }
    {
        TestHost h;
        CatchupOnLineTwo(h);
        h.session.Open("http://h/other.ts");
        EXPECT_FALSE(h.session.CatchupPlays());
        h.Plays();
        h.Ends();
        EXPECT_EQ(h.Words(), "正在重新连接") << "another channel is live";
    }
    {
        TestHost h;  // nothing plays: there is no line to come back to
        h.session.PlayCatchup(kArchive, kWhat);
        EXPECT_EQ(h.Loads(), 0);
        EXPECT_FALSE(h.session.CatchupPlays());
    }
}

TEST(Catchup, AnArchiveAddressThePlayerMayNotOpenIsNeverLoaded) {
    using namespace catchup;
    TestHost h;
    CatchupOnLineTwo(h);
    h.Plays();
    const int loads = h.Loads();
    h.session.PlayCatchup("file:///dev/zero", kWhat);
    EXPECT_EQ(h.Loads(), loads + 1);
    EXPECT_EQ(h.requests.back(), "load http://h/live2.m3u8");
    EXPECT_FALSE(h.session.CatchupPlays());
}

// Words asked for over the picture (the channel and its programme after a zap) stay through the
// start of the stream for their while; a failure that must be seen takes their place.
TEST(PlaybackSession, WordsOverThePictureStayThroughTheStartForAWhile) {
    TestHost h;
    ASSERT_TRUE(h.session.SetUiMode("none"));
    h.session.SayOverPicture("CCTV1 · 新闻联播");
    h.session.Open("http://h/live.ts");
    h.Plays();
    EXPECT_EQ(h.session.OverPicture(), "CCTV1 · 新闻联播");
    h.Advance(kOverPictureMs - 1);
    EXPECT_EQ(h.session.OverPicture(), "CCTV1 · 新闻联播");
    h.Advance(1);
    EXPECT_EQ(h.session.OverPicture(), "");
    EXPECT_EQ(h.requests.back(), "over off");

    h.session.SayOverPicture("CCTV2 · 经济半小时");
    h.session.Open("http://h/missing.ts");
    h.Refused();
    EXPECT_EQ(h.session.OverPicture(), "无法连接");
    h.Advance(kOverPictureMs);
    EXPECT_EQ(h.session.OverPicture(), "");

    // With the bar there is the status line: nothing goes over the picture.
    h.session.SetUiMode("full");
    h.session.SayOverPicture("CCTV1 · 新闻联播");
    EXPECT_EQ(h.session.OverPicture(), "");
    // Showing the bar takes words already there away.
    h.session.SetUiMode("none");
    h.session.SayOverPicture("CCTV1 · 新闻联播");
    h.session.SetUiMode("full");
    EXPECT_EQ(h.session.OverPicture(), "");
}

}  // namespace
}  // namespace lumora
