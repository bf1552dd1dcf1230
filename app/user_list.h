// The user's own channel list from the window: import by address, file or drop, update from the
// addresses kept beside it, restore the list beside the program; the catalogue taken at once.
//
// Nothing is written, fetched or deleted unless the user asks; the list goes exactly where
// `lumora-catalogue import-m3u --install` writes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"

namespace lumora {

inline constexpr const char* kImportExplanation =
    "输入频道列表的网址（http:// 或 https://）或文件路径，或者点“浏览…”选择文件。"
    "M3U/M3U8 播放列表和 TXT 频道表都可以。导入的列表代替自带的频道列表；"
    "以后可以在“工具”菜单里选“恢复自带频道列表”换回来。";
inline constexpr const char* kImportWorkCaption = "正在导入频道列表…";
inline constexpr const char* kRestoreQuestion = "删除导入的频道列表，换回随软件安装的频道列表吗？";

// Shows "更新频道列表" while a user list made from addresses exists and "恢复自带频道列表" while
// a user list exists; before the tools menu pops up, and after the list changed.
void ShowUserListItems(Program& program);

// "导入频道列表…": the dialog, then the import of what the user gave.
void ImportListCommand(Program& program);
// Imports these playlists (paths or addresses) as the user's list, off the user-interface thread.
void ImportListFrom(Program& program, std::vector<std::string> sources);
// "更新频道列表": the addresses kept beside the list, imported again.
void UpdateListCommand(Program& program);
// "恢复自带频道列表": after a confirmation, the user's list is deleted and the bundled one read.
void RestoreListCommand(Program& program);

// Puts `catalogue` in place of the one shown: search, zapping and the grid see it at once, the
// grid on page 1 of the first category that holds channels. A stream that plays goes on.
void TakeCatalogue(Program& program, Catalogue&& catalogue);

// What an import's failure is called in a box, from the importer's reason.
std::string ImportFailureText(const std::string& reason);
// "已导入 812 个频道（1,340 条线路），分在 9 个分类", and what was left out.
std::string ImportResultText(int channels, int lines, int categories, int duplicates, int unusable, int full);

}  // namespace lumora
