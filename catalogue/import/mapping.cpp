/*
 * Sorts playlist group names into the player's categories. The user's rules live in
 * CategoryMapping as folded group and category pairs, added one by one or from a map file. Find,
 * CaptionCategoryOf and DefaultCategoryOf all go through FindWithParts, which folds the whole
 * group first, then each ";"-separated part, and hands each to its own lookup. The built-in lookup
 * tries the captions and the exact names of kDefaultRules. Then it strips bracketed tags,
 * separators and known suffixes and tries again. Last it tests for keywords found anywhere in the
 * name.
 */
#include "catalogue/import/mapping.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "catalogue/grid_shape.h"
#include "catalogue/local_file.h"

namespace lumora {
namespace {

// Each end is trimmed byte by byte with std::isspace. A carriage return left by a CRLF line counts
// as a blank, so map files with either kind of line end read the same.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// This is the key that every rule and lookup is compared by: the text trimmed, with each byte
// passed through std::tolower, so " CCTV " and "cctv" fold alike.
std::string Fold(std::string_view group) {
    std::string out(Trim(group));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// group is stored already folded, so it is compared directly with the output of Fold.
struct DefaultRule {
    std::string_view group;  // folded
    int category;
};

// Group names seen in public channel lists, sorted into the player's categories.
constexpr DefaultRule kDefaultRules[] = {
    {"央视", 0},        {"cctv", 0},     {"推荐", 0},          {"地方", 1},      {"地方台", 1},
    {"卫视", 1},        {"省级卫视", 1}, {"城市台", 1},        {"local", 1},     {"regional", 1},
    {"港台", 2},        {"港澳台", 2},   {"港澳", 2},          {"香港", 2},      {"台湾", 2},
    {"台灣", 2},        {"澳门", 2},     {"澳門", 2},          {"hong kong", 2}, {"taiwan", 2},
    {"macau", 2},       {"macao", 2},    {"国外", 3},          {"国际", 3},      {"海外", 3},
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

// Scans the captions of categories 0 to kShownCategories-1 in order, and the first equal one wins.
std::optional<int> CaptionOfOne(std::string_view folded) {
    for (int c = 0; c < kShownCategories; ++c) {
        if (kCategoryCaptions[c] == folded) return c;  // the captions have no upper-case letters
    }
    return std::nullopt;
}

// Captions are checked before kDefaultRules, so a caption always maps to its own category. In the
// table the first equal entry wins.
std::optional<int> ExactRuleOf(std::string_view folded) {
    if (auto caption = CaptionOfOne(folded)) return caption;
    for (const DefaultRule& rule : kDefaultRules) {
        if (rule.group == folded) return rule.category;
    }
    return std::nullopt;
}

// Chinese lists decorate their group names: a bracketed tag ("【IPV6】", "[高清]", "(移动)"),
// a suffix ("频道", "台", "高清"), a separator left over. What is left is the name a rule knows.
constexpr std::pair<std::string_view, std::string_view> kBrackets[] = {
    {"【", "】"}, {"[", "]"}, {"(", ")"}, {"（", "）"}, {"《", "》"}, {"「", "」"}, {"〔", "〕"},
};

// Drops each opening bracket from kBrackets together with everything up to the first matching
// close. An opening bracket without a close is copied as an ordinary byte. Example: "cctv【ipv6】频道"
// becomes "cctv频道".
std::string WithoutBracketedTags(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        bool cut = false;
        for (const auto& [open, close] : kBrackets) {
            if (!text.substr(at).starts_with(open)) continue;
            const size_t end = text.find(close, at + open.size());
            if (end == std::string_view::npos) break;
            at = end + close.size();
            cut = true;
            break;
        }
        if (!cut) out += text[at++];
    }
    return out;
}

// Removes every bracket character, opening or closing, and keeps what was between them: "【央视】"
// becomes "央视".
std::string WithoutBracketMarks(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t width = 0;
        for (const auto& [open, close] : kBrackets) {
            if (text.substr(at).starts_with(open)) width = open.size();
            if (text.substr(at).starts_with(close)) width = close.size();
        }
        if (width == 0)
            out += text[at++];
        else
            at += width;
    }
    return out;
}

// Tells whether a separator starts at byte `at`; if one does, sets `width` to its length in bytes.
// That is 1 for the ASCII separators and more for the full-width and middle-dot ones.
bool IsSeparator(std::string_view text, size_t at, size_t& width) {
    static constexpr std::string_view kSeparators[] = {" ",  "\t", "-", "_", "|",  "·",
                                                       "・", "：", ":", "/", "丨", "｜"};
    for (std::string_view separator : kSeparators) {
        if (text.substr(at).starts_with(separator)) {
            width = separator.size();
            return true;
        }
    }
    return false;
}

// Peels separators off both ends until neither end changes. Each pass removes one from the front,
// or, failing that, one from the back.
std::string_view TrimSeparators(std::string_view text) {
    for (bool again = true; again && !text.empty();) {
        again = false;
        size_t width = 0;
        if (IsSeparator(text, 0, width)) {
            text.remove_prefix(width);
            again = true;
            continue;
        }
        // A separator at the back is looked for 1, 2 and 3 bytes before the end. It is taken only
        // when its width equals that distance, so it ends exactly at the end. "卫视 ｜" loses the
        // three-byte "｜", then the blank.
        for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            if (IsSeparator(text, text.size() - back, width) && width == back) {
                text.remove_suffix(back);
                again = true;
                break;
            }
        }
    }
    return text;
}

// The name without its tags, then without one suffix after another ("频道", "台", quality words),
// so "卫视频道【高清】" is tried as "卫视频道", then "卫视"; the first a rule knows wins.
template <typename Try>
std::optional<int> TryUndecorated(std::string_view text, Try tryName) {
    // Each round first asks tryName about the current text, then cuts one known suffix and any
    // separators it leaves. A suffix is cut only when something stays before it, and the loop ends
    // when no suffix matches. Example: "cctv ipv6" fails whole, loses "ipv6" and the blank, and
    // "cctv" gives 0.
    static constexpr std::string_view kSuffixes[] = {"频道", "高清", "超清", "标清", "ipv6",
                                                     "ipv4", "4k",   "hd",   "台"};
    for (bool again = true; again && !text.empty();) {
        if (auto found = tryName(text)) return found;
        again = false;
        for (std::string_view suffix : kSuffixes) {
            // "电台" names a kind of group: it stays whole.
            if (suffix == "台" && text.ends_with("电台")) continue;
            if (text.size() > suffix.size() && text.ends_with(suffix)) {
                text = TrimSeparators(text.substr(0, text.size() - suffix.size()));
                again = true;
                break;
            }
        }
    }
    return std::nullopt;
}

// True when any of the words occurs anywhere in text, as a plain byte substring.
template <typename Words>
bool Has(std::string_view text, const Words& words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// A braced list cannot deduce the template's Words parameter, so this overload names the type for
// the calls that pass literal lists.
bool Has(std::string_view text, std::initializer_list<std::string_view> words) {
    return Has<std::initializer_list<std::string_view>>(text, words);
}

// Used for place names, which count only when they open the group.
template <typename Words>
bool StartsWithAny(std::string_view text, const Words& words) {
    for (std::string_view word : words) {
        if (text.starts_with(word)) return true;
    }
    return false;
}

// Provinces, regions and the larger cities of the mainland: a group named after one holds its
// local stations.
constexpr std::string_view kPlaces[] = {
    "北京",   "天津",     "河北", "山西",     "内蒙古", "内蒙", "辽宁", "吉林", "黑龙江", "上海",
    "江苏",   "浙江",     "安徽", "福建",     "江西",   "山东", "河南", "湖北", "湖南",   "广东",
    "广西",   "海南",     "重庆", "四川",     "贵州",   "云南", "西藏", "陕西", "甘肃",   "青海",
    "宁夏",   "新疆",     "广州", "深圳",     "杭州",   "南京", "武汉", "成都", "西安",   "沈阳",
    "长沙",   "郑州",     "济南", "青岛",     "厦门",   "苏州", "宁波", "大连", "哈尔滨", "长春",
    "石家庄", "太原",     "合肥", "福州",     "南昌",   "南宁", "昆明", "贵阳", "兰州",   "西宁",
    "银川",   "乌鲁木齐", "拉萨", "呼和浩特", "海口",   "佛山", "东莞", "无锡", "温州"};

// The words of the common Chinese groups, for names no rule knows whole.
std::optional<int> KeywordRuleOf(std::string_view text) {
    // Simplified and traditional forms: lists from Hong Kong and Taiwan write the latter.
    static constexpr std::string_view kHongKongTaiwan[] = {"港澳", "港台", "香港", "台湾", "台灣",
                                                           "臺灣", "澳门", "澳門", "凤凰", "鳳凰"};
    // The tests run in this order and the first that holds wins. Radio words outrank everything,
    // so "香港电台" is 9, not 2. "凤凰卫视" is 2, because the Hong Kong and Taiwan words are tested before
    // "卫视".
    if (Has(text, {"广播", "廣播", "电台", "電台", "電臺"})) {
        // Within radio, foreign words are tested before Hong Kong and Taiwan ones. Radio with
        // neither kind of word is 8.
        if (Has(text, {"境外", "海外", "国外", "國外", "国际", "國際"})) return 10;  // 海外广播
        if (Has(text, kHongKongTaiwan)) return 9;                                    // 港台广播
        return 8;                                                                    // 国内广播
    }
    // text arrives folded, so the "cctv" prefix matches in any ASCII case.
    if (Has(text, {"央视", "央視", "中央"}) || text.starts_with("cctv")) return 0;
    if (Has(text, kHongKongTaiwan)) return 2;
    // A place counts only at the start: "广州新闻" is 1, while a place later in the name decides
    // nothing.
    if (Has(text, {"卫视", "衛視", "地方", "省级", "市级", "城市", "本地"}) || StartsWithAny(text, kPlaces))
        return 1;
    if (Has(text, {"国际", "國際", "海外", "境外", "国外", "國外"})) return 3;
    if (Has(text, {"电影", "電影", "影视", "影視", "电视剧", "電視劇", "剧场", "劇場", "影院"})) return 4;
    if (Has(text, {"音乐", "音樂", "mtv"})) return 5;
    if (Has(text, {"少儿", "少兒", "动画", "動畫", "卡通", "动漫", "動漫", "儿童", "兒童"})) return 11;
    return std::nullopt;
}

// Tries the exact name, then the name without tags and separators, with suffixes cut one by one,
// and last the keywords.
std::optional<int> DefaultOfOne(std::string_view folded) {
    if (auto exact = ExactRuleOf(folded)) return exact;
    std::string untagged = WithoutBracketedTags(folded);
    // When the tags were the whole name, nothing would be left to match, so only the bracket marks
    // are dropped instead.
    if (TrimSeparators(untagged).empty())
        untagged = WithoutBracketMarks(folded);  // "【央视】": the tag is the name
    const std::string_view plain = TrimSeparators(untagged);
    if (auto exact = TryUndecorated(plain, ExactRuleOf)) return exact;
    // Keywords are tested on the tag-free text before any suffix is cut, since Has finds a word
    // anywhere in it.
    return KeywordRuleOf(plain);
}

// Tries the whole group, then its ";"-separated parts.
template <typename Lookup>
std::optional<int> FindWithParts(std::string_view group, Lookup lookup) {
    // Only a group holding ";" is split. The parts are folded one by one, empty ones (from ";;" or
    // a trailing ";") are skipped, and the first part with a match decides. Under the built-in
    // rules "Movies;Music" fails whole, then "movies" gives 4.
    if (auto found = lookup(Fold(group))) return found;
    if (group.find(';') == std::string_view::npos) return std::nullopt;
    // at runs up to group.size() inclusive, so the last part, which has no ";" after it, is still
    // read. For that part end is clamped to the size.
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

// After trimming, only the lower-case "skip" gives kLeaveOut. Otherwise the text must be one or
// two decimal digits below kShownCategories, so "07" reads as 7, while "013", "-1" and "" give
// nothing.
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

// The group is everything before the last "=", so a group may itself hold "=": "a=b=4" maps group
// "a=b" to 4.
std::string CategoryMapping::Add(std::string_view rule) {
    const size_t equals = rule.rfind('=');
    if (equals == std::string_view::npos) return "a rule is GROUP=N, with N a category 0 to 12 or \"skip\"";
    const std::string group = Fold(rule.substr(0, equals));
    if (group.empty()) return "the rule names no group";
    const std::optional<int> category = ReadCategory(rule.substr(equals + 1));
    if (!category) return "the category must be 0 to 12 or \"skip\"";
    // Groups stay unique. Adding an existing group overwrites its category in place.
    for (auto& [known, value] : rules_) {
        if (known == group) {
            value = *category;
            return {};
        }
    }
    rules_.emplace_back(group, *category);
    return {};
}

// Reads the whole file, splits it at "\n" and numbers the lines from 1. Reading stops at the first
// bad rule, whose error names the file and line. Rules read before it stay added.
std::string CategoryMapping::AddFile(const std::filesystem::path& file) {
    std::string bytes;
    if (const LocalFile read = ReadLocalFile(file, bytes); read.outcome != LocalRead::Ok)
        return "cannot read the map file " + file.string() + ": " + read.reason;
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

// A folded text matches a rule only when it equals the rule's stored folded group.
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

std::optional<int> DefaultCategoryOf(std::string_view group) {
    return FindWithParts(group, [](const std::string& folded) { return DefaultOfOne(folded); });
}

}  // namespace lumora
