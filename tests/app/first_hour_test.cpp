// The first hour of a new user: the program leaves when asked, a second set
// replaces the first in the frame, Qt's own texts are Chinese, the logon
// says what is missing, and the file dialogs open where the user's files are
// and refuse names a shared folder cannot hold.
#include "admin/account_set.h"
#include "admin/account_set_commands.h"
#include "admin/admin_globals.h"
#include "admin/create_account_set.h"
#include "admin/dlgLogon.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/product.h"
#include "app/start_road.h"
#include "app/startup.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/command_bar/command_bar.h"
#include "platform/profile/app_paths.h"
#include "tests/admin/admin_fixture.h"

#include "app_test_paths.h"  // the build's folders, written by CMake

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

namespace qb::app {
namespace {

std::vector<std::int64_t> logStates(const QString& file, const QString& functionId) {
    std::vector<std::int64_t> states;
    auto db = Db::open(file);
    if (!db)
        return states;
    auto q = (*db)->prepare(QStringLiteral("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY rowid"));
    if (!q.ok())
        return states;
    q->bind(1, functionId);
    while (q->next().valueOr(false)) states.push_back(q->getInt(0));
    return states;
}

// A private data folder with account sets made as the wizard makes them, by
// the manager database's "Manager", and opened once (the first opening's
// upgrade is done).
class FirstHour : public test::AdminFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        admin::InitPasswordHashing();
    }
    QString createSet(const QString& name, const QString& company) {
        admin::VerifiedUser manager;
        EXPECT_TRUE(admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager));
        admin::ApplyVerifiedUser(manager);
        admin::NewAccountSetPlan plan;
        plan.company = company;
        plan.baseCyID = QStringLiteral("RMB");
        plan.baseCyName = QString::fromUtf8("人民币");
        plan.codeLevels = 3;
        plan.levelLengths = {3, 2, 2};
        plan.startYear = 2024;
        plan.startPeriod = 1;
        const QString file = path(name);
        EXPECT_TRUE(admin::CreateAccountSet(file, plan, false)) << ui.prompts().join("|").toStdString();
        EXPECT_TRUE(admin::OpenAccountSet(file, false)) << ui.prompts().join("|").toStdString();
        admin::DetachAccountSet();
        return file;
    }
};

// 退出 -> 是 in the real program: the set is closed with its log rows and the
// process ends with 0, quickly.  The program runs offscreen with LANG=C,
// driven by its keyboard script (app/test_script.h).
TEST_F(FirstHour, ExitConfirmedEndsTheProcessWithZeroAndClosesTheSet) {
    const QString file = createSet(QStringLiteral("exit.AIS"), QStringLiteral("Exit Co"));
    admin::CloseManagerDb();
    // A set whose creator has no rights row greets every opening with a
    // notice; the script answers it when the opening above met it.
    const bool rightsNotice = ui.prompts().join(QLatin1Char('|')).contains(QString::fromUtf8("没有发现您的授权信息"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("QUILLBOOK_TEST_SCRIPT"),
               QStringLiteral("wait:dlgLogon key:Return ") +
                   (rightsNotice ? QStringLiteral("wait:QMessageBox key:Return ") : QString()) +
                   // The creator's password is empty: the offer to change it is declined.
                   QStringLiteral("wait:QMessageBox key:Escape ") +
                   QStringLiteral("wait:MainSwitchNew tool:mnuFile/ExitSystem wait:QMessageBox key:Return"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QB_PROGRAM_PATH), {file});  // the set named on the command line
    ASSERT_TRUE(program.waitForStarted(10000));

    // Up to the answer 是 the program may take its time (a loaded machine);
    // from the answer on it has 5 seconds.
    QByteArray output;
    QElapsedTimer total;
    total.start();
    const int returns = rightsNotice ? 3 : 2;
    const auto answeredYes = [&] { return output.count("test-script: key:Return") >= returns; };
    while (!answeredYes() && !output.contains("test-script: timed out") &&
           program.state() != QProcess::NotRunning && total.elapsed() < 120000) {
        program.waitForReadyRead(200);
        output += program.readAll();
    }
    ASSERT_TRUE(answeredYes()) << output.toStdString();
    QElapsedTimer afterYes;
    afterYes.start();
    const bool finished = program.state() == QProcess::NotRunning || program.waitForFinished(5000);
    output += program.readAll();
    if (!finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    ASSERT_TRUE(finished) << "still running " << afterYes.elapsed() << " ms after 是\n" << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();

    EXPECT_EQ(logStates(file, QStringLiteral("A002")), (std::vector<std::int64_t>{1, 3, 1, 3}));
    EXPECT_EQ(logStates(file, QStringLiteral("O001")), (std::vector<std::int64_t>{1}));
}

// With a.AIS open, 文件 -> 打开账套 -> b.AIS: a is closed with every window of
// its own, and b's navigator is the one shown.
TEST_F(FirstHour, OpeningASecondSetReplacesTheFirstWithItsNavigator) {
    const QString a = createSet(QStringLiteral("a.AIS"), QStringLiteral("A Co"));
    const QString b = createSet(QStringLiteral("b.AIS"), QStringLiteral("B Co"));
    MainFrame frame;
    common::InstallUiService(&ui);  // the frame installs the Qt service: record boxes instead
    FrameShell shell(frame);
    admin::InstallShellWindows(&shell);
    frame.show();
    ASSERT_TRUE(admin::OpenAccountSet(a, true));
    ShowNavigator(frame);
    frame.mdiArea()->addSubWindow(new QLabel(QStringLiteral("a window of a")))->show();
    ASSERT_EQ(frame.mdiArea()->subWindowList().size(), 2);

    struct OneFile : common::FileDialogService {
        QString file;
        common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
            return {common::FileDialogAnswer::Status::Chosen, file, 0, {}};
        }
    } files;
    files.file = b;
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    frame.bar().tool(QStringLiteral("mnuFile"), QStringLiteral("OpenAis"))->trigger();
    common::InstallFileDialogService(previous);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(admin::CurrentAccountSetPath(), b);
    const QList<QMdiSubWindow*> subs = frame.mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    auto* navigator = qobject_cast<MainSwitchNew*>(subs.front()->widget());
    ASSERT_NE(navigator, nullptr);
    EXPECT_TRUE(navigator->isVisible());
    // The navigator names the company, its file in the tip.
    auto* header = navigator->findChild<QLabel*>(QStringLiteral("lblAccountSet"));
    EXPECT_EQ(header->text(), db::GetPref(2).toText().trimmed());
    EXPECT_FALSE(header->text().isEmpty());
    EXPECT_EQ(header->toolTip(), b);
    EXPECT_TRUE(frame.windowTitle().startsWith(ProductTitle() + QStringLiteral(" - ") + b)) << frame.windowTitle().toStdString();
    EXPECT_TRUE(frame.bar().isBandVisible(QStringLiteral("mnuWork")));
    EXPECT_EQ(logStates(a, QStringLiteral("O001")), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(logStates(b, QStringLiteral("A002")).back(), 3);

    admin::CloseCurrentAccountSet(true, true);
    admin::InstallShellWindows(nullptr);
}

// With LANG=C as much as with a Chinese desktop, Qt's own buttons read as
// the program does.
TEST(ChineseTexts, MessageBoxAndFileDialogButtonsAreChinese) {
    const QLocale before;
    QTranslator* installed = InstallChineseTranslations();
    ASSERT_NE(installed, nullptr) << "Qt's Chinese catalogue (qt6-translations-l10n) is missing";

    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("p"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().startsWith(QString::fromUtf8("打开")))
        << buttons->button(QDialogButtonBox::Open)->text().toStdString();
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().startsWith(QString::fromUtf8("取消")));
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));

    QCoreApplication::removeTranslator(installed);
    delete installed;
    QLocale::setDefault(before);
}

// 确定 with nothing typed says what is missing; on the first start the user
// box proposes the built-in user.
TEST_F(FirstHour, LogonTellsWhatIsMissingAndProposesManagerFirst) {
    admin::FirstLogon = -1;
    {
        // No register yet: the first start of the program.
        ASSERT_TRUE(admin::ManagerDb()->exec(QStringLiteral("DELETE FROM SysAisMngrLoc")).ok());
        admin::dlgLogon logon;
        EXPECT_EQ(logon.txtUser()->currentText(), QStringLiteral("Manager"));
    }
    ASSERT_TRUE(admin::EnsureRegisterLocation());
    admin::dlgLogon logon;
    logon.show();
    logon.txtAis()->clear();
    logon.txtUser()->setEditText(QString());
    QTest::mouseClick(logon.imgOK(), Qt::LeftButton);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(admin::LogonText::FileMissing));
    EXPECT_TRUE(logon.isVisible());

    logon.txtAis()->setText(path(QStringLiteral("any.AIS")));
    QTest::mouseClick(logon.imgOK(), Qt::LeftButton);
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(admin::LogonText::Refused));
    EXPECT_EQ(logon.okTag(), QString());
    admin::FirstLogon = 0;
}

// Qt's file dialog as the program shows it: in the data folder (not the
// working folder), then in the folder last used; a name with a quote is
// refused with a message and the dialog stays, instead of Qt reading
// `ab"cd.AIS` as the name cd.AIS.
TEST_F(FirstHour, FileDialogsOpenInTheDataFolderAndRefuseNamesWithAQuote) {
    ASSERT_NE(QDir::currentPath(), QDir(DataFolder()).absolutePath());
    QStringList seen;
    QString typedFolder;
    const auto drive = [&](const QString& name) {
        QTimer::singleShot(0, [&, name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            seen << QDir(dialog->directory()).absolutePath();
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            box->setText(QStringLiteral("ab\"cd.AIS"));
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible());  // refused, still open
            box->setText(name);
            QTest::keyClick(box, Qt::Key_Return);
        });
    };
    common::FileDialogRequest request;
    request.title = QString::fromUtf8("新建账套");
    request.filter = QString::fromUtf8("账套文件 (*.AIS)|*.AIS");
    request.defaultExt = QStringLiteral("AIS");
    request.save = true;

    drive(QStringLiteral("first"));
    const common::FileDialogAnswer first = common::FileDialogs().ask(request);
    ASSERT_EQ(first.status, common::FileDialogAnswer::Status::Chosen);
    EXPECT_EQ(first.fileName, DataFolder() + QStringLiteral("first.AIS"));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(common::kBadFileNameText));

    // The next dialog opens where the user went last.
    const QString other = path(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    drive(other + QStringLiteral("/second"));
    const common::FileDialogAnswer second = common::FileDialogs().ask(request);
    ASSERT_EQ(second.status, common::FileDialogAnswer::Status::Chosen);
    EXPECT_EQ(second.fileName, other + QStringLiteral("/second.AIS"));
    drive(QStringLiteral("third"));
    const common::FileDialogAnswer third = common::FileDialogs().ask(request);
    EXPECT_EQ(third.fileName, other + QStringLiteral("/third.AIS"));

    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], QDir(DataFolder()).absolutePath());
    EXPECT_EQ(seen[2], QDir(other).absolutePath());
}

// 新建 on the logon while its box names an existing set (the sample the
// first logon proposes) does not refuse: the new-set dialog opens on a
// free name beside it, and the name chosen there is the new set's.
TEST_F(FirstHour, NewOnTheLogonOverAnExistingSetProposesAFreeName) {
    const QString file = createSet(QStringLiteral("Sample.ais"), QStringLiteral("Sample Co"));
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    QFile taken(folder + QStringLiteral("Sample1.ais"));  // a name already used
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    admin::FirstLogon = -1;
    admin::dlgLogon box;
    box.txtAis()->setText(file);
    box.txtUser()->setEditText(QStringLiteral("Manager"));
    box.imgNew()->click();
    admin::FirstLogon = 0;
    EXPECT_EQ(box.okTag(), QStringLiteral("OK"));
    EXPECT_EQ(admin::NewAccountSetRequested, -1);
    EXPECT_TRUE(admin::PendingAccountSetPath.isEmpty());  // the existing set is never the target
    EXPECT_EQ(admin::ProposedAccountSetPath, folder + QStringLiteral("Sample2.ais"));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();

    // The dialog opens on the proposal; Enter takes it.
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        shown = name->text();
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen = admin::AskNewAccountSetFileName(admin::ProposedAccountSetPath);
    EXPECT_EQ(shown, QStringLiteral("Sample2.ais"));
    EXPECT_EQ(chosen, folder + QStringLiteral("Sample2.ais"));
    admin::ProposedAccountSetPath.clear();
    admin::NewAccountSetRequested = 0;
}

// The new-set dialog names its filter once, and an existing name meets our
// one message (then the dialog again), never Qt's replace question first.
TEST_F(FirstHour, NewSetDialogAsksOnlyOurQuestionForAnExistingName) {
    QFile existing(DataFolder() + QStringLiteral("taken.AIS"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QStringList filters;
    int qtQuestions = 0;
    std::function<void(QStringList)> drive = [&](QStringList names) {
        QTimer::singleShot(0, [&, names]() mutable {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            filters = dialog->nameFilters();
            // Qt's question would be a modal box over the dialog: count it
            // and close it, so a failing run ends instead of waiting.
            QTimer::singleShot(200, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ++qtQuestions;
                    box->reject();
                }
            });
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            box->setText(names.takeFirst());
            QTest::keyClick(box, Qt::Key_Return);
            if (!names.isEmpty())
                drive(names);  // the dialog shown again after our message
        });
    };
    drive({QStringLiteral("taken"), QStringLiteral("fresh")});
    const QString chosen = admin::AskNewAccountSetFileName();
    QTest::qWait(300);  // lets a stray question timer run

    EXPECT_EQ(chosen, DataFolder() + QStringLiteral("fresh.AIS"));
    EXPECT_EQ(qtQuestions, 0);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.contains(QStringLiteral("taken.AIS")));
    EXPECT_EQ(filters, QStringList{QString::fromUtf8("账套文件 (*.AIS)")});
}

struct NameCase {
    const char* name;
    bool accepted;
};
TEST(FileNames, TheCharactersASharedFolderRefusesAreRefused) {
    const NameCase cases[] = {
        {"账套2024.AIS", true},  {"my set.AIS", true},  {"a\"b.AIS", false}, {"a*b.AIS", false},
        {"a?b.AIS", false},      {"a<b>.AIS", false},   {"a|b.AIS", false},  {"a:b.AIS", false},
        {"a\\b.AIS", false},     {"a\tb.AIS", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(common::IsAcceptableFileName(QString::fromUtf8(c.name)), c.accepted) << c.name;
}

}  // namespace
}  // namespace qb::app
