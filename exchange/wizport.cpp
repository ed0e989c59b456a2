/*
 * Leads the user through an exchange of accounting data in three pages: direction and account set,
 * five file names, and the run. next() checks the page being left and only then moves on; run()
 * reads the boxes again and builds a new set from the files or writes the open set to them. An
 * export may have to open another set first, so the path of the former one is remembered. After
 * the dialog closes, AfterDataExchangeWizard decides which set should be open.
 */
#include "exchange/wizport.h"

#include "exchange/interface_import.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/shell_hooks.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "platform/profile/ini_file.h"
#include "platform/sql/db.h"
#include "common/product.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace qb::exchange {

namespace {

// The order is shared: the same index picks the label, the edit box, the browse button and the
// entry of InterfaceFiles. Index 0 is the format definition, from which the other four names are
// derived.
const char* const kFileLabels[] = {"格式定义文件名：", "科目文件名：", "货币文件名：", "凭证文件名：", "余额文件名："};

// A cancelled dialog gives an empty string, and the callers put that straight into the box, so
// cancelling clears it.
QString askFile(const QString& title, const QString& filter, bool save) {
    common::FileDialogRequest r;
    r.title = title;
    r.filter = filter;
    r.save = save;
    r.fileMustExist = !save;
    r.confirmOverwrite = false;  // the wizard asks itself
    const common::FileDialogAnswer a = common::FileDialogs().ask(r);
    return a.status == common::FileDialogAnswer::Status::Chosen ? a.fileName : QString();
}

// The wizard's own caption, that of its first page.
QString WizardCaption() {
    return admin::ProductTitle() + QStringLiteral("—数据交换向导");
}

}  // namespace

// The order of the addPage calls gives the pages the numbers 0, 1 and 2 that next() tests.
wizport::wizport(QWidget* parent) : WizardFrame(parent) {
    setObjectName(QStringLiteral("wizport"));
    setWindowTitle(WizardCaption());

    // Page 0: direction and account set.
    m_choice = new common::WizardChoicePage(
        {QStringLiteral("本向导指引您将本系统数据导出为标准交换数据，或将其它标准交换数据导入到本系统中。"),
         QStringLiteral("交换数据格式参见：“中国财务软件数据接口标准98-001号”"), QStringLiteral("注意：请先选择数据处理方式")},
        QStringLiteral("数据导出"), QStringLiteral("数据导入"), pages());
    m_choice->fileLabel()->setText(QStringLiteral("打开账套文件： "));
    m_choice->file()->setObjectName(QStringLiteral("txtais"));
    addPage(m_choice);

    // Page 1: the five files.
    auto* p1 = new QWidget(pages());
    auto* g1 = new QGridLayout(p1);
    for (int i = 0; i < 5; ++i) {
        g1->addWidget(new QLabel(QString::fromUtf8(kFileLabels[i]), p1), i, 0);
        m_files[std::size_t(i)] = new QLineEdit(p1);
        m_files[std::size_t(i)]->setObjectName(QStringLiteral("Txtimp%1").arg(i));
        m_browse[std::size_t(i)] = lookButton(p1, QStringLiteral("cmdimp%1").arg(i));
        g1->addWidget(m_files[std::size_t(i)], i, 1);
        g1->addWidget(m_browse[std::size_t(i)], i, 2);
        // The index is captured by value, since the loop variable is gone when the button is
        // clicked.
        connect(m_browse[std::size_t(i)], &QPushButton::clicked, this, [this, i] { browseFile(i); });
    }
    m_instruction = wrappedLabel(QString(), p1);
    g1->addWidget(m_instruction, 5, 0, 1, 3);
    addPage(p1);

    // Page 2: the run.
    m_run = new common::WizardRunPage(pages());
    addPage(m_run);

    // Changing direction empties the path, because an export needs a set that exists and an import
    // a file that does not.
    connect(m_choice->first(), &QRadioButton::clicked, this, [this] {
        m_choice->fileLabel()->setText(QStringLiteral("打开账套文件："));
        m_choice->file()->clear();
    });
    connect(m_choice->second(), &QRadioButton::clicked, this, [this] {
        m_choice->fileLabel()->setText(QStringLiteral("建立账套文件："));
        m_choice->file()->clear();
    });
    connect(m_choice->browse(), &QPushButton::clicked, this, &wizport::browseSet);
    connect(m_files[0], &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus leaves an unchanged box. The modified flag,
        // set by typing and cleared by setText, lets only typed names through, and it is lowered
        // before the handling so the same text is not taken twice.
        if (page() == 1 && m_files[0]->isModified()) {
            m_files[0]->setModified(false);
            formatFileChosen();
        }
    });
    setCloseQuestion(QStringLiteral("确定要退出" QB_PRODUCT_NAME "数据交换向导吗?"), admin::ProductTitle());
    resize(560, 380);
    common::PrepareForm(this, common::FormFlags::Dialog);
    showPage(0);
}

// An import asks with a save dialog, since its set is yet to be built.
void wizport::browseSet() {
    const bool importing = Opti()->isChecked();
    txtais()->setText(askFile(importing ? QStringLiteral("建立账套文件") : QStringLiteral("打开账套文件"),
                           QStringLiteral("*.ais|*.ais|*.*|*.*"), importing));
}

void wizport::browseFile(int i) {
    // A new definition makes the other names stale, so all five boxes are emptied before the
    // dialog opens.
    if (i == 0)
        for (QLineEdit* box : m_files)
            box->clear();
    const bool importing = Opti()->isChecked();
    // The save flag is the reverse of browseSet's: here an export writes the files and an import
    // reads them. The label loses its final colon to serve as the title.
    m_files[std::size_t(i)]->setText(askFile(QString::fromUtf8(kFileLabels[i]).chopped(1),
                                             importing ? QStringLiteral("*.ini;*.dat|*.ini;*.dat|*.*|*.*")
                                                       : QStringLiteral("*.ini|*.ini|*.*|*.*"),
                                             !importing));
    formatFileChosen();
}

// The overwrite question takes the focus from the box, which can fire editingFinished and lead
// back here while the question is open; the flag stops that second round. Each return after it is
// set must lower it, or later choices would be ignored.
void wizport::formatFileChosen() {
    if (m_handlingFormat)
        return;
    m_handlingFormat = true;
    const QString name = m_files[0]->text().trimmed();
    if (Opti()->isChecked()) {
        // The data files the definition names, beside it unless a folder is given.
        const QString folder = GetFileDir(name, true);
        if (FileIni(name)) {
            for (int i = 0; i < 4; ++i) {
                const QString file =
                    ReadProfileString(name, QString::fromUtf8(InterfaceData(i + 1).section), QStringLiteral("文件名"));
                // A name with a slash of either kind is taken as it stands. A bare one is joined
                // to the definition's folder without adding a separator, so GetFileDir has to
                // supply it.
                const bool hasFolder = file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'));
                m_files[std::size_t(i + 1)]->setText(hasFolder ? file : folder + file);
            }
        }
        m_handlingFormat = false;
        return;
    }
    if (!name.isEmpty() && QFileInfo::exists(name)) {
        const int answer = common::ShowMessageBox(QStringLiteral("文件已存在,覆盖原文件吗?"),
                                                  common::MsgStyle::OkCancel | common::MsgStyle::DefaultButton2 |
                                                      common::MsgStyle::Question,
                                                  admin::ProductTitle());
        if (answer != common::MsgResult::Ok) {
            m_files[0]->clear();
            m_handlingFormat = false;
            return;
        }
        // The old definition goes here, on the user's consent, not when the export starts.
        QFile::remove(name);
    }
    if (!name.isEmpty()) {
        const QString folder = GetFileDir(name, true);
        // InterfaceData is counted from 1 to 4, matching boxes 1 to 4; box 0 holds the definition
        // itself.
        for (int i = 0; i < 4; ++i)
            m_files[std::size_t(i + 1)]->setText(folder + QString::fromLatin1(InterfaceData(i + 1).defaultName));
    }
    m_handlingFormat = false;
}

// A check that fails returns without changing the page, so the user can correct the box and press
// the button again.
void wizport::next() {
    if (page() == 0) {
        const QString path = txtais()->text().trimmed();
        if (path.isEmpty()) {
            common::ShowInfo(QStringLiteral("账套名称不能为空"));
            return;
        }
        const bool importing = Opti()->isChecked();
        Db* open = db::CurrentDb();
        // Taken before OpenAccountSet below can change the current set; after an export this path
        // tells which set to go back to.
        m_previousSet = open ? open->path() : QString();
        if (importing) {
            // An import only builds a new set, so an existing file is never written over.
            if (QFileInfo::exists(path)) {
                common::ShowInfo(QStringLiteral("账套文件已存在,必需输入新账套文件名!"));
                txtais()->setFocus();
                return;
            }
        } else {
            // Canonical paths are compared, so the set already open is recognised under another
            // spelling of its path and is not opened a second time.
            const bool same = open && QFileInfo(path).canonicalFilePath() == QFileInfo(open->path()).canonicalFilePath();
            if (!same && !admin::OpenAccountSet(path, true)) {
                common::ShowInfo(QStringLiteral("账套文件打开错误"));
                return;
            }
        }
        for (QLineEdit* box : m_files)
            box->clear();
        btnNext()->setText(QStringLiteral("完成"));
        m_instruction->setText(importing ? QStringLiteral("您已经选择了“数据导入”，请分别选取导入格式定义及相关的数据文件名。")
                                         : QStringLiteral("您已经选择了“数据导出”，请分别选取导出格式定义及相关的数据文件名。"));
        setWindowTitle(importing ? QStringLiteral("数据导入") : QStringLiteral("数据导出"));
        // Starts at 1: the definition can be browsed for in both directions, while an export fills
        // the four data names from it.
        for (int i = 1; i < 5; ++i)
            m_browse[std::size_t(i)]->setVisible(importing);
        showPage(1);
        m_files[0]->setFocus();
        return;
    }
    if (page() == 1) {
        // Runs before runStarted, so run() can take the five names as filled. Only an import needs
        // the files to exist; an export is about to create them.
        for (QLineEdit* box : m_files) {
            if (box->text().trimmed().isEmpty()) {
                common::ShowInfo(QStringLiteral("必需输入文件名"));
                box->setFocus();
                return;
            }
            if (Opti()->isChecked() && !QFileInfo::exists(box->text().trimmed())) {
                common::ShowInfo(QStringLiteral("必需输入存在文件名"));
                box->setFocus();
                return;
            }
        }
        runStarted(2, [this] { run(); });
        return;
    }
    // Page 2: back to the start for another exchange, under the wizard's
    // own caption again.
    m_run->reset();
    setWindowTitle(WizardCaption());
    backToStart();
}

// Works from the boxes as they stand, and both directions end in runFinished, whether they
// succeeded or not.
void wizport::run() {
    InterfaceFiles files;
    for (int i = 0; i < 5; ++i)
        files[std::size_t(i)] = m_files[std::size_t(i)]->text().trimmed();
    m_run->start();
    const auto progress = [this](int value, const QString& line) { m_run->tell(value, line); };
    if (Opti()->isChecked()) {
        // Only a set that was built opens.
        const QString path = txtais()->text().trimmed();
        if (GetFormatSetting(path, files, progress)) {
            m_run->status()->setText(QStringLiteral("数据已经导入完成"));
            // Set only after success; a failed import leaves m_reopen as it was, so a set that was
            // not built is never named for opening.
            m_reopen = path;
        } else {
            // The failure was shown; the page says the run is over.
            m_run->tell(-1);
            m_run->status()->setText(QStringLiteral("数据导入没有完成，没有建立账套。"));
        }
    } else {
        Db* db = db::CurrentDb();
        // Having no open set counts as a failed export and gets the same closing text.
        if (db && SaveFormatSetting(*db, files, progress)) {
            m_run->status()->setText(QStringLiteral("数据已经导出完成"));
        } else {
            m_run->tell(-1);
            m_run->status()->setText(QStringLiteral("数据导出没有完成。"));
        }
        // Set after a failure too, because next() may already have changed the open set.
        m_reopen = m_previousSet;
    }
    runFinished();
}

void wizport::previous() {
    WizardFrame::previous();
    setWindowTitle(common::ProductName() + QStringLiteral("—数据向导"));
}

// Say A was open before. Exporting B gives reopen A while B is open, so A is opened again;
// exporting A itself changes nothing. An import that built C names C, which goes through
// OpenAccountSet even when it is already current. With no set before and none named, whatever is
// open stays.
void AfterDataExchangeWizard(const QString& before, const QString& reopen) {
    Db* now = db::CurrentDb();
    const QString open = now ? now->path() : QString();
    const QString wanted = reopen.isEmpty() ? before : reopen;
    if (wanted.isEmpty() || (open == wanted && open == before))
        return;
    // Another set than before: the one the wizard names (the set it built,
    // already open, or the one open before an export) is opened by the File
    // menu's road, so the former set's windows close and its navigator
    // shows the set that is open.
    if (admin::OpenAccountSet(wanted, true)) {
        common::BeginWait();
        admin::Shell().showNavigator();
        common::EndWait();
    }
}

void RunDataExchangeWizard() {
    // The path is copied before the wizard runs, because the wizard can replace the current set
    // and a kept Db pointer might no longer be valid.
    const QString before = db::CurrentDb() ? db::CurrentDb()->path() : QString();
    wizport wizard(QApplication::activeWindow());
    wizard.exec();
    AfterDataExchangeWizard(before, wizard.setToReopen());
}

}  // namespace qb::exchange
