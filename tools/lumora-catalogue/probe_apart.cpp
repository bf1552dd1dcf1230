// Stream probes run in a child process each. libmpv sends the messages of its
// network layer to one player core of the process, whichever came first, so
// with several cores in one process the reason for a failure would go missing
// or land on the wrong channel. A child of its own also cannot take the probe
// down with it when a stream crashes its demuxer, and can always be stopped.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lumora-catalogue/probe.h"

extern char** environ;

namespace lumora::tool {
namespace {

constexpr double kGraceSeconds = 5;  // beyond the child's own timeout, before it is killed

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

}  // namespace

ProbeOutcome ProbeStreamApart(const StreamAddress& stream, double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {Verdict::Dead, "cannot start a probe: no pipe", {}, 0};

    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%g", timeoutSeconds);
    std::vector<std::string> arguments = {"lumora-catalogue", "probe-stream", "--timeout", timeout};
    if (!stream.userAgent.empty()) arguments.insert(arguments.end(), {"--user-agent", stream.userAgent});
    if (!stream.referrer.empty()) arguments.insert(arguments.end(), {"--referrer", stream.referrer});
    arguments.insert(arguments.end(), {"--", stream.url});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return {Verdict::Dead, "cannot start a probe", std::strerror(spawned), 0};
    }

    std::string answer;
    bool killed = false;
    for (;;) {
        const double left =
            timeoutSeconds + kGraceSeconds - std::chrono::duration<double>(Clock::now() - start).count();
        if (left <= 0) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        pollfd ready{pipe[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (polled < 0 && errno != EINTR) break;
        if (polled <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    const std::vector<std::string> lines = Lines(answer);
    if (lines.size() == 4 && (lines[0] == "alive" || lines[0] == "dead" || lines[0] == "skipped")) {
        const Verdict verdict = lines[0] == "alive"  ? Verdict::Alive
                                : lines[0] == "dead" ? Verdict::Dead
                                                     : Verdict::Skipped;
        return {verdict, lines[1], lines[2], std::strtod(lines[3].c_str(), nullptr)};
    }
    if (killed) return {Verdict::Dead, "the probe did not end; killed", {}, seconds};
    if (WIFSIGNALED(status)) {
        return {Verdict::Dead, "the player crashed on it", "signal " + std::to_string(WTERMSIG(status)),
                seconds};
    }
    return {Verdict::Dead, "the probe gave no answer", {}, seconds};
}

int RunProbeStreamChild(std::span<const std::string_view> args) {
    StreamAddress stream;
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
            return 2;
        }
    }
    if (!(timeout > 0)) return 2;
    const ProbeOutcome outcome = ProbeStream(stream, timeout);
    std::printf("%s\n%s\n%s\n%.3f\n",
                outcome.verdict == Verdict::Alive  ? "alive"
                : outcome.verdict == Verdict::Dead ? "dead"
                                                   : "skipped",
                OneLine(outcome.reason).c_str(), OneLine(outcome.detail).c_str(), outcome.seconds);
    std::fflush(stdout);
    // The player core is gone; leave without running the C library's exit
    // handlers on libraries that may still hold threads.
    std::_Exit(0);
}

}  // namespace lumora::tool
