/*
 * Hands web addresses, documents and mail to the desktop and answers a few questions about the
 * system. The three openers all end in OpenDesktopUrl, which uses an installed opener if there is
 * one and QDesktopServices otherwise. Browser and document failures are shown to the user, while
 * the mail call drops the result.
 */
#include "common/os_services.h"

#include "common/messages.h"
#include "common/ui_service.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <csignal>

namespace qb::common {
namespace {

UrlOpener& opener() {
    // Created on first use, so it is ready whatever the start-up order of other files; an empty
    // function means no opener is installed.
    static UrlOpener installed;
    return installed;
}

}  // namespace

bool OpenDesktopUrl(const QUrl& url) {
    // Checked before the opener is chosen, so an installed one doesn't receive empty or invalid
    // URLs.
    if (!url.isValid() || url.isEmpty()) return false;
    if (const UrlOpener& o = opener()) return o(url);
    return QDesktopServices::openUrl(url);
}

UrlOpener InstallUrlOpener(UrlOpener o) {
    UrlOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

void OpenUrlInBrowser(const QString& address) {
    const QString trimmed = address.trimmed();
    // A blank address becomes an empty URL, which OpenDesktopUrl refuses, so it ends in the same
    // message.
    const QUrl url = trimmed.isEmpty() ? QUrl() : QUrl::fromUserInput(trimmed);
    if (!OpenDesktopUrl(url))
        ShowMessageBox(QStringLiteral("定位缺省浏览器失败，无法浏览网页"), MsgStyle::Information,
                       QStringLiteral("信息提示"));
}

void OpenTextDocument(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !OpenDesktopUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        ShowInfo(QStringLiteral("打开文档(") + path + QStringLiteral(")失败,请检查您的文件关联设置！"));
}

void OpenMailTo(const QString& address) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    OpenDesktopUrl(url);
}

QString MakeTempFileName(const QString& prefix) {
    QString safe = prefix;
    // A "/" in the prefix would point into another folder; "a/b" becomes "a_b".
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QString();
    QTemporaryFile file(folder + QLatin1Char('/') + safe + QStringLiteral("XXXXXX.tmp"));
    // Without this the file would vanish when the local object is destroyed, before the caller
    // could use the name.
    file.setAutoRemove(false);
    if (!file.open()) return QString();
    return QFileInfo(file.fileName()).absoluteFilePath();
}

bool ProcessIsRunning(qint64 processId) {
    // An id that doesn't survive the cast to pid_t would ask about a different process, and kill
    // treats 0 and negative ids as process groups.
    if (processId <= 0 || processId != qint64(pid_t(processId)))
        return false;
    // Signal 0 only asks: delivered (or refused for rights) means it exists.
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

QString GetComputerNameText() { return QSysInfo::machineHostName().trimmed(); }

QString GetWindowsVersionText() {
    QString text = QSysInfo::prettyProductName().trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1String("Unknown")))
        text = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return text.left(40);
}

}  // namespace qb::common
