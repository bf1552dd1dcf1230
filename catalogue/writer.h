// Writing catalogue files that the player's loader reads back exactly: code
// page 936, CR LF line ends, five fields joined by ";;".
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "catalogue/catalogue.h"
#include "catalogue/cp936.h"

namespace lumora {

// UTF-8 to code page 936. A character counts as held only when it also reads
// back as itself, so whatever Encode accepts the loader returns unchanged.
class Cp936Encoder {
  public:
    Cp936Encoder();
    ~Cp936Encoder();
    Cp936Encoder(const Cp936Encoder&) = delete;
    Cp936Encoder& operator=(const Cp936Encoder&) = delete;

    // False when the C library has no converter for code page 936.
    bool usable() const { return handle_ != nullptr && decoder_.usable(); }

    bool CanHold(char32_t c);

    // Appends the bytes of `utf8` to `out`, leaving out the characters code
    // page 936 cannot hold (malformed UTF-8 is U+FFFD, which it cannot hold).
    // Returns how many were left out.
    int Encode(std::string_view utf8, std::string& out);

  private:
    const std::string& BytesOf(char32_t c);  // empty when not held

    void* handle_ = nullptr;  // iconv_t
    Cp936Decoder decoder_;
    std::unordered_map<char32_t, std::string> known_;
};

// Why a text cannot be written as a field as it is.
enum class FieldFault {
    None,
    LineBreak,          // CR ends the line; LF would join the next row to this one
    Separator,          // ";;" would split the field
    TrailingSemicolon,  // with the separator after it, the ";" would make ";;;" and cut the field short
    Unheld,             // a character code page 936 cannot hold
};

std::string_view Describe(FieldFault fault);

// `lastField`: the kind field, which runs to the end of the line and may hold
// ";;" and end with ";".
FieldFault FindFieldFault(std::string_view utf8, bool lastField, Cp936Encoder& encoder);

// Why `row` cannot be written as it is (a field fault, or a line whose last
// separator lies beyond the loader's 16-bit positions), or empty.
std::string RowFault(const CatalogueRow& row, Cp936Encoder& encoder);

// What RowFault would say of `row` with `line` added as one more channel line, for a `row` known to
// be sound: the line's own faults and the length, without reading the row's other lines again.
std::string ExtraLineFault(const CatalogueRow& row, std::string_view line, Cp936Encoder& encoder);

// Encodes `rows` as a catalogue file. Refuses (returns the reason, "row R:
// ...") rather than write any row that would not read back as it is: a field
// fault, more than 1001 rows, or a line whose separators lie beyond the
// loader's 16-bit positions.
std::string EncodeCatalogue(std::span<const CatalogueRow> rows, std::string& bytes, Cp936Encoder& encoder);

// Whether `catalogue` holds exactly `rows` from row 0 on.
bool HoldsRows(const Catalogue& catalogue, std::span<const CatalogueRow> rows);

// Who may read a file written. Shared: whoever could read the file it
// replaces (its permissions are kept), or, for a new file, what an ordinary new
// file allows (0666 less the umask). Private: the owner alone (0600), from
// before the first byte is written: the user's own list may hold cookies and
// passwords of the channels' sites.
enum class FileAccess { Shared, Private };

// Writes `bytes` to a new file beside `target`, flushes it to the disk and
// renames it to `target`, so an interrupted run leaves either the old file or
// the new one. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                FileAccess access = FileAccess::Shared);

}  // namespace lumora
