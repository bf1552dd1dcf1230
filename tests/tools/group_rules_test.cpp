// The built-in group rules against the group names real Chinese lists write, with the
// decorations they carry; and the same rules whether the list is M3U or TXT.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/import/importer.h"
#include "catalogue/import/mapping.h"
#include "catalogue/m3u.h"

namespace lumora::tool {
namespace {

struct GroupCase {
    const char* group;
    std::optional<int> category;  // none: no rule knows it, the channel goes where others go
};

// 0 推荐频道, 1 地方电视, 2 港台电视, 3 国外电视, 4 影视频道, 5 音乐电视, 7 精彩片断,
// 8 国内广播, 9 港台广播, 10 海外广播, 11 经典flash
const GroupCase kGroups[] = {
    // Central television, under every name lists give it.
    {"央视", 0},
    {"央视频道", 0},
    {"CCTV", 0},
    {"cctv频道", 0},
    {"CCTV【IPV6】", 0},
    {"央视高清", 0},
    {"央视-IPV6", 0},
    {"央视 (移动)", 0},
    {"【央视】", 0},
    {"中央电视台", 0},
    {"央视;卫视", 0},
    // Satellite, local, provinces and cities.
    {"卫视", 1},
    {"卫视频道", 1},
    {"卫视台", 1},
    {"卫视频道【高清】", 1},
    {"[IPV6]卫视", 1},
    {"省级卫视", 1},
    {"地方频道", 1},
    {"地方台", 1},
    {"城市台", 1},
    {"广东", 1},
    {"广东频道", 1},
    {"湖南台", 1},
    {"北京电视台", 1},
    {"内蒙古", 1},
    {"深圳", 1},
    {"上海频道【IPV6】", 1},
    // Hong Kong, Macau, Taiwan.
    {"港澳台", 2},
    {"港澳台频道", 2},
    {"港台频道", 2},
    {"香港", 2},
    {"香港台", 2},
    {"台湾频道", 2},
    {"凤凰卫视", 2},
    {"港澳臺", 2},
    {"臺灣頻道", 2},
    // The rest of the television.
    {"国际", 3},
    {"国际频道", 3},
    {"体育频道", 3},
    {"新闻频道", 3},
    {"电影", 4},
    {"电影频道", 4},
    {"影视", 4},
    {"影视频道", 4},
    {"电视剧", 4},
    {"电视剧频道", 4},
    {"電影", 4},
    {"電視劇", 4},
    {"音乐", 5},
    {"音乐频道", 5},
    {"综艺频道", 7},
    {"少儿", 11},
    {"少儿频道", 11},
    {"动画", 11},
    {"卡通频道", 11},
    // Radio: domestic, Hong Kong and Taiwan, abroad.
    {"广播", 8},
    {"综合广播", 8},
    {"音乐广播", 8},
    {"交通广播", 8},
    {"广播电台", 8},
    {"国内广播", 8},
    {"香港广播", 9},
    {"港台广播", 9},
    {"境外广播", 10},
    {"海外广播", 10},
    {"海外电台", 10},
    {"香港電台", 9},
    // English names stay as they were.
    {"News", 3},
    {"Movies", 4},
    {"Kids", 11},
    {"Radio", 10},
    // Unknown groups, and decorations with nothing left: no rule.
    {"购物", std::nullopt},
    {"Shop", std::nullopt},
    {"其他", std::nullopt},
    {"频道", std::nullopt},
    {"【IPV6】", std::nullopt},
    {"台", std::nullopt},
};

TEST(GroupRules, ChineseGroupNamesAndTheirVariants) {
    for (const GroupCase& c : kGroups) {
        EXPECT_EQ(DefaultCategoryOf(c.group), c.category) << c.group;
    }
}

// The same groups as M3U group-title and as TXT "#genre#" lines: every channel in the same
// category, and an unknown group where a channel without a group goes.
TEST(GroupRules, M3uAndTxtListsLandAlike) {
    std::string m3u = "#EXTM3U\n", txt;
    int n = 0;
    for (const GroupCase& c : kGroups) {
        const std::string title = "频道" + std::to_string(++n);
        const std::string address = "http://h/" + std::to_string(n);
        m3u += "#EXTINF:-1 group-title=\"" + std::string(c.group) + "\"," + title + "\n" + address + "\n";
        txt += std::string(c.group) + ",#genre#\n" + title + "," + address + "\n";
    }
    // A list is read as TXT only when it looks like one; each group of the table has one channel.
    ASSERT_TRUE(LooksLikeTxt(txt));
    std::map<std::string, std::vector<int>> landed;  // title -> categories, M3U's then TXT's
    for (const std::string& list : {m3u, txt}) {
        Importer importer({});
        importer.AddPlaylist("list", "list", ReadPlaylist(list));
        for (const CatalogueRow& row : importer.Rows()) {
            if (!row.title.empty()) landed[row.title].push_back(std::stoi(row.category));
        }
    }
    n = 0;
    for (const GroupCase& c : kGroups) {
        const std::string title = "频道" + std::to_string(++n);
        // "Radio" is a rule, not radio="true": it too goes where the rule says.
        const std::vector<int> expected(2, c.category.value_or(3));
        EXPECT_EQ(landed[title], expected) << c.group;
    }
}

}  // namespace
}  // namespace lumora::tool
