// Which category an imported channel goes to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora {

inline constexpr int kLeaveOut = -1;  // a rule's "skip": the channel is not imported

// The user's rules, "GROUP=N" with N a category 0 to 12 or "skip". A group
// matches without regard to ASCII case and surrounding blanks.
class CategoryMapping {
  public:
    // Adds one rule; returns an error text, empty when it was added. A later
    // rule for the same group replaces an earlier one.
    std::string Add(std::string_view rule);

    // Adds the rules of a file: one a line, "#" starts a comment line, blank
    // lines are ignored. Errors name the line.
    std::string AddFile(const std::filesystem::path& file);

    // The rule for `group`: the whole text first, then each of its parts
    // separated by ";" (some playlists list several groups so), in order.
    std::optional<int> Find(std::string_view group) const;

    bool empty() const { return rules_.empty(); }

  private:
    std::vector<std::pair<std::string, int>> rules_;  // folded group, category
};

// The category whose caption `group` is (or one of its ";"-separated parts).
std::optional<int> CaptionCategoryOf(std::string_view group);

// The built-in rules for common group names (English and Chinese), and the
// category captions themselves, so that an exported list imports back to the
// same categories. Matched like CategoryMapping::Find.
std::optional<int> DefaultCategoryOf(std::string_view group);

// Reads a category for an option or rule: "0" to "12", or "skip" (kLeaveOut).
std::optional<int> ReadCategory(std::string_view text);

}  // namespace lumora
