// libFuzzer target: any bytes as a playlist, read as import-m3u reads a file
// (the encoding found from the bytes). The reader must not crash, whatever the
// importer makes of them must be a catalogue that the player's loader reads
// back row for row, with all thirteen categories and the end mark, and every
// address, the input's and each entry's, must survive a join and a split.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/import/importer.h"
#include "catalogue/import/playlist_text.h"
#include "catalogue/m3u.h"
#include "catalogue/writer.h"
#include "tests/catalogue/address_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumora;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string encoding, error;
    std::optional<Playlist> decoded = ReadPlaylistText(bytes, "", encoding, error);
    if (encoding.empty() || decoded.has_value() == !error.empty()) std::abort();  // said which, or why not
    const Playlist playlist = decoded ? std::move(*decoded) : ReadPlaylist(bytes);
    test::AbortUnlessAddressRoundTrips(bytes);
    test::AbortUnlessLinesRoundTrip(bytes);
    for (const PlaylistEntry& entry : playlist.entries) test::AbortUnlessAddressRoundTrips(entry.address);

    ImportSettings settings;
    settings.stripTitleTags = size % 2 == 1;  // vary the options with the input
    settings.uniqueTitles = size % 3 == 1;
    Importer importer(std::move(settings));
    // Relative addresses against nothing, a folder or a URL.
    const char* bases[] = {"", "/srv/lists", "http://h/dir/list.m3u?x=1"};
    importer.AddPlaylist("fuzz.m3u", "fuzz", playlist, bases[size % 3]);
    const std::vector<CatalogueRow> rows = importer.Rows();

    static Cp936Encoder encoder;
    std::string file;
    if (!EncodeCatalogue(rows, file, encoder).empty()) std::abort();
    static auto catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    if (ReadCatalogueBytes(file, *catalogue, &trace).outcome != LoadOutcome::Ok) std::abort();
    if (!HoldsRows(*catalogue, rows) || trace.categoriesFound != 14) std::abort();
    return 0;
}
