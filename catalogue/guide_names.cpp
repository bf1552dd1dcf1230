#include "catalogue/guide_names.h"

#include <algorithm>
#include <array>
#include <utility>

#include "catalogue/utf8.h"

namespace lumora {
namespace {

// Traditional characters that channel names use, with their simplified forms. No full table is
// at hand on the machines we build on; these are the ones the guides and lists of Hong Kong,
// Taiwan and Macau write in the names of channels the mainland guides also list.
constexpr std::array<std::pair<char32_t, char32_t>, 48> kSimplified = {{
    {U'亞', U'亚'}, {U'愛', U'爱'}, {U'東', U'东'}, {U'動', U'动'}, {U'兒', U'儿'}, {U'爾', U'尔'},
    {U'鳳', U'凤'}, {U'廣', U'广'}, {U'國', U'国'}, {U'華', U'华'}, {U'畫', U'画'}, {U'歡', U'欢'},
    {U'環', U'环'}, {U'際', U'际'}, {U'劇', U'剧'}, {U'紀', U'纪'}, {U'經', U'经'}, {U'濟', U'济'},
    {U'軍', U'军'}, {U'開', U'开'}, {U'樂', U'乐'}, {U'錄', U'录'}, {U'龍', U'龙'}, {U'門', U'门'},
    {U'農', U'农'}, {U'氣', U'气'}, {U'視', U'视'}, {U'數', U'数'}, {U'臺', U'台'}, {U'體', U'体'},
    {U'聽', U'听'}, {U'團', U'团'}, {U'灣', U'湾'}, {U'衛', U'卫'}, {U'聞', U'闻'}, {U'戲', U'戏'},
    {U'線', U'线'}, {U'學', U'学'}, {U'藝', U'艺'}, {U'優', U'优'}, {U'資', U'资'}, {U'訊', U'讯'},
    {U'綜', U'综'}, {U'電', U'电'}, {U'財', U'财'}, {U'購', U'购'}, {U'鐵', U'铁'}, {U'碼', U'码'},
}};

char32_t Simple(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;  // full-width ASCII
    if (c == 0x3000) c = U' ';
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    if (c < 0x3400) return c;
    for (const auto& [traditional, simplified] : kSimplified) {
        if (c == traditional) return simplified;
    }
    return c;
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'-' || c == U'_' || c == 0xB7 || c == 0x2022 || c == 0x30FB;
}

bool EndsWith(const std::u32string& text, std::u32string_view tail) {
    return text.size() >= tail.size() && std::u32string_view(text).substr(text.size() - tail.size()) == tail;
}

void TrimBlanksAtEnd(std::u32string& text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
}

// A trailing "[...]", "(...)", "（...）" or "【...】" that does not start the name.
bool DropBracketTag(std::u32string& text) {
    if (text.empty()) return false;
    char32_t open = 0;
    switch (text.back()) {
        case U']':
            open = U'[';
            break;
        case U')':
            open = U'(';
            break;
        case 0xFF09:
            open = 0xFF08;
            break;
        case U'】':
            open = U'【';
            break;
        default:
            return false;
    }
    const size_t at = text.rfind(open);
    if (at == std::u32string::npos || at == 0) return false;
    text.erase(at);
    return true;
}

// Words of picture quality at the end, which say how a source is sent, not which channel it is.
// "4K" is not among them: CCTV-4K and the provinces' 4K channels are channels of their own.
constexpr std::array<std::u32string_view, 16> kQualityTags = {
    U"超高清", U"高清",  U"超清",  U"标清", U"蓝光", U"fhd",  U"uhd",  U"hd",
    U"sd",     U"1080p", U"1080i", U"720p", U"576p", U"576i", U"hevc", U"h265"};

bool DropQualityTag(std::u32string& text) {
    for (std::u32string_view tag : kQualityTags) {
        if (text.size() <= tag.size() || !EndsWith(text, tag)) continue;
        // A Latin tag only where it is not the end of a word: "CCTV1HD", "湖南卫视 HD", not "AXNHD".
        const char32_t before = text[text.size() - tag.size() - 1];
        if (tag[0] < 0x80 && before >= U'a' && before <= U'z') continue;
        {
            text.erase(text.size() - tag.size());
            return true;
        }
    }
    return false;
}

std::string Utf8Of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// "cctv", blanks, a number and what right after it names a channel of its own.
bool CctvKey(const std::u32string& text, const std::u32string& whole, std::string& key) {
    if (text.rfind(U"cctv", 0) != 0) return false;
    size_t at = 4;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at >= text.size() || !IsDigit(text[at])) return false;
    while (at + 1 < text.size() && text[at] == U'0' && IsDigit(text[at + 1])) ++at;  // "CCTV-01"
    std::u32string out = U"cctv";
    while (at < text.size() && IsDigit(text[at])) out += text[at++];
    const std::u32string_view rest = std::u32string_view(text).substr(at);
    char32_t suffix = 0;
    if (rest.rfind(U"plus", 0) == 0 || rest.rfind(U"+", 0) == 0) {
        suffix = U'+';
    } else if (!rest.empty() && (rest[0] == U'k' || rest[0] == U'p') &&
               (rest.size() == 1 || !(rest[1] >= U'a' && rest[1] <= U'z'))) {
        suffix = rest[0];
    }
    if (suffix != 0) out += suffix;
    // Letters right after the number name another channel ("CCTV4EUO", "CCTV4AME"), never the
    // number's own: they are kept, the regions of CCTV-4 written as below.
    std::u32string_view letters = rest.substr(suffix == 0 ? 0 : (rest.rfind(U"plus", 0) == 0 ? 4 : 1));
    size_t run = 0;
    while (run < letters.size() && letters[run] >= U'a' && letters[run] <= U'z') ++run;
    letters = letters.substr(0, run);
    const auto says = [&](std::u32string_view word) { return whole.find(word) != std::u32string::npos; };
    // The overseas editions of CCTV-4 are other channels, however the name writes the region.
    if (says(U"美洲") || says(U"america") || letters == U"ame" || letters == U"am") {
        out += U"美洲";
    } else if (says(U"欧洲") || says(U"europe") || letters == U"euo" || letters == U"eu") {
        out += U"欧洲";
    } else if (!letters.empty()) {
        out += U"/";
        out += letters;
    }
    if (suffix != U'k' && rest.find(U"4k") != std::u32string_view::npos) out += U"/4k";
    key = Utf8Of(out);
    return true;
}

constexpr std::array<std::u32string_view, 5> kBrands = {U"cctv", U"newtv", U"ihot", U"sitv", U"tvb"};

}  // namespace

ChannelNameKey FoldChannelName(std::string_view utf8) {
    std::u32string whole;
    for (size_t at = 0; at < utf8.size();) whole += Simple(NextCodePoint(utf8, at));

    std::u32string text = whole;
    for (bool changed = true; changed;) {
        TrimBlanksAtEnd(text);
        changed = DropBracketTag(text) || DropQualityTag(text);
    }
    while (!text.empty() && IsBlank(text.front())) text.erase(0, 1);

    ChannelNameKey out;
    if (CctvKey(text, whole, out.key)) return out;

    std::u32string folded;
    for (char32_t c : text) {
        if (!IsBlank(c)) folded += c;
    }
    out.key = Utf8Of(folded);
    for (std::u32string_view brand : kBrands) {
        // At least two characters must be left: a brand and one letter is no name of its own.
        if (folded.size() >= brand.size() + 2 &&
            std::u32string_view(folded).substr(0, brand.size()) == brand && !IsDigit(folded[brand.size()])) {
            out.unbranded = Utf8Of(std::u32string_view(folded).substr(brand.size()));
            break;
        }
    }
    return out;
}

}  // namespace lumora
