/*
 * Passes a message to the handler if one is set and otherwise to a modal warning box, and tests
 * whether a path names a folder.
 */
#include "setup/setup_messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace setup {
namespace {

std::function<void(const QString&)>& handler() {
    // Created at the first call and empty until one is set.
    static std::function<void(const QString&)> h;
    return h;
}

}  // namespace

void ShowSetupMessage(QWidget* parent, const QString& text) {
    if (handler()) {
        handler()(text);
        return;
    }
    QApplication::beep();
    QMessageBox::warning(parent, QStringLiteral("系统提示"), text);
}

void SetSetupMessageHandler(std::function<void(const QString&)> h) { handler() = std::move(h); }

bool FolderExists(const QString& path) {
    const QString trimmed = path.trimmed();
    return !trimmed.isEmpty() && QFileInfo(trimmed).isDir();
}

}  // namespace setup
