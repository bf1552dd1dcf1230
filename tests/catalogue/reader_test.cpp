/*
 * Tests the catalogue reader, which cuts ";;"-separated lines into the rows of a Catalogue, counts
 * them in filledRows, fills the CategoryStart table and returns a LoadReport of outcome, line and
 * reason. Load runs ReadCatalogueBytes on a fresh catalogue and keeps the RowTrace, which records
 * each row's physical line and the number of categories found. Parameterised tables cover line
 * ends, separators, code page 936 decoding, fatal limits and the category start scan. A fixture
 * writes real files for ReadCatalogueFile, and a random test feeds arbitrary bytes to check that
 * the report and table stay within bounds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/catalogue/fixtures.h"

namespace lumora {
namespace {

using test::Lines;
using test::ManyRows;
using test::Row;

// Bundles the results of one read: the catalogue filled in place, the per-row trace and the
// report. The catalogue sits on the heap through make_unique, so returning Loaded moves a pointer
// instead of the table.
struct Loaded {
    std::unique_ptr<Catalogue> catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    LoadReport report;
};

Loaded Load(std::string_view bytes) {
    Loaded loaded;
    // The trace is passed here so tests can check row lines and categories found; the file tests
    // below call ReadCatalogueFile without one.
    loaded.report = ReadCatalogueBytes(bytes, *loaded.catalogue, &loaded.trace);
    return loaded;
}

std::vector<std::string> Fields(const CatalogueRow& row) {
    // The column order is the one used by the rows of every FieldCase table.
    return {row.category, row.spare, row.title, row.address, row.kind};
}

// ---- Lines and fields -------------------------------------------------------

// Names each instance of a table after its row.
struct CaseName {
    // gtest accepts only letters, digits and underscores in parameter names, so each case's name
    // must keep to those characters.
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& tested) const {
        return tested.param.name;
    }
};

struct FieldCase {
    const char* name;
    std::string bytes;
    std::vector<std::vector<std::string>> rows;  // category, spare, title, address, kind
    // Lines count from 1 and include empty lines, so a row's number is its physical line, not its
    // index.
    std::vector<int> lines;                      // physical line of each row
};

// gtest calls this overload when it prints a parameter, so failure output shows the case name
// instead of raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderFields : public testing::TestWithParam<FieldCase> {};

TEST_P(ReaderFields, FillsRowsInFileOrder) {
    const FieldCase& c = GetParam();
    const Loaded loaded = Load(c.bytes);
    ASSERT_EQ(loaded.report.outcome, LoadOutcome::Ok) << loaded.report.reason;
    ASSERT_EQ(loaded.catalogue->filledRows, static_cast<int>(c.rows.size()));
    for (size_t k = 0; k < c.rows.size(); ++k) {
        // Rows are filled densely in file order: the k-th non-empty line becomes
        // ChannelCatalogue[k].
        EXPECT_EQ(Fields(loaded.catalogue->ChannelCatalogue[k]), c.rows[k]) << "row " << k;
        EXPECT_EQ(loaded.trace.line[k], c.lines[k]) << "row " << k;
    }
    // Rows that no line fills stay empty in every column.
    EXPECT_EQ(Fields(loaded.catalogue->ChannelCatalogue[c.rows.size()]),
              std::vector<std::string>(5, std::string()));
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, ReaderFields,
    testing::Values(FieldCase{"CrLf",
                              "0;;a;;b;;c;;M\r\n1;;d;;e;;f;;F\r\n",
                              {{"0", "a", "b", "c", "M"}, {"1", "d", "e", "f", "F"}},
                              {1, 2}},
                    FieldCase{"LoneCr",
                              "0;;a;;b;;c;;M\r1;;d;;e;;f;;F\r",
                              {{"0", "a", "b", "c", "M"}, {"1", "d", "e", "f", "F"}},
                              {1, 2}},
                    FieldCase{"LastLineUnterminated",
                              "0;;a;;b;;c;;M\r\n1;;d;;e;;f;;F",
                              {{"0", "a", "b", "c", "M"}, {"1", "d", "e", "f", "F"}},
                              {1, 2}},
                    // A lone LF joins two lines into one: the kind takes in the LF and the whole second line.
                    FieldCase{"LoneLfStaysInLine",
                              "0;;a;;b;;c;;M\n1;;d;;e;;f;;F\r\n",
                              {{"0", "a", "b", "c", "M\n1;;d;;e;;f;;F"}},
                              {1}},
                    FieldCase{"LfBeforeCr",
                              "0;;a;;b;;c;;M\n\r\n1;;d;;e;;f;;F",
                              {{"0", "a", "b", "c", "M\n"}, {"1", "d", "e", "f", "F"}},
                              {1, 2}},
                    FieldCase{"LfInsideField", "0;;a\nb;;c;;d;;M", {{"0", "a\nb", "c", "d", "M"}}, {1}},
                    // Empty lines take no row but still count as lines.
                    FieldCase{"EmptyLinesSkipped",
                              "\r\n\r\n0;;a;;b;;c;;M\r\n\r\r\n1;;d;;e;;f;;F\r\n\r\n",
                              {{"0", "a", "b", "c", "M"}, {"1", "d", "e", "f", "F"}},
                              {3, 6}},
                    FieldCase{"CrCrIsTwoLines",
                              "0;;a;;b;;c;;M\r\r1;;d;;e;;f;;F",
                              {{"0", "a", "b", "c", "M"}, {"1", "d", "e", "f", "F"}},
                              {1, 3}}),
    CaseName());

// Separators are taken left to right without overlap, and only the first four cut. In
// FourSemicolons, "0" is followed by twelve semicolons: four separators use eight of them, leaving
// three empty fields and a kind of ";;;;".
INSTANTIATE_TEST_SUITE_P(
    Separators, ReaderFields,
    testing::Values(
        FieldCase{"AdjacentGiveEmptyFields", "0;;;;;;;;", {{"0", "", "", "", ""}}, {1}},
        FieldCase{"EmptyCategory", ";;s;;t;;a;;M", {{"", "s", "t", "a", "M"}}, {1}},
        // Five separators: the fifth stays in the kind, which then is neither M nor F.
        FieldCase{"FifthSeparatorInKind", "0;;s;;t;;a;;M;;x", {{"0", "s", "t", "a", "M;;x"}}, {1}},
        FieldCase{"TrailingSeparatorInKind", "0;;s;;t;;a;;M;;", {{"0", "s", "t", "a", "M;;"}}, {1}},
        // Separators never overlap: ";;;" is one separator and a ';' of the next field.
        FieldCase{"OddSemicolons", "0;;;s;;t;;;a;;M", {{"0", ";s", "t", ";a", "M"}}, {1}},
        FieldCase{"FourSemicolons", "0;;;;;;;;;;;;", {{"0", "", "", "", ";;;;"}}, {1}},
        FieldCase{"NotTrimmed", " 0 ;; s ;; t ;; a ;; M ", {{" 0 ", " s ", " t ", " a ", " M "}}, {1}},
        FieldCase{"TabsKept", "\t0;;\t;;t\t;;a;;M\t", {{"\t0", "\t", "t\t", "a", "M\t"}}, {1}}),
    CaseName());

// Bytes are decoded as code page 936 and stored as UTF-8. 0x80 becomes the euro sign, a lead byte
// with no valid trail becomes one U+FFFD, and a NUL byte stays in its field. The NUL row therefore
// needs the length constructor.
INSTANTIATE_TEST_SUITE_P(
    CodePage936, ReaderFields,
    testing::Values(FieldCase{"DoubleByteTitles",
                              Lines({Row("0", test::kGbkZhongWen), Row("1", test::kGbkPinDao)}),
                              {{"0", "s", "中文", "a", "M"}, {"1", "s", "频道", "a", "M"}},
                              {1, 2}},
                    FieldCase{"EuroSign", "0;;\x80;;t;;a;;M", {{"0", "€", "t", "a", "M"}}, {1}},
                    // A byte that starts no valid character becomes U+FFFD on its own and
                    // never swallows the separator or line end after it.
                    FieldCase{"InvalidBytesReplaced",
                              "0;;\x81;;\xFF\xFE;;a\x81;;M",
                              {{"0", "\uFFFD", "\uFFFD\uFFFD", "a\uFFFD", "M"}},
                              {1}},
                    FieldCase{"LeadByteBeforeLineEnd",
                              "0;;s;;t;;a;;M\x81\r\n1;;s;;t;;a;;M\xD6",
                              {{"0", "s", "t", "a", "M\uFFFD"}, {"1", "s", "t", "a", "M\uFFFD"}},
                              {1, 2}},
                    FieldCase{"NulByteKept",
                              std::string("0;;s\0x;;t;;a;;M", 15),
                              {{"0", std::string("s\0x", 3), "t", "a", "M"}},
                              {1}}),
    CaseName());

// ---- Failures ---------------------------------------------------------------

constexpr std::string_view kTooFewSeparators = "fewer than four \";;\" separators";
// The reasons are compared exactly with report.reason, so any change to the reader's wording must
// be mirrored in these strings.
constexpr std::string_view kTooManyLines = "more than 1001 non-empty lines";
constexpr std::string_view kCategory26 = "category 26 found after categories 0 to 25 (at most 26 categories)";
constexpr std::string_view kSeparatorTooFar = "separator position beyond 32,765";

struct FailureCase {
    const char* name;
    std::string bytes;
    int line;
    std::string_view reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ReaderFailures, EndsWithLineAndReason) {
    const FailureCase& c = GetParam();
    const Loaded loaded = Load(c.bytes);
    // A failure reports the physical line where reading stopped.
    EXPECT_EQ(loaded.report.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(loaded.report.line, c.line);
    EXPECT_EQ(loaded.report.reason, c.reason);
}

std::string WithEmptyLineFirst(std::string bytes) {
    return "\r\n" + bytes;
}

std::string Categories(int last) {
    std::vector<std::string> lines;
    for (int c = 0; c <= last; ++c) lines.push_back(Row(std::to_string(c)));
    return Lines(lines);
}

INSTANTIATE_TEST_SUITE_P(
    TooFewSeparators, ReaderFailures,
    testing::Values(
        FailureCase{"BlanksOnly", Lines({Row("0"), "   "}), 2, kTooFewSeparators},
        FailureCase{"NoSeparator", "x", 1, kTooFewSeparators},
        FailureCase{"OneSeparator", "0;;s", 1, kTooFewSeparators},
        FailureCase{"ThreeSeparators", Lines({Row("0"), "", "0;;s;;t;;a"}), 3, kTooFewSeparators},
        FailureCase{"SingleSemicolons", "0;s;t;a;M;", 1, kTooFewSeparators},
        FailureCase{"LoneCrCountsAsLineEnd", Row("0") + "\r" + Row("0") + "\r0;;;;;;", 3, kTooFewSeparators},
        FailureCase{"LoneLfDoesNotCount", Row("0") + "\n" + Row("0") + "\r\n0;;;;;;", 2, kTooFewSeparators},
        FailureCase{"AfterGoodRows", Lines({Row("0"), Row("0"), "", "", "bad"}), 5, kTooFewSeparators}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Limits, ReaderFailures,
    testing::Values(
        FailureCase{"Line1002", Lines(ManyRows(1002)), 1002, kTooManyLines},
        FailureCase{"Line1002AfterEmptyLine", WithEmptyLineFirst(Lines(ManyRows(1002))), 1003, kTooManyLines},
        // The check comes before the line is cut: a bad 1002nd line still fails as one too many.
        FailureCase{"BadLine1002", Lines(ManyRows(1001)) + "bad", 1002, kTooManyLines},
        FailureCase{"Category26", Categories(26), 27, kCategory26},
        FailureCase{"Category26AfterRepeats", Lines({Row("0"), Row("0")}) + Categories(26), 29, kCategory26},
        FailureCase{"FirstSeparatorAt32766", std::string(32765, 'x') + ";;s;;t;;a;;M", 1, kSeparatorTooFar},
        FailureCase{"FourthSeparatorAt32766", "0;;s;;t;;" + std::string(32756, 'a') + ";;M", 1,
                    kSeparatorTooFar},
        // Positions that do not matter to the line's cut still count.
        FailureCase{"FarSeparatorWithTooFew", "0;;" + std::string(32770, 'a') + ";;", 1, kSeparatorTooFar}),
    CaseName());

TEST(ReaderLimits, AcceptsBoundaryValues) {
    struct Case {
        const char* name;
        std::string bytes;
        int filledRows;
    };
    std::string twentyThousandChinese;
    // substr(0, 2) takes the first double-byte character of the fixture's title, so the loop
    // builds 40,000 bytes of 20,000 characters and the first separator falls at character 20,001.
    for (int i = 0; i < 20000; ++i) twentyThousandChinese += test::kGbkZhongWen.substr(0, 2);
    const Case cases[] = {
        {"Lines1001", Lines(ManyRows(1001)), 1001},
        {"Lines1001WithEmptyLines", "\r\n" + Lines(ManyRows(1001)) + "\r\n\r\n", 1001},
        {"FourthSeparatorAt32765", "0;;s;;t;;" + std::string(32755, 'a') + ";;M", 1},
        // Only separator positions are limited, not the length of the line.
        {"LongKind", Row("0", "t", std::string(70000, 'k')), 1},
        // Positions count characters: 20,000 double-byte characters are 40,000 bytes.
        {"PositionsCountCharacters", twentyThousandChinese + ";;s;;t;;a;;M", 1},
        {"Categories0To25", Categories(25), 26},
    };
    for (const Case& c : cases) {
        const Loaded loaded = Load(c.bytes);
        EXPECT_EQ(loaded.report.outcome, LoadOutcome::Ok) << c.name << ": " << loaded.report.reason;
        EXPECT_EQ(loaded.catalogue->filledRows, c.filledRows) << c.name;
    }
    // With categories 0 to 25 each on its own row, every CategoryStart entry equals its category
    // number.
    const Loaded all = Load(Categories(25));
    for (int c = 0; c < kCategoryEntries; ++c) EXPECT_EQ(all.catalogue->CategoryStart[c], c);
}

// ---- The CategoryStart scan -------------------------------------------------

struct ScanCase {
    const char* name;
    std::string bytes;
    // The test zero-fills the table and copies these leading entries in, so a short list asserts
    // that every later entry is 0.
    std::vector<int16_t> starts;  // leading entries; the rest must be 0
    // found is compared with trace.categoriesFound, which can differ from the number of nonzero
    // starts because category 0 may start at row 0.
    int found;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class Scan : public testing::TestWithParam<ScanCase> {};

TEST_P(Scan, FindsCategoryStarts) {
    const ScanCase& c = GetParam();
    const Loaded loaded = Load(c.bytes);
    ASSERT_EQ(loaded.report.outcome, LoadOutcome::Ok) << loaded.report.reason;
    std::array<int16_t, kCategoryEntries> expected{};
    std::copy(c.starts.begin(), c.starts.end(), expected.begin());
    EXPECT_EQ(loaded.catalogue->CategoryStart, expected);
    EXPECT_EQ(loaded.trace.categoriesFound, c.found);
}

std::string RowsOf(std::initializer_list<const char*> categories) {
    std::vector<std::string> lines;
    for (const char* category : categories) lines.push_back(Row(category));
    return Lines(lines);
}

// Each category is sought only after the row where the previous one started. In GapStopsScan
// (0,1,3,4,2), 2 is found at row 4, and then 3 is sought after row 4 and not found. In
// PassedCategoryJoinsCurrent (0,1,0,2), the second "0" is not sought again, so category 2 starts
// at row 3. In FractionMatchesNothing, "1.5" reads as neither 0 nor 1. In EmptyFile, empty row 0
// serves as category 0, so one category is found.
INSTANTIATE_TEST_SUITE_P(
    Consequences, Scan,
    testing::Values(ScanCase{"Ordinary", RowsOf({"0", "0", "1", "1", "1", "2", "3"}), {0, 2, 5, 6}, 4},
                    // A row of a category already passed counts as part of the current one.
                    ScanCase{"PassedCategoryJoinsCurrent", RowsOf({"0", "1", "0", "2"}), {0, 1, 3}, 3},
                    ScanCase{"StartOnlyAfterPreviousStart", RowsOf({"1", "0", "1"}), {1, 2}, 2},
                    // A gap stops the scan: nothing from the missing number upward is found.
                    ScanCase{"GapStopsScan", RowsOf({"0", "1", "3", "4", "2"}), {0, 1, 4}, 3},
                    ScanCase{"GapNeverFilled", RowsOf({"0", "1", "3", "4"}), {0, 1}, 2},
                    // With no row reading 0, the first empty row after the data becomes category 0.
                    ScanCase{"NoCategory0", RowsOf({"1", "2", "3"}), {3}, 1},
                    ScanCase{"NoCategory0EmptyLinesIrrelevant", "\r\n\r\n" + RowsOf({"1", "1"}), {2}, 1},
                    // The highest category found ends at the next entry, which is 0.
                    ScanCase{"HighestEndsAtZero", RowsOf({"0", "0", "1", "1"}), {0, 2}, 2},
                    ScanCase{"NumberForms",
                             RowsOf({"-0", "01", "2.0", " 3", "4e0", "5D0", "&H6", "&o7", "8\t", "9", "1 0"}),
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                             11},
                    ScanCase{"FractionMatchesNothing", RowsOf({"0", "1.5", "1"}), {0, 2}, 2},
                    ScanCase{"TextReadsAsZero", RowsOf({"abc", "1abc", "x"}), {0, 1}, 2},
                    ScanCase{"EmptyFile", "", {}, 1}, ScanCase{"OnlyEmptyLines", "\r\n\r\r\n", {}, 1}),
    CaseName());

// All 1001 rows read 1, and with every row filled no empty row is left to stand for category 0.
// Nothing is found and the table stays all zero.
TEST(ScanFullTable, NoRowReadsZeroAndNoEmptyRowIsLeft) {
    const Loaded loaded = Load(Lines(ManyRows(1001, "1")));
    ASSERT_EQ(loaded.report.outcome, LoadOutcome::Ok);
    EXPECT_EQ(loaded.catalogue->CategoryStart, (std::array<int16_t, kCategoryEntries>{}));
    EXPECT_EQ(loaded.trace.categoriesFound, 0);
}

// The row after 1000 rows of category 0 is index 1000, the last one filled, and it still starts
// category 1.
TEST(ScanFullTable, LastRowCanStartACategory) {
    std::vector<std::string> lines = ManyRows(1000, "0");
    lines.push_back(Row("1"));
    const Loaded loaded = Load(Lines(lines));
    ASSERT_EQ(loaded.report.outcome, LoadOutcome::Ok);
    EXPECT_EQ(loaded.catalogue->CategoryStart[1], 1000);
    EXPECT_EQ(loaded.trace.categoriesFound, 2);
}

// ---- Files ------------------------------------------------------------------

class ReaderFile : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name give each test its own folder, removed again in TearDown.
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("lumora-reader-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // Binary mode writes the bytes unchanged, so CR and LF reach the reader exactly as built.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
    // One catalogue serves every read in a test, which lets the reload test see whether old rows
    // survive.
    std::unique_ptr<Catalogue> catalogue_ = std::make_unique<Catalogue>();
};

TEST_F(ReaderFile, MissingFileIsMissing) {
    const LoadReport report = ReadCatalogueFile(dir_ / "DEZUV.dll", *catalogue_);
    EXPECT_EQ(report.outcome, LoadOutcome::Missing);
    EXPECT_EQ(report.line, 0);
}

TEST_F(ReaderFile, AFolderIsFatal) {
    std::filesystem::create_directory(dir_ / "DEZUV.dll");
    const LoadReport report = ReadCatalogueFile(dir_ / "DEZUV.dll", *catalogue_);
    EXPECT_EQ(report.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(report.reason, "not a regular file");
}

TEST_F(ReaderFile, ReadsTheFileLikeItsBytes) {
    // The empty line takes no row, so the Row("2", ...) line fills ChannelCatalogue[2], and
    // category 2 starts there.
    const std::string bytes = Lines({Row("0", test::kGbkZhongWen), Row("1"), "", Row("2", "", "F")});
    const LoadReport report = ReadCatalogueFile(Write("DEZUV.dll", bytes), *catalogue_);
    ASSERT_EQ(report.outcome, LoadOutcome::Ok) << report.reason;
    EXPECT_EQ(catalogue_->filledRows, 3);
    EXPECT_EQ(catalogue_->ChannelCatalogue[0].title, "中文");
    EXPECT_EQ(catalogue_->ChannelCatalogue[2].kind, "F");
    EXPECT_EQ(catalogue_->CategoryStart[2], 2);

    const LoadReport bad = ReadCatalogueFile(Write("bad.dll", Lines({Row("0"), "", "0;;x"})), *catalogue_);
    EXPECT_EQ(bad.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(bad.line, 3);
}

TEST_F(ReaderFile, ReloadingClearsThePreviousCatalogue) {
    ASSERT_EQ(ReadCatalogueFile(Write("a.dll", Lines({Row("0"), Row("1"), Row("2")})), *catalogue_).outcome,
              LoadOutcome::Ok);
    ASSERT_EQ(ReadCatalogueFile(Write("b.dll", Lines({Row("0")})), *catalogue_).outcome, LoadOutcome::Ok);
    // The second file fills only row 0, so row 1's title and CategoryStart[1] from the three-row
    // file must be gone.
    EXPECT_EQ(catalogue_->filledRows, 1);
    EXPECT_EQ(catalogue_->ChannelCatalogue[1].title, "");
    EXPECT_EQ(catalogue_->CategoryStart[1], 0);
}

// ---- Any bytes at all -------------------------------------------------------

// Random catalogues rich in separators, line ends and double-byte lead bytes:
// the reader must neither crash nor break its own bounds (the sanitizer build
// watches the memory side).
TEST(ReaderRobustness, AnyBytesGiveAConsistentReport) {
    // A fixed seed feeds the same 3000 inputs on every run, so a failing round can be replayed by
    // its number.
    std::mt19937 generator(20240601);
    // Repeated semicolons and the line-end characters make separators and line breaks common, and
    // the high bytes act as lead and invalid bytes for code page 936.
    const std::string alphabet = std::string(";;;;\r\n\r01 \t&Hh.eD-") + "\x81\xD6\xD0\xFF\x80\x3B";
    for (int round = 0; round < 3000; ++round) {
        // Each input is 0 to 399 bytes long.
        std::string bytes(generator() % 400, '\0');
        for (char& b : bytes) {
            // One byte in four comes from the full byte range, and the rest come from the
            // alphabet.
            b = generator() % 4 == 0 ? static_cast<char>(generator() % 256)
                                     : alphabet[generator() % alphabet.size()];
        }
        const Loaded loaded = Load(bytes);
        // Bytes never give Missing, which only a file read reports.
        ASSERT_NE(loaded.report.outcome, LoadOutcome::Missing);
        ASSERT_LE(loaded.catalogue->filledRows, kCatalogueRows);
        if (loaded.report.outcome == LoadOutcome::Fatal) {
            ASSERT_GE(loaded.report.line, 1) << "round " << round;
            ASSERT_FALSE(loaded.report.reason.empty());
        }
        // Every start must index a real row, whatever the input.
        for (int16_t start : loaded.catalogue->CategoryStart) {
            ASSERT_GE(start, 0);
            ASSERT_LT(start, kCatalogueRows);
        }
    }
}

}  // namespace
}  // namespace lumora
