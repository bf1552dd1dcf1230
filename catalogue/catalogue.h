// The channel catalogue: the file DEZUV.dll read once at start-up into a fixed
// table of rows, and the first row of each category derived from it. Navigation
// and playback read only these two tables.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/grid_shape.h"

namespace lumora {

inline constexpr int kCategoryEntries = 26;  // CategoryStart 0..25

// One channel; the texts are UTF-8, converted from the file's code page 936.
struct CatalogueRow {
    std::string category, spare, title, address, kind;
};

// What a click on a row does, read from its kind field: "M" plays the address (a stream), "F"
// opens it as a web page; any other text, "m" or "M " included, does nothing.
enum class RowKind { Stream, Page, Inert };
RowKind ParseRowKind(std::string_view kind);

struct Catalogue {
    std::array<CatalogueRow, kCatalogueRows> ChannelCatalogue{};
    // First row of each category; categories the scan did not find stay 0.
    std::array<int16_t, kCategoryEntries> CategoryStart{};
    int16_t filledRows = 0;  // how many rows the file filled (for the tool; the player ignores it)
};

enum class LoadOutcome { Ok, Missing, Fatal };

struct LoadReport {
    LoadOutcome outcome = LoadOutcome::Ok;
    int line = 0;        // physical line (1-based; CR LF and lone CR end lines) of the failure; 0 if none
    std::string reason;  // English, one phrase, fit to follow "file:line: "
};

// What a catalogue author's tool needs beyond the two tables: where each row
// came from and how the scan read its category.
struct RowTrace {
    std::array<int, kCatalogueRows> line{};              // physical line of each filled row, 0 if unfilled
    std::array<double, kCatalogueRows> categoryValue{};  // numeric reading of column category
    int categoriesFound = 0;                             // categories 0..categoriesFound-1 have a start
};

// Both read the whole catalogue into `out` (reset first). They never throw,
// never exit and never print: every failure comes back in the report. After a
// failure `out` holds what was read up to it.
LoadReport ReadCatalogueFile(const std::filesystem::path& file, Catalogue& out);
LoadReport ReadCatalogueBytes(std::string_view cp936Bytes, Catalogue& out);
LoadReport ReadCatalogueFile(const std::filesystem::path& file, Catalogue& out, RowTrace* trace);
LoadReport ReadCatalogueBytes(std::string_view cp936Bytes, Catalogue& out, RowTrace* trace);

// The numeric reading of the category field: blanks, tabs and line feeds
// anywhere are ignored; then an optional sign, digits, a decimal point with
// digits and an exponent (E or D), or "&H" / "&O" with a hexadecimal or octal
// integer. Reading stops at the first character that cannot continue the
// number; text without a number reads as 0.
double ReadCategoryNumber(std::u16string_view text);

}  // namespace lumora
