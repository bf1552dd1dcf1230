/*
 * Runs one import from start to finish. ReadPlaylistsInto feeds each playlist, fetched or read
 * from disk, into an Importer one entry at a time. EncodeImportedList then encodes the importer's
 * rows and reads the bytes back as the player would, before anything is written. InstallUserList
 * writes those bytes together with an addresses file beside the list. That file is kept only when
 * every source is an http/https address, so ReadListAddresses can fetch them again for an update.
 * Cancellation is checked before each playlist, during a download and every 1024 entries.
 */
#include "catalogue/import/import_lists.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

#include "catalogue/import/files.h"
#include "catalogue/import/playlist_text.h"
#include "catalogue/m3u.h"
#include "catalogue/writer.h"

namespace lumora {

std::string ReadPlaylistsInto(Importer& importer, const std::vector<std::string>& playlists,
                              const std::string& encoding, const std::string& output,
                              std::vector<std::string>& encodings, const ImportProgress& progress) {
    // Counted over all playlists, so the number reported keeps growing from one file to the next
    // instead of starting again at zero.
    int entries = 0;
    for (const std::string& file : playlists) {
        // Checked before each playlist, so a cancelled import stops before opening or fetching the
        // next one.
        if (progress.Cancelled()) return file + ": " + std::string(kImportCancelled);
        std::string error, base;
        std::optional<std::string> bytes;
        // For a file, the name handed to the importer is its stem, so "/x/tv.m3u" gives "tv". For
        // an address it is replaced below.
        std::string name = std::filesystem::path(file).stem().string();
        if (IsPlaylistUrl(file)) {
            FetchWatch watch;
            // The download is watched only when someone reports or cancels; otherwise
            // FetchPlaylist gets an empty watch.
            if (progress.report || progress.cancel) {
                // Called with the bytes received so far. Returning false asks the download to
                // stop, which happens once the import is cancelled.
                watch = [&](long long got) {
                    if (progress.report) progress.report(got, entries);
                    return !progress.Cancelled();
                };
            }
            Fetched fetched = FetchPlaylist(file, 30, watch);
            if (!fetched.error.empty()) return file + ": " + fetched.error;
            bytes = std::move(fetched.bytes);
            // Relative entry addresses are resolved against the fetched address.
            base = fetched.url;
            std::string path = fetched.url.substr(0, fetched.url.find_first_of("?#"));
            name = std::filesystem::path(path).stem().string();
        } else {
            bytes = ReadWholeFile(file, error);
            if (!bytes) return error;
            std::error_code ignored;
            // The playlist's absolute folder is the base for relative paths. If it cannot be made
            // absolute, the base is empty and ResolveAddress keeps each address as written.
            base = std::filesystem::absolute(file, ignored).parent_path().string();
        }
        // Taken before the bytes are released, so the final report below can still give the
        // playlist's size.
        const long long size = static_cast<long long>(bytes->size());
        std::string used;
        bool stopped = false;
        // Entries go into the catalogue as they are read: a large playlist is never held twice.
        const PlaylistSink sink{
            [&](PlaylistEntry&& entry) {
                // The reader may call the sink after a cancellation; once stopped, those entries
                // are dropped instead of added.
                if (stopped) return;
                importer.AddEntry(file, name, entry, base);
                // Reporting and the cancellation check happen only once per 1024 entries, so a
                // large playlist does not pay for them on every entry.
                if (++entries % 1024 == 0) {
                    if (progress.report) progress.report(size, entries);
                    stopped = progress.Cancelled();
                }
            },
            [&](PlaylistNote&& note) { importer.AddReaderNote(file, note); },
            [&](const std::vector<PlaylistAttribute>& header) { importer.SetPlaylistHeader(file, header); },
        };
        std::optional<Playlist> playlist = ReadPlaylistText(*bytes, encoding, used, error, sink);
        // The text is freed before the importer finishes the playlist, so the file's bytes and its
        // rows are not both held any longer than reading needs.
        bytes.reset();
        // Tested before the reader's own result, so a cancelled read reports kImportCancelled and
        // not whatever the reader says about a cut-short text.
        if (stopped) return file + ": " + std::string(kImportCancelled);
        if (!playlist) return file + ": " + error;
        // Binary bytes, or text with no form the reader recognises, end the whole import; nothing
        // has been written, so the output stays as it was.
        if (playlist->binary || (!playlist->header && !playlist->info && !playlist->txt)) {
            return file + ": not a playlist (" +
                   (playlist->binary ? std::string("its bytes are not text")
                                     : std::string("no #EXTM3U, no #EXTINF and no \"name,address\" line")) +
                   "); " + output + " is left as it is";
        }
        // Only playlists read as something other than UTF-8 are listed, naming the encoding that
        // was used.
        if (used != "UTF-8") encodings.push_back(file + ": read as " + used);
        // Clears the importer's copy of this playlist's header, so the next playlist's entries do
        // not inherit its guide or catch-up defaults, and notes any bytes that were not UTF-8.
        importer.FinishPlaylist(file, *playlist);
        if (progress.report) progress.report(size, entries);
    }
    // Empty means every playlist was read.
    return {};
}

std::string EncodeImportedList(const Importer& importer, const std::string& output,
                               std::vector<CatalogueRow>& rows, std::string& bytes,
                               std::unique_ptr<Catalogue>* read) {
    // The rows are copied out so the caller keeps exactly what was encoded and checked.
    rows = importer.Rows();
    Cp936Encoder encoder;
    if (std::string error = EncodeCatalogue(rows, bytes, encoder); !error.empty()) {
        return "cannot write the catalogue: " + error;
    }
    // What the player will make of it, before the file is replaced.
    auto check = std::make_unique<Catalogue>();
    // The bytes are parsed into a new Catalogue the way the player parses a file. HoldsRows then
    // compares it row for row with what was meant to be written.
    const LoadReport report = ReadCatalogueBytes(bytes, *check);
    if (report.outcome != LoadOutcome::Ok || !HoldsRows(*check, rows)) {
        return "the written catalogue would not read back as written; " + output + " is left as it is";
    }
    // The parsed catalogue is handed over only on success; on failure `read` is not touched.
    if (read != nullptr) *read = std::move(check);
    return {};
}

std::string WriteUserList(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    // The folder is made first because WriteFileAtomically writes into it. An error here stops the
    // write before any file is touched.
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "cannot make the folder of " + file.string() + ": " + error.message();
    return WriteFileAtomically(file, bytes, FileAccess::Private);
}

std::filesystem::path ListAddressesFile(const std::filesystem::path& list) {
    // Always "addresses.txt" in the list's folder: "/u/list.txt" gives "/u/addresses.txt".
    return list.parent_path() / "addresses.txt";
}

std::vector<std::string> ReadListAddresses(const std::filesystem::path& list) {
    std::string error;
    // A file that is absent or unreadable gives no addresses, the same result as a list not made
    // from addresses.
    const std::optional<std::string> text = ReadWholeFile(ListAddressesFile(list), error);
    std::vector<std::string> addresses;
    if (!text) return addresses;
    for (size_t at = 0; at < text->size();) {
        // A last line without a newline runs to the end of the text.
        size_t end = std::min(text->find('\n', at), text->size());
        std::string line = text->substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) {
            // A single line that is not an http/https address empties the whole result, so an
            // update never fetches just part of the sources.
            if (!IsPlaylistUrl(line)) return {};  // not ours: nothing to fetch again
            addresses.push_back(std::move(line));
        }
    }
    return addresses;
}

std::string InstallUserList(const std::filesystem::path& list, std::string_view bytes,
                            const std::vector<std::string>& sources) {
    // No sources means no addresses file: the stale one is removed below after the list is
    // written.
    bool addresses = !sources.empty();
    std::string text;
    for (const std::string& source : sources) {
        // Each source must be an address and must fit on one line, because the file holds one
        // address per line and ReadListAddresses splits it on line breaks.
        addresses = addresses && IsPlaylistUrl(source) && source.find_first_of("\r\n") == std::string::npos;
        text += source + "\n";
    }
    const std::filesystem::path kept = ListAddressesFile(list);
    std::string error;
    // The old contents are kept so they can be put back if the list fails to write. A file that
    // cannot be read counts as absent, and is removed on that path.
    const std::optional<std::string> before = ReadWholeFile(kept, error);
    std::error_code made;
    // Made before either file is written, because both files go into this folder.
    std::filesystem::create_directories(list.parent_path(), made);
    if (made) return "cannot make the folder of " + list.string() + ": " + made.message();
    // The addresses first: should the list then fail, they are put back as they were.
    if (addresses) {
        // When the addresses cannot be written, the function returns before the list is touched,
        // so both stay as they were.
        if (std::string wrote = WriteFileAtomically(kept, text, FileAccess::Private); !wrote.empty())
            return wrote;
    }
    // The list is written only after its addresses. If it fails, the addresses file is returned to
    // its earlier state: rewritten from `before`, or removed when there was none.
    if (std::string wrote = WriteUserList(list, bytes); !wrote.empty()) {
        if (addresses) {
            std::error_code ignored;
            if (before) {
                WriteFileAtomically(kept, *before, FileAccess::Private);
            } else {
                std::filesystem::remove(kept, ignored);
            }
        }
        return wrote;
    }
    // An import from files, or from a mix of files and addresses, removes any earlier addresses
    // file. An update then cannot fetch sources that no longer made this list.
    if (!addresses) {
        std::error_code ignored;
        std::filesystem::remove(kept, ignored);
    }
    return {};
}

}  // namespace lumora
