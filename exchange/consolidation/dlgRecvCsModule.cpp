/*
 * Lets the user look through a consolidation template, pick the company this account set stands
 * for, and receive the template into the set. showTemplate reads the file named by
 * m_moduleFileName into m_tpl and fills the lists, the relation text and the company box from it;
 * it runs when the dialog is shown and after another file is chosen. The OK button runs
 * ReceiveCsTemplate, which checks the company, asks for confirmation, checks the file and passes
 * its path, not m_tpl, to the receiving function. The dialog is accepted when that succeeds.
 */
#include "exchange/consolidation/dlgRecvCsModule.h"

#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/widget_helpers.h"
#include "db/glpref.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::exchange {

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
const char kConfirmText[] = "接受新的模板后，用户必须根据新模板更新"
                            "往来单位的内部单位代码及各报表单元名称中的报表项目代码。"
                            "是否确认引入新模板？";
}  // namespace

// Builds the widgets and leaves their contents empty. The template path comes later through
// setModuleFileName, so reading the file waits for showEvent.
dlgRecvCsModule::dlgRecvCsModule(Db& db, int periodsPerYear, QWidget* parent)
    : QDialog(parent), m_db(db), m_periodsPerYear(periodsPerYear) {
    setObjectName(QStringLiteral("dlgRecvCsModule"));
    setWindowTitle(u("接收模板"));
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(u("模板文件："), this);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtFileName"));
    m_file->setReadOnly(true);  // chosen, never typed
    m_file->installEventFilter(this);
    fileLabel->setBuddy(m_file);
    auto* browse = common::Button(this, "btnGetDirectory", QStringLiteral("..."));
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] { btnGetDirectory_Click(); });
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    top->addLayout(fileRow);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tab1"));
    auto* page0 = new QWidget;
    auto* g0 = new QGridLayout(page0);
    m_reports = new QListWidget(page0);
    m_reports->setObjectName(QStringLiteral("lstRpt"));
    m_items = new QListWidget(page0);
    m_items->setObjectName(QStringLiteral("lstItem"));
    // fillItems pads the codes with blanks, and only a fixed-width font makes the names line up in
    // a column after them.
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_items->setFont(mono);
    g0->addWidget(new QLabel(u("报表名称："), page0), 0, 0);
    g0->addWidget(new QLabel(u("报表项目："), page0), 0, 1);
    g0->addWidget(m_reports, 1, 0);
    g0->addWidget(m_items, 1, 1);
    g0->setColumnStretch(0, 2);
    g0->setColumnStretch(1, 3);
    connect(m_reports, &QListWidget::currentRowChanged, this, [this] { fillItems(); });
    m_tabs->addTab(page0, u("报表项目"));

    auto* page1 = new QWidget;
    auto* v1 = new QVBoxLayout(page1);
    m_relations = new QPlainTextEdit(page1);
    m_relations->setObjectName(QStringLiteral("txtRelation"));
    m_relations->setReadOnly(true);
    m_relations->setLineWrapMode(QPlainTextEdit::NoWrap);
    v1->addWidget(m_relations);
    m_tabs->addTab(page1, u("勾稽关系"));

    auto* page2 = new QWidget;
    auto* v2 = new QVBoxLayout(page2);
    m_grid = new QTableWidget(0, 2, page2);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels({u("单位代码"), u("单位名称")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    v2->addWidget(m_grid, 1);
    auto* companyRow = new QHBoxLayout;
    auto* companyLabel = new QLabel(u("本单位内部单位代码："), page2);
    m_company = new QComboBox(page2);
    m_company->setObjectName(QStringLiteral("lstCompany"));
    companyLabel->setBuddy(m_company);
    companyRow->addWidget(companyLabel);
    companyRow->addWidget(m_company, 1);
    v2->addLayout(companyRow);
    auto* mother = new QLabel(u("说明：单位代码前加“*”者为母公司。"), page2);
    mother->setObjectName(QStringLiteral("lblMother"));
    v2->addWidget(mother);
    m_tabs->addTab(page2, u("内部单位清单"));
    top->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(u("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = common::Button(this, "btnCancel", u("取消"));
    // A refused or failed receipt leaves the dialog open, so the user can choose another company
    // or file and try again.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (ReceiveCsTemplate())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    resize(560, 400);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// The file is read anew on each show, so a path set while the dialog is already visible does not
// reach the lists by itself.
void dlgRecvCsModule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    showTemplate();
}

bool dlgRecvCsModule::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes F7, so the text box does not see it; other keys and objects go on to
    // QDialog.
    if (watched == m_file && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        btnGetDirectory_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void dlgRecvCsModule::showTemplate() {
    m_file->setText(m_moduleFileName);
    // A file that cannot be read gives an empty template: the lists stay empty, the company box
    // has no selection, and ReceiveCsTemplate stops at its company check. m_tpl has to be set
    // before the report selection below, because fillItems reads it.
    auto read = ReadCsTemplate(m_moduleFileName);
    m_tpl = read ? *read : CsTemplate{};

    m_company->clear();
    m_grid->setRowCount(int(m_tpl.companies.size()));
    for (int i = 0; i < int(m_tpl.companies.size()); ++i) {
        const auto& c = m_tpl.companies[size_t(i)];
        // The box holds the bare code, since its text is what the receipt is given; the star of a
        // parent company goes only into the grid.
        m_company->addItem(c.id);
        m_grid->setItem(i, 0, new QTableWidgetItem(c.mother ? QStringLiteral("*") + c.id : c.id));
        m_grid->setItem(i, 1, new QTableWidgetItem(c.name));
    }
    if (m_company->count() > 0) {
        // The code stored in preference 50 is preselected when the template lists it; otherwise
        // findText gives -1 and the first company is chosen.
        const int own = m_company->findText(db::GetPref(50).toText(), Qt::MatchExactly);
        m_company->setCurrentIndex(own >= 0 ? own : 0);
    }

    m_reports->clear();
    for (const auto& r : m_tpl.reports) {
        auto* item = new QListWidgetItem(r.name, m_reports);
        item->setData(Qt::UserRole, qlonglong(r.id));
    }
    // Selecting the first report fills the item list through currentRowChanged. Without reports
    // there is no selection to do that, so the former template's items are cleared here.
    if (m_reports->count() > 0)
        m_reports->setCurrentRow(0);
    else
        m_items->clear();

    QString text;
    for (const QString& line : m_tpl.relationLines()) text += line + u'\n';
    m_relations->setPlainText(text);
}

void dlgRecvCsModule::fillItems() {
    m_items->clear();
    const QListWidgetItem* current = m_reports->currentItem();
    if (!current)
        return;
    const qlonglong id = current->data(Qt::UserRole).toLongLong();
    // A code is padded to 11 characters before the name, so 1001 gets seven blanks. A longer code
    // is not cut.
    for (const auto& i : m_tpl.items)
        if (i.reportId == id)
            m_items->addItem(i.id.leftJustified(11, u' ') + i.name);
}

void dlgRecvCsModule::btnGetDirectory_Click() {
    const QString title = u("模板文件");
    const QString ext = QStringLiteral("MSS");
    common::FileDialogRequest request;
    request.title = title;
    request.filter = title + QStringLiteral("(*.") + ext + QStringLiteral(")|*.") + ext;
    request.defaultExt = ext;
    // An empty box opens the chooser with the pattern *.MSS, a filled one with the present file.
    request.fileName = m_file->text().trimmed().isEmpty() ? QStringLiteral("*.") + ext : m_file->text();
    request.fileMustExist = true;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    // A chooser that failed is reported, while a cancelled one returns silently below; both leave
    // the shown template alone.
    if (answer.status == common::FileDialogAnswer::Status::Failed) {
        common::ReportFileError(QString());
        return;
    }
    if (answer.status != common::FileDialogAnswer::Status::Chosen || answer.fileName.isEmpty())
        return;
    // The lists show the template that 确定 receives: the company chosen
    // from them must be one of its companies.  A file that is no template
    // is refused as the options page refuses it; the former one stays.
    if (!IsConsolidationTemplate(answer.fileName)) {
        common::ShowInfo(common::WrapText(u(kBadTemplateText), 34));
        return;
    }
    // Set only after the check, so a refused file leaves the path, the lists and the text box
    // describing the same template.
    m_moduleFileName = answer.fileName;
    showTemplate();
}

bool dlgRecvCsModule::ReceiveCsTemplate() {
    common::WaitScope wait;
    common::SetStatusText(u("正在引入模板..."));
    // Its destructor clears the status text on every way out of the method, the early returns
    // included.
    struct ClearStatus {
        ~ClearStatus() { common::SetStatusText(QString()); }
    } clearStatus;
    // The index is negative when the template brought no companies. The tab holding the company
    // box is brought forward first, so that the box is visible when it gets the focus.
    if (m_company->currentIndex() < 0) {
        common::ShowInfo(common::WrapText(u("请选择本公司的内部单位代码。"), 34));
        m_tabs->setCurrentIndex(2);
        m_company->setFocus();
        return false;
    }
    if (!common::AskYesNo(u(kConfirmText), 1))
        return false;
    // The file may have changed or gone since it was shown: it is checked
    // the way the options page checks its file.
    const QString path = m_file->text();
    if (!IsConsolidationTemplate(path)) {
        common::ShowInfo(common::WrapText(u(kBadTemplateText), 34));
        return false;
    }
    // The qualifier is needed: inside the class the bare name finds this method, which takes no
    // arguments.
    auto received = exchange::ReceiveCsTemplate(m_db, path, m_company->currentText(), m_periodsPerYear);
    if (!received) {
        common::ShowInfo(common::WrapText(u("接收模板失败，原有模板未改变。") + received.error().text, 34));
        return false;
    }
    return true;
}

}  // namespace qb::exchange
