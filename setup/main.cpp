// The service-pack installer: installs the pack lying beside it (Setup.LST,
// the files it names, Setup.SHA256) over the installed program.
#include "setup/frmSPSetup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (message-box buttons) in Chinese, as the rest.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    QTranslator translator;
    if (translator.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    setup::frmSPSetup window(
        setup::SetupPlaces{QCoreApplication::applicationDirPath(), setup::ProgramConfigFolder()});
    window.show();
    return app.exec();
}
