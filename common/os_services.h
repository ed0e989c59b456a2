#pragma once
// Services of the desktop and the operating system: opening addresses, mail
// and text documents with the desktop's programs, temporary files, and the
// computer's name and system version for the operation log.
//
// Outside values (addresses, paths) are handed to the desktop as URLs, never
// to a shell.  Failures are shown through the message helpers and never
// thrown.

#include "platform/qt_fwd.h"

#include <QString>
#include <functional>

namespace qb::common {

// Opens a URL with the desktop's program for it (QDesktopServices); false
// when the desktop has none.  Everything below goes through here, so tests
// can install an opener that records instead of starting programs.
bool OpenDesktopUrl(const QUrl& url);
using UrlOpener = std::function<bool(const QUrl&)>;
// Installs an opener and returns the previous one; an empty one restores
// the desktop's.
UrlOpener InstallUrlOpener(UrlOpener opener);

// Starts the default browser on the address (a web address, or a local
// path).  No browser: "定位缺省浏览器失败，无法浏览网页" (information box
// titled "信息提示").
void OpenUrlInBrowser(const QString& address);
// Opens the file with the desktop's program for text documents; a missing
// file or no such program: ShowInfo "打开文档(" + path + ")失败,请检查您的文件关联设置！".
void OpenTextDocument(const QString& path);
// Starts the mail program on a new message to the address; the outcome is
// not examined.
void OpenMailTo(const QString& address);

// Full path of a new, empty file in the temporary folder, its name made from
// the prefix and a unique part; "" when it cannot be made.  The caller
// removes the file.
QString MakeTempFileName(const QString& prefix);

// True when a process with this id runs on this computer now (one of
// another user counts too).  An id of 0 or less is no process.
bool ProcessIsRunning(qint64 processId);

// This computer's name, trimmed; "" when unknown.
QString GetComputerNameText();
// The operating system and its version, e.g. "Debian GNU/Linux 12
// (bookworm)"; at most 40 characters (the width of the log's column).
QString GetWindowsVersionText();

}  // namespace qb::common
