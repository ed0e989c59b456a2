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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qb::exchange {

namespace {

const char* const kFileLabels[] = {"格式定义文件名：", "科目文件名：", "货币文件名：", "凭证文件名：", "余额文件名："};
const char* const kDataNames[] = {"account.dat", "cy.dat", "voucher.dat", "bal.dat"};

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

wizport::wizport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("wizport"));
    setWindowTitle(WizardCaption());
    auto* outer = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // Page 0: direction and account set.
    auto* p0 = new QWidget(m_pages);
    auto* c0 = new QVBoxLayout(p0);
    for (const char* text : {"本向导指引您将本系统数据导出为标准交换数据，或将其它标准交换数据导入到本系统中。",
                             "交换数据格式参见：“中国财务软件数据接口标准98-001号”", "注意：请先选择数据处理方式"}) {
        auto* l = new QLabel(QString::fromUtf8(text), p0);
        l->setWordWrap(true);
        c0->addWidget(l);
    }
    auto* mode = new QGroupBox(QStringLiteral("数据处理"), p0);
    auto* modeRow = new QHBoxLayout(mode);
    m_export = new QRadioButton(QStringLiteral("数据导出"), mode);
    m_import = new QRadioButton(QStringLiteral("数据导入"), mode);
    modeRow->addWidget(m_export);
    modeRow->addWidget(m_import);
    c0->addWidget(mode);
    auto* aisRow = new QHBoxLayout;
    m_aisLabel = new QLabel(QStringLiteral("打开账套文件： "), p0);
    m_ais = new QLineEdit(p0);
    m_ais->setObjectName(QStringLiteral("txtais"));
    auto* cmdais = new QPushButton(QStringLiteral("..."), p0);
    cmdais->setAutoDefault(false);
    aisRow->addWidget(m_aisLabel);
    aisRow->addWidget(m_ais, 1);
    aisRow->addWidget(cmdais);
    c0->addLayout(aisRow);
    c0->addStretch();
    m_pages->addWidget(p0);

    // Page 1: the five files.
    auto* p1 = new QWidget(m_pages);
    auto* g1 = new QGridLayout(p1);
    for (int i = 0; i < 5; ++i) {
        g1->addWidget(new QLabel(QString::fromUtf8(kFileLabels[i]), p1), i, 0);
        m_files[std::size_t(i)] = new QLineEdit(p1);
        m_files[std::size_t(i)]->setObjectName(QStringLiteral("Txtimp%1").arg(i));
        m_browse[std::size_t(i)] = new QPushButton(QStringLiteral("..."), p1);
        m_browse[std::size_t(i)]->setAutoDefault(false);
        m_browse[std::size_t(i)]->setObjectName(QStringLiteral("cmdimp%1").arg(i));
        g1->addWidget(m_files[std::size_t(i)], i, 1);
        g1->addWidget(m_browse[std::size_t(i)], i, 2);
        connect(m_browse[std::size_t(i)], &QPushButton::clicked, this, [this, i] { browseFile(i); });
    }
    m_instruction = new QLabel(p1);
    m_instruction->setWordWrap(true);
    g1->addWidget(m_instruction, 5, 0, 1, 3);
    m_pages->addWidget(p1);

    // Page 2: the run.
    auto* p2 = new QWidget(m_pages);
    auto* c2 = new QVBoxLayout(p2);
    m_list = new QListWidget(p2);
    m_progress = new QProgressBar(p2);
    m_progress->setRange(0, 100);
    m_status = new QLabel(QStringLiteral("正在处理数据......请稍待"), p2);
    c2->addWidget(m_list);
    c2->addWidget(m_progress);
    c2->addWidget(m_status);
    c2->addWidget(new QLabel(QStringLiteral("单击<返回>按钮可以重新处理数据"), p2));
    m_pages->addWidget(p2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_prev = new QPushButton(QStringLiteral("< 后退"), this);
    m_next = new QPushButton(QStringLiteral("前进 >"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_next->setDefault(true);
    m_prev->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    connect(m_export, &QRadioButton::clicked, this, [this] {
        m_aisLabel->setText(QStringLiteral("打开账套文件："));
        m_ais->clear();
    });
    connect(m_import, &QRadioButton::clicked, this, [this] {
        m_aisLabel->setText(QStringLiteral("建立账套文件："));
        m_ais->clear();
    });
    connect(cmdais, &QPushButton::clicked, this, &wizport::browseSet);
    connect(m_files[0], &QLineEdit::editingFinished, this, [this] {
        if (m_step == 1 && m_files[0]->isModified()) {
            m_files[0]->setModified(false);
            formatFileChosen();
        }
    });
    connect(m_next, &QPushButton::clicked, this, &wizport::next);
    connect(m_prev, &QPushButton::clicked, this, &wizport::previous);
    connect(m_cancel, &QPushButton::clicked, this, &wizport::reject);
    m_export->setChecked(true);
    m_prev->setEnabled(false);
    resize(560, 380);
    common::PrepareForm(this, common::FormFlags::Dialog);
    showStep(0);
}

void wizport::showStep(int step) {
    m_step = step;
    m_pages->setCurrentIndex(step);
}

void wizport::browseSet() {
    const bool importing = m_import->isChecked();
    m_ais->setText(askFile(importing ? QStringLiteral("建立账套文件") : QStringLiteral("打开账套文件"),
                           QStringLiteral("*.ais|*.ais|*.*|*.*"), importing));
}

void wizport::browseFile(int i) {
    if (i == 0)
        for (QLineEdit* box : m_files)
            box->clear();
    const bool importing = m_import->isChecked();
    m_files[std::size_t(i)]->setText(askFile(QString::fromUtf8(kFileLabels[i]).chopped(1),
                                             importing ? QStringLiteral("*.ini;*.dat|*.ini;*.dat|*.*|*.*")
                                                       : QStringLiteral("*.ini|*.ini|*.*|*.*"),
                                             !importing));
    formatFileChosen();
}

void wizport::formatFileChosen() {
    if (m_handlingFormat)
        return;
    m_handlingFormat = true;
    const QString name = m_files[0]->text().trimmed();
    if (m_import->isChecked()) {
        // The data files the definition names, beside it unless a folder is given.
        const QString folder = GetFileDir(name, true);
        if (FileIni(name)) {
            const char* sections[] = {"科目", "货币", "凭证", "余额"};
            for (int i = 0; i < 4; ++i) {
                const QString file = ReadProfileString(name, QString::fromUtf8(sections[i]), QStringLiteral("文件名"));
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
        QFile::remove(name);
    }
    if (!name.isEmpty()) {
        const QString folder = GetFileDir(name, true);
        for (int i = 0; i < 4; ++i)
            m_files[std::size_t(i + 1)]->setText(folder + QString::fromLatin1(kDataNames[i]));
    }
    m_handlingFormat = false;
}

void wizport::next() {
    if (m_step == 0) {
        const QString path = m_ais->text().trimmed();
        if (path.isEmpty()) {
            common::ShowInfo(QStringLiteral("账套名称不能为空"));
            return;
        }
        const bool importing = m_import->isChecked();
        Db* open = db::CurrentDb();
        m_previousSet = open ? open->path() : QString();
        if (importing) {
            if (QFileInfo::exists(path)) {
                common::ShowInfo(QStringLiteral("账套文件已存在,必需输入新账套文件名!"));
                m_ais->setFocus();
                return;
            }
        } else {
            const bool same = open && QFileInfo(path).canonicalFilePath() == QFileInfo(open->path()).canonicalFilePath();
            if (!same && !admin::OpenAccountSet(path, true)) {
                common::ShowInfo(QStringLiteral("账套文件打开错误"));
                return;
            }
        }
        for (QLineEdit* box : m_files)
            box->clear();
        m_next->setText(QStringLiteral("完成"));
        m_prev->setEnabled(true);
        m_instruction->setText(importing ? QStringLiteral("您已经选择了“数据导入”，请分别选取导入格式定义及相关的数据文件名。")
                                         : QStringLiteral("您已经选择了“数据导出”，请分别选取导出格式定义及相关的数据文件名。"));
        setWindowTitle(importing ? QStringLiteral("数据导入") : QStringLiteral("数据导出"));
        for (int i = 1; i < 5; ++i)
            m_browse[std::size_t(i)]->setVisible(importing);
        showStep(1);
        m_files[0]->setFocus();
        return;
    }
    if (m_step == 1) {
        for (QLineEdit* box : m_files) {
            if (box->text().trimmed().isEmpty()) {
                common::ShowInfo(QStringLiteral("必需输入文件名"));
                box->setFocus();
                return;
            }
            if (m_import->isChecked() && !QFileInfo::exists(box->text().trimmed())) {
                common::ShowInfo(QStringLiteral("必需输入存在文件名"));
                box->setFocus();
                return;
            }
        }
        m_prev->setEnabled(false);
        m_next->setText(QStringLiteral("返回"));
        m_cancel->setText(QStringLiteral("退出"));
        m_next->setEnabled(false);
        showStep(2);
        QTimer::singleShot(50, this, &wizport::run);
        return;
    }
    // Page 2: back to the start for another exchange, under the wizard's
    // own caption again.
    m_list->clear();
    setWindowTitle(WizardCaption());
    m_status->setText(QStringLiteral("正在处理数据......请稍待"));
    m_prev->setEnabled(false);
    m_next->setText(QStringLiteral("前进 >"));
    m_cancel->setText(QStringLiteral("取消"));
    showStep(0);
}

void wizport::run() {
    InterfaceFiles files;
    for (int i = 0; i < 5; ++i)
        files[std::size_t(i)] = m_files[std::size_t(i)]->text().trimmed();
    m_status->setText(QStringLiteral("正在处理数据......请稍候"));
    m_list->clear();
    m_progress->setValue(0);
    const auto progress = [this](int value, const QString& line) {
        m_progress->setValue(value);
        if (!line.isEmpty())
            m_list->addItem(line);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (m_import->isChecked()) {
        // Only a set that was built opens.
        const QString path = m_ais->text().trimmed();
        if (GetFormatSetting(path, files, progress)) {
            m_status->setText(QStringLiteral("数据已经导入完成"));
            m_reopen = path;
        }
    } else {
        Db* db = db::CurrentDb();
        if (db && SaveFormatSetting(*db, files, progress))
            m_status->setText(QStringLiteral("数据已经导出完成"));
        m_reopen = m_previousSet;
    }
    m_next->setEnabled(true);
}

void wizport::previous() {
    if (m_step <= 0)
        return;
    showStep(m_step - 1);
    m_next->setText(QStringLiteral("前进 >"));
    setWindowTitle(common::ProductName() + QStringLiteral("—数据向导"));
    m_prev->setEnabled(false);
}

void wizport::reject() {
    if (common::ShowMessageBox(QStringLiteral("确定要退出" QB_PRODUCT_NAME "数据交换向导吗?"),
                               common::MsgStyle::OkCancel | common::MsgStyle::DefaultButton2 | common::MsgStyle::Question,
                               admin::ProductTitle()) != common::MsgResult::Ok)
        return;
    QDialog::reject();
}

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
    const QString before = db::CurrentDb() ? db::CurrentDb()->path() : QString();
    wizport wizard(QApplication::activeWindow());
    wizard.exec();
    AfterDataExchangeWizard(before, wizard.setToReopen());
}

}  // namespace qb::exchange
