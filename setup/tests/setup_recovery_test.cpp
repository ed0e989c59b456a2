// A run killed half-way (kill -9 at random points of the copying): the next
// start of setup finds what it left and puts the product folder back as it
// was before the run, or, past the run's end, as the whole pack made it;
// nothing of the run stays behind.
#include "setup_test_support.h"

#include "setup/frmSPSetup.h"
#include "setup/setup_messages.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace setup::test {
namespace {

// The run killed by the test below: this test program started again with
// the scratch folder in QB_SETUP_CHILD.  It installs the pack into the
// proposed folder and says "FILE" after each file.
TEST(SetupChild, InstallsThePackOfTheFolder) {
    const QString root = qEnvironmentVariable("QB_SETUP_CHILD");
    if (root.isEmpty()) GTEST_SKIP() << "started by the kill test only";
    SetSetupMessageHandler([](const QString& text) { std::printf("MSG %s\n", qPrintable(text)); });
    frmSPSetup w(SetupPlaces{root + QStringLiteral("/pack"), ProgramConfigFolder()});
    w.show();
    QObject::connect(&w, &frmSPSetup::fileDone, [] {
        std::printf("FILE\n");
        std::fflush(stdout);
    });
    w.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    std::printf(w.installed() ? "DONE\n" : "FAILED\n");
    std::fflush(stdout);
    SetSetupMessageHandler(nullptr);
}

class SetupRecoveryTest : public PackFixture {
public:
    static constexpr int kReplaced = 8;  // product/fN.dat, N < kReplaced, exist before
    static constexpr int kBase = 12;
    static constexpr int kExtra = 6;     // into product/more, a folder the run makes

    void writePack() {
        QString list = QStringLiteral("[Setup]\nTitle=测试服务包\nMain_Version=1\n"
                                      "[Component]\nComponent1=Base,基本程序\nComponent2=Extra,附加文件\n[File]\n");
        int n = 1;
        // Files large enough that copying them takes a while.
        const QByteArray filler(64 * 1024, 'x');
        for (int i = 0; i < kBase; ++i) {
            const QString name = QStringLiteral("f%1.dat").arg(i);
            list += QStringLiteral("File%1=Base,%2,%2,PrgPath,Copy\n").arg(n++).arg(name);
            addPackFile(name, "new " + name.toUtf8() + filler);
        }
        for (int i = 0; i < kExtra; ++i) {
            const QString name = QStringLiteral("g%1.dat").arg(i);
            list += QStringLiteral("File%1=Extra,%2,%2,AppPath+\\more,Copy\n").arg(n++).arg(name);
            addPackFile(name, "new " + name.toUtf8() + filler);
        }
        writeList(list);
    }
    void resetProduct() {
        QDir(path("product")).removeRecursively();
        QDir().mkpath(path("product"));
        for (int i = 0; i < kReplaced; ++i)
            writeFile(path("product/f%1.dat").arg(i), "old " + QByteArray::number(i));
    }

    // Every entry below the product folder, hidden ones too, with content.
    std::map<QString, QByteArray> tree() const {
        std::map<QString, QByteArray> out;
        QDirIterator it(path("product"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            out[QDir(path("product")).relativeFilePath(p)] = QFileInfo(p).isDir() ? "<folder>" : readFile(p);
        }
        return out;
    }

    // Starts the run in another process and kills it (SIGKILL) once it has
    // put `files` files in place, after a further random pause; what it
    // printed.
    QByteArray runAndKill(int files, int pauseMicroseconds) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QB_SETUP_CHILD"), m_dir.path());
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SetupChild.*")});
        EXPECT_TRUE(p.waitForStarted(60000));
        QByteArray out;
        while (out.count("FILE\n") < files && !out.contains("DONE") && p.state() == QProcess::Running) {
            if (p.waitForReadyRead(60000)) out += p.readAllStandardOutput();
        }
        QThread::usleep(unsigned(pauseMicroseconds));
        p.kill();
        p.waitForFinished(60000);
        return out + p.readAllStandardOutput();
    }

    // The next start of setup: the window opens, recovering on its way.
    QStringList nextStart() {
        QStringList messages;
        SetSetupMessageHandler([&](const QString& text) { messages << text; });
        {
            frmSPSetup w(places());
        }
        SetSetupMessageHandler(nullptr);
        return messages;
    }
};

TEST_F(SetupRecoveryTest, AKilledRunIsUndoneOrFinishedAtTheNextStart) {
    writePack();
    // The whole run once, for the tree it makes.
    resetProduct();
    const auto before = tree();
    ASSERT_TRUE(runAndKill(kBase + kExtra + 1, 0).contains("DONE"));
    const auto after = tree();
    ASSERT_EQ(after.size(), size_t(kBase + kExtra + 1));  // the files and the folder "more"
    EXPECT_TRUE(nextStart().isEmpty());  // nothing to recover after a whole run

    int undone = 0;
    for (int trial = 0; trial < 24; ++trial) {
        resetProduct();
        const int files = trial % (kBase + kExtra + 1);
        const int pause = int(QRandomGenerator::global()->bounded(4000));
        const QByteArray out = runAndKill(files, pause);
        if (out.contains("DONE")) continue;  // it ended before the kill
        const auto killed = tree();
        const QStringList messages = nextStart();
        const auto recovered = tree();
        const bool wholeRun = recovered == after;
        EXPECT_TRUE(recovered == before || wholeRun)
            << "trial " << trial << " (" << files << " files, " << pause << " us): " << recovered.size() << " entries";
        if (killed != recovered) {
            EXPECT_EQ(messages.size(), 1) << "trial " << trial;
            undone += wholeRun ? 0 : 1;
        }
        EXPECT_FALSE(QFile::exists(InstallJournalPath(places()))) << "trial " << trial;
        // A second start finds nothing more to do.
        EXPECT_TRUE(nextStart().isEmpty()) << "trial " << trial;
        EXPECT_EQ(tree(), recovered);
    }
    EXPECT_GT(undone, 0);  // the kills landed inside runs
}

// While another setup runs (its journal is its own), a second one neither
// recovers nor installs.
TEST_F(SetupRecoveryTest, ASecondSetupWaitsForTheRunGoing) {
    writePack();
    resetProduct();
    SetupRunLock other(places());
    ASSERT_TRUE(other.acquire());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QB_SETUP_CHILD"), m_dir.path());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SetupChild.*")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.contains("MSG 另一个安装程序正在运行。请等它结束后再安装。")) << out.toStdString();
    EXPECT_TRUE(out.contains("FAILED"));
    EXPECT_EQ(tree().size(), size_t(kReplaced));
}

}  // namespace
}  // namespace setup::test
