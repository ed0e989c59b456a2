/*
 * Builds a temporary help folder with an empty page per topic and a map naming them, then installs
 * hooks that record help pages and calculator calls. Any failure on the way returns before the
 * first global is touched and leaves m_ready false.
 */
#include "tests/support/standard_keys_probe.h"

#include "common/help.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace qb::test {

StandardKeysProbe::StandardKeysProbe(const QStringList& topics) {
    if (!m_folder.isValid())
        return;
    QString map;
    for (const QString& t : topics) {
        QFile page(m_folder.filePath(t + QStringLiteral(".html")));
        if (!page.open(QIODevice::WriteOnly))
            return;
        map += QStringLiteral("[%1]\r\nFileName=%1.html\r\n").arg(t);
    }
    QFile file(m_folder.filePath(QString::fromLatin1(common::kHelpTopicIniName)));
    if (!file.open(QIODevice::WriteOnly) || file.write(map.toLatin1()) < 0)
        return;
    // Closing flushes the map to disk before the help code is pointed at the folder.
    file.close();
    common::SetHelpFolder(m_folder.path() + QLatin1Char('/'));
    m_previousOpener = common::InstallUrlOpener([this](const QUrl& url) {
        pages << QFileInfo(url.toLocalFile()).completeBaseName();
        return true;
    });
    m_previousCalculator = common::SetCalculatorHook([this] { ++calculator; });
    m_ready = true;
}

StandardKeysProbe::~StandardKeysProbe() {
    if (!m_ready)
        return;
    // Both hooks capture this, so they must be taken out before the object goes.
    common::SetCalculatorHook(m_previousCalculator);
    common::InstallUrlOpener(m_previousOpener);
    common::SetHelpFolder(QString());
}

}  // namespace qb::test
