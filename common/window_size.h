#pragma once
// The size a window opens at: never below the size its contents need, and
// the size the user last gave it when that is larger.  A window calls
// RestoreWindowSize once it is built and RememberWindowSize when it closes;
// the sizes live in the settings store (section "WindowSizes", one key per
// window), so they follow the user from one run to the next.

#include "platform/qt_fwd.h"

#include <QSize>
#include <QString>

namespace qb::common {

// Resizes the window to the larger of `needed` and the remembered size (each
// side on its own; a remembered size was made on the user's screen).
void RestoreWindowSize(QWidget* window, const QString& key, QSize needed);
// Stores the window's current size under the key.
void RememberWindowSize(const QWidget* window, const QString& key);
// The remembered size; an invalid size when none was stored.
QSize RememberedWindowSize(const QString& key);

// For list windows whose user may also make them smaller: the window opens
// at its remembered size (its object name is the key), or the first time
// at `preferred`, never below what its layout needs nor beyond the screen,
// and its size is remembered whenever it is hidden.
void KeepWindowSize(QWidget* window, QSize preferred);

}  // namespace qb::common
