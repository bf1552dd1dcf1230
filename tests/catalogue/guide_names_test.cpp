// Which names of a list and of a guide are one channel: real names as the lists and the
// aggregated Chinese guides write them, matched through the guide reader itself.
#include "catalogue/guide_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/guide.h"

namespace lumora {
namespace {

struct Fold {
    std::string name, key, unbranded;
};

TEST(GuideNames, FoldsAsTheMatchingRulesSay) {
    const Fold cases[] = {
        // The four ways lists write CCTV-1, and full width.
        {"CCTV-1 综合", "cctv1", ""},
        {"CCTV1", "cctv1", ""},
        {"CCTV 1", "cctv1", ""},
        {"CCTV-1综合", "cctv1", ""},
        {"ＣＣＴＶ－１", "cctv1", ""},
        {"CCTV-1综合 (1080p)", "cctv1", ""},
        {"CCTV-1 HD", "cctv1", ""},
        {"cctv-01", "cctv1", ""},
        // The number's own marks.
        {"CCTV-5+体育赛事", "cctv5+", ""},
        {"CCTV5+", "cctv5+", ""},
        {"CCTV5PLUS", "cctv5+", ""},
        {"CCTV-4K 超高清", "cctv4k", ""},
        {"CCTV4K", "cctv4k", ""},
        {"CCTV-16 4K", "cctv16/4k", ""},
        // CCTV-4's editions.
        {"CCTV-4 中文国际", "cctv4", ""},
        {"CCTV-4中文国际", "cctv4", ""},
        {"CCTV4欧洲", "cctv4欧洲", ""},
        {"CCTV-4 中文国际(欧洲)", "cctv4欧洲", ""},
        {"CCTV4美洲", "cctv4美洲", ""},
        {"CCTV4EUO", "cctv4欧洲", ""},
        {"CCTV4AME", "cctv4美洲", ""},
        // Provincial satellite channels and their tags.
        {"湖南卫视", "湖南卫视", ""},
        {"湖南卫视 高清", "湖南卫视", ""},
        {"湖南卫视HD", "湖南卫视", ""},
        {"湖南衛視", "湖南卫视", ""},
        {"东方卫视 [Geo-blocked]", "东方卫视", ""},
        // Brands that may be dropped.
        {"CCTV-风云足球", "cctv风云足球", "风云足球"},
        {"NewTV动作电影", "newtv动作电影", "动作电影"},
        {"SiTV法治天地", "sitv法治天地", "法治天地"},
        {"CCTV+ 1", "cctv+1", "+1"},
        // Not tags: a word ending in "hd" and a name that is only a tag.
        {"AXNHD", "axnhd", ""},
        {"高清", "高清", ""},
    };
    for (const Fold& c : cases) {
        const ChannelNameKey key = FoldChannelName(c.name);
        EXPECT_EQ(key.key, c.key) << c.name;
        EXPECT_EQ(key.unbranded, c.unbranded) << c.name;
    }
}

// A guide as the aggregated Chinese guides are: numbered ids, one display name each, and one
// programme a channel so a match can be seen.
std::string GuideOf(const std::vector<std::pair<std::string, std::string>>& channels) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const auto& [id, name] : channels) {
        xml += "<channel id=\"" + id + "\"><display-name lang=\"zh\">" + name + "</display-name></channel>\n";
    }
    for (const auto& [id, name] : channels) {
        xml += "<programme start=\"20260715190000 +0800\" stop=\"20260715193000 +0800\" channel=\"" + id +
               "\"><title>" + name + " 的节目</title></programme>\n";
    }
    return xml + "</tv>\n";
}

std::string MatchOf(const std::string& xml, const GuideQuestion& question) {
    GuideReader reader({question}, 1784113200);  // 2026-07-15 19:00 +0800
    EXPECT_TRUE(reader.Feed(xml) && reader.Finish()) << reader.error();
    return std::string(reader.Take().ChannelOf(0));
}

TEST(GuideNames, ListNamesMatchTheGuideChannelTheyAre) {
    std::vector<std::pair<std::string, std::string>> channels;
    for (int n = 1; n <= 17; ++n) channels.emplace_back(std::to_string(n), "CCTV" + std::to_string(n));
    channels.insert(channels.end(), {{"6+", "CCTV5+"},
                                     {"4k", "CCTV4K"},
                                     {"eu", "CCTV4EUO"},
                                     {"am", "CCTV4AME"},
                                     {"hn", "湖南卫视"},
                                     {"zj", "浙江卫视"},
                                     {"fy", "风云足球"},
                                     {"bjjs", "北京纪实"},
                                     {"cq", "重庆卫视"}});
    const std::string xml = GuideOf(channels);
    struct Case {
        std::string title, tvgName, expected;
    };
    std::vector<Case> cases;
    for (int n = 1; n <= 17; ++n) {
        cases.push_back({"CCTV-" + std::to_string(n), "", std::to_string(n)});
        cases.push_back({"CCTV " + std::to_string(n) + " 高清", "", std::to_string(n)});
    }
    const std::vector<Case> named = {
        {"CCTV-1 综合", "", "1"},
        {"CCTV1", "", "1"},
        {"CCTV 1", "", "1"},
        {"CCTV-1综合", "", "1"},
        {"CCTV-5+体育赛事", "", "6+"},
        {"CCTV-4K超高清", "", "4k"},
        {"CCTV-4 中文国际", "", "4"},
        {"CCTV4欧洲", "", "eu"},
        {"CCTV-4 中文国际(美洲)", "", "am"},
        {"湖南卫视 HD", "", "hn"},
        {"浙江衛視", "", "zj"},
        {"CCTV-风云足球", "", "fy"},
        // The tvg-name when the title says nothing the guide knows.
        {"第一频道", "重庆卫视", "cq"},
        // Names that must not match: a shared beginning, another edition, another channel.
        {"北京冬奥纪实", "", ""},
        {"CCTV-5体育 4K", "", ""},
        {"湖南卫视国际", "", ""},
        {"CCTV+ 1", "", ""},
        {"CCTV-18", "", ""},
    };
    cases.insert(cases.end(), named.begin(), named.end());
    for (const Case& c : cases) {
        GuideQuestion question;
        question.names.push_back(c.title);
        if (!c.tvgName.empty()) question.names.push_back(c.tvgName);
        EXPECT_EQ(MatchOf(xml, question), c.expected) << c.title;
    }
}

TEST(GuideNames, TvgIdComesFirstAndAShortNameLosesToNone) {
    const std::string xml = GuideOf({{"1", "CCTV1"}, {"CCTV1.cn", "中央一套"}, {"50", "北京纪实"}});
    GuideQuestion byId;
    byId.tvgId = "CCTV1.cn";
    byId.names = {"CCTV-1综合"};
    EXPECT_EQ(MatchOf(xml, byId), "CCTV1.cn") << "the tvg-id before the name";
    GuideQuestion unknownId;
    unknownId.tvgId = "nowhere";
    unknownId.names = {"CCTV-1综合"};
    EXPECT_EQ(MatchOf(xml, unknownId), "1") << "an id the guide lacks falls back to the name";
    GuideQuestion longer;
    longer.names = {"北京冬奥纪实"};
    EXPECT_EQ(MatchOf(xml, longer), "");
}

TEST(GuideNames, OneNameUnderSeveralIdsTakesTheOneWithProgrammes) {
    std::string xml =
        "<tv><channel id=\"a\"><display-name>CCTV1</display-name></channel>"
        "<channel id=\"b\"><display-name>CCTV-1</display-name></channel>"
        "<programme start=\"20260715190000 +0800\" stop=\"20260715193000 +0800\" channel=\"b\">"
        "<title>新闻联播</title></programme></tv>";
    GuideQuestion question;
    question.names = {"CCTV-1 综合"};
    EXPECT_EQ(MatchOf(xml, question), "b");
}

}  // namespace
}  // namespace lumora
