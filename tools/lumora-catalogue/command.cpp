/*
 * Runs the tool's commands: RunTool hands the arguments to Dispatch, which picks the Command named
 * by the first argument, and then to Finish, which makes a failed write to standard output end
 * with status 1. RunCommand answers help itself; otherwise it gives the command's run function a
 * CommandLine, which the command steps through with Next and tests with Flag, Option, Operand or
 * File. The first reason the line is found wrong is the one kept, and once it is wrong Next reads
 * no further. After run returns, a wrong line is reported on standard error with its reason and
 * the command's usage, with exit status 2.
 */
#include "tools/lumora-catalogue/command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

void Say(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
}

void PrintUsage(std::span<const Command* const> commands, std::FILE* to) {
    std::fputs("usage: lumora-catalogue COMMAND [ARGUMENTS]\ncommands:\n", to);
    for (const Command* command : commands) {
        std::fprintf(to, "  %.*s\n", static_cast<int>(command->synopsis.size()), command->synopsis.data());
    }
}

// Every argument is scanned, not just the first, so "-h" after "--" or as an option's value still
// brings the usage.
bool AsksForHelp(std::span<const std::string_view> args) {
    for (const std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

int RunCommand(const Command& command, std::span<const std::string_view> args) {
    if (AsksForHelp(args)) {
        Say(stdout, command.usage);
        return 0;
    }
    CommandLine line(args);
    // When the line turned out wrong, the status run gave back is dropped and replaced by
    // kExitUsage.
    const int status = command.run(line);
    if (!line.wrong()) return status;
    if (!line.why().empty()) Fail(command.name, line.why(), kExitUsage);
    Say(stderr, command.usage);
    return kExitUsage;
}

// Every command writes its report to standard output. A report that did not
// reach it whole (a full disk, a closed pipe) must not pass for a success, so
// each command ends here: what is still buffered is written, and any failure
// to write, then or before, is said and ends with status 1.
int Finish(int status) {
    const bool flushed = std::fflush(stdout) == 0;
    // errno is saved straight after fflush, before ferror or fprintf can change it.
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "lumora-catalogue: cannot write to standard output: %s\n",
                 flushed ? "an earlier write failed" : std::strerror(error));
    return 1;
}

int Dispatch(std::span<const Command* const> commands, std::span<const std::string_view> args) {
    if (args.empty()) {
        PrintUsage(commands, stderr);
        return kExitUsage;
    }
    // The word "help" is understood only here, as the first argument; inside a command only
    // "--help" and "-h" count.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(commands, stdout);
        return 0;
    }
    for (const Command* command : commands) {
        if (command->name == args[0]) return RunCommand(*command, args.subspan(1));
    }
    std::fprintf(stderr, "lumora-catalogue: unknown command \"%s\"\n", Shown(args[0]).c_str());
    PrintUsage(commands, stderr);
    return kExitUsage;
}

}  // namespace

bool CommandLine::Next() {
    if (wrong_) return false;
    // The first call stays on argument 0, and each later call moves on by one. With {"--", "-x"},
    // the first call steps past "--" and leaves "-x" as an operand.
    if (started_) ++at_;
    started_ = true;
    if (!optionsEnded_ && at_ < args_.size() && args_[at_] == "--") {
        optionsEnded_ = true;
        ++at_;
    }
    return at_ < args_.size();
}

bool CommandLine::Flag(std::string_view name) const {
    return !optionsEnded_ && Argument() == name;
}

bool CommandLine::Option(std::string_view name, std::string_view alias, std::string& value) {
    // A missing value still returns true, so the caller does not go on to read the option's name
    // as a FILE; Next then stops, because the line is wrong.
    if (optionsEnded_ || (Argument() != name && (alias.empty() || Argument() != alias))) return false;
    if (at_ + 1 >= args_.size()) {
        Wrong(std::string(Argument()) + " needs a value");
    } else {
        // The value's index is consumed here, so the next call to Next moves past it.
        value = args_[++at_];
    }
    return true;
}

bool CommandLine::Operand() const {
    const std::string_view arg = Argument();
    // A lone "-" and an empty argument are both operands, since only something of two or more
    // characters starting with '-' is an option.
    return optionsEnded_ || arg.size() < 2 || arg[0] != '-';
}

void CommandLine::File(std::string& file) {
    if (!Operand()) {
        Unknown();
    } else if (file.empty()) {
        file = Argument();
    } else {
        Wrong("one FILE only");
    }
}

void CommandLine::Wrong(std::string why) {
    // Only the first reason is kept; later calls change nothing.
    if (wrong_) return;
    wrong_ = true;
    why_ = std::move(why);
}

std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // An empty text leaves end at the start, and trailing characters such as "12x" leave *end
    // non-zero; both give none. A value too large for strtol is clamped and then fails the range
    // test.
    if (end == text.c_str() || *end != '\0' || n < low || n > high) return std::nullopt;
    return static_cast<int>(n);
}

int Fail(std::string_view command, std::string_view why, int status) {
    std::fprintf(stderr, "lumora-catalogue %.*s: %s\n", static_cast<int>(command.size()), command.data(),
                 Shown(why).c_str());
    return status;
}

int RunTool(std::span<const Command* const> commands, std::span<const std::string_view> args) {
    return Finish(Dispatch(commands, args));
}

}  // namespace lumora::tool
