// The desktop's side of the user's channel list: the dialog that asks for a list, the boxes that
// answer, and work off the Qt thread with a progress dialog that can stop it.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_work.h"

class QWidget;

namespace platform::qt {

// One field (an address or a path; focus in it, Enter takes it), "浏览…" for a file, "导入" and
// "取消". What was given, or nothing.
std::optional<std::string> AskForChannelListIn(QWidget* parent, std::string_view explanation);
// "确定" and "取消"; true for "确定".
bool ConfirmIn(QWidget* parent, std::string_view text, std::string_view caption);
// A box with "确定", and the details behind a button when there are any.
void BoxWithDetailsIn(QWidget* parent, std::string_view text, std::string_view details,
                      std::string_view caption);
// Starts the work on a thread of its own and returns; a progress dialog with "取消" shows once
// it has run for half a second; `done` runs on the Qt thread at the end.
void StartInBackground(QWidget* parent, BackgroundWork work);

// A channel list in what a drop or a file manager gives: a local file's path (a file:// URL made
// a path, a relative path made absolute), or an http/https address; empty for anything else.
QString ChannelListOf(const QString& given);

}  // namespace platform::qt
