#include "catalogue/import/import_lists.h"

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
    int entries = 0;
    for (const std::string& file : playlists) {
        if (progress.Cancelled()) return file + ": " + std::string(kImportCancelled);
        std::string error, base;
        std::optional<std::string> bytes;
        std::string name = std::filesystem::path(file).stem().string();
        if (IsPlaylistUrl(file)) {
            FetchWatch watch;
            if (progress.report || progress.cancel) {
                watch = [&](long long got) {
                    if (progress.report) progress.report(got, entries);
                    return !progress.Cancelled();
                };
            }
            Fetched fetched = FetchPlaylist(file, 30, watch);
            if (!fetched.error.empty()) return file + ": " + fetched.error;
            bytes = std::move(fetched.bytes);
            base = fetched.url;
            std::string path = fetched.url.substr(0, fetched.url.find_first_of("?#"));
            name = std::filesystem::path(path).stem().string();
        } else {
            bytes = ReadWholeFile(file, error);
            if (!bytes) return error;
            std::error_code ignored;
            base = std::filesystem::absolute(file, ignored).parent_path().string();
        }
        const long long size = static_cast<long long>(bytes->size());
        std::string used;
        bool stopped = false;
        // Entries go into the catalogue as they are read: a large playlist is never held twice.
        const PlaylistSink sink{
            [&](PlaylistEntry&& entry) {
                if (stopped) return;
                importer.AddEntry(file, name, entry, base);
                if (++entries % 1024 == 0) {
                    if (progress.report) progress.report(size, entries);
                    stopped = progress.Cancelled();
                }
            },
            [&](PlaylistNote&& note) { importer.AddReaderNote(file, note); },
        };
        std::optional<Playlist> playlist = ReadPlaylistText(*bytes, encoding, used, error, sink);
        bytes.reset();
        if (stopped) return file + ": " + std::string(kImportCancelled);
        if (!playlist) return file + ": " + error;
        if (playlist->binary || (!playlist->header && !playlist->info && !playlist->txt)) {
            return file + ": not a playlist (" +
                   (playlist->binary ? std::string("its bytes are not text")
                                     : std::string("no #EXTM3U, no #EXTINF and no \"name,address\" line")) +
                   "); " + output + " is left as it is";
        }
        if (used != "UTF-8") encodings.push_back(file + ": read as " + used);
        importer.FinishPlaylist(file, *playlist);
        if (progress.report) progress.report(size, entries);
    }
    return {};
}

std::string EncodeImportedList(const Importer& importer, const std::string& output,
                               std::vector<CatalogueRow>& rows, std::string& bytes) {
    rows = importer.Rows();
    Cp936Encoder encoder;
    if (std::string error = EncodeCatalogue(rows, bytes, encoder); !error.empty()) {
        return "cannot write the catalogue: " + error;
    }
    // What the player will make of it, before the file is replaced.
    auto check = std::make_unique<Catalogue>();
    const LoadReport report = ReadCatalogueBytes(bytes, *check);
    if (report.outcome != LoadOutcome::Ok || !HoldsRows(*check, rows)) {
        return "the written catalogue would not read back as written; " + output + " is left as it is";
    }
    return {};
}

std::string WriteUserList(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "cannot make the folder of " + file.string() + ": " + error.message();
    return WriteFileAtomically(file, bytes, FileAccess::Private);
}

}  // namespace lumora
