/*
 * Checks ReadCategoryNumber, which turns a category field into a double, against groups of text
 * and expected value. The tables fix how it reads: the longest leading number counts and the rest
 * is ignored, and blanks, tabs and line feeds drop out anywhere. E or D starts an exponent, &H and
 * &O start hexadecimal and octal, overflow gives an infinity, and text with no leading number
 * gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "catalogue/catalogue.h"

namespace lumora {
namespace {

struct NumberCase {
    std::u16string text;
    double value;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"';
    for (char16_t ch : c.text) {
        if (ch >= 0x20 && ch < 0x7F)
            *os << static_cast<char>(ch);
        else
            *os << "\\u" << std::hex << static_cast<int>(ch) << std::dec;
    }
    *os << "\" -> " << c.value;
}

class CategoryNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(CategoryNumber, ReadsAsExpected) {
    const NumberCase& c = GetParam();
    const double got = ReadCategoryNumber(c.text);
    // Infinities are compared exactly, sign included. Finite values are compared within
    // EXPECT_DOUBLE_EQ's few-ULP margin, so 1.5 from "15E-1" need not match to the last bit.
    if (std::isinf(c.value)) {
        EXPECT_EQ(got, c.value);
    } else {
        EXPECT_DOUBLE_EQ(got, c.value);
    }
}

const double kInfinity = std::numeric_limits<double>::infinity();

// Reading stops at anything that cannot continue the number: "1.2.3" is 1.2 and "1." is 1.
INSTANTIATE_TEST_SUITE_P(Decimal, CategoryNumber,
                         testing::Values(NumberCase{u"1", 1}, NumberCase{u"01", 1}, NumberCase{u"1.0", 1},
                                         NumberCase{u"1.", 1}, NumberCase{u"+1", 1}, NumberCase{u"-0", 0},
                                         NumberCase{u"-3", -3}, NumberCase{u"1.5", 1.5},
                                         NumberCase{u".5", 0.5}, NumberCase{u"1.2.3", 1.2},
                                         NumberCase{u"25", 25}, NumberCase{u"007", 7}));

// Blanks, tabs and line feeds vanish wherever they are, even inside the number.
INSTANTIATE_TEST_SUITE_P(Blanks, CategoryNumber,
                         testing::Values(NumberCase{u" 1", 1}, NumberCase{u"1 0", 10}, NumberCase{u"\t2", 2},
                                         NumberCase{u"2\n", 2}, NumberCase{u"- 3", -3},
                                         NumberCase{u"1 . 5", 1.5}, NumberCase{u"1 e 1", 10},
                                         NumberCase{u"& H 1 F", 31},
                                         NumberCase{u"1\r0", 1},  // a CR is not a blank
                                         NumberCase{u"\u30001", 0}, NumberCase{u"\u00A01", 0}));

// An exponent mark with no digits after it is ignored, so "1e+" is 1. "2E-400" underflows to 0,
// and "1e400" overflows to an infinity that keeps its sign.
INSTANTIATE_TEST_SUITE_P(Exponent, CategoryNumber,
                         testing::Values(NumberCase{u"1e0", 1}, NumberCase{u"1E1", 10}, NumberCase{u"1D0", 1},
                                         NumberCase{u"1d2", 100}, NumberCase{u"15E-1", 1.5},
                                         NumberCase{u"1e+1", 10}, NumberCase{u"1e", 1}, NumberCase{u"1e+", 1},
                                         NumberCase{u"1ex", 1}, NumberCase{u"2E-400", 0},
                                         NumberCase{u"1e400", kInfinity}, NumberCase{u"-1e400", -kInfinity}));

// The & form counts only at the very start with no sign, so "1&H1" reads 1 and "-&H1" reads 0.
// Digits end at the first one outside the base: "&H1G" is 1 and "&O8" is 0.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, CategoryNumber,
                         testing::Values(NumberCase{u"&H1", 1}, NumberCase{u"&h1A", 26},
                                         NumberCase{u"&Hff", 255}, NumberCase{u"&o7", 7},
                                         NumberCase{u"&O17", 15}, NumberCase{u"&O8", 0},
                                         NumberCase{u"&H1G", 1}, NumberCase{u"&", 0}, NumberCase{u"&H", 0},
                                         NumberCase{u"&X1", 0}, NumberCase{u"&17", 0}, NumberCase{u"1&H1", 1},
                                         NumberCase{u"-&H1", 0}));

// A sign or point alone is no number, a comma ends one, and full-width digits are not digits.
INSTANTIATE_TEST_SUITE_P(NotANumber, CategoryNumber,
                         testing::Values(NumberCase{u"", 0}, NumberCase{u"abc", 0}, NumberCase{u"1abc", 1},
                                         NumberCase{u"-", 0}, NumberCase{u".", 0}, NumberCase{u"+.e1", 0},
                                         NumberCase{u"1,5", 1}, NumberCase{u"\uFF11", 0},  // full-width digit
                                         NumberCase{u"\uFFFD", 0}, NumberCase{u"e5", 0}));

}  // namespace
}  // namespace lumora
