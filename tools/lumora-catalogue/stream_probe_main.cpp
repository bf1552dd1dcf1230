// lumora-stream-probe: the child process of `lumora-catalogue probe` for
// streams, the only program of the tool that loads libmpv.
//
//   lumora-stream-probe [--timeout S] [--user-agent UA] [--referrer R] -- URL
//       probes one stream;
//   lumora-stream-probe --serve
//       probes streams one after the other, as asked on standard input, so a
//       run of probes pays for starting libmpv's two hundred libraries once.
//       A request is one line, "TIMEOUT\tUSER-AGENT\tREFERRER\tURL\tFIELDS", each
//       field percent-encoded (at least "%", tab, CR and LF); FIELDS holds the
//       other header fields, "Name:value" each followed by a line feed.
//
// Every answer is four lines: alive, dead or skipped; the reason; the detail;
// the seconds to the first picture or sound or to the failure. Only one player
// core lives at a time, so libmpv's network messages reach the right probe.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/stream_address.h"
#include "tools/lumora-catalogue/probe.h"

namespace {

using lumora::tool::ProbeOutcome;
using lumora::tool::Verdict;

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

void Answer(const ProbeOutcome& outcome) {
    std::printf("%s\n%s\n%s\n%.3f\n",
                outcome.verdict == Verdict::Alive  ? "alive"
                : outcome.verdict == Verdict::Dead ? "dead"
                                                   : "skipped",
                OneLine(outcome.reason).c_str(), OneLine(outcome.detail).c_str(), outcome.seconds);
    std::fflush(stdout);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
        fields.push_back(lumora::PercentDecode(line.substr(at, tab - at)));
    }
    fields.push_back(lumora::PercentDecode(line.substr(at)));
    return fields;
}

int Serve() {
    for (std::string line; std::getline(std::cin, line);) {
        const std::vector<std::string> fields = Fields(line);
        const double timeout =
            fields.size() >= 4 && fields.size() <= 5 ? std::strtod(fields[0].c_str(), nullptr) : 0;
        if (!(timeout > 0)) {
            Answer({Verdict::Dead, "the probe did not understand its request", line, 0});
            continue;
        }
        lumora::StreamAddress stream{fields[3], fields[1], fields[2], {}, {}};
        size_t at = 0;
        const std::string extra = fields.size() == 5 ? fields[4] : std::string();
        for (size_t end; (end = extra.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string field = extra.substr(at, end - at);
            const size_t colon = field.find(':');
            if (colon == std::string::npos) continue;
            stream.fields.push_back({field.substr(0, colon), field.substr(colon + 1)});
        }
        lumora::tool::ProbeStream(stream, timeout, Answer);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--serve") return Serve();
    lumora::StreamAddress stream;
    double timeout = 10;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--timeout" && hasValue) {
            timeout = std::strtod(std::string(args[++i]).c_str(), nullptr);
        } else if (arg == "--user-agent" && hasValue) {
            stream.userAgent = args[++i];
        } else if (arg == "--referrer" && hasValue) {
            stream.referrer = args[++i];
        } else if (arg == "--" && hasValue) {
            stream.url = args[++i];
        } else {
            std::fputs(
                "usage: lumora-stream-probe [--timeout S] [--user-agent UA] [--referrer R] -- URL\n"
                "       lumora-stream-probe --serve\n",
                stderr);
            return 2;
        }
    }
    if (!(timeout > 0) || stream.url.empty()) return 2;
    lumora::tool::ProbeStream(stream, timeout, Answer);
    return 0;
}
