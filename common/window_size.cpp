/*
 * Keeps window sizes as "width x height" texts in the settings store and applies them when a
 * window opens. A window either pairs RestoreWindowSize with RememberWindowSize itself, or calls
 * KeepWindowSize once, which sizes it and leaves a SizeKeeper behind to save at every hide.
 */
#include "common/window_size.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qb::common {

namespace {

const QString kSection = QStringLiteral("WindowSizes");

// Remembers the window's size when it is hidden (closed or done).
class SizeKeeper : public QObject {
public:
    explicit SizeKeeper(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only watches: returning false below lets the window handle the event as usual.
        if (watched == m_window && event->type() == QEvent::Hide)
            RememberWindowSize(m_window, m_window->objectName());
        return false;
    }

private:
    QWidget* m_window;
};

}  // namespace

QSize RememberedWindowSize(const QString& key) {
    // "800x600" gives 800 and 600. An empty text splits into one part and "800x" has no second
    // number, so both give an invalid size.
    const QStringList parts = ReadProfileString(SettingsStorePath(), kSection, key).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    bool okWidth = false, okHeight = false;
    const int width = parts[0].trimmed().toInt(&okWidth);
    const int height = parts[1].trimmed().toInt(&okHeight);
    if (!okWidth || !okHeight || width <= 0 || height <= 0)
        return {};
    return {width, height};
}

void RestoreWindowSize(QWidget* window, const QString& key, QSize needed) {
    if (!window)
        return;
    // Needed 600x400 and remembered 500x450 open at 600x450; an invalid size (-1, -1) changes
    // nothing.
    window->resize(needed.expandedTo(RememberedWindowSize(key)));
}

void RememberWindowSize(const QWidget* window, const QString& key) {
    if (!window || key.isEmpty())
        return;
    const QSize size = window->size();
    WriteProfileString(SettingsStorePath(), kSection, key,
                       QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()));
}

void KeepWindowSize(QWidget* window, QSize preferred) {
    if (!window)
        return;
    // The object name must be set before this call, or no size is found.
    const QSize stored = window->objectName().isEmpty() ? QSize() : RememberedWindowSize(window->objectName());
    // The screen limit comes last: preferred 900x700, minimum 1000x300 and screen 1280x680 give
    // 1000x680.
    QSize size = (stored.isValid() ? stored : preferred).expandedTo(window->minimumSizeHint());
    if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    window->resize(size);
    window->installEventFilter(new SizeKeeper(window));
}

}  // namespace qb::common
