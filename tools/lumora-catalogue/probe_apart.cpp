// Stream probes run in child processes, the helper lumora-stream-probe, one
// per job, each probing its streams one after the other. libmpv sends the
// messages of its network layer to one player core of the process, whichever
// came first, so with several cores in one process the reason for a failure
// would go missing or land on the wrong channel. A child also cannot take the
// probe down with it when a stream crashes its demuxer, and can always be
// stopped. And lumora-catalogue itself need not load libmpv for every check or
// import.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "tools/lumora-catalogue/probe.h"

extern char** environ;

namespace lumora::tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGraceSeconds = 5;  // beyond a probe's own timeout, before its child is killed

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// The helper's request fields are separated by tabs and end with a line feed.
std::string Encoded(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '\t':
                out += "%09";
                break;
            case '\n':
                out += "%0A";
                break;
            case '\r':
                out += "%0D";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

std::vector<std::filesystem::path> StreamProbeCandidates(
    const std::optional<std::filesystem::path>& self, const std::filesystem::path& installedProgramFolder) {
    if (!self || !self->is_absolute() || !self->has_filename())
        return {installedProgramFolder / kStreamProbe};
    // Beside this program in a build folder; in the program folder once installed.
    const std::filesystem::path folder = self->parent_path();
    return {folder / kStreamProbe, folder.parent_path() / "lib" / "lumora" / kStreamProbe};
}

std::filesystem::path InstalledProgramFolder() {
    return LUMORA_INSTALLED_PROGRAM_DIR;
}

std::filesystem::path FindStreamProbe() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    for (const std::filesystem::path& candidate : StreamProbeCandidates(
             error ? std::nullopt : std::optional(std::move(self)), InstalledProgramFolder())) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

StreamProber::StreamProber(std::filesystem::path helper) : helper_(std::move(helper)) {}

StreamProber::~StreamProber() {
    Stop(false);
}

bool StreamProber::Start() {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults,
              SIGPIPE);  // ignored here, so a dead child cannot end us; the child keeps the default
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::string program = helper_.string(), serve = "--serve";
    char* argv[] = {program.data(), serve.data(), nullptr};
    const int spawned = posix_spawn(&child_, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        child_ = -1;
        return false;
    }
    requests_ = toChild[1];
    answers_ = fromChild[0];
    return true;
}

int StreamProber::Stop(bool kill) {
    if (child_ < 0) return 0;
    if (kill) ::kill(child_, SIGKILL);
    ::close(requests_);  // end of input: a waiting child leaves by itself
    ::close(answers_);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    return status;
}

ProbeOutcome StreamProber::Probe(const StreamAddress& stream, double timeoutSeconds) {
    const Clock::time_point start = Clock::now();
    if (child_ < 0 && !Start()) {
        return {Verdict::Dead, "cannot start " + std::string(kStreamProbe), std::strerror(errno), 0};
    }
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%g", timeoutSeconds);
    std::string fields;
    for (const HeaderField& field : stream.fields) fields += field.name + ":" + field.value + "\n";
    const std::string request = std::string(timeout) + "\t" + Encoded(stream.userAgent) + "\t" +
                                Encoded(stream.referrer) + "\t" + Encoded(stream.url) + "\t" +
                                Encoded(fields) + "\n";
    std::string answer;
    bool late = false;
    if (WriteAll(requests_, request)) {
        while (std::count(answer.begin(), answer.end(), '\n') < 4) {
            const double left =
                timeoutSeconds + kGraceSeconds - std::chrono::duration<double>(Clock::now() - start).count();
            if (left <= 0) {
                late = true;
                break;
            }
            pollfd ready{answers_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(left * 1000) + 1);
            if (polled < 0 && errno != EINTR) break;
            if (polled <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(answers_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            answer.append(buffer, static_cast<size_t>(got));
        }
    }
    const std::vector<std::string> lines = Lines(answer);
    if (lines.size() == 4 && (lines[0] == "alive" || lines[0] == "dead" || lines[0] == "skipped")) {
        const Verdict verdict = lines[0] == "alive"  ? Verdict::Alive
                                : lines[0] == "dead" ? Verdict::Dead
                                                     : Verdict::Skipped;
        return {verdict, lines[1], lines[2], std::strtod(lines[3].c_str(), nullptr)};
    }
    // No whole answer: this child is of no further use.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int status = Stop(true);
    if (late) return {Verdict::Dead, "the probe did not end; killed", {}, seconds};
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
        return {Verdict::Dead, "the player crashed on it", "signal " + std::to_string(WTERMSIG(status)),
                seconds};
    }
    return {Verdict::Dead, "the probe gave no answer", {}, seconds};
}

}  // namespace lumora::tool
