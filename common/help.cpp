/*
 * Turns a topic name into a page of the help folder and opens it on the desktop. ShowHelpTopic
 * resolves the address through the INI file, checks that the page exists and reports failures to
 * the user. The folder is worked out anew on each call, so SetHelpFolder takes effect at once and
 * an empty folder restores the default.
 */
#include "common/help.h"

#include "common/messages.h"
#include "common/os_services.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"

#include <QFileInfo>
#include <QUrl>

namespace qb::common {
namespace {

QString& helpFolderOverride() {
    static QString folder;
    return folder;
}

}  // namespace

QString HelpFolder() {
    QString folder = helpFolderOverride();
    if (folder.isEmpty()) folder = DataFolder() + QStringLiteral("help/");
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

void SetHelpFolder(const QString& folder) { helpFolderOverride() = folder; }

QString HelpTopicIniPath() { return HelpFolder() + QLatin1String(kHelpTopicIniName); }

QString ResolveHelpTopic(const QString& topic, const QString& suffix) {
    const QString start = HelpFolder() + QLatin1String(kHelpStartPage);
    if (topic.trimmed().isEmpty()) return start;
    const QString section = topic + suffix;
    const QString page =
        ReadProfileString(HelpTopicIniPath(), section, QStringLiteral("FileName")).left(255).trimmed();
    if (page.isEmpty()) return start;
    QString relative = page;
    // The folder already ends in a slash, so "\pages\a.html#x" becomes "pages/a.html#x" before
    // joining.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
    return HelpFolder() + relative;
}

bool ShowHelpTopic(std::int32_t /*commandData*/, const QString& topic, const QString& suffix) {
    const QString address = ResolveHelpTopic(topic, suffix);
    // The anchor is no part of the file name: it must be cut off for the existence check, and
    // fromLocalFile would escape its "#".
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    const QString path = hash < 0 ? address : address.left(hash);
    if (!QFileInfo(path).isFile()) {
        ShowInfo(QStringLiteral("找不到帮助文件：") + path);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (hash >= 0) url.setFragment(address.mid(hash + 1));
    if (!OpenDesktopUrl(url)) {
        ShowInfo(QStringLiteral("无法打开帮助：") + address);
        return false;
    }
    return true;
}

}  // namespace qb::common
