#include "catalogue/catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "catalogue/cp936.h"
#include "catalogue/local_file.h"

namespace lumora {
namespace {

// Positions are 16-bit counts: a separator found beyond this one cannot have 2
// added to it without overflow.
constexpr int kLastSeparatorPosition = 32765;
constexpr std::u16string_view kSeparator = u";;";

LoadReport Fatal(int line, std::string reason) {
    return {LoadOutcome::Fatal, line, std::move(reason)};
}

// 1-based position of the first separator at or after 1-based `start`; 0 if none.
int FindSeparator(std::u16string_view line, int start) {
    if (start < 1 || static_cast<size_t>(start) > line.size()) return 0;
    const size_t at = line.find(kSeparator, static_cast<size_t>(start - 1));
    return at == std::u16string_view::npos
               ? 0
               : static_cast<int>(std::min<size_t>(at + 1, std::numeric_limits<int>::max()));
}

// The substring of `length` characters from 1-based `start`; empty when start lies beyond the end.
std::u16string_view FieldAt(std::u16string_view line, int start, int length) {
    if (static_cast<size_t>(start) > line.size()) return {};
    return line.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

// Cuts one non-empty line into `row`, storing each field as soon as it is cut.
// Returns the failure, if any.
std::optional<std::string> CutFields(std::u16string_view line, CatalogueRow& row, double& categoryValue) {
    int p[4] = {};
    int from = 1;
    for (int& position : p) {
        position = FindSeparator(line, from);
        if (position > kLastSeparatorPosition) return "separator position beyond 32,765";
        from = position + 2;
    }
    // A missing separator is position 0, which makes the length of its field
    // negative; that is the one way such a line fails.
    const int length1 = p[0] - 1;
    if (length1 < 0) return "fewer than four \";;\" separators";
    const std::u16string_view category = line.substr(0, static_cast<size_t>(length1));
    row.category = Utf16ToUtf8(category);
    categoryValue = ReadCategoryNumber(category);
    std::string* const fields[] = {&row.spare, &row.title, &row.address};
    for (int f = 0; f < 3; ++f) {
        const int length = p[f + 1] - p[f] - 2;
        if (length < 0) return "fewer than four \";;\" separators";
        *fields[f] = Utf16ToUtf8(FieldAt(line, p[f] + 2, length));
    }
    const int kindStart = p[3] + 2;
    row.kind = Utf16ToUtf8(static_cast<size_t>(kindStart) > line.size()
                               ? std::u16string_view{}
                               : line.substr(static_cast<size_t>(kindStart - 1)));
    return std::nullopt;
}

// In place: a Catalogue is large, and the caller's copy may be the player's global table.
void Reset(Catalogue& out) {
    for (CatalogueRow& row : out.ChannelCatalogue) row = CatalogueRow{};
    out.CategoryStart.fill(0);
    out.filledRows = 0;
}

LoadReport Load(std::string_view bytes, Catalogue& out, RowTrace& trace) {
    Cp936Decoder decoder;
    if (!decoder.usable()) return Fatal(0, "no converter for code page 936 in the C library");

    std::u16string text;
    int row = -1;
    int physicalLine = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // A line ends at CR LF or at a lone CR; a lone LF stays in the line.
        const size_t cr = bytes.find('\r', pos);
        const std::string_view raw =
            bytes.substr(pos, cr == std::string_view::npos ? std::string_view::npos : cr - pos);
        ++physicalLine;
        pos = cr == std::string_view::npos ? bytes.size() : cr + 1;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        if (raw.empty()) continue;

        if (row == kCatalogueRows - 1)
            return Fatal(physicalLine, "more than " + std::to_string(kCatalogueRows) + " non-empty lines");
        ++row;
        decoder.Decode(raw, text);
        if (auto failure = CutFields(text, out.ChannelCatalogue[row], trace.categoryValue[row])) {
            return Fatal(physicalLine, std::move(*failure));
        }
        trace.line[row] = physicalLine;
        out.filledRows = static_cast<int16_t>(row + 1);
    }

    // Every row, the empty ones included (they read as 0), takes part in the scan.
    int expected = 0;
    for (int k = 0; k < kCatalogueRows; ++k) {
        if (trace.categoryValue[k] != expected) continue;
        if (expected >= kCategoryEntries) {
            return Fatal(trace.line[k], "category 26 found after categories 0 to 25 (at most 26 categories)");
        }
        out.CategoryStart[expected] = static_cast<int16_t>(k);
        trace.categoriesFound = ++expected;
    }
    return {};
}

// Only a file that does not exist is Missing; one that exists but cannot be
// opened or read, or is no regular file, or is too large, is a failure like any
// other.
LoadReport ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
    const LocalFile read = ReadLocalFile(file, bytes);
    switch (read.outcome) {
        case LocalRead::Ok:
            return {};
        case LocalRead::Missing:
            return {LoadOutcome::Missing, 0, "file not found"};
        case LocalRead::CannotOpen:
            return Fatal(0, "cannot open the file: " + read.reason);
        case LocalRead::Refused:
            return Fatal(0, read.reason);
        case LocalRead::CannotRead:
            break;
    }
    return Fatal(0, "cannot read the file: " + read.reason);
}

}  // namespace

LoadReport ReadCatalogueBytes(std::string_view cp936Bytes, Catalogue& out, RowTrace* trace) {
    try {
        Reset(out);
        RowTrace local;
        RowTrace& t = trace != nullptr ? *trace : local;
        t = RowTrace{};
        return Load(cp936Bytes, out, t);
    } catch (const std::bad_alloc&) {
        return Fatal(0, "out of memory");
    }
}

LoadReport ReadCatalogueFile(const std::filesystem::path& file, Catalogue& out, RowTrace* trace) {
    try {
        Reset(out);
        if (trace != nullptr) *trace = RowTrace{};
        std::string bytes;
        if (LoadReport failure = ReadWholeFile(file, bytes); failure.outcome != LoadOutcome::Ok)
            return failure;
        return ReadCatalogueBytes(bytes, out, trace);
    } catch (const std::bad_alloc&) {
        return Fatal(0, "out of memory");
    }
}

LoadReport ReadCatalogueBytes(std::string_view cp936Bytes, Catalogue& out) {
    return ReadCatalogueBytes(cp936Bytes, out, nullptr);
}

LoadReport ReadCatalogueFile(const std::filesystem::path& file, Catalogue& out) {
    return ReadCatalogueFile(file, out, nullptr);
}

RowKind ParseRowKind(std::string_view kind) {
    if (kind == "M") return RowKind::Stream;
    if (kind == "F") return RowKind::Page;
    return RowKind::Inert;
}

}  // namespace lumora
