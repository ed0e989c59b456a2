// Entry point: `quillbook --version` prints the version; otherwise the
// frame window is shown until the user closes it.
#include "app/MainFrame.h"
#include "app/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillbook %s\n", QB_VERSION);
            return 0;
        }
    QApplication app(argc, argv);
    qb::app::InitProgramSettings();
    qb::app::MainFrame frame;
    frame.show();
    return app.exec();
}
