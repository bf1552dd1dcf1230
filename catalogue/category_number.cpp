// The category field is read the way catalogue authors have always written it:
// leniently, so "01", "1.0" and " 1" all mean category 1, and anything that is
// not a number means 0.
#include <charconv>
#include <limits>
#include <string>

#include "catalogue/catalogue.h"

namespace lumora {
namespace {

bool IsIgnored(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int DigitValue(char16_t c, int radix) {
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    return v < radix ? v : -1;
}

double ReadRadixInteger(std::u16string_view digits, int radix) {
    double value = 0;
    for (char16_t c : digits) {
        const int d = DigitValue(c, radix);
        if (d < 0) break;
        value = value * radix + d;
    }
    return value;
}

// Reads sign, digits, point, digits and exponent from the start of `s`, which
// holds no blanks any more.
double ReadDecimal(std::u16string_view s) {
    std::string number;  // ASCII copy in the form std::from_chars accepts
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    bool anyDigit = false;
    for (; i < s.size() && IsDigit(s[i]); ++i, anyDigit = true) number.push_back(static_cast<char>(s[i]));
    if (i < s.size() && s[i] == u'.') {
        number.push_back('.');
        for (++i; i < s.size() && IsDigit(s[i]); ++i, anyDigit = true)
            number.push_back(static_cast<char>(s[i]));
    }
    if (!anyDigit) return 0;

    bool exponentNegative = false;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) {
            exponentNegative = s[j] == u'-';
            exponent.push_back(static_cast<char>(s[j++]));
        }
        if (j < s.size() && IsDigit(s[j])) {
            for (; j < s.size() && IsDigit(s[j]); ++j) exponent.push_back(static_cast<char>(s[j]));
            number += exponent;
        }
    }

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too small reads as 0, too large as infinity: neither is a category number.
        value = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

}  // namespace

double ReadCategoryNumber(std::u16string_view text) {
    std::u16string s;
    s.reserve(text.size());
    for (char16_t c : text) {
        if (!IsIgnored(c)) s.push_back(c);
    }
    if (!s.empty() && s[0] == u'&') {
        if (s.size() >= 2 && (s[1] == u'H' || s[1] == u'h'))
            return ReadRadixInteger(std::u16string_view(s).substr(2), 16);
        if (s.size() >= 2 && (s[1] == u'O' || s[1] == u'o'))
            return ReadRadixInteger(std::u16string_view(s).substr(2), 8);
        return 0;
    }
    return ReadDecimal(s);
}

}  // namespace lumora
