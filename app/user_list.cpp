/*
 * Runs the user's own channel list from the window: the import, update and restore commands, and
 * the swap of the catalogue on screen. An import fills an ImportJob on a background worker through
 * RunImport, which reads, encodes and installs the list. ReportImport then shows the outcome on
 * the user-interface thread and hands the new catalogue to TakeCatalogue. Restoring reads the
 * bundled list before it deletes the user's list. Both paths end in TakeCatalogue and
 * ShowUserListItems, so the grid, search, guide and tools menu follow the list. p.importing keeps
 * imports to one at a time.
 */
#include "app/user_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/guide_reading.h"
#include "app/startup.h"
#include "catalogue/import/import_lists.h"
#include "catalogue/import/importer.h"
#include "catalogue/import/playlist_text.h"
#include "window/search_field.h"

namespace lumora {
namespace {

// The user's list path as the backend gives it; an empty path means there is nowhere to keep a
// list, and ImportListFrom reports that.
std::filesystem::path UserList(Program& p) {
    return p.backend.UserCatalogueFile();
}

bool Exists(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path counts
    // as no list.
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

// What the worker makes of an import; read by the user-interface thread only once it is over.
struct ImportJob {
    std::vector<std::string> sources;
    std::filesystem::path list;
    std::string failure;  // the importer's words; empty when the list was written
    ImportCounts counts;
    // Count of shown categories that received at least one channel.
    int categories = 0;
    std::string details;  // what was left out and why, one note a line
    // Filled by the encoding step and moved out by ReportImport; ImportListFrom shares the job
    // between the work and done callbacks, so it lives until both are gone.
    std::unique_ptr<Catalogue> catalogue;
};

// Inserts a comma every three digits from the right, working right to left so earlier positions
// stay valid. For 1340 the size is 4 and one comma goes at 1, giving 1,340; 1234567 gives 1234,567
// and then 1,234,567.
std::string WithThousands(int n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// Runs on the worker. Each failure stops at its own step and leaves its text in job.failure, and
// only InstallUserList near the end touches the list file. Progress goes to the shared atomics
// with relaxed stores, since only the latest numbers matter.
void RunImport(ImportJob& job, platform::WorkProgress& progress) {
    Importer importer({});
    std::vector<std::string> encodings;
    ImportProgress watch;
    watch.report = [&progress](long long bytes, int entries) {
        progress.bytes.store(bytes, std::memory_order_relaxed);
        progress.entries.store(entries, std::memory_order_relaxed);
    };
    watch.cancel = &progress.cancel;
    job.failure = ReadPlaylistsInto(importer, job.sources, "", job.list.string(), encodings, watch);
    if (!job.failure.empty()) return;
    job.counts = importer.counts();
    // A list that read cleanly but kept no channel is refused here, so an existing user list is
    // never replaced by an empty one.
    if (job.counts.imported == 0) {
        job.failure = "no channel to write; " + job.list.string() + " is left as it is";
        return;
    }
    std::vector<CatalogueRow> rows;
    std::string bytes;
    // Read back as the player reads it before anything is written: a list it would refuse never is.
    if (std::string error = EncodeImportedList(importer, job.list.string(), rows, bytes, &job.catalogue);
        !error.empty()) {
        job.failure = error;
        return;
    }
    // Cancel is last checked here, just before the install; nothing after this point looks at it
    // again.
    if (progress.cancel.load()) {
        job.failure = std::string(kImportCancelled);
        return;
    }
    if (std::string error = InstallUserList(job.list, bytes, job.sources); !error.empty()) {
        job.failure = error;
        return;
    }
    // Counts the shown categories that hold a channel in the importer; channels in categories 0, 2
    // and 5 give 3.
    for (int c = 0; c < kShownCategories; ++c) job.categories += importer.ChannelsIn(c) > 0 ? 1 : 0;
    for (const ImportNote& note : importer.notes()) {
        // Only notes whose message starts with "left out" go to the details box, each as source,
        // then ":line" when the line is above 0, then the message.
        if (note.message.starts_with("left out")) {
            job.details += note.source + (note.line > 0 ? ":" + std::to_string(note.line) : "") + ": " +
                           note.message + "\n";
        }
    }
    // Notes the importer did not keep appear as one summary line per kind, with its count.
    for (const auto& [kind, count] : importer.notesNotKept()) {
        job.details += std::to_string(count) + " more: " + kind + "\n";
    }
}

// Runs on the user-interface thread once the worker has ended. A failure shows the plain text,
// with the importer's own words as details; otherwise the catalogue goes on screen, the menu items
// are refreshed and the counts are shown.
void ReportImport(Program& p, const ImportJob& job) {
    if (!job.failure.empty()) {
        p.backend.MessageBoxWithDetails(ImportFailureText(job.failure), job.failure, kTitle);
        return;
    }
    // Relies on job.catalogue having been filled by the encoding step whenever failure is empty.
    TakeCatalogue(p, std::move(*job.catalogue));
    ShowUserListItems(p);
    const ImportCounts& n = job.counts;
    p.backend.MessageBoxWithDetails(
        ImportResultText(n.imported, n.lines, job.categories, n.duplicates, n.unusable, n.full), job.details,
        kTitle);
}

// A category's rows run from its start up to the next category's start, clamped to the table; a
// next start at or below the first gives no rows. Returns true when any of those rows has a title;
// starts of 10 and 14 check rows 10 to 13.
bool HasChannels(const Catalogue& catalogue, int category) {
    const int first = catalogue.CategoryStart[static_cast<size_t>(category)];
    const int end = std::min<int>(catalogue.CategoryStart[static_cast<size_t>(category) + 1], kCatalogueRows);
    for (int row = first; row < end; ++row) {
        if (!catalogue.ChannelCatalogue[static_cast<size_t>(row)].title.empty()) return true;
    }
    return false;
}

}  // namespace

void ShowUserListItems(Program& p) {
    if (!p.menus.created) return;  // the menus are made on first use, and then shown so
    const std::filesystem::path list = UserList(p);
    const bool own = Exists(list);
    MenuItemOf(p.menus, MenuItemId::RestoreList).SetVisible(own);
    // Update is offered only when the list exists and the addresses kept beside it name at least
    // one source.
    MenuItemOf(p.menus, MenuItemId::UpdateList).SetVisible(own && !ReadListAddresses(list).empty());
}

// A cancelled dialog, or an answer that holds only spaces, tabs and line ends, does nothing.
void ImportListCommand(Program& p) {
    std::optional<std::string> given = p.backend.AskForChannelList(p.main().form, kImportExplanation);
    if (!given) return;
    std::string text = *given;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    if (text.empty()) return;
    ImportListFrom(p, {text});
}

void ImportListFrom(Program& p, std::vector<std::string> sources) {
    const std::filesystem::path list = UserList(p);
    // The checks run before anything starts: with no place for the list, or an import already
    // running, the user gets a message box and nothing is fetched.
    if (list.empty()) {
        p.backend.MessageBoxWithDetails(ImportFailureText("neither XDG_DATA_HOME nor HOME is set"),
                                        "neither XDG_DATA_HOME nor HOME is set", kTitle);
        return;
    }
    if (p.importing) {
        p.backend.MessageBoxWithDetails("正在导入频道列表，请等它完成或者取消。", "", kTitle);
        return;
    }
    // Set before the worker starts and cleared in done before ReportImport, so the flag covers
    // exactly the worker's run.
    p.importing = true;
    auto job = std::make_shared<ImportJob>();
    job->sources = std::move(sources);
    job->list = list;
    // work runs off the user-interface thread and done runs once it is over. Both hold the same
    // job, and done captures p by reference, so the Program must outlive the import.
    p.backend.RunInBackground(p.main().form,
                              {.caption = kImportWorkCaption,
                               .work = [job](platform::WorkProgress& progress) { RunImport(*job, progress); },
                               .done =
                                   [&p, job] {
                                       p.importing = false;
                                       ReportImport(p, *job);
                                   }});
}

void UpdateListCommand(Program& p) {
    std::vector<std::string> addresses = ReadListAddresses(UserList(p));
    // With no addresses there is nothing to fetch again; refreshing the items hides Update instead
    // of importing nothing.
    if (addresses.empty()) {
        ShowUserListItems(p);
        return;
    }
    ImportListFrom(p, std::move(addresses));
}

void RestoreListCommand(Program& p) {
    const std::filesystem::path list = UserList(p);
    // The list may have gone since the menu was shown; the items are refreshed instead.
    if (!Exists(list)) {
        ShowUserListItems(p);
        return;
    }
    if (!p.backend.Confirm(kRestoreQuestion, kTitle)) return;
    // The bundled list is read first: a list beside the program that would not load leaves the
    // user's list where it is.
    auto bundled = std::make_unique<Catalogue>();
    const std::filesystem::path file = p.backend.ProgramFolder() / "DEZUV.dll";
    const LoadReport report = ReadCatalogueFile(file, *bundled);
    if (report.outcome != LoadOutcome::Ok) {
        p.backend.MessageBoxWithDetails("自带的频道列表读不出来，导入的频道列表没有删除。",
                                        file.string() + ": " + report.reason, kTitle);
        return;
    }
    std::error_code error;
    // The user's file is removed only once the bundled list has loaded; if the removal fails, the
    // old catalogue stays on screen.
    std::filesystem::remove(list, error);
    if (error) {
        p.backend.MessageBoxWithDetails("导入的频道列表删不掉，频道列表没有改动。",
                                        list.string() + ": " + error.message(), kTitle);
        return;
    }
    // The addresses file is removed too, but its error is not looked at. Update stays hidden
    // anyway, because the list itself is gone.
    std::filesystem::remove(ListAddressesFile(list), error);
    TakeCatalogue(p, std::move(*bundled));
    ShowUserListItems(p);
}

// Order matters. The playing address is read before the old catalogue goes, the search is closed
// before the table it indexed is replaced, and the grid is pointed at the new list before the
// guide hears of the change.
void TakeCatalogue(Program& p, Catalogue&& catalogue) {
    // The playing channel, if the new list has it, is where zapping goes on from.
    const std::string playing = p.main().MediaPlayer->Visible() ? p.main().MediaPlayer->URL() : std::string();
    CloseSearch(p.searchFieldParts());
    p.catalogue = std::move(catalogue);
    p.searchField.indexed = false;  // the next search indexes the new list
    // -1 means no row; the loop below sets both values only when the playing address appears in
    // the new list.
    p.browse.lastRow = -1;
    p.browse.lastCategory = -1;
    int first = 0;
    while (first < kShownCategories && !HasChannels(p.catalogue, first)) ++first;
    if (first == kShownCategories) first = 0;
    for (int c = 0; c < kShownCategories && !playing.empty(); ++c) {
        const int start = p.catalogue.CategoryStart[static_cast<size_t>(c)];
        const int end = std::min<int>(p.catalogue.CategoryStart[static_cast<size_t>(c) + 1], kCatalogueRows);
        // The lastRow < 0 test stops at the first match, so a channel listed twice resumes from
        // its earliest row in the lowest category.
        for (int row = start; row < end && p.browse.lastRow < 0; ++row) {
            if (p.catalogue.ChannelCatalogue[static_cast<size_t>(row)].address == playing) {
                p.browse.lastRow = static_cast<std::int16_t>(row);
                p.browse.lastCategory = static_cast<std::int16_t>(c);
            }
        }
    }
    const ChannelGrid grid = p.gridParts();
    // A press followed by a click, as when the user picks the category.
    CategoryMouseDown(grid, first);
    CategoryClick(grid, first);
    // The old list's programmes are not the new one's.
    GuideListChanged(p);
}

// Turns the importer's reason into the box text by substring, and the first match wins. Order
// matters: "HTTP 404" is tested before any "HTTP ", and "larger than" before the plain "larger"
// further down. Every result ends by saying the list was not changed.
std::string ImportFailureText(const std::string& reason) {
    const auto has = [&reason](std::string_view words) { return reason.find(words) != std::string::npos; };
    std::string why;
    if (has(": cancelled") || reason == kImportCancelled) {
        why = "导入已取消";
    } else if (has("HTTP 404") || has("HTTP 410")) {
        // rfind takes the text from the last "HTTP" to the end, so "get a: HTTP 404 Not Found"
        // shows "HTTP 404 Not Found".
        why = "导入失败：这个网址上没有频道列表（找不到，" + reason.substr(reason.rfind("HTTP")) + "）";
    } else if (has("HTTP ")) {
        why = "导入失败：服务器拒绝了请求（" + reason.substr(reason.rfind("HTTP")) + "）";
    } else if (has("host not found")) {
        why = "导入失败：找不到这个网址的服务器";
    } else if (has("connection refused")) {
        why = "导入失败：服务器拒绝连接";
    } else if (has("no answer within")) {
        why = "导入失败：服务器没有应答";
    } else if (has("redirect")) {
        why = "导入失败：网址转向太多次或转到了不是 http/https 的地址";
    } else if (has("larger than")) {
        why = "导入失败：文件太大（超过 64 MB）";
    } else if (has("not a playlist")) {
        why = "导入失败：这不是频道列表（既不是 M3U 播放列表，也不是 TXT 频道表）";
    } else if (has("no channel to write")) {
        why = "导入失败：列表里没有可以导入的频道";
    } else if (has("unknown encoding")) {
        why = "导入失败：列表的文字编码不认识";
    } else if (has("No space left")) {
        why = "导入失败：磁盘已满";
    } else if (has("Permission denied") || has("Read-only") || has("cannot make the folder")) {
        why = "导入失败：保存频道列表的文件夹不能写入";
    } else if (has("XDG_DATA_HOME")) {
        why = "导入失败：没有保存频道列表的地方（XDG_DATA_HOME 和 HOME 都没有设置）";
    } else if (has("cannot read") || has("No such file") || has("not a regular file") || has("larger")) {
        why = "导入失败：读不了这个文件";
    } else {
        why = "导入失败";
    }
    return why + "。频道列表没有改动。";
}

// The counts part is always present. The left-out part appears only when some line was refused,
// and it names only the non-zero reasons: duplicates 3, unusable 0 and full 2 give a total of 5
// with two reasons.
std::string ImportResultText(int channels, int lines, int categories, int duplicates, int unusable,
                             int full) {
    std::string text = "已导入 " + WithThousands(channels) + " 个频道（" + WithThousands(lines) +
                       " 条线路），分在 " + std::to_string(categories) + " 个分类";
    const int left = duplicates + unusable + full;
    if (left > 0) {
        text += "；另有 " + WithThousands(left) + " 条没有导入：";
        std::string parts;
        const auto part = [&parts](int n, const char* what) {
            if (n == 0) return;
            // The first reason gets no separator and each later one a full-width comma.
            parts += (parts.empty() ? "" : "，") + std::string(what) + " " + WithThousands(n) + " 条";
        };
        part(duplicates, "地址重复");
        part(unusable, "没有可用的名称或地址");
        part(full, "列表已满放不下");
        text += parts;
    }
    return text + "。";
}

}  // namespace lumora
