/*
 * Runs the dialog that gathers what a subsidiary reports to its parent and has it written to a
 * data file, or to a temporary file for a preview. The constructor builds the pages and then fills
 * them from the account set; choice() later turns the widgets into a CsExportChoice, which
 * WriteCsData writes out. One CsReportValues, set to the chosen period, serves both the relation
 * check and the export. A passed check is remembered until the period changes, which spares a
 * second check on writing. OpenCsDataExport asks for the file name before the dialog is created
 * and logs around it.
 */
#include "exchange/consolidation/dlgExportCS.h"

#include "admin/rights.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/os_services.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "exchange/consolidation/cs_report_values.h"
#include "exchange/consolidation/cs_template.h"
#include "exchange/consolidation/dlgExportCSContent.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::exchange {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kLogId[] = "F007002";

// Box captions and the account names proposed for them.
struct SpecialBox {
    // The struct pairs a caption with exact account names; firstActivation looks for an account
    // bearing one of them.
    const char* caption;
    std::vector<const char*> names;
    bool likeTransfer = false;  // also any name holding "往来"
};
// The order matters: the index here is also the index of the text box in m_special and of the code
// in CsExportChoice::special. Moving an entry would send an account code to another balance.
const SpecialBox kSpecialBoxes[kSpecialBalances] = {
    {"应收账款：", {"应收账款", "应收款", "应收货款"}},
    {"应收票据：", {"应收票据"}},
    {"预收账款：", {"预收账款", "预收款", "预收货款"}},
    {"其他应收款：", {"其他应收款"}},
    {"应付账款：", {"应付账款"}},
    {"应付票据：", {"应付票据"}},
    {"预付账款：", {"预付账款"}},
    {"其他应付款：", {"其他应付款"}},
    {"内部往来：", {"内部往来"}, true},
};

// The validator restricts typing to plain decimal notation with up to four decimals, but a box may
// still be left empty. choice() therefore reads the text tolerantly.
QLineEdit* numberBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* v = new QDoubleValidator(box);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setDecimals(4);
    box->setValidator(v);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QString wrap(const QString& text) {
    return common::WrapText(text, 34);
}

}  // namespace

// The widgets are created first and filled by firstActivation at the end, since filling reaches
// into the boxes of the three pages and the period row.
dlgExportCS::dlgExportCS(Db& db, const QString& path, QWidget* parent)
    : QDialog(parent), m_db(db), m_initialPath(path), m_values(std::make_unique<CsReportValues>(db)) {
    setObjectName(QStringLiteral("dlgExportCS"));
    setWindowTitle(u("数据上报"));
    auto* top = new QVBoxLayout(this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tab1"));

    auto* page1 = new QWidget;
    auto* g1 = new QGridLayout(page1);
    m_reports = new QListWidget(page1);
    m_reports->setObjectName(QStringLiteral("lstRpt"));
    m_reports->setSelectionMode(QAbstractItemView::MultiSelection);
    // In this selection mode a plain click already toggles the row; the double-click handler flips
    // it once more on top of that.
    connect(m_reports, &QListWidget::itemDoubleClicked, this,
            [](QListWidgetItem* item) { item->setSelected(!item->isSelected()); });
    m_checkRelation = new QCheckBox(u("上报报表时自动检查勾稽关系"), page1);
    m_checkRelation->setObjectName(QStringLiteral("chkChkRelation"));
    auto* selectAll = common::Button(page1, "btnSelectAll", u("全选(&A)"));
    connect(selectAll, &QPushButton::clicked, this, [this] { m_reports->selectAll(); });
    m_btnCheck = common::Button(page1, "btnCheckRelation", u("勾稽关系检查..."));
    connect(m_btnCheck, &QPushButton::clicked, this, [this] { btnCheckRelation_Click(); });
    g1->addWidget(m_reports, 0, 0, 3, 1);
    g1->addWidget(selectAll, 0, 1);
    g1->addWidget(m_btnCheck, 1, 1);
    g1->addWidget(m_checkRelation, 3, 0, 1, 2);
    m_tabs->addTab(page1, u("标准报表"));

    auto* page2 = new QWidget;
    auto* v2 = new QVBoxLayout(page2);
    v2->addWidget(new QLabel(u("往来科目一级代码："), page2));
    auto* form2 = new QGridLayout;
    for (int i = 0; i < kSpecialBalances; ++i) {
        auto* box = new QLineEdit(page2);
        box->setObjectName(QStringLiteral("txtSpecial%1").arg(i));
        // The dialog filters the box's events so that F7 opens the account picker; eventFilter
        // finds the box by looking through m_special.
        box->installEventFilter(this);
        box->setToolTip(u("按F7选择科目"));
        auto* label = new QLabel(u(kSpecialBoxes[i].caption), page2);
        label->setBuddy(box);
        // Five rows to a column pair: box 7, for instance, lands in row 7 % 5 = 2 with its label
        // in column 7 / 5 * 2 = 2 and its edit in column 3.
        form2->addWidget(label, i % 5, (i / 5) * 2);
        form2->addWidget(box, i % 5, (i / 5) * 2 + 1);
        m_special[size_t(i)] = box;
    }
    v2->addLayout(form2);
    v2->addStretch();
    m_tabs->addTab(page2, u("内部交易清单"));

    auto* page3 = new QWidget;
    auto* v3 = new QVBoxLayout(page3);
    auto* frame = new QGroupBox(u("长期投资"), page3);
    frame->setObjectName(QStringLiteral("frmLngInvst"));
    auto* f3 = new QFormLayout(frame);
    m_invstAmt = numberBox(frame, "txtInvstAmt");
    m_invstRate = numberBox(frame, "txtInvstRate");
    f3->addRow(u("接收母公司投资金额："), m_invstAmt);
    f3->addRow(u("母公司投资所占比例："), m_invstRate);
    v3->addWidget(frame);
    auto* f3b = new QFormLayout;
    m_bond = numberBox(page3, "txtBondInvst");
    m_badDebts = numberBox(page3, "txtBadDebtsRate");
    f3b->addRow(u("对内部单位的债券投资："), m_bond);
    f3b->addRow(u("坏账准备计提比例："), m_badDebts);
    m_companyId = new QLabel(page3);
    m_companyId->setObjectName(QStringLiteral("lblCompanyID"));
    m_companyName = new QLabel(page3);
    m_companyName->setObjectName(QStringLiteral("lblCompanyName"));
    f3b->addRow(u("本单位代码："), m_companyId);
    f3b->addRow(u("本单位名称："), m_companyName);
    v3->addLayout(f3b);
    v3->addStretch();
    m_tabs->addTab(page3, u("权益资料"));
    top->addWidget(m_tabs, 1);

    auto* periodRow = new QHBoxLayout;
    auto* periodLabel = new QLabel(u("会计期间："), this);
    m_period = new QSpinBox(this);
    m_period->setObjectName(QStringLiteral("txtPeriod"));
    periodLabel->setBuddy(m_period);
    m_csPeriod = new QLabel(this);
    m_csPeriod->setObjectName(QStringLiteral("lblCsPeriod"));
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(m_period);
    periodRow->addSpacing(16);
    periodRow->addWidget(m_csPeriod, 1);
    top->addLayout(periodRow);

    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(u("上报数据存放文件："), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtDirectory"));
    m_path->setReadOnly(true);  // chosen, never typed
    // A read-only box still receives key presses, so F7 can open the file dialog from here.
    m_path->installEventFilter(this);
    pathLabel->setBuddy(m_path);
    auto* browse = common::Button(this, "btnGetDirectory", QStringLiteral("..."));
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] { btnGetDirectory_Click(); });
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);
    top->addLayout(pathRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(u("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK0"));
    ok->setDefault(true);
    auto* preview = common::Button(this, "btnOK1", u("浏览..."));
    auto* cancel = common::Button(this, "btnCancel", u("取消"));
    connect(ok, &QPushButton::clicked, this, [this] { WriteCsDataFile(false); });
    connect(preview, &QPushButton::clicked, this, [this] { WriteCsDataFile(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(preview);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    // The tick is restored from the saved option, which is written back only after a successful
    // export, so a cancelled dialog leaves it as it was.
    m_checkRelation->setChecked(db::GetOption(QStringLiteral("RPT_CheckRptRelation")).toBool());
    resize(560, 420);
    common::PrepareForm(this, common::FormFlags::Dialog);
    firstActivation();
}

dlgExportCS::~dlgExportCS() = default;

// Returns to the first page on each show, whichever page was left open before.
void dlgExportCS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_tabs->setCurrentIndex(0);
}

// m_activated makes the filling happen once, so a repeated call could not overwrite what the user
// has entered.
void dlgExportCS::firstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    m_path->setText(m_initialPath);

    if (auto q = m_db.prepare(QStringLiteral("SELECT FRptID, FRptName FROM GLRpt ORDER BY FRptName, FRptID"))) {
        for (auto more = q->next(); more && *more; more = q->next()) {
            // Giving the list as parent inserts the item at once. The report id travels in
            // UserRole, because names need not be unique, and every report starts selected.
            auto* item = new QListWidgetItem(q->getText(1), m_reports);
            item->setData(Qt::UserRole, int(q->getInt(0)));
            item->setSelected(true);
        }
    }
    // NoUpdate makes the first row current without disturbing the selection. The current row
    // matters beyond the focus frame: choice() takes its presence as the sign that report items
    // are to be written.
    if (m_reports->count() > 0)
        m_reports->setCurrentItem(m_reports->item(0), QItemSelectionModel::NoUpdate);

    // The first-level accounts of the usual names.
    const int firstLevel = int(db::GetPrefOfDatabase(m_db, 13).toInt());
    for (int i = 0; i < kSpecialBalances; ++i) {
        const SpecialBox& box = kSpecialBoxes[i];
        QStringList where;
        Params params;
        for (const char* name : box.names) {
            where << QStringLiteral("FAcctName = ?");
            params.push_back(u(name));
        }
        // This condition carries its pattern in the text and adds no parameter, so the
        // placeholders still match params one for one.
        if (box.likeTransfer)
            where << QStringLiteral("FAcctName LIKE '%往来%'");
        auto q = m_db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE (") + where.join(QStringLiteral(" OR ")) +
                              QStringLiteral(") ORDER BY FAcctID"));
        // A failed query leaves this one box empty for the user to fill, and the remaining boxes
        // are still tried.
        if (!q)
            continue;
        q->bindAll(params);
        // Rows come in code order, so the box gets the lowest code of first-level length; with no
        // match it stays blank.
        for (auto more = q->next(); more && *more; more = q->next())
            if (q->getText(0).size() == firstLevel) {
                m_special[size_t(i)]->setText(q->getText(0));
                break;
            }
    }

    // The same preference ReceiveCsTemplate stores when a template is received. The name beside it
    // stays blank if MMCompany does not list the code.
    const QString company = db::GetPrefOfDatabase(m_db, 50).toText();
    m_companyId->setText(company);
    if (auto name = m_db.scalar(QStringLiteral("SELECT FCompanyName FROM MMCompany WHERE FCompanyID = ?"), {company});
        name && !name->isEmpty())
        m_companyName->setText(name->toText());

    // Earlier equity figures are offered again from the first row. ReceiveCsTemplate empties this
    // table, so after receiving a template the boxes start blank until figures are stored again.
    if (auto q = m_db.prepare(QStringLiteral("SELECT FInvstAmt, FInvstRate, FBadDebtsRate, FBondinvstAmt "
                                             "FROM MMInvestment ORDER BY FID LIMIT 1"));
        q && q->next().valueOr(false)) {
        m_invstAmt->setText(q->getMoney(0).toString(2));
        m_invstRate->setText(QString::number(q->getDouble(1)));
        m_badDebts->setText(QString::number(q->getDouble(2)));
        m_bond->setText(q->getMoney(3).toString(2));
    }

    int year = 0;
    // The range must be set before the value, as a spin box clamps its value to the range. The
    // lower bound of 1 keeps the range valid even if no periods are reported.
    m_period->setRange(1, std::max(1, db::PeriodsInYear(m_db, year)));
    m_period->setValue(int(db::GetPrefOfDatabase(m_db, 6).toInt()));
    // Connected only after the value is set, so filling the box does not trigger it. The direct
    // call that follows does the work once, even if the preset value equals the box's former one.
    connect(m_period, &QSpinBox::valueChanged, this, [this] { periodChanged(); });
    periodChanged();
    m_tabs->setCurrentIndex(0);
}

// Keeps three things in step with the spin box: the period the report values are calculated for,
// the remembered check result and the caption. With 4 consolidation periods a year, choosing
// ledger period 5 shows period (20 + 11) / 12 = 2.
void dlgExportCS::periodChanged() {
    m_values->setPeriod(m_period->value());
    // A check passed for another period says nothing of this one.
    m_relationsPassed = false;
    m_csPeriod->setText(ConsolidationPeriodCaption(int(db::GetPrefOfDatabase(m_db, 5).toInt()),
                                                   ConsolidationPeriod(m_values->period(), StoredPeriodsPerYear(m_db))));
}

// Returning true swallows the F7 press once it has been handled; other events, and F7 on other
// widgets, go on to the base class.
bool dlgExportCS::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        if (watched == m_path) {
            btnGetDirectory_Click();
            return true;
        }
        for (QLineEdit* box : m_special)
            if (watched == box) {
                pickAccount(box);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// The picker receives the current text in code and returns the choice in the same variable. The
// box is changed only if something was picked and the box can be edited, so cancelling keeps the
// old code.
void dlgExportCS::pickAccount(QLineEdit* box) {
    QString code = box->text();
    bool detailOnly = false;
    if (db::PickAccount(m_db, code, detailOnly) && box->isEnabled() && !common::IsReadOnlyTextBox(box))
        box->setText(code);
}

void dlgExportCS::btnGetDirectory_Click() {
    const QString title = u("上报数据");
    common::FileDialogRequest request;
    request.title = title;
    request.filter = title + QStringLiteral("(*.PSS)|*.PSS");
    request.defaultExt = QStringLiteral("PSS");
    request.fileName = m_path->text();
    request.save = true;
    request.confirmOverwrite = false;  // asked below
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status == common::FileDialogAnswer::Status::Failed) {
        common::ReportFileError(QString());
        return;
    }
    // A cancelled dialog leaves the path chosen earlier in place.
    if (answer.status != common::FileDialogAnswer::Status::Chosen || answer.fileName.isEmpty())
        return;
    // Declining to overwrite clears the box instead of restoring the former path, so
    // WriteCsDataFile will ask for a path until one is chosen.
    if (QFileInfo::exists(answer.fileName) &&
        !common::AskYesNo(wrap(u("您选择的文件已存在，系统将覆盖该文件。是否继续？")), 1)) {
        m_path->clear();
        return;
    }
    m_path->setText(answer.fileName);
}

// A pass is kept in m_relationsPassed, and WriteCsDataFile then skips its own check for as long as
// the period stays the same.
void dlgExportCS::btnCheckRelation_Click() {
    if (CheckReportRelations(m_db, *m_values)) {
        m_relationsPassed = true;
        m_btnCheck->setProperty("tag", QStringLiteral("OK"));
        common::ShowInfo(wrap(u(kRelationsBalancedText)));
    } else {
        common::ShowInfo(wrap(u(kRelationsFailedText)));
    }
}

// Takes a snapshot of the widgets without validating it. Text that is no number becomes 0 in both
// the amounts and the rates, so an empty box and a typed 0 are the same to the caller.
CsExportChoice dlgExportCS::choice() const {
    CsExportChoice c;
    c.writeItems = m_reports->currentItem() != nullptr;
    for (int i = 0; i < m_reports->count(); ++i)
        if (m_reports->item(i)->isSelected())
            c.reportIds.push_back(m_reports->item(i)->data(Qt::UserRole).toInt());
    for (int i = 0; i < kSpecialBalances; ++i) c.special[size_t(i)] = m_special[size_t(i)]->text().trimmed();
    c.invstAmt = Money::parse(m_invstAmt->text()).value_or(Money());
    c.invstRate = m_invstRate->text().toDouble();
    c.badDebtsRate = m_badDebts->text().toDouble();
    c.bondInvst = Money::parse(m_bond->text()).value_or(Money());
    return c;
}

// Both buttons share the same checks and the same writer; preview changes the target, keepInSet
// and what follows. Each refusal returns with the dialog still open so the user can correct the
// entry and try again.
void dlgExportCS::WriteCsDataFile(bool preview) {
    QString target;
    if (preview) {
        target = common::MakeTempFileName(QStringLiteral("VX2000"));
        if (target.isEmpty()) {
            common::ShowMessageBox(u("生成临时文件失败，无法浏览上报数据"), common::MsgStyle::Critical, u("信息提示"));
            return;
        }
    } else {
        target = m_path->text();
    }
    // Deletes the preview's temporary file on whichever return is taken. For a real export the
    // path held here is empty, so the user's file is never removed by it.
    struct RemoveTemp {
        QString path;
        ~RemoveTemp() {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } removeTemp{preview ? target : QString()};

    CsExportChoice c = choice();
    c.keepInSet = !preview;
    // The path box is tested, not target, so a preview also needs a chosen path although it writes
    // elsewhere.
    if (common::IsBlank(m_path->text())) {
        common::ShowInfo(wrap(u("请输入存放上报数据的路径及文件名。")));
        m_path->setFocus();
        return;
    }
    // An amount of 1000 with an empty rate is refused, since the rate reads as 0; a zero amount
    // passes with whatever rate is entered. The third page is brought forward first because the
    // focus could not go to a box on a hidden page.
    if (!c.invstAmt.isZero() && c.invstRate == 0) {
        m_tabs->setCurrentIndex(2);
        common::ShowInfo(wrap(u("母公司对本公司的投资金额所占比例不能为零。")));
        m_invstRate->setFocus();
        return;
    }
    // The values of every report sent are read: the user must be allowed
    // to see each.
    if (c.writeItems)
        for (const int id : c.reportIds)
            if (!admin::HasReportAccess(id, 1, true))
                return;
    // The order of the conditions decides what the user sees: the check runs only if it is ticked
    // and has not already passed for this period, and the question appears only if the check
    // fails. Answering no gives up the export.
    if (m_checkRelation->isChecked() && !m_relationsPassed && !CheckReportRelations(m_db, *m_values) &&
        !common::AskYesNo(wrap(u("报表勾稽关系检查不平衡，是否继续？")), 0))
        return;

    auto written = WriteCsData(m_db, *m_values, c, target);
    if (!written) {
        const QString text = written.error().text;
        // The kind of failure is recognised by the opening words of the error text, so this prefix
        // has to match the wording WriteCsData uses. A preview gets the general message instead,
        // as its file was not chosen by the user and picking another would not help.
        if (!preview && text.startsWith(u("保存上报数据文件")))
            common::ShowInfo(wrap(u("文件“") + target + u("”不能被覆盖，请重新选择上报数据存放文件。")));
        else
            common::ShowInfo(wrap(u("上报数据未能生成。") + text));
        return;
    }
    if (preview) {
        Db::Options readOnly;
        readOnly.mode = Db::Mode::ReadOnly;
        auto data = Db::open(target, readOnly);
        if (!data) {
            common::ShowInfo(data.error().text);
            return;
        }
        // The content window works on the database opened just above, which stays alive while
        // exec() runs. Both are gone before removeTemp deletes the file, because they belong to
        // this inner block.
        dlgExportCSContent content(m_db, **data, m_values->period(), this);
        // A set hook receives the window in place of exec(), so the preview can be examined
        // without a modal loop.
        if (m_previewHook)
            m_previewHook(content);
        else
            content.exec();
        // A preview ends here: the dialog stays open and the check option is not saved.
        return;
    }
    common::ShowInfo(wrap(u("上报数据已经生成，存放文件名为“") + target + u("”。请把该文件拷贝给母公司。")));
    db::SetOption(QStringLiteral("RPT_CheckRptRelation"), m_checkRelation->isChecked());
    accept();
}

// Does nothing without an open account set. Giving no file name ends the call after the opening
// log entry, so the closing entry is written only if the dialog was shown.
void OpenCsDataExport() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    db::WriteLog(*db, QString::fromLatin1(kLogId), 1);
    QString ext = QStringLiteral("PSS");
    bool mustExist = false;
    const QString path = common::AskFileName(u("上报数据"), QString(), ext, mustExist, true);
    if (common::IsBlank(path))
        return;
    {
        // The inner block destroys the dialog, with its hidden report sheets, before the closing
        // log entry is written.
        dlgExportCS dlg(*db, path, QApplication::activeWindow());
        dlg.exec();
    }
    db::WriteLog(*db, QString::fromLatin1(kLogId), 3);
}

}  // namespace qb::exchange
