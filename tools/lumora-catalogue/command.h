// The tool's commands. Each declares once its name, its usage and how it reads its command
// line; the runner answers --help, a wrong command line and a failure the same way for all.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumora::tool {

inline constexpr int kExitUsage = 2;  // a wrong command line, whatever the command

// A command's arguments, read one after the other. Once it is found wrong, reading stops.
class CommandLine {
  public:
    explicit CommandLine(std::span<const std::string_view> args) : args_(args) {}

    // Moves to the next argument, past a first "--" (after which every argument is an operand);
    // false at the end, or once the command line is wrong.
    bool Next();
    std::string_view Argument() const { return args_[at_]; }

    // The argument is flag `name`.
    bool Flag(std::string_view name) const;
    // The argument is option `name` (or its other name `alias`), whose value, the next argument,
    // goes into `value`; without one the command line is wrong ("NAME needs a value").
    bool Option(std::string_view name, std::string& value) { return Option(name, {}, value); }
    bool Option(std::string_view name, std::string_view alias, std::string& value);
    // The argument is no option: "-" or no "-" in front, or after "--".
    bool Operand() const;

    // The command line is wrong: `why` is said before the usage (nothing but the usage when empty).
    void Wrong(std::string why);
    // The argument is an option the command does not know.
    void Unknown() { Wrong("unknown option \"" + std::string(Argument()) + "\""); }
    // For a command of one operand, FILE: the argument is it, or wrong (an unknown option, a
    // second FILE).
    void File(std::string& file);
    bool wrong() const { return wrong_; }
    const std::string& why() const { return why_; }

  private:
    std::span<const std::string_view> args_;
    size_t at_ = 0;
    bool started_ = false, optionsEnded_ = false, wrong_ = false;
    std::string why_;
};

// What a command says of a channel list the player itself would refuse at its start.
inline std::string WouldNotStart(std::string_view file, std::string_view reason) {
    return std::string(file) + ": the player would not start with it (" + std::string(reason) + ")";
}

// `text` as a whole number from `low` to `high`, or none.
std::optional<int> WholeNumber(const std::string& text, int low, int high);

struct Command {
    std::string_view name;      // after "lumora-catalogue"
    std::string_view synopsis;  // its line in the tool's usage
    std::string_view usage;     // on standard output for --help or -h; after a wrong command line
    // Reads the options and, when the command line is right, acts on them.
    int (*run)(CommandLine& line);
};

// A command whose options `Read` takes from the command line and `Act` acts on: what Command::run
// is for a command with options of type `Options`.
template <class Options, void (*Read)(CommandLine&, Options&), int (*Act)(Options&)>
int ReadThenAct(CommandLine& line) {
    Options options;
    Read(line, options);
    return line.wrong() ? kExitUsage : Act(options);
}

// Says on standard error that `command` failed and why; gives back `status`.
int Fail(std::string_view command, std::string_view why, int status);

// The tool with `args`, its own name left out: the command args[0] names with the rest, its
// usage for "--help", "-h" or "help". What it writes to standard output must all get there.
int RunTool(std::span<const Command* const> commands, std::span<const std::string_view> args);

}  // namespace lumora::tool
