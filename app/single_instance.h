#pragma once
// The guard against a second instance of the program for the same user: the
// first instance listens on a per-user local socket; a later one connects,
// asks the first to bring its frame to the front and ends.  A socket left by
// an instance that was killed answers nobody: the new instance removes it
// and starts normally.

#include "platform/qt_fwd.h"

#include <QObject>
#include <QString>

namespace qb::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (and now listens); false when
    // another one answered and was asked to come to the front.
    bool tryBecomePrimary(int timeoutMs = 1000);

    // The per-user name of the socket.
    static QString defaultName();

Q_SIGNALS:
    // Another instance asked this one to show its window.
    void activateRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};

// Brings a window to the front (restored when minimised).
void BringToFront(class QWidget* window);

}  // namespace qb::app
