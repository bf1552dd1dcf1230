/*
 * Turns catalogue rows into the bytes the loader reads: five fields per row joined by ";;",
 * encoded in code page 936, each row ended by CRLF. Before encoding, each field is checked for
 * line breaks, separators and characters the code page cannot hold, and the row for the loader's
 * length limit. Cp936Encoder wraps an iconv handle and caches, per code point, bytes that
 * round-trip through the loader's decoder, so CanHold, Encode and FindFieldFault agree. HoldsRows
 * compares a loaded catalogue with rows, and WriteFileAtomically replaces a file through a synced
 * temporary in the same folder.
 */
#include "catalogue/writer.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/utf8.h"

namespace lumora {
namespace {

// The loader counts positions in UTF-16 units and fails past this one.
constexpr size_t kLastSeparatorPosition = 32765;

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    // A code point from U+10000 up takes a surrogate pair, two units; a malformed byte counts as
    // one U+FFFD unit.
    for (size_t at = 0; at < utf8.size();) units += NextCodePoint(utf8, at) >= 0x10000 ? 2 : 1;
    return units;
}

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Cp936Encoder::Cp936Encoder() {
    // The same code page names, in the same order, as the loader's decoder.
    for (const char* name : {"CP936", "GBK"}) {
        // Converts from UTF-32LE, so BytesOf feeds each code point as four little-endian bytes;
        // the first name that opens is kept.
        iconv_t cd = iconv_open(name, "UTF-32LE");
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            handle_ = cd;
            return;
        }
    }
}

Cp936Encoder::~Cp936Encoder() {
    if (handle_ != nullptr) iconv_close(static_cast<iconv_t>(handle_));
}

const std::string& Cp936Encoder::BytesOf(char32_t c) {
    auto [entry, added] = known_.try_emplace(c);
    // try_emplace stores an empty string first, so a character that fails any step below is cached
    // as unheld and never converted again.
    if (!added || handle_ == nullptr) return entry->second;
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                  static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
    char bytes[8];
    char* inPtr = in;
    size_t inLeft = sizeof in;
    char* outPtr = bytes;
    size_t outLeft = sizeof bytes;
    iconv_t cd = static_cast<iconv_t>(handle_);
    // Resets the conversion state so that nothing left from an earlier conversion affects this
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Any error, or input left unconverted, leaves the cached entry empty.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        return entry->second;
    }
    const std::string_view encoded(bytes, static_cast<size_t>(outPtr - bytes));
    std::u16string back;
    decoder_.Decode(encoded, back);
    std::string utf8;
    AppendUtf8(utf8, c);
    // Bytes are kept only when the loader's decoder reads them back as the same character, so a
    // mapping that does not round-trip counts as unheld.
    if (Utf16ToUtf8(back) == utf8) entry->second = encoded;
    return entry->second;
}

bool Cp936Encoder::CanHold(char32_t c) {
    if (c < 0x80) return true;
    return !BytesOf(c).empty();
}

int Cp936Encoder::Encode(std::string_view utf8, std::string& out) {
    int unheld = 0;
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const char32_t c = NextCodePoint(utf8, at);
        if (c < 0x80 && at - from == 1) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const std::string& bytes = BytesOf(c);
        // An unheld character is left out of the output and only counted; EncodeCatalogue checks
        // every row with RowFault before encoding it.
        if (bytes.empty()) {
            ++unheld;
        } else {
            out += bytes;
        }
    }
    return unheld;
}

std::string_view Describe(FieldFault fault) {
    switch (fault) {
        case FieldFault::None:
            return "none";
        case FieldFault::LineBreak:
            return "holds a line break";
        case FieldFault::Separator:
            return "holds the separator \";;\"";
        case FieldFault::TrailingSemicolon:
            return "ends with \";\", which runs into the separator after it";
        case FieldFault::Unheld:
            return "holds characters that code page 936 cannot hold";
    }
    return "unknown";
}

FieldFault FindFieldFault(std::string_view utf8, bool lastField, Cp936Encoder& encoder) {
    if (utf8.find_first_of("\r\n") != std::string_view::npos) return FieldFault::LineBreak;
    // The last field ends the line, so ";;" or a trailing ";" in it cannot be taken for a
    // separator.
    if (!lastField) {
        if (utf8.find(";;") != std::string_view::npos) return FieldFault::Separator;
        if (utf8.ends_with(';')) return FieldFault::TrailingSemicolon;
    }
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const char32_t c = NextCodePoint(utf8, at);
        // A rejected byte decodes to U+FFFD, so it is recognised by its one-byte length rather
        // than left to CanHold.
        const bool malformed = c == kReplacementCharacter && at - from == 1;
        if (malformed || !encoder.CanHold(c)) return FieldFault::Unheld;
    }
    return FieldFault::None;
}

std::string RowFault(const CatalogueRow& row, Cp936Encoder& encoder) {
    static constexpr const char* kFieldNames[] = {"category", "spare", "title", "address", "kind"};
    const std::string* fields[] = {&row.category, &row.spare, &row.title, &row.address, &row.kind};
    size_t position = 0;  // of the last separator, in the loader's units
    for (int f = 0; f < 5; ++f) {
        const FieldFault fault = FindFieldFault(*fields[f], f == 4, encoder);
        if (fault != FieldFault::None)
            return "the " + std::string(kFieldNames[f]) + " " + std::string(Describe(fault));
        // Adds each field's UTF-16 length plus 1 after the category and 2 after the others: with
        // category 3, spare 0, title 4 and address 10 units, position goes 4, 6, 12, 24.
        if (f < 4) position += Utf16Length(*fields[f]) + (f == 0 ? 1 : 2);
    }
    if (position > kLastSeparatorPosition) {
        return "the line is too long for the player (its last \";;\" at " + std::to_string(position) +
               ", the most is 32,765)";
    }
    return {};
}

std::string ExtraLineFault(const CatalogueRow& row, std::string_view line, Cp936Encoder& encoder) {
    // A line between others: no ";;", and no ";" at its end, which the separator after the field
    // would join.
    if (const FieldFault fault = FindFieldFault(line, false, encoder); fault != FieldFault::None)
        return "the address " + std::string(Describe(fault));
    // As in RowFault, but the address counts its length plus 1, followed by this line's length
    // plus 2.
    const size_t position = Utf16Length(row.category) + 1 + Utf16Length(row.spare) + 2 +
                            Utf16Length(row.title) + 2 + Utf16Length(row.address) + 1 + Utf16Length(line) + 2;
    if (position > kLastSeparatorPosition) {
        return "the line is too long for the player (its last \";;\" at " + std::to_string(position) +
               ", the most is 32,765)";
    }
    return {};
}

std::string EncodeCatalogue(std::span<const CatalogueRow> rows, std::string& bytes, Cp936Encoder& encoder) {
    bytes.clear();
    // Checked first, so an impossible conversion is reported before any row is looked at.
    if (!encoder.usable()) return "no converter for code page 936 in the C library";
    if (rows.size() > static_cast<size_t>(kCatalogueRows)) {
        return std::to_string(rows.size()) + " rows: the player reads at most " +
               std::to_string(kCatalogueRows);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const CatalogueRow& row = rows[k];
        // Rows are checked as they are encoded, so on a fault bytes holds only the rows before it
        // and the returned text names the row.
        if (std::string fault = RowFault(row, encoder); !fault.empty()) {
            return "row " + std::to_string(k) + ": " + fault;
        }
        const std::string* fields[] = {&row.category, &row.spare, &row.title, &row.address, &row.kind};
        for (int f = 0; f < 5; ++f) {
            if (f > 0) bytes += ";;";
            encoder.Encode(*fields[f], bytes);
        }
        // CRLF ends every row, the last one included.
        bytes += "\r\n";
    }
    return {};
}

bool HoldsRows(const Catalogue& catalogue, std::span<const CatalogueRow> rows) {
    if (rows.size() > static_cast<size_t>(kCatalogueRows)) return false;
    // filledRows must equal the number of rows, so a catalogue with extra rows differs even when
    // the first rows match.
    if (catalogue.filledRows != static_cast<int>(rows.size())) return false;
    for (size_t k = 0; k < rows.size(); ++k) {
        const CatalogueRow& a = catalogue.ChannelCatalogue[k];
        const CatalogueRow& b = rows[k];
        if (a.category != b.category || a.spare != b.spare || a.title != b.title || a.address != b.address ||
            a.kind != b.kind)
            return false;
    }
    return true;
}

std::string WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                FileAccess access) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // The temporary sits beside the target so that rename stays within one file system; mkstemp
    // replaces the six X's with a unique suffix and opens the file.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return ErrnoText(("cannot create a file in " + folder.string()).c_str());
    const auto fail = [&](const char* what) {
        std::string error = ErrnoText(what);
        ::close(fd);
        ::unlink(temporary.c_str());
        return error;
    };
    // mkstemp makes the file private (0600), which a private file stays.
    if (access == FileAccess::Shared) {
        mode_t mode = 0;
        // Shared keeps an existing regular file's permission bits; otherwise it uses 0666 minus
        // the process umask.
        if (struct stat old{}; ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            mode = old.st_mode & 0777;
        } else {
            // umask can only be read by setting it, so it is set to 0 and restored at once.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0) return fail("cannot set the file's mode");
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            // An interrupted write is retried, and a short write advances done and loops for the
            // rest.
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<size_t>(wrote);
    }
    // Syncing before the rename means the target name is not moved onto contents still only in
    // memory.
    if (::fsync(fd) != 0) return fail("cannot flush to the disk");
    // fd is closed here directly rather than through fail, which would close it a second time.
    if (::close(fd) != 0) {
        std::string error = ErrnoText("cannot close");
        ::unlink(temporary.c_str());
        return error;
    }
    // rename swaps the target in one step, so readers see either the old file or the new one.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        std::string error = ErrnoText(("cannot rename into " + target.string()).c_str());
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

}  // namespace lumora
