// One import from beginning to end, shared by `lumora-catalogue import-m3u` and the window's
// "导入频道列表…": playlists read into an Importer, the rows encoded and read back as the
// player reads them, the user's list written.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/import/importer.h"

namespace lumora {

// What a running import tells, from the thread it runs on.
struct ImportProgress {
    // Bytes of the current download so far (0 for a file), and entries read so far.
    std::function<void(long long bytes, int entries)> report;
    // Set from anywhere to stop the import at the next chance; the import then fails with
    // kImportCancelled.
    const std::atomic<bool>* cancel = nullptr;

    bool Cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
};

inline constexpr std::string_view kImportCancelled = "cancelled";

// Reads each playlist (a file, or an http/https address) into `importer`, in order. Returns
// why it stopped, as "PLAYLIST: reason", empty when every playlist was read. `output` is the
// list a failure leaves as it is; `encodings` gets a line for each playlist that was not UTF-8.
std::string ReadPlaylistsInto(Importer& importer, const std::vector<std::string>& playlists,
                              const std::string& encoding, const std::string& output,
                              std::vector<std::string>& encodings, const ImportProgress& progress = {});

// The importer's rows as the bytes of a list, checked to read back, row for row, as written.
// Returns why not, empty when `bytes` holds the list. `read`, when given, gets the list as the
// player reads it.
std::string EncodeImportedList(const Importer& importer, const std::string& output,
                               std::vector<CatalogueRow>& rows, std::string& bytes,
                               std::unique_ptr<Catalogue>* read = nullptr);

// Writes the user's own list: its folder made, the file readable by the user alone (it may
// hold the cookies and passwords of the channels' sites), replaced at once or not at all.
std::string WriteUserList(const std::filesystem::path& file, std::string_view bytes);

// The addresses a user's list was made from, kept beside it for an update: one a line.
std::filesystem::path ListAddressesFile(const std::filesystem::path& list);
// The addresses kept for `list`; empty when the list was not made from addresses alone.
std::vector<std::string> ReadListAddresses(const std::filesystem::path& list);

// Installs `bytes` as the user's list made from `sources`, with its addresses file: written
// when every source is an http/https address, removed otherwise (a file cannot be fetched
// again). On a failure both are as they were.
std::string InstallUserList(const std::filesystem::path& list, std::string_view bytes,
                            const std::vector<std::string>& sources);

}  // namespace lumora
