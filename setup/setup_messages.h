#pragma once
// The installer's message box: a beep, then a warning titled "系统提示".
// Tests put a handler in its place.

#include "platform/qt_fwd.h"

#include <QString>

#include <functional>

namespace setup {

void ShowSetupMessage(QWidget* parent, const QString& text);
// An empty handler restores the message box.
void SetSetupMessageHandler(std::function<void(const QString&)> handler);

// False for a path that is blank after trimming; otherwise whether the
// trimmed path names an existing folder.
bool FolderExists(const QString& path);

}  // namespace setup
