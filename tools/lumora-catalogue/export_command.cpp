/*
 * Turns a loaded catalogue into an M3U playlist for the export-m3u command. ExportM3u walks the
 * shown categories in row order and skips web pages, placeholders and rows that are not titled
 * streams. For each line of every other channel it writes an #EXTINF entry carrying the guide
 * attributes read from the row's spare field, any VLC options and an #EXTHTTP header object,
 * followed by the address. Each field passes through Blanked, UrlLine or OptionValue before it
 * reaches the playlist. The command reads -o and FILE, refuses an output that is the input, and
 * loads FILE with the player's loader. It writes the playlist to the file or to standard output,
 * and the counts to standard error.
 */
#include "tools/lumora-catalogue/export_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/grid_shape.h"
#include "catalogue/guide_fields.h"
#include "catalogue/stream_address.h"
#include "catalogue/writer.h"
#include "tools/lumora-catalogue/check.h"
#include "catalogue/import/files.h"
#include "tools/lumora-catalogue/json.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

constexpr std::string_view kName = "export-m3u";
constexpr std::string_view kUsage =
    "usage: lumora-catalogue export-m3u [-o PLAYLIST] FILE\n"
    "Writes the channels of catalogue FILE as a UTF-8 M3U playlist (to standard output\n"
    "without -o), with the category captions as group-title. Web pages (kind F) are left out.\n";

bool IsRadio(int category) {
    return category >= 8 && category <= 10;  // 国内广播, 港台广播, 海外广播
}

// An attribute with its value quoted. M3U has no escape for a quote inside a
// quoted value: a value holding '"' is put in single quotes, which the importer
// reads too; only a value holding both kinds loses its double quotes.
std::string Attribute(std::string_view name, std::string_view value) {
    // Example: a"b becomes name='a"b'. A value holding both a"b and ' is written as name="a'b'c",
    // with its double quotes turned into single ones.
    const bool doubleQuote = value.find('"') != std::string_view::npos;
    if (doubleQuote && value.find('\'') == std::string_view::npos) {
        return " " + std::string(name) + "='" + std::string(value) + "'";
    }
    std::string out(value);
    for (char& c : out) {
        if (c == '"') c = '\'';
    }
    return " " + std::string(name) + "=\"" + out + "\"";
}

// No control character of a field may reach the playlist: a line break would
// start a line of its own.
std::string Blanked(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Tab, newline and carriage return all become a space, so a title that holds "A\nB" is
        // written as "A B".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
}

std::string UrlLine(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are percent-encoded, with the high nibble and then the low nibble as hex
        // digits; a line feed 0x0A becomes "%0A". All other bytes, UTF-8 included, pass through
        // unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// A #EXTVLCOPT value, in quotes where the importer would otherwise lose blanks
// at its edges or quotes around it.
std::string OptionValue(std::string_view value) {
    // front() and back() need a non-empty value; both callers pass one only after checking that it
    // is not empty.
    const bool edge =
        value.front() == ' ' || value.back() == ' ' || value.front() == '\t' || value.back() == '\t';
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return edge || quoted ? "\"" + std::string(value) + "\"" : std::string(value);
}

bool IsPlaceholder(const CatalogueRow& row) {
    return row.title.empty() && row.address.empty() && row.kind.empty();
}

}  // namespace

std::string ExportM3u(const Catalogue& catalogue, ExportCounts& counts) {
    std::string out = "#EXTM3U";
    // Several guide addresses are joined with commas into a single x-tvg-url attribute, which is
    // blanked like every other field.
    if (const std::vector<std::string> guides = ReadListGuides(catalogue); !guides.empty()) {
        std::string joined;
        for (const std::string& guide : guides) joined += (joined.empty() ? "" : ",") + guide;
        out += Attribute("x-tvg-url", Blanked(joined));
    }
    out += "\n";
    for (int c = 0; c < kShownCategories; ++c) {
        // CategoryStart[c] to CategoryStart[c + 1] is category c's run of rows, so the channels
        // come out grouped by category and in row order.
        for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
            const CatalogueRow& row = catalogue.ChannelCatalogue[k];
            const RowKind kind = ParseRowKind(row.kind);
            // Pages are counted before the placeholder test, so a kind F row is always counted as
            // a page, even one that would otherwise be a placeholder.
            if (kind == RowKind::Page) {
                ++counts.pages;
                continue;
            }
            if (IsPlaceholder(row)) continue;  // holds an empty category's place; no channel
            if (kind != RowKind::Stream || row.title.empty()) {
                ++counts.other;
                continue;
            }
            // Each line (source) is an entry of its own with the channel's title; an import merges
            // them back into one channel.
            const RowGuide guide = ReadRowGuide(row.spare);
            const std::vector<std::string_view> lines = SplitChannelLines(row.address);
            // Example: a channel whose address splits into three lines adds three entries, each
            // with the same title and guide attributes, raising lines by 3 and channels by 1.
            for (size_t n = 0; n < lines.size(); ++n) {
                const StreamAddress stream = SplitStreamAddress(lines[n]);
                out += "#EXTINF:-1";
                if (!guide.tvgId.empty()) out += Attribute("tvg-id", Blanked(guide.tvgId));
                if (!guide.tvgName.empty()) out += Attribute("tvg-name", Blanked(guide.tvgName));
                if (!guide.tvgShift.empty()) out += Attribute("tvg-shift", Blanked(guide.tvgShift));
                // The catch-up attributes belong to a single line, so each entry carries only the
                // rule of its own line n, if that line has one.
                if (const LineGuide* rule = guide.LineAt(n)) {
                    const std::pair<std::string_view, const std::string*> attributes[] = {
                        {"catchup", &rule->catchup},
                        {"catchup-source", &rule->catchupSource},
                        {"catchup-days", &rule->catchupDays},
                        {"catchup-correction", &rule->catchupCorrection}};
                    for (const auto& [name, value] : attributes) {
                        if (!value->empty()) out += Attribute(name, Blanked(*value));
                    }
                }
                out += Attribute("group-title", kCategoryCaptions[c]);
                if (IsRadio(c)) out += " radio=\"true\"";
                out += "," + Blanked(row.title) + "\n";
                if (!stream.userAgent.empty())
                    out += "#EXTVLCOPT:http-user-agent=" + OptionValue(stream.userAgent) + "\n";
                if (!stream.referrer.empty())
                    out += "#EXTVLCOPT:http-referrer=" + OptionValue(stream.referrer) + "\n";
                if (!stream.fields.empty()) {
                    JsonWriter json(true);
                    json.Object();
                    for (const HeaderField& field : stream.fields) json.Field(field.name, field.value);
                    // The header fields are written as one JSON object, name to value, on the
                    // single line that follows #EXTHTTP:.
                    out += "#EXTHTTP:" + json.End().Text() + "\n";
                }
                out += UrlLine(stream.url) + "\n";
                ++counts.lines;
            }
            ++counts.channels;
        }
    }
    return out;
}

namespace {

struct ExportOptions {
    std::string file, output;
};

void ReadOptions(CommandLine& line, ExportOptions& out) {
    while (line.Next()) {
        // Anything that is not -o or --output with its value is taken as FILE or rejected by File.
        if (!line.Option("-o", "--output", out.output)) line.File(out.file);
    }
    // An empty reason means only the usage is printed; if the line is already wrong, its first
    // reason is kept.
    if (out.file.empty()) line.Wrong({});
}

int Export(ExportOptions& options) {
    const std::string& file = options.file;
    const std::string& output = options.output;
    // This is checked before anything is loaded or written. SameFile is false for an output that
    // does not yet exist, so a new file passes.
    if (!output.empty() && SameFile(file, output)) {
        return Fail(kName, output + " is the input; it is left as it is", kExitEnds);
    }

    auto catalogue = std::make_unique<Catalogue>();
    const LoadReport report = ReadCatalogueFile(file, *catalogue);
    if (report.outcome != LoadOutcome::Ok) {
        return Fail(kName, WouldNotStart(file, report.reason), kExitEnds);
    }
    ExportCounts counts;
    const std::string playlist = ExportM3u(*catalogue, counts);
    if (output.empty()) {
        // A failed write here is not checked; Finish catches it when the command ends.
        std::fwrite(playlist.data(), 1, playlist.size(), stdout);
    } else if (std::string error = WriteFileAtomically(output, playlist); !error.empty()) {
        return Fail(kName, error, kExitEnds);
    }
    // The counts go to standard error, so a playlist written to standard output is left untouched.
    std::fprintf(
        stderr,
        "export-m3u: %d channels; left out %d web pages (kind F) and %d rows without a title or kind M\n",
        counts.channels, counts.pages, counts.other);
    // Entries differ from channels only when some channel has more than one line, so this note
    // appears only then.
    if (counts.lines != counts.channels)
        std::fprintf(stderr, "export-m3u: %d entries: one for each line of a channel\n", counts.lines);
    return 0;
}

}  // namespace

const Command kExportM3uCommand{kName,
                                "export-m3u [-o PLAYLIST] FILE   the catalogue's channels as an M3U playlist",
                                kUsage, ReadThenAct<ExportOptions, ReadOptions, Export>};

}  // namespace lumora::tool
