#include "catalogue/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/utf8.h"

namespace lumora {
namespace {

std::uint32_t Letters(std::string_view letters) {
    std::uint32_t mask = 0;
    for (char c : letters) mask |= 1u << (c - 'a');
    return mask;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

TEST(PinyinInitials, EveryReadingOfACharacterCounts) {
    struct Case {
        const char* character;
        const char* letters;
    };
    const std::vector<Case> cases = {
        {"湖", "h"},  {"南", "n"},   {"卫", "w"},
        {"视", "s"},  {"体", "tbc"}, {"育", "yz"},  // tǐ tī bèn cuì; yù zhòu yō
        {"行", "xh"},                               // xíng, háng, héng
        {"长", "cz"},                               // cháng, zhǎng
        {"阿", "ae"},                               // ā, ē: a reading that starts with a tone-marked vowel
        {"中", "z"},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        const char32_t code = NextCodePoint(c.character, at);
        EXPECT_EQ(PinyinInitials(code) & Letters(c.letters), Letters(c.letters)) << c.character;
        EXPECT_EQ(PinyinInitials(code) & ~Letters(c.letters), 0u) << c.character;
    }
    // Characters outside the table have no initials.
    for (char32_t code : {U'a', U'5', U'-', U'α', U'ア', U'\U0001F600'}) EXPECT_EQ(PinyinInitials(code), 0u);
}

TEST(FoldForSearch, FoldsWidthAndCaseAndDropsBlanksAndPunctuation) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const std::vector<Case> cases = {
        {"CCTV-5体育", "cctv5体育"},
        {"ＣＣＴＶ－５　体育", "cctv5体育"},
        {"  湖南 · 卫视！", "湖南卫视"},
        {"《新闻联播》（重播）", "新闻联播重播"},
        {"Radio 1: 音乐、资讯…", "radio1音乐资讯"},
        {"第〇套", "第〇套"},  // the ideographic zero is a number, not punctuation
        {"", ""},
        {"—— ！？ ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8(FoldForSearch(c.text)), c.folded) << c.text;
}

TEST(TitleMatches, SubstringWidthInitialsAndMixes) {
    struct Case {
        const char* title;
        const char* query;
        bool matches;
    };
    const std::vector<Case> cases = {
        // substrings, whatever the case, width, blanks and punctuation
        {"湖南卫视", "卫视", true},
        {"湖南卫视", "湖南卫视", true},
        {"CCTV-5体育", "cctv", true},
        {"CCTV-5体育", "CCTV 5", true},
        {"CCTV-5体育", "ＣＣＴＶ５", true},
        {"ＣＣＴＶ－５体育", "cctv-5", true},
        {"CCTV-5体育", "tv-5体", true},
        {"CCTV-5体育", "cctv6", false},
        {"湖南卫视", "湖北", false},
        // initials, alone and mixed with Latin letters, digits and characters
        {"湖南卫视", "hnws", true},
        {"湖南卫视", "HNWS", true},
        {"湖南卫视", "ws", true},
        {"湖南卫视", "nw", true},
        {"湖南卫视", "hnw s", true},
        {"湖南卫视", "hnwx", false},
        {"湖南卫视", "hws", false},  // initials must be consecutive characters
        {"CCTV-5体育", "cctv5", true},
        {"CCTV-5体育", "cctv5ty", true},
        {"CCTV-5体育", "5ty", true},
        {"湖南卫视", "hn卫视", true},
        {"湖南卫视", "湖nw视", true},
        {"银行频道", "yh", true},  // 行 as háng
        {"行走天下", "xz", true},  // 行 as xíng
        {"长城", "cc", true},
        {"长城", "zc", true},
        // a Latin letter of the title is only itself; a character without an entry only itself
        {"CCTV", "x", false},
        {"ΑΒΓ电台", "αβγ", false},  // only ASCII letters fold case
        {"ΑΒΓ电台", "ΑΒΓdt", true},
        {"アニメ", "アニメ", true},
        {"アニメ", "a", false},
        // nothing to look for
        {"湖南卫视", "", false},
        {"湖南卫视", " - ", false},
        {"卫视", "湖南卫视", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleMatches(c.title, c.query), c.matches) << c.title << " / " << c.query;
    }
}

Catalogue SmallCatalogue() {
    Catalogue catalogue;
    const std::vector<std::string> titles = {"湖南卫视", "CCTV-5体育", "", "浙江卫视", "湖北卫视", "end"};
    for (std::size_t i = 0; i < titles.size(); ++i) catalogue.ChannelCatalogue[i].title = titles[i];
    // Category 0: rows 0-1; category 1: rows 2-4 (row 2 untitled); row 5 is the end mark.
    catalogue.CategoryStart[1] = 2;
    for (int c = 2; c < kCategoryEntries; ++c) catalogue.CategoryStart[static_cast<std::size_t>(c)] = 0;
    catalogue.CategoryStart[2] = 5;
    return catalogue;
}

TEST(CatalogueSearch, FindsTitledRowsOfEveryCategoryInCatalogueOrder) {
    CatalogueSearch search;
    search.Index(SmallCatalogue());
    EXPECT_EQ(search.Size(), 4u);  // the untitled row and the end mark are not searched
    struct Case {
        const char* query;
        std::vector<std::int16_t> rows;
    };
    const std::vector<Case> cases = {
        {"ws", {0, 3, 4}}, {"卫视", {0, 3, 4}}, {"h", {0, 4}}, {"hbws", {4}},
        {"cctv5", {1}},    {"end", {}},         {"", {}},      {"没有", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(search.Find(c.query), c.rows) << c.query;
}

}  // namespace
}  // namespace lumora
