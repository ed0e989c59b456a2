// The installer's window and its run: the checks before anything is copied,
// progress, all or nothing on failure and cancel, modes kept, sets in use.
#include "setup_test_support.h"

#include "platform/file_use_lock.h"
#include "setup/frmSPSetup.h"
#include "setup/setup_messages.h"

#include "setup_test_paths.h"  // the build's folders, written by CMake

#include <QCoreApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

namespace setup::test {
namespace {

// Collects the installer's messages in place of showing them, so that a test can compare their
// text, number and order. A run happens inside the click on btnOK: when clickInstall returns, the
// run has ended, and whatever a test wants to see halfway it must look at from a slot on fileDone.
class SetupWindowTest : public PackFixture {
public:
    void SetUp() override {
        PackFixture::SetUp();
        SetSetupMessageHandler([this](const QString& text) { m_messages << text; });
    }
    void TearDown() override {
        // The handler holds this, so it is taken away before the fixture is destroyed.
        SetSetupMessageHandler(nullptr);
        PackFixture::TearDown();
    }

    // Write the pack before calling this: the tests expect title and component lines to be there
    // as soon as the window is open. The window must also be shown, because isVisible() is false
    // for a child of a hidden window, whatever the child's own state.
    std::unique_ptr<frmSPSetup> open() {
        auto w = std::make_unique<frmSPSetup>(places());
        w->show();
        return w;
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        // ASSERT cannot be used in a function that returns a value, so a wrong name is reported
        // here and the null pointer still goes back to the caller.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QStringList lines(QWidget* w) {
        QStringList out;
        auto* list = child<QListWidget>(w, "lstSetupContent");
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    static void clickInstall(QWidget* w) { child<QPushButton>(w, "btnOK")->click(); }

    // Every file below a folder with its content ("<missing>" never appears).
    std::map<QString, QByteArray> tree(const QString& folder) const {
        std::map<QString, QByteArray> out;
        // Hidden files are included so that a leftover whose name begins with a dot would show up
        // in a comparison. Folders are not listed, so an empty folder left behind makes no
        // difference.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // Names relative to the folder let two snapshots, or a snapshot and a literal map, be
            // compared with ==.
            out[QDir(folder).relativeFilePath(p)] = readFile(p);
        }
        return out;
    }

    // Two components: Base with three files, Extra with two; targets in the
    // product folder, two of them replacing files already there.
    void writeTwoComponentPack(const QString& thirdTarget = QStringLiteral("c.txt")) {
        // PrgPath leads to the product folder recorded by SetUp, AppPath to the folder in the
        // window's box; "+\more" adds a sub-folder to it. While the box keeps its proposed value
        // both lead to the same place. The third target can be replaced to make that one copy fail
        // after two good ones.
        writeList(QStringLiteral(
                      "[Setup]\nTitle=测试服务包\nTitle_Location=记账软件\nMain_Version=1\n"
                      "[Component]\nComponent1=Base,基本程序\nComponent2=Extra,附加文件\n"
                      "[File]\nFile1=Base,a.txt,a.txt,PrgPath,Copy\nFile2=Base,b.txt,sub\\b.txt,PrgPath,Copy\n"
                      "File3=Base,c.txt,") +
                  thirdTarget +
                  QStringLiteral(",PrgPath,Copy\nFile4=Extra,d.txt,d.txt,AppPath+\\more,Copy\n"
                                 "File5=Extra,e.txt,e.txt,AppPath+\\more,Copy\n"));
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            addPackFile(QString::fromLatin1(name), QByteArray("new ") + name);
        // The old contents differ from the new ones ("old a" against "new a.txt"), so a file that
        // was not put back is noticed.
        writeFile(path("product/a.txt"), "old a");
        writeFile(path("product/sub/b.txt"), "old b");
    }

    QStringList m_messages;
};

TEST_F(SetupWindowTest, OpensWithTheListAndTheProposedFolder) {
    writeTwoComponentPack();
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quillbook SP包  安装程序"));
    EXPECT_EQ(child<QLabel>(w.get(), "lblTitle")->text(), QStringLiteral("测试服务包"));
    EXPECT_EQ(child<QLabel>(w.get(), "lblTitle_Location")->text(), QStringLiteral("记账软件"));
    auto* box = child<QLineEdit>(w.get(), "txtPath");
    // The tip is put together around Title_Location: its 记账软件 stands between the fixed words
    // before and after.
    EXPECT_EQ(box->toolTip(), QStringLiteral("指定原记账软件软件的安装位置。"));
    // The proposal is the path SetUp wrote to the settings store, closing "/" included.
    EXPECT_EQ(box->text(), path("product") + u'/');
    // Four spaces hold the place of the tick that a finished component gets.
    EXPECT_EQ(lines(w.get()), (QStringList{QStringLiteral("组件更新摘要："), QStringLiteral("    基本程序"),
                                           QStringLiteral("    附加文件")}));
    EXPECT_FALSE(child<QPushButton>(w.get(), "btnClose")->isVisible());
    EXPECT_FALSE(child<QProgressBar>(w.get(), "pbProgress")->isVisible());
}

// A pack that brings nothing (no list beside setup, or a list naming no
// file) says so when the window opens and at 安装, and never ends on 完成.
TEST_F(SetupWindowTest, APackWithNothingToInstallSaysSoAndNeverEndsDone) {
    const QString noList = QStringLiteral("在") + QDir::toNativeSeparators(path("pack")) +
                           QStringLiteral("中没有找到安装清单Setup.LST，没有可以安装的文件。");
    const QString noFiles = QStringLiteral("安装清单Setup.LST中没有列出要安装的文件。");
    // In the last case component A has no file and the only file belongs to B, which is not
    // declared. A file line of that sort does not count as something to install.
    struct Case {
        QString list;  // empty: no Setup.LST at all
        QString message;
    } cases[] = {
        {QString(), noList},
        {QStringLiteral("[Setup]\nTitle=空包\n"), noFiles},
        {QStringLiteral("[Component]\nComponent1=A,没有文件\n[File]\nFile1=B,x.txt,x.txt,AppPath,\n"), noFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        // All cases share one pack folder, so the list of the case before must go; otherwise a
        // case without a list would find it.
        QFile::remove(path("pack/Setup.LST"));
        if (!c.list.isEmpty()) writeList(c.list);
        m_messages.clear();
        auto w = open();
        EXPECT_TRUE(m_messages.isEmpty());  // said over the window once it shows
        // The message waits in the event queue until the window is up, hence none before this call
        // and one after it.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_messages, QStringList{c.message});
        child<QLineEdit>(w.get(), "txtPath")->setText(path("product"));
        clickInstall(w.get());
        // The click gives the same text a second time, so the run makes the check again and does
        // not rely on the one at opening.
        EXPECT_EQ(m_messages, (QStringList{c.message, c.message}));
        EXPECT_FALSE(w->installed());
        EXPECT_TRUE(child<QPushButton>(w.get(), "btnOK")->isVisible());
        EXPECT_FALSE(child<QPushButton>(w.get(), "btnClose")->isVisible());
        EXPECT_TRUE(child<QLineEdit>(w.get(), "txtPath")->isEnabled());
    }
}

TEST_F(SetupWindowTest, ABlankOrMissingFolderStopsBeforeAnything) {
    writeTwoComponentPack();
    auto w = open();
    auto* box = child<QLineEdit>(w.get(), "txtPath");
    // Spaces alone count as no folder at all and get the first message; a path that does not exist
    // gets the second, with the path in it.
    box->setText(QStringLiteral("   "));
    clickInstall(w.get());
    box->setText(QStringLiteral("/x/y"));
    clickInstall(w.get());
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("请先指定Quillbook软件的安装目录。"), QStringLiteral("目录/x/y无效。")}));
    EXPECT_EQ(readFile(path("product/a.txt")), "old a");
    EXPECT_TRUE(child<QPushButton>(w.get(), "btnOK")->isVisible());
    // A refusal leaves the box and 安装 usable, so that the user can correct the folder and try
    // again.
    EXPECT_TRUE(box->isEnabled());
}

TEST_F(SetupWindowTest, InstallsEveryComponentAndEndsWithDone) {
    writeTwoComponentPack();
    // Modes: a replaced file keeps its own, a new one takes its source's.
    ::chmod(QFile::encodeName(path("product/a.txt")).constData(), 0640);
    ::chmod(QFile::encodeName(path("pack/c.txt")).constData(), 0750);
    auto w = open();
    child<QLineEdit>(w.get(), "txtPath")->setText(path("chosen") + u'/');  // a trailing "/" changes nothing
    // The folder may be made after its name is put in the box, but must exist before the click,
    // which is when it is checked.
    QDir().mkpath(path("chosen"));
    std::vector<std::pair<int, int>> bars;
    // Looks at the window in the middle of the run: after each file 安装 must be hidden and the
    // other button must read 取消, which becomes 完成 only at the end.
    QObject::connect(w.get(), &frmSPSetup::fileDone, [&] {
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pbProgress"));
        bars.emplace_back(bar->minimum(), bar->maximum());
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("btnOK"))->isVisible());
        EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("btnClose"))->text(), QStringLiteral("取消"));
    });
    clickInstall(w.get());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_TRUE(w->installed());
    EXPECT_EQ(child<QPushButton>(w.get(), "btnClose")->text(), QStringLiteral("完成"));
    EXPECT_EQ(lines(w.get()), (QStringList{QStringLiteral("组件更新摘要："), QStringLiteral("√  基本程序"),
                                           QStringLiteral("√  附加文件")}));
    // The bar starts afresh for each component and its range is that component's number of files:
    // 1 to 3 seen three times for Base, then 1 to 2 seen twice for Extra.
    EXPECT_EQ(bars, (std::vector<std::pair<int, int>>{{1, 3}, {1, 3}, {1, 3}, {1, 2}, {1, 2}}));
    // The PrgPath files went to the recorded product folder although the box names another one;
    // only the AppPath files followed the box.
    EXPECT_EQ(tree(path("product")), (std::map<QString, QByteArray>{
                                         {"a.txt", "new a.txt"}, {"sub/b.txt", "new b.txt"}, {"c.txt", "new c.txt"}}));
    EXPECT_EQ(tree(path("chosen")),
              (std::map<QString, QByteArray>{{"more/d.txt", "new d.txt"}, {"more/e.txt", "new e.txt"}}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("product/a.txt")).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions. 0640 was set on the old a.txt
    // in the product folder, 0750 on c.txt in the pack.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(path("product/c.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // After a finished run the same button closes the window and cancels nothing.
    child<QPushButton>(w.get(), "btnClose")->click();
    EXPECT_FALSE(w->isVisible());
}

// A component with one file would give the range 1 to 1, in which a bar has no way to go. The
// range is therefore 1 to 2, and the bar stands at 2 when the file is done.
TEST_F(SetupWindowTest, OneFileShowsABarFromOneToTwoAndAnEmptyComponentIsMarked) {
    writeList(QStringLiteral("[Component]\nComponent1=A,一个文件\nComponent2=B,没有文件\n"
                             "[File]\nFile1=A,one.txt,one.txt,AppPath,\n"));
    addPackFile(QStringLiteral("one.txt"), "1");
    auto w = open();
    child<QLineEdit>(w.get(), "txtPath")->setText(path("product"));
    int minimum = 0, maximum = 0, value = 0;
    QObject::connect(w.get(), &frmSPSetup::fileDone, [&] {
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pbProgress"));
        minimum = bar->minimum();
        maximum = bar->maximum();
        value = bar->value();
    });
    clickInstall(w.get());
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(value, 2);
    // Component B brings no file, so no fileDone comes for it, yet it must be ticked like the
    // others.
    EXPECT_EQ(lines(w.get()).at(2), QStringLiteral("√  没有文件"));
    EXPECT_EQ(readFile(path("product/one.txt")), "1");
}

// A pack file in a sub-folder: named with "\" in the list, with "/" in the
// digest list as sha256sum writes it.
TEST_F(SetupWindowTest, PackFilesInSubFoldersAreFoundAndChecked) {
    writeList(QStringLiteral("[Component]\nComponent1=A,帮助\n[File]\nFile1=A,docs\\help.txt,Help\\help.txt,AppPath,\n"));
    addPackFile(QStringLiteral("docs/help.txt"), "help");
    // The target folder is there already, so making folders plays no part in this test.
    QDir().mkpath(path("product/Help"));
    auto w = open();
    child<QLineEdit>(w.get(), "txtPath")->setText(path("product"));
    clickInstall(w.get());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_EQ(readFile(path("product/Help/help.txt")), "help");
}

// Each refusal comes before the first copy: the product folder is as it was.
TEST_F(SetupWindowTest, UnsafeNamesAndBadFilesRefuseThePackBeforeAnyCopy) {
    using Prepare = std::function<void(SetupWindowTest&)>;
    // Adds x together with its digest, so that a row using it is refused for its names or target
    // and not for its content.
    const Prepare addX = [](SetupWindowTest& t) { t.addPackFile(QStringLiteral("x"), "x"); };
    const Prepare nothing = [](SetupWindowTest&) {};
    // The row becomes the second file of the list. The message quotes the part at fault: the
    // source name, the target name, or what follows the "+" after the place.
    struct Case {
        QString row;
        Prepare prepare;
        QString message;
    } cases[] = {
        {"File2=A,x,../../etc/x,AppPath,", addX, "安装清单中的文件名“../../etc/x”无效（不能含有“..”或绝对路径），不能安装。"},
        {"File2=A,..\\..\\x,x,AppPath,", nothing, "安装清单中的文件名“..\\..\\x”无效（不能含有“..”或绝对路径），不能安装。"},
        {"File2=A,x,/etc/x,AppPath,", addX, "安装清单中的文件名“/etc/x”无效（不能含有“..”或绝对路径），不能安装。"},
        {"File2=A,x,x,AppPath+\\..\\..,", addX, "安装清单中的文件名“\\..\\..”无效（不能含有“..”或绝对路径），不能安装。"},
        {"File2=A,x,x,WinSysPath+\\drivers,", addX, "安装清单中文件“x”的目标位置WinSysPath在本系统中没有对应的目录，不能安装。"},
        {"File2=A,x,x,AppPath,",
         [&](SetupWindowTest& t) {
             addX(t);
             // Written past addPackFile, so the digest list still holds the digest of "x".
             writeFile(t.path("pack/x"), "tampered");
         },
         "SP包中文件“x”的校验值不符，不能安装。"},
        {"File2=A,x,x,AppPath,", [](SetupWindowTest& t) { writeFile(t.path("pack/x"), "x"); },  // no digest line
         "SP包中文件“x”的校验值不符，不能安装。"},
        {"File2=A,y,y,AppPath,", nothing, "SP包中没有文件“y”，不能安装。"},
        {"File2=A,x,x,AppPath,",
         [&](SetupWindowTest& t) {
             addX(t);
             // This has to come after addX, which writes the digest list anew.
             QFile::remove(t.path("pack/Setup.SHA256"));
         },
         "SP包中没有校验文件Setup.SHA256，不能安装。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        // Digests and x from the row before would change the outcome: the row without a digest
        // line would find one, for instance.
        m_digests.clear();
        QFile::remove(path("pack/x"));
        // first.txt is sound and comes first in the list. An installer that checked and copied
        // file by file would leave it in the product folder, and the empty tree below would fail.
        writeList(QStringLiteral("[Component]\nComponent1=A,a\n[File]\nFile1=A,first.txt,first.txt,AppPath,\n") +
                  c.row + u'\n');
        addPackFile(QStringLiteral("first.txt"), "first");
        // Runs after first.txt is added, since adding a file would bring back the digest list that
        // the last row removes.
        c.prepare(*this);
        m_messages.clear();
        auto w = open();
        child<QLineEdit>(w.get(), "txtPath")->setText(path("product"));
        clickInstall(w.get());
        EXPECT_EQ(m_messages, QStringList{c.message});
        EXPECT_TRUE(tree(path("product")).empty());
        EXPECT_TRUE(child<QPushButton>(w.get(), "btnOK")->isVisible());
        EXPECT_FALSE(w->installed());
    }
}

TEST_F(SetupWindowTest, AFailureAtTheThirdFileRestoresTheFirstTwo) {
    // The third target's folder lies below a folder that does not exist:
    // only the last level is made, so its copy fails.
    writeTwoComponentPack(QStringLiteral("nowhere\\deeper\\c.txt"));
    // Taken after the pack is written, so it holds the two old files that the first two copies
    // replace.
    const auto before = tree(path("product"));
    auto w = open();
    // The box is left alone: the proposed folder is the product folder.
    clickInstall(w.get());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("安装c.txt没有完成：不能建立目录"))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].endsWith(QStringLiteral("已恢复安装前的文件。")));
    EXPECT_EQ(tree(path("product")), before);  // no new file, no temporary or kept-aside file
    EXPECT_FALSE(w->installed());
    EXPECT_NE(child<QPushButton>(w.get(), "btnClose")->text(), QStringLiteral("完成"));
    // The tick is absent: after the failure Base stands as not installed.
    EXPECT_EQ(lines(w.get()).at(1), QStringLiteral("    基本程序"));
}

TEST_F(SetupWindowTest, AFailureInTheSecondComponentRestoresTheFirst) {
    writeTwoComponentPack();
    // Blocks File5, the last of the five, so the failure belongs to Extra and Base must be undone
    // with it. tree() lists files only, so this folder is in neither snapshot.
    QDir().mkpath(path("product/more/e.txt"));  // a folder where the file goes
    const auto before = tree(path("product"));
    auto w = open();
    clickInstall(w.get());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("不是一个文件"))) << m_messages[0].toStdString();
    EXPECT_EQ(tree(path("product")), before);
    EXPECT_EQ(lines(w.get()).at(1), QStringLiteral("    基本程序"));
}

TEST_F(SetupWindowTest, CancellingInTheSecondComponentRestoresAndEnds) {
    writeTwoComponentPack();
    const auto before = tree(path("product"));
    auto w = open();
    QStringList linesAtCancel;
    QObject::connect(w.get(), &frmSPSetup::fileDone, [&](int component, int file) {
        // Both numbers count from 0: component 1, file 0 is d.txt. Base is complete by then and
        // e.txt is still to come, so the cancel has to undo a component that was already finished.
        if (component == 1 && file == 0) {
            // Read before the click, while the window still shows how far the run has come.
            linesAtCancel = lines(w.get());
            w->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        }
    });
    clickInstall(w.get());
    EXPECT_EQ(linesAtCancel.at(1), QStringLiteral("√  基本程序"));
    EXPECT_EQ(linesAtCancel.at(2), QStringLiteral("    附加文件"));
    EXPECT_FALSE(w->isVisible());  // the window is gone, and with it the program
    EXPECT_FALSE(w->installed());
    EXPECT_EQ(tree(path("product")), before);
    // A cancel is the user's own wish, so it ends without a message, unlike a failure.
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(SetupWindowTest, CancellingWhileTheFilesAreCheckedCopiesNothing) {
    writeTwoComponentPack();
    const auto before = tree(path("product"));
    auto w = open();
    // The first pending event is handled while the first file is checked.
    QTimer::singleShot(0, w.get(), [&] { w->findChild<QPushButton*>(QStringLiteral("btnClose"))->click(); });
    // fileDone comes once for each copied file, so 0 means the run stopped while it was still
    // checking.
    int copied = 0;
    QObject::connect(w.get(), &frmSPSetup::fileDone, [&] { ++copied; });
    // Nothing handles events between the timer's start and this click, so the timer can fire only
    // if the run handles events itself while it checks. Without that the cancel would come too
    // late and files would be copied.
    clickInstall(w.get());
    EXPECT_EQ(copied, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(tree(path("product")), before);
}

TEST_F(SetupWindowTest, ClosingByTheTitleBarDuringARunCancelsIt) {
    writeTwoComponentPack();
    const auto before = tree(path("product"));
    auto w = open();
    QObject::connect(w.get(), &frmSPSetup::fileDone, [&](int component, int) {
        // close() goes through the same close event as the title bar. The first call comes after
        // a.txt has replaced the old file, so there is something to put back.
        if (component == 0) w->close();
    });
    clickInstall(w.get());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(tree(path("product")), before);
}

// An account set made by the program: while the program holds it open the
// pack is refused; otherwise it is replaced, and no one opens it meanwhile.
TEST_F(SetupWindowTest, ASetInUseIsNotReplaced) {
    // A name outside ASCII takes the list's GBK, the lock and the message through the same test.
    const QString set = path("product/公司.AIS");
    QProcess tool;
    tool.start(QStringLiteral(QB_QBTOOL), {QStringLiteral("create"), set});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QByteArray original = readFile(set);
    QByteArray replacement = original;
    // The SQLite file header fills bytes 0 to 99, so changing bytes 100 to 103 leaves it whole and
    // the size as it was, while the content differs from the original.
    replacement.replace(100, 4, "ABCD");  // still an SQLite file
    writeList(QStringLiteral("[Setup]\nMain_Version=1\n[Component]\nComponent1=A,账套\n"
                             "[File]\nFile1=A,first.txt,first.txt,PrgPath,\nFile2=A,set.AIS,公司.AIS,PrgPath,\n"));
    addPackFile(QStringLiteral("first.txt"), "first");
    addPackFile(QStringLiteral("set.AIS"), replacement);

    {
        // Stands for the program having the set open. It is let go at the end of this block, which
        // the second run below depends on.
        auto held = qb::FileUseLock::tryAcquire(set, qb::FileUseLock::Mode::Shared);  // the set is open
        ASSERT_TRUE(held);
        auto w = open();
        clickInstall(w.get());
        EXPECT_EQ(m_messages, QStringList{QStringLiteral("文件'") + set +
                                          QStringLiteral("'正在被使用。请先关闭使用它的程序，再执行本SP的安装。")});
        EXPECT_EQ(readFile(set), original);
        // first.txt comes before the set in the list; that it is missing shows the lock was tried
        // before any copy.
        EXPECT_FALSE(QFile::exists(path("product/first.txt")));
    }
    // The refusal above would otherwise count against the second run.
    m_messages.clear();
    auto w = open();
    // Starts as true so that the test also fails if fileDone never comes.
    bool openedDuringRun = true;
    QObject::connect(w.get(), &frmSPSetup::fileDone, [&](int, int file) {
        // File 0 is first.txt, copied before the set's turn. The lock must be refused already, so
        // the run takes it ahead of the copying and not just around the set's own copy.
        if (file == 0) openedDuringRun = qb::FileUseLock::tryAcquire(set, qb::FileUseLock::Mode::Shared) != nullptr;
    });
    clickInstall(w.get());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join('\n').toStdString();
    EXPECT_FALSE(openedDuringRun);
    EXPECT_EQ(readFile(set), replacement);
    // Looked at before the next line takes a lock of its own on the same set.
    EXPECT_FALSE(QFile::exists(qb::FileUseLock::lockPath(set)));
    EXPECT_TRUE(qb::FileUseLock::tryAcquire(set, qb::FileUseLock::Mode::Shared));
}

TEST_F(SetupWindowTest, RegisterCopiesThenSaysItFailedAndRunStartsTheCopiedProgram) {
    // The third word is what to do after the copy, and EXE and exe mean the same. Register fails
    // here, and so does starting data.txt, which is no program; both are reported, yet the files
    // stay and the run counts as installed.
    writeList(QStringLiteral("[Component]\nComponent1=A,a\n[File]\nFile1=A,lib.dll,lib.dll,AppPath,Register\n"
                             "File2=A,run.sh,run.sh,AppPath,EXE\nFile3=A,data.txt,data.txt,AppPath,exe\n"));
    addPackFile(QStringLiteral("lib.dll"), "lib");
    // The script writes beside itself, found through $0. ran.txt in the product folder therefore
    // shows that the copy was started and not the file in the pack.
    addPackFile(QStringLiteral("run.sh"), QByteArray("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n"));
    ::chmod(QFile::encodeName(path("pack/run.sh")).constData(), 0755);
    addPackFile(QStringLiteral("data.txt"), "not a program");
    auto w = open();
    child<QLineEdit>(w.get(), "txtPath")->setText(path("product"));
    clickInstall(w.get());
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("注册lib.dll失败。"), QStringLiteral("执行data.txt失败。")}));
    EXPECT_TRUE(w->installed());
    EXPECT_EQ(readFile(path("product/lib.dll")), "lib");
    // The installer does not wait for the program it starts, so the test looks for its result up
    // to 100 times, 50 ms apart: about 5 seconds at most.
    for (int i = 0; i < 100 && !QFile::exists(path("product/ran.txt")); ++i) QThread::msleep(50);
    EXPECT_EQ(readFile(path("product/ran.txt")), "ran\n");
}

}  // namespace
}  // namespace setup::test
