/*
 * Maps channel-list group names to the player's category numbers, either from user rules given as
 * GROUP=N text or in a map file, or from the built-in captions and default table. Every name is
 * folded (trimmed and lower-cased) before comparison. FindWithParts gives each lookup the whole
 * group first, then each of its ';'-separated parts in order, and returns the first hit.
 * CategoryMapping keeps its rules in the order first added, and re-adding a group only changes its
 * category.
 */
#include "tools/lumora-catalogue/mapping.h"

#include <algorithm>
#include <cctype>

#include "catalogue/grid_shape.h"
#include "catalogue/local_file.h"

namespace lumora::tool {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Trims, then lower-cases byte by byte; e.g. "  Movies " becomes "movies".
std::string Fold(std::string_view group) {
    std::string out(Trim(group));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct DefaultRule {
    std::string_view group;  // folded
    int category;
};

// Group names seen in public channel lists, sorted into the player's categories.
constexpr DefaultRule kDefaultRules[] = {
    {"推荐", 0},        {"地方", 1},     {"地方台", 1},        {"卫视", 1},      {"省级卫视", 1},
    {"城市台", 1},      {"local", 1},    {"regional", 1},      {"港台", 2},      {"香港", 2},
    {"台湾", 2},        {"台灣", 2},     {"澳门", 2},          {"澳門", 2},      {"hong kong", 2},
    {"taiwan", 2},      {"macau", 2},    {"macao", 2},         {"国外", 3},      {"海外", 3},
    {"新闻", 3},        {"体育", 3},     {"international", 3}, {"news", 3},      {"general", 3},
    {"documentary", 3}, {"business", 3}, {"culture", 3},       {"education", 3}, {"science", 3},
    {"travel", 3},      {"weather", 3},  {"sports", 3},        {"影视", 4},      {"电影", 4},
    {"电视剧", 4},      {"movies", 4},   {"movie", 4},         {"series", 4},    {"classic", 4},
    {"film", 4},        {"films", 4},    {"音乐", 5},          {"music", 5},     {"mtv", 5},
    {"时尚", 6},        {"生活", 6},     {"美食", 6},          {"lifestyle", 6}, {"fashion", 6},
    {"cooking", 6},     {"综艺", 7},     {"娱乐", 7},          {"comedy", 7},    {"entertainment", 7},
    {"广播", 8},        {"radio", 10},   {"flash", 11},        {"动画", 11},     {"动漫", 11},
    {"少儿", 11},       {"卡通", 11},    {"animation", 11},    {"kids", 11},     {"cartoon", 11},
    {"游戏", 12},       {"games", 12},   {"gaming", 12},
};

// Compares a folded name with each of the first kShownCategories captions; the caption's index is
// the category.
std::optional<int> CaptionOfOne(std::string_view folded) {
    for (int c = 0; c < kShownCategories; ++c) {
        if (kCategoryCaptions[c] == folded) return c;  // the captions have no upper-case letters
    }
    return std::nullopt;
}

// Captions come before the default table, so a name that is both gets the caption's index.
std::optional<int> DefaultOfOne(std::string_view folded) {
    if (auto caption = CaptionOfOne(folded)) return caption;
    for (const DefaultRule& rule : kDefaultRules) {
        if (rule.group == folded) return rule.category;
    }
    return std::nullopt;
}

// Tries the whole group, then its ";"-separated parts.
template <typename Lookup>
std::optional<int> FindWithParts(std::string_view group, Lookup lookup) {
    // The whole group is tried before any splitting, and a group without ';' ends here.
    if (auto found = lookup(Fold(group))) return found;
    if (group.find(';') == std::string_view::npos) return std::nullopt;
    // E.g. "Movies;Kids" misses as a whole, then part "movies" hits and gives 4, so "kids" is
    // never tried. A trailing ';' leaves an empty last part, which is skipped.
    for (size_t at = 0; at <= group.size();) {
        const size_t end = std::min(group.find(';', at), group.size());
        const std::string part = Fold(group.substr(at, end - at));
        if (!part.empty()) {
            if (auto found = lookup(part)) return found;
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

// Takes "skip" or one or two decimal digits below kShownCategories: "07" gives 7, while "123",
// "-1" and "7a" are rejected, so the value cannot overflow.
std::optional<int> ReadCategory(std::string_view text) {
    text = Trim(text);
    if (text == "skip") return kLeaveOut;
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value >= kShownCategories) return std::nullopt;
    return value;
}

std::string CategoryMapping::Add(std::string_view rule) {
    // The last '=' splits the rule, so a group may contain '='; e.g. "a=b = 5" gives group "a=b"
    // and category 5.
    const size_t equals = rule.rfind('=');
    if (equals == std::string_view::npos) return "a rule is GROUP=N, with N a category 0 to 12 or \"skip\"";
    const std::string group = Fold(rule.substr(0, equals));
    if (group.empty()) return "the rule names no group";
    const std::optional<int> category = ReadCategory(rule.substr(equals + 1));
    if (!category) return "the category must be 0 to 12 or \"skip\"";
    // A repeated group keeps its first position with the newer category, so later map lines
    // override earlier ones without adding duplicates.
    for (auto& [known, value] : rules_) {
        if (known == group) {
            value = *category;
            return {};
        }
    }
    rules_.emplace_back(group, *category);
    return {};
}

std::string CategoryMapping::AddFile(const std::filesystem::path& file) {
    std::string bytes;
    if (const LocalFile read = ReadLocalFile(file, bytes); read.outcome != LocalRead::Ok)
        return "cannot read the map file " + file.string() + ": " + read.reason;
    // Lines are split on line feeds and numbered from 1, and Trim also drops a trailing carriage
    // return. The first bad line stops the read with a FILE:LINE: message, and rules added from
    // earlier lines stay in the mapping.
    int number = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = std::string_view(bytes).substr(at, end - at);
        at = end + 1;
        ++number;
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        if (std::string error = Add(text); !error.empty()) {
            return file.string() + ":" + std::to_string(number) + ": " + error;
        }
    }
    return {};
}

// Consults only the user's rules, with a linear search for each candidate name; the built-in
// defaults are reached through DefaultCategoryOf.
std::optional<int> CategoryMapping::Find(std::string_view group) const {
    return FindWithParts(group, [this](const std::string& folded) -> std::optional<int> {
        for (const auto& [known, category] : rules_) {
            if (known == folded) return category;
        }
        return std::nullopt;
    });
}

std::optional<int> CaptionCategoryOf(std::string_view group) {
    return FindWithParts(group, [](const std::string& folded) { return CaptionOfOne(folded); });
}

// For each candidate name, captions are tried before the default table, and the whole group before
// its parts.
std::optional<int> DefaultCategoryOf(std::string_view group) {
    return FindWithParts(group, [](const std::string& folded) { return DefaultOfOne(folded); });
}

}  // namespace lumora::tool
