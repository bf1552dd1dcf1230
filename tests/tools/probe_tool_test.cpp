// probe against streams and pages on 127.0.0.1: one of each way a channel can
// live or die, with the verdicts, the reasons, and a bounded time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/tools/local_server.h"
#include "tests/tools/tool_run.h"
#include "tools/lumora-catalogue/probe.h"

namespace lumora {
namespace {

using test::LocalServer;
using test::Quoted;
using test::ReadFile;
using test::ToolRun;

// "key": "value" from one line of the JSON report; "null" for null.
std::string Field(const std::string& line, const std::string& key) {
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = line.find(quoted);
    if (at == std::string::npos) return "?";
    const size_t start = at + quoted.size();
    if (line.compare(start, 4, "null") == 0) return "null";
    const size_t end = line.find('"', start + 1);
    return line.substr(start + 1, end - start - 1);
}

struct Verdict {
    std::string verdict, reason;
};

bool operator==(const Verdict& a, const Verdict& b) {
    return a.verdict == b.verdict && a.reason == b.reason;
}

void PrintTo(const Verdict& v, std::ostream* os) {
    *os << v.verdict << " (" << v.reason << ")";
}

// Title -> verdict, from the report's channel lines.
std::map<std::string, Verdict> Verdicts(const std::string& json) {
    std::map<std::string, Verdict> verdicts;
    size_t at = 0;
    for (size_t end; (end = json.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = json.substr(at, end - at);
        if (line.find("{\"row\": ") == std::string::npos) continue;
        verdicts[Field(line, "title")] = {Field(line, "verdict"), Field(line, "reason")};
    }
    return verdicts;
}

class ProbeTool : public test::ToolTest {
  protected:
    std::string Row(int category, const std::string& title, const std::string& address,
                    const char* kind = "M") {
        return std::to_string(category) + ";;;;" + title + ";;" + address + ";;" + kind + "\r\n";
    }
    LocalServer server_;
};

TEST_F(ProbeTool, GivesEachWayOfFailingItsReasonWithinTheTimeout) {
    std::filesystem::create_directory(dir_ / "site");
    Write("site/index.htm", "<!DOCTYPE html><title>site</title>\n");
    const std::string agent = "|User-Agent=LumoraTest/1 (X%3B Y)&Referer=http://referrer.test/";
    const auto file = Write(
        "DEZUV.dll",
        Row(0, "good", server_.Url("/tone.wav")) + Row(0, "agent", server_.Url("/agent.wav") + agent) +
            Row(0, "stranger", server_.Url("/agent.wav")) + Row(0, "missing", server_.Url("/missing.mp4")) +
            Row(0, "refused", "http://127.0.0.1:9/stream.mp4") + Row(0, "silent", server_.Url("/hang.mp4")) +
            Row(1, "page", server_.Url("/page.htm"), "F") +
            Row(1, "page-missing", server_.Url("/missing.htm"), "F") +
            Row(1, "page-silent", server_.Url("/hang.htm"), "F") +
            Row(1, "site-page", "@SITE@/index.htm#part", "F") +
            Row(1, "", server_.Url("/tone.wav")) +  // hidden: not probed
            Row(2, "end", ""));
    const ToolRun run = Tool("probe --json --jobs 8 --timeout 5 " + Quoted(file));

    EXPECT_EQ(run.status, 1) << "some channels are dead\n" << run.err;
    const std::map<std::string, Verdict> expected = {
        {"good", {"alive", "null"}},
        {"agent", {"alive", "null"}},  // only with the address's user agent and referrer
        {"stranger", {"dead", "HTTP 403"}},
        {"missing", {"dead", "HTTP 404"}},
        {"refused", {"dead", "connection refused"}},
        {"silent", {"dead", "no answer within 5 s"}},
        {"page", {"alive", "null"}},
        {"page-missing", {"dead", "HTTP 404"}},
        {"page-silent", {"dead", "no answer within 5 s"}},
        {"site-page", {"alive", "null"}},
        {"", {"skipped", "hidden: the title is empty"}},
    };
    EXPECT_EQ(Verdicts(run.out), expected) << run.out;
    // The two silent channels wait out their timeouts side by side, not one after the other: the
    // server held both at once (a bound on the run's time would race the machine's load instead).
    EXPECT_GE(server_.MostHangingAtOnce(), 2) << "the silent channels were probed one after the other";
    EXPECT_NE(run.out.find(
                  "{\"category\": 0, \"caption\": \"推荐频道\", \"channels\": 6, \"alive\": 2, \"dead\": 4, "
                  "\"skipped\": 0, \"medianSeconds\": "),
              std::string::npos)
        << run.out;
    // Not a terminal: one plain progress line per probe.
    size_t lines = 0;
    for (size_t at = 0; (at = run.err.find("probe ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 10u) << run.err;
}

TEST_F(ProbeTool, SendsTheAddressesHeaderFieldsButNoLineAChannelListWrites) {
    const auto file = Write(
        "DEZUV.dll",
        Row(0, "fields",
            server_.Url("/tone.wav?fields") +
                "|Origin=http://origin.test&Cookie=a%3D1, b%3D2&X-Token=t0k&Referer=http://referrer.test/") +
            Row(0, "injected",
                server_.Url("/tone.wav?injected") +
                    "|User-Agent=abc%0D%0AX-Injected: yes&Origin=o%0AX-Injected-Too: yes&Cookie=c=1") +
            Row(1, "end", ""));
    const ToolRun run = Tool("probe --json --jobs 1 --timeout 5 " + Quoted(file));
    EXPECT_EQ(run.status, 0) << run.err;

    std::string fields, injected;
    for (const std::string& request : server_.Requests()) {
        if (request.starts_with("GET /tone.wav?fields ")) fields = request;
        if (request.starts_with("GET /tone.wav?injected ")) injected = request;
        EXPECT_EQ(request.find("X-Injected"), std::string::npos) << request;
    }
    ASSERT_FALSE(fields.empty()) << run.err;
    ASSERT_FALSE(injected.empty()) << run.err;
    for (const char* line : {"\r\nOrigin: http://origin.test", "\r\nCookie: a=1, b=2", "\r\nX-Token: t0k",
                             "\r\nReferer: http://referrer.test/"}) {
        EXPECT_NE(fields.find(line), std::string::npos) << line << " in\n" << fields;
    }
    // The refused fields go; the player's own user agent and the sound field stay.
    EXPECT_EQ(injected.find("abc"), std::string::npos) << injected;
    EXPECT_EQ(injected.find("Origin:"), std::string::npos) << injected;
    EXPECT_NE(injected.find("\r\nCookie: c=1"), std::string::npos) << injected;
    EXPECT_NE(injected.find("\r\nUser-Agent: "), std::string::npos) << injected;
}

// FFmpeg's filters and raw protocols can write files and reach local sockets: a list's row must
// never get that far. Each refused row is dead with the rule's reason, and only the good row is
// probed at all (one progress line): no player core sees the others.
TEST_F(ProbeTool, RefusesWhatThePlayerRefusesWithoutOpeningIt) {
    std::filesystem::create_directory(dir_ / "site");
    Write("site/clip.ts", "not a stream");
    // A local playlist is read by libmpv, and its entries are judged before they are opened.
    Write("site/list.m3u", "#EXTM3U\n#EXTINF:-1,zero\n/dev/zero\n");
    const auto written = dir_ / "written.txt";
    const std::string filter = "lavfi:color=s=16x16:d=0.2,metadata=mode=print:file=" + written.string();
    const auto file =
        Write("DEZUV.dll",
              Row(0, "good", server_.Url("/tone.wav")) + Row(0, "av", "av://" + filter) +
                  Row(0, "avdevice", "avdevice://" + filter) +
                  Row(0, "lavf", "lavf://unix:" + (dir_ / "s").string()) +
                  Row(0, "ffmpeg", "ffmpeg://tcp://127.0.0.1:9") + Row(0, "fd", "fd://0") +
                  Row(0, "folder", "file:///") + Row(0, "stdin", "file:///dev/stdin") +
                  Row(0, "site-folder", "@SITE@/") + Row(0, "agent", "av://" + filter + "|User-Agent=u") +
                  Row(0, "playlist-of-a-device", "@SITE@/list.m3u") +
                  Row(1, "stdin-page", "file:///dev/stdin", "F") +
                  Row(1, "script-page", "javascript:alert(1)", "F") +
                  Row(1, "list-page", "file://" + (dir_ / "DEZUV.dll").string(), "F") + Row(2, "end", ""));
    const ToolRun run = Tool("probe --json --jobs 2 --timeout 5 " + Quoted(file));
    EXPECT_EQ(run.status, 1) << run.err;
    const Verdict scheme{"dead", "address not allowed: scheme not allowed"};
    const Verdict notFile{"dead", "address not allowed: not a regular local file"};
    const Verdict page{"dead", "page not allowed: the browser refuses to show it"};
    const std::map<std::string, Verdict> expected = {
        {"good", {"alive", "null"}},
        {"av", scheme},
        {"avdevice", scheme},
        {"lavf", scheme},
        {"ffmpeg", scheme},
        {"fd", scheme},
        {"folder", notFile},
        {"stdin", notFile},
        {"site-folder", notFile},
        {"agent", scheme},
        {"playlist-of-a-device", {"dead", "address not allowed"}},
        {"stdin-page", page},
        {"script-page", page},
        {"list-page", page},
    };
    EXPECT_EQ(Verdicts(run.out), expected) << run.out;
    EXPECT_FALSE(std::filesystem::exists(written));
    size_t lines = 0;
    for (size_t at = 0; (at = run.err.find("probe ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 2u) << "the good stream and the playlist were handed to libmpv\n" << run.err;
}

// The helper refuses such an address on its own too, whoever starts it.
TEST_F(ProbeTool, TheStreamHelperRefusesWhatThePlayerRefuses) {
    const auto written = dir_ / "written.txt";
    const std::string address = "av://lavfi:color=s=16x16:d=0.2,metadata=mode=print:file=" + written.string();
    ToolRun run = Run(LUMORA_STREAM_PROBE, "--timeout 5 -- " + Quoted(address));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("dead\naddress not allowed: scheme not allowed\n")) << run.out;
    const auto requests = Write("requests.txt", "5\t\t\t" + address + "\n5\t\t\tfile:///dev/zero\n");
    run = Run(LUMORA_STREAM_PROBE, "--serve < " + Quoted(requests));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("dead\naddress not allowed: scheme not allowed\n")) << run.out;
    EXPECT_NE(run.out.find("dead\naddress not allowed: not a regular local file\n"), std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_F(ProbeTool, PruneWritesTheLiveRowsToANewFileOnly) {
    const auto file = Write(
        "DEZUV.dll",
        Row(0, "good", server_.Url("/tone.wav")) + Row(0, "missing", server_.Url("/missing.mp4")) +
            Row(1, "dead-first", server_.Url("/gone.mp4")) + Row(1, "dead-too", "http://127.0.0.1:9/x.mp4") +
            Row(2, "good-again", server_.Url("/tone.wav?2")) + Row(3, "end", ""));
    const std::string before = ReadFile(file);
    const auto pruned = dir_ / "pruned.dll";

    ToolRun run = Tool("probe --timeout 5 --prune -o " + Quoted(file) + " " + Quoted(file));
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("is the input"), std::string::npos) << run.err;

    run = Tool("probe --timeout 5 --prune -o " + Quoted(pruned) + " " + Quoted(file));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadFile(file), before);
    auto catalogue = std::make_unique<Catalogue>();
    ASSERT_EQ(ReadCatalogueFile(pruned, *catalogue).outcome, LoadOutcome::Ok);
    ASSERT_EQ(catalogue->filledRows, 4);
    // Category 1 has no live channel: it keeps its first row, or categories 2 on would be lost.
    EXPECT_EQ(catalogue->ChannelCatalogue[0].title, "good");
    EXPECT_EQ(catalogue->ChannelCatalogue[1].title, "dead-first");
    EXPECT_EQ(catalogue->ChannelCatalogue[2].title, "good-again");
    EXPECT_EQ(catalogue->CategoryStart[2], 2);
    EXPECT_NE(run.err.find("kept dead row 2 (line 3)"), std::string::npos) << run.err;

    // The summary, one line per category.
    EXPECT_NE(run.out.find("       0         2      1     1        0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("推荐频道: HTTP 404 x1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("地方电视: HTTP 404 x1, connection refused x1"), std::string::npos) << run.out;
}

// Every line of a channel is probed; the channel lives when one line does. Pruning drops the
// dead lines, and a channel only when none of its lines lives.
TEST_F(ProbeTool, AChannelLivesWhenOneOfItsLinesDoes) {
    const auto file =
        Write("DEZUV.dll",
              Row(0, "single", server_.Url("/tone.wav")) +
                  Row(0, "third-lives",
                      server_.Url("/missing.mp4") + "^http://127.0.0.1:9/x.mp4^av://lavfi:sine^" +
                          server_.Url("/tone.wav?3")) +
                  Row(0, "none-lives", server_.Url("/gone.mp4") + "^http://127.0.0.1:9/y.mp4") +
                  Row(0, "first-lives", server_.Url("/tone.wav?4") + "^" + server_.Url("/missing.mp4")) +
                  Row(1, "end", ""));
    const auto pruned = dir_ / "pruned.dll";
    const ToolRun run =
        Tool("probe --json --jobs 4 --timeout 5 --prune -o " + Quoted(pruned) + " " + Quoted(file));
    EXPECT_EQ(run.status, 1) << run.err;
    const std::map<std::string, Verdict> expected = {
        {"single", {"alive", "null"}},
        {"third-lives", {"alive", "null"}},
        {"none-lives", {"dead", "HTTP 404"}},  // the first line's reason
        {"first-lives", {"alive", "null"}},
    };
    EXPECT_EQ(Verdicts(run.out), expected) << run.out;
    // Each line on its own, in order.
    EXPECT_NE(run.out.find("\"lines\": [{\"address\": \"" + server_.Url("/missing.mp4") +
                           "\", \"verdict\": \"dead\", \"reason\": \"HTTP 404\", \"seconds\": "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("{\"address\": \"av://lavfi:sine\", \"verdict\": \"dead\", \"reason\": \"address "
                           "not allowed: scheme not allowed\", \"seconds\": null}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"channels\": 4, \"alive\": 3, \"dead\": 1, \"skipped\": 0, \"medianSeconds\": "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"lines\": 9, \"linesAlive\": 3, "), std::string::npos) << run.out;
    // The same missing address in two channels is asked for once: 7 probes, the av:// line none.
    size_t probes = 0;
    for (size_t at = 0; (at = run.err.find("probe ", at)) != std::string::npos; ++at) ++probes;
    EXPECT_EQ(probes, 7u) << run.err;

    auto catalogue = std::make_unique<Catalogue>();
    ASSERT_EQ(ReadCatalogueFile(pruned, *catalogue).outcome, LoadOutcome::Ok);
    ASSERT_EQ(catalogue->filledRows, 4);
    EXPECT_EQ(catalogue->ChannelCatalogue[0].address, server_.Url("/tone.wav"));
    EXPECT_EQ(catalogue->ChannelCatalogue[1].address, server_.Url("/tone.wav?3"));
    EXPECT_EQ(catalogue->ChannelCatalogue[2].address, server_.Url("/tone.wav?4"));
    EXPECT_EQ(catalogue->ChannelCatalogue[3].title, "end");
    EXPECT_NE(run.err.find("1 dead rows left out, and 4 dead lines of the others"), std::string::npos)
        << run.err;
}

TEST_F(ProbeTool, TheStreamHelperAnswersEachRequestInTurn) {
    // One player core after the other in one process, each with its own header fields and reason.
    const auto requests =
        Write("requests.txt", "3\t\t\t" + server_.Url("/tone.wav") + "\n" +
                                  "3\tLumoraTest/1 (X; Y)\thttp://referrer.test/\t" +
                                  server_.Url("/agent.wav") + "\n" + "3\t\t\t" + server_.Url("/missing.mp4") +
                                  "\n" + "3\t\t\thttp://127.0.0.1:9/x.mp4\n" + "not a request\n");
    const ToolRun run = Run(LUMORA_STREAM_PROBE, "--serve < " + Quoted(requests));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> verdicts;
    size_t at = 0;
    for (int answer = 0; answer < 5; ++answer) {
        std::string lines[4];
        for (std::string& line : lines) {
            const size_t end = run.out.find('\n', at);
            ASSERT_NE(end, std::string::npos) << run.out;
            line = run.out.substr(at, end - at);
            at = end + 1;
        }
        verdicts.push_back(lines[0] + ": " + lines[1]);
    }
    EXPECT_EQ(verdicts,
              (std::vector<std::string>{"alive: ", "alive: ", "dead: HTTP 404", "dead: connection refused",
                                        "dead: the probe did not understand its request"}));
    EXPECT_EQ(at, run.out.size());
}

// The reason a probe reports from the network layer's message: a refused certificate is named as
// such, from FFmpeg (GnuTLS or OpenSSL) for streams and from libcurl for pages.
TEST(ProbeReason, ARefusedCertificateHasItsOwnReason) {
    const struct {
        const char* message;
        const char* reason;
    } cases[] = {
        {"tls: Peer certificate failed verification", "certificate not trusted"},
        {"tls: The certificate's owner does not match hostname localhost", "certificate not trusted"},
        {"tls: Unable to verify peer certificate: Error in the certificate.", "certificate not trusted"},
        {"tls: error:0A000086:SSL routines::certificate verify failed", "certificate not trusted"},
        {"SSL certificate problem: self-signed certificate", "certificate not trusted"},
        {"SSL: no alternative certificate subject name matches target host name 'localhost'",
         "certificate not trusted"},
        {"server certificate verification failed. CAfile: /etc/ssl/certs/ca-certificates.crt CRLfile: none",
         "certificate not trusted"},
        // TLS trouble that is not about trust keeps the general reason; the others keep theirs.
        {"tls: A TLS fatal alert has been received.", "TLS error"},
        {"tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused", "connection refused"},
        {"http: HTTP error 404 Not Found", "HTTP 404"},
        {"Failed to open https://127.0.0.1:9443/a.ts.", ""},
    };
    for (const auto& tc : cases) EXPECT_EQ(tool::NetworkReason(tc.message), tc.reason) << tc.message;
}

}  // namespace
}  // namespace lumora
