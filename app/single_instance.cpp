#include "app/single_instance.h"

#include "platform/profile/app_paths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace qb::app {

namespace {
const QByteArray kActivate = "ACTIVATE\n";
const QByteArray kAnswer = "OK\n";
}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    // One instance per user and data folder: the user's name and the
    // folder's hash keep the names apart.
    const QByteArray user = qgetenv("USER");
    const QByteArray folder = QCryptographicHash::hash(DataFolder().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("quillbook-%1-%2").arg(QString::fromLocal8Bit(user), QString::fromLatin1(folder));
}

bool SingleInstance::tryBecomePrimary(int timeoutMs) {
    {
        QLocalSocket socket;
        socket.connectToServer(m_name);
        if (socket.waitForConnected(timeoutMs)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(timeoutMs);
            // The running instance answers once its frame is in front; a hung
            // one that accepted but never answers still counts as running.
            socket.waitForReadyRead(timeoutMs);
            socket.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: a socket file left by a killed instance is removed.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return true;  // no guard available; run anyway
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->readAll().contains("ACTIVATE"))
                    return;
                Q_EMIT activateRequested();
                peer->write(kAnswer);
                peer->flush();
            });
        }
    });
    return true;
}

void BringToFront(QWidget* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace qb::app
