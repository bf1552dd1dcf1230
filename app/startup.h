// Start-up and the main window's life: the start-up routine, the load and unload steps.
#pragma once

#include "app/program.h"

namespace lumora {

// Failure numbers of the start-up and load steps.
inline constexpr int kOutOfMemory = 7;
inline constexpr int kFileNotFound = 53;
inline constexpr int kComponentMissing = 339;

inline constexpr const char* kTitle = "Lumora";
inline constexpr const char* kMsgPlayerMissingAtStart =
    "您没有安装MediaPlayer 9.0 或MediaPlayer 9.0有文件损坏，请下载安装后使用本软件，安装MediaPlayer "
    "9.0将使您系统的多媒体性能更强大，播放质量更好！";
inline constexpr const char* kMsgOutOfMemory =
    "您的系统没有安装REALONE或REAL控件有问题，请重新安装REALONE后使用本软件";
inline constexpr const char* kMsgComponentMissingInLoad = "您的系统没有按装MEDIAPLAY9，请安装后使用本软件";
inline constexpr const char* kMsgCatalogueMissing = "文件损坏，请重新安装本软件！";

// The start-up form's routine: load the main window, show it, release the start-up form.
// Returns when the window is shown; failures end the program through the backend.
void StartProgram(Program& program);

// Runs the start-up routine and then the message loop; the process's exit status.
int RunProgram(platform::Backend& backend);

// The main window's load steps, in order, with their failure handling.
void LoadFrmMain(Program& program);
// The unload steps; the program then ends.
void UnloadFrmMain(Program& program);

// Ends the process at once: no further event, no unload step.
[[noreturn]] void EndProgram(Program& program, int status = 0);

// Reads the catalogue beside the program into the program's tables, or ends the program.
void LoadCatalogue(Program& program);

}  // namespace lumora
