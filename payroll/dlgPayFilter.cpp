/*
 * Offers a choice in one of two roles that share one list widget, where each row carries an
 * integer code as its user data. The entry role lists input definitions for a pay period;
 * setUpReport turns the dialog into a report chooser with sorters and built-in entries.
 * definitionId() reads the code of the current row, and updateButtons() derives the command states
 * from it and from the stored kind. Adding, editing and deleting work on the stored definitions
 * and then bring the list up to date. OK passes through confirm(), which can keep the dialog open.
 */
#include "payroll/dlgPayFilter.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "payroll/bank/bank_file.h"
#include "payroll/bank/dlgPayBankDef.h"
#include "payroll/dlgPayItem.h"
#include "payroll/pay_buttons.h"
#include "payroll/pay_calculation.h"
#include "payroll/pay_items.h"
#include "payroll/pay_worktables.h"
#include "payroll/plot/dlgPayPlot.h"
#include "payroll/reports/dlgEditPaySort.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// ------------------------------------------------------------ dialog

const std::vector<PayReportEntry>& BuiltInPayReportEntries() {
    // The codes are negative so that they cannot meet a definition id of 0 or more in the same
    // list. The order here is the order on screen, which is why -4 stands before -3.
    static const std::vector<PayReportEntry> entries = {
        {-1, "工资费用分配表"}, {-2, "人员工资结构分析"}, {-4, "银行代发工资文件"}, {-3, "工资配款表"}};
    return entries;
}

// A missing or null option counts as true, so reports keep two decimals until the setting is
// turned off.
bool PayReportTwoDecimals() {
    const Value v = db::GetOption(u("PA_PayNumKeepFloat"));
    return v.isMissing() || v.isNull() || v.toBool();
}

dlgPayFilter::dlgPayFilter(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgPayFilter"));
    setWindowTitle(u("工资数据输入"));
    auto cur = CurrentPayPeriod(db);
    m_currentPeriod = cur ? cur->period : 1;

    m_periodFrame = new QGroupBox(u("会计期间"), this);
    m_periodFrame->setObjectName(QStringLiteral("framePeriod"));
    m_curr = new QRadioButton(u("本期"), m_periodFrame);
    m_curr->setObjectName(QStringLiteral("optCurrPeriod"));
    m_next = new QRadioButton(u("下期"), m_periodFrame);
    m_next->setObjectName(QStringLiteral("optNextPeriod"));
    m_trans = MakePayButton("btnTransPayData", "复制本期固定项目数据", m_periodFrame);
    auto* pl = new QHBoxLayout(m_periodFrame);
    pl->addWidget(m_curr);
    pl->addWidget(m_next);
    pl->addStretch();
    pl->addWidget(m_trans);

    auto* filterFrame = new QGroupBox(u("输入过滤器"), this);
    filterFrame->setObjectName(QStringLiteral("frameFilter"));
    m_list = new QListWidget(filterFrame);
    m_list->setObjectName(QStringLiteral("lstFilter"));
    m_add = MakePayButton("btnAdd", "增加", filterFrame);
    m_update = MakePayButton("btnUpdate", "编辑...", filterFrame);
    m_delete = MakePayButton("btnDelete", "删除", filterFrame);
    m_filterFrame = filterFrame;
    m_outHead = MakePayButton("btnOutHead", "高级...", filterFrame);
    m_outHead->setEnabled(false);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_update, m_delete, m_outHead})
        side->addWidget(b);
    side->addStretch();
    auto* fl = new QHBoxLayout(filterFrame);
    fl->addWidget(m_list, 1);
    fl->addLayout(side);

    m_sorterFrame = new QGroupBox(u("排序器"), this);
    m_sorterFrame->setObjectName(QStringLiteral("frameSorter"));
    m_sorters = new QListWidget(m_sorterFrame);
    m_sorters->setObjectName(QStringLiteral("lstSorter"));
    m_sorterEdit = MakePayButton("btnModifySorter", "编辑...", m_sorterFrame);
    auto* sl = new QHBoxLayout(m_sorterFrame);
    sl->addWidget(m_sorters, 1);
    auto* sside = new QVBoxLayout;
    sside->addWidget(m_sorterEdit);
    sside->addStretch();
    sl->addLayout(sside);
    m_sorterFrame->hide();
    m_showZero = new QCheckBox(u("精确到小数点后两位"), this);
    m_showZero->setObjectName(QStringLiteral("chkShowZero"));
    // The box is loaded even while hidden, because confirm() writes its state back in both roles;
    // left unchecked, it would turn the setting off on OK in the entry role.
    m_showZero->setChecked(PayReportTwoDecimals());
    m_showZero->hide();

    m_recalc = MakePayButton("btnRecalc", "重新计算工资", this);
    auto* ok = MakePayButton("btnOK", "确定", this);
    ok->setDefault(true);
    auto* cancel = MakePayButton("btnCancel", "取消", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_recalc);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_periodFrame);
    root->addWidget(filterFrame, 1);
    root->addWidget(m_sorterFrame);
    root->addWidget(m_showZero);
    root->addLayout(bottom);
    resize(440, 360);

    m_curr->setChecked(true);
    m_trans->setEnabled(false);
    // period() adds 1 without wrapping, so a year that ends with period 12 would yield 13 if the
    // next period could be chosen.
    if (IsLastPeriodOfYear(db))
        m_next->setEnabled(false);
    // Every set has its statistics definition.
    auto stats = db.scalar(QStringLiteral("SELECT count(*) FROM PAFilter WHERE fType = 4"));
    // The new definition gets the highest id plus 1, and at least 1: a highest id of 7 gives 8, an
    // empty table gives 1. If the count or the insert fails, the dialog still opens.
    if (stats && stats->toInt() == 0) {
        auto next = db.scalar(QStringLiteral("SELECT coalesce(max(FFilterID), 0) + 1 FROM PAFilter"));
        if (next)
            (void)db.exec(QStringLiteral("INSERT INTO PAFilter (FFilterID, FFilterName, fType) VALUES (?, ?, 4)"),
                          {int(std::max<std::int64_t>(1, next->toInt())), u("工资统计表")});
    }
    fillList(0);

    connect(m_next, &QRadioButton::toggled, m_trans, &QWidget::setEnabled);
    connect(m_trans, &QPushButton::clicked, this, [this] { CopyFixedItemsToNextPeriod(m_currentPeriod + 1); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(m_add, &QPushButton::clicked, this, [this] { addDefinition(); });
    connect(m_update, &QPushButton::clicked, this, [this] { editDefinition(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteDefinition(); });
    connect(m_outHead, &QPushButton::clicked, this, [this] { editHeadings(); });
    connect(m_sorterEdit, &QPushButton::clicked, this, [this] { editSorter(); });
    connect(m_recalc, &QPushButton::clicked, this, [this] {
        if (common::AskYesNo(common::WrapText(u("是否确认对工资数据全部重新计算？"), 34), 1))
            Recalc();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (confirm())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    common::PrepareForm(this, common::FormFlags::Dialog);
    common::SetFormHelpTopic(this, QStringLiteral("PayInput"));
}

QPushButton* dlgPayFilter::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void dlgPayFilter::setDefinitionOnly(bool on) {
    m_periodFrame->setVisible(!on);
    m_recalc->setVisible(!on);
}

// Rebuilds the list of the entry role. Row 0, with code -1, is there even if the query fails, so
// the clamp has a valid range: a select of -1 lands on row 0, one past the end on the last row.
void dlgPayFilter::fillList(int select) {
    m_list->clear();
    auto* all = new QListWidgetItem(u("所有工资数据"), m_list);
    all->setData(Qt::UserRole, -1);
    auto q = m_db.prepare(QStringLiteral("SELECT FFilterID, FFilterName FROM PAFilter WHERE fType IN (0, 10) "
                                         "ORDER BY rowid"));
    if (q) {
        while (q->next().valueOr(false)) {
            auto* item = new QListWidgetItem(q->getText(1), m_list);
            item->setData(Qt::UserRole, int(q->getInt(0)));
        }
    }
    m_list->setCurrentRow(std::clamp(select, 0, m_list->count() - 1));
    updateButtons();
}

// In the entry role a definition can be edited, but id 0 cannot be deleted. In the report role
// kinds 2, 3 and 4 are bases that can get variants, and deletion is kept to kinds above 10, so a
// base report cannot be removed here. Negative codes have no row in PAFilter and count as kind 0
// without a query.
void dlgPayFilter::updateButtons() {
    const int c = definitionId();
    const int k = c >= 0 ? kindOf(c) : 0;
    if (!m_report) {
        m_delete->setEnabled(c > 0);
        m_add->setEnabled(true);
        m_outHead->setEnabled(false);
        m_update->setEnabled(c >= 0);
        return;
    }
    const bool base = c >= 0 && (k == 2 || k == 3 || k == 4);
    m_add->setEnabled(base);
    m_delete->setEnabled(c >= 0 && k > 10);
    // Two-level headings: the pay sheet, the summary, the statistics and
    // every variant (kinds above 10).
    m_outHead->setEnabled(m_headings && c >= 0 && (base || k > 10));
    // Of the built-in entries the bank file and the denominations have a
    // setup of their own.
    m_update->setEnabled(c >= 0 || c == -3 || c == -4);
    // Kinds 1, 2 and 20 take a sorter. Disabling the frame also makes sorterId() answer -1, so a
    // sorter picked for one report does not carry over to a report that takes none.
    const bool sorts = c >= 0 && (k == 1 || k == 2 || k == 20);
    m_sorterFrame->setEnabled(sorts);
    m_showZero->setVisible(c == 3 || c == 4);
}

// A missing row or a failed query gives 0, which the report role treats as neither base nor
// variant.
int dlgPayFilter::kindOf(int id) const {
    auto k = m_db.scalar(QStringLiteral("SELECT fType FROM PAFilter WHERE FFilterID = ?"), {id});
    return k && !k->isMissing() ? int(k->toInt()) : 0;
}

int dlgPayFilter::selectedKind() const {
    const int c = definitionId();
    return c >= 0 ? kindOf(c) : 0;
}

int dlgPayFilter::sorterId() const {
    QListWidgetItem* item = m_sorters->currentItem();
    return item && m_sorterFrame->isEnabled() ? item->data(Qt::UserRole).toInt() : -1;
}

// An id that is not found, including -1, leaves row 0 selected, so a sorter that is gone falls
// back to no sorting.
void dlgPayFilter::fillSorters(int select) {
    m_sorters->clear();
    auto* none = new QListWidgetItem(u("(不排序)"), m_sorters);
    none->setData(Qt::UserRole, -1);
    auto q = m_db.prepare(QStringLiteral("SELECT FSortID, FSortName FROM PASort ORDER BY FSortID"));
    int row = 0;
    if (q) {
        while (q->next().valueOr(false)) {
            auto* item = new QListWidgetItem(q->getText(1), m_sorters);
            item->setData(Qt::UserRole, int(q->getInt(0)));
            if (int(q->getInt(0)) == select)
                row = m_sorters->count() - 1;
        }
    }
    m_sorters->setCurrentRow(row);
}

// No method here sets m_report back, so the switch is final. The flag and the predicate must be
// set before the lists are filled, because fillReportList() and updateButtons() read them.
void dlgPayFilter::setUpReport(const QString& reportName, const std::function<bool(int)>& available) {
    m_report = true;
    m_available = available;
    setWindowTitle(u("工资报表输出"));
    common::SetFormHelpTopic(this, QStringLiteral("PayRpt"));
    m_filterFrame->setTitle(u("工资报表"));
    m_periodFrame->hide();
    m_recalc->hide();
    m_sorterFrame->show();
    fillSorters(-1);
    // The lowest int matches no entry, so the first row is selected. -1 would not do, being the
    // code of a built-in entry.
    fillReportList(std::numeric_limits<int>::min());
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == reportName) {
            m_list->setCurrentRow(i);
            break;
        }
    updateButtons();
}

// Reads the definitions into memory first, because the list needs them grouped: each base is
// followed directly by its variants, and the built-in entries come last. A variant whose base is
// left out is left out too.
void dlgPayFilter::fillReportList(int selectId) {
    struct Def {
        int id, kind;
        QString name;
    };
    std::vector<Def> defs;
    auto q = m_db.prepare(QStringLiteral("SELECT FFilterID, fType, FFilterName FROM PAFilter ORDER BY rowid"));
    if (q)
        while (q->next().valueOr(false))
            defs.push_back({int(q->getInt(0)), int(q->getInt(1)), q->getText(2)});
    m_list->clear();
    auto add = [this](const QString& text, int code) {
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, code);
    };
    for (const Def& d : defs) {
        // Kinds 1 to 9 stand on their own in the report list. 0 and 10 belong to the entry role,
        // and 20, 30 and 40 are added below with their base.
        if (d.kind <= 0 || d.kind >= 10)
            continue;
        // Without a predicate the stored definitions are still listed, whereas the built-in
        // entries further down need one that accepts their code.
        if (m_available && !m_available(d.kind))
            continue;
        add(d.name, d.id);
        // A variant has ten times the kind of its base, so base 3 collects the definitions of kind
        // 30.
        if (d.kind >= 2 && d.kind <= 4)
            for (const Def& v : defs)
                if (v.kind == d.kind * 10)
                    add(u(" .") + v.name, v.id);
    }
    for (const PayReportEntry& e : BuiltInPayReportEntries())
        if (m_available && m_available(e.code))
            add(u(e.text), e.code);
    int row = 0;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == selectId)
            row = i;
    m_list->setCurrentRow(m_list->count() > 0 ? row : -1);
    updateButtons();
}

// A definition without items goes through the item editor first, and cancelling that ends the
// command. A failed count is treated like no items.
void dlgPayFilter::editHeadings() {
    const int id = definitionId();
    if (id < 0)
        return;
    auto n = m_db.scalar(QStringLiteral("SELECT count(*) FROM PAFilterItem WHERE FFilterID = ?"), {id});
    if (!n || n->toInt() == 0) {
        common::ShowInfo(u("  请选择工资项目。"));
        dlgEditPayFilter editor(m_db, id, 10, this);
        if (editor.exec() != QDialog::Accepted)
            return;
    }
    if (m_headings)
        m_headings(m_db, id, m_list->currentItem()->text(), this);
}

void dlgPayFilter::editSorter() {
    db::WriteLog(m_db, QStringLiteral("G004005"), 1);
    const int current = sorterId();
    dlgEditPaySort editor(m_db, current < 0 ? -1 : current, this);
    editor.exec();
    // The two lists go in step: the editor's last choice, "(新增排序器)"
    // (after a save too) being "(不排序)".
    fillSorters(editor.chosenId());
    db::WriteLog(m_db, QStringLiteral("G004005"), 3);
}

// Relative to the period read when the dialog was built; a later change of the current period is
// not noticed.
int dlgPayFilter::period() const {
    return m_next->isChecked() ? m_currentPeriod + 1 : m_currentPeriod;
}

// -1 has several meanings: no current row, the row for the whole of the pay data, or the built-in
// entry with that code. Code that must tell them apart has to look at the current item too, as
// confirm() does.
int dlgPayFilter::definitionId() const {
    QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void dlgPayFilter::selectDefinition(int id) {
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == id) {
            m_list->setCurrentRow(i);
            return;
        }
}

void dlgPayFilter::Recalc() {
    RunPayCalculation(m_db, m_engine, period());
}

// Ignores a target other than the period after the current one. If that period already has data
// the user is asked first, with No as the default answer.
void dlgPayFilter::CopyFixedItemsToNextPeriod(int target) {
    if (target != m_currentPeriod + 1)
        return;
    auto has = HasPayData(m_db, target);
    if (has && *has &&
        !AskPayQuestion(common::WrapText(u("已有下期的工资数据，是否把本期固定项目数据转入下期？"), 34), false))
        return;
    common::BeginWait();
    // The copy is one statement: the bar spans the period's rows and is full
    // when the copy is done.
    const auto rows = m_db.scalar(QStringLiteral("SELECT count(*) FROM PAData WHERE FPeriod = ? AND FClsID = 3"),
                                  {target - 1});
    const int total = rows ? int(rows->toInt()) : 0;
    if (total > 0)
        common::BeginProgress(u("复制固定项目工资数据："), 0, total);
    auto copied = CopyFixedItems(m_db, target);
    if (total > 0) {
        common::SetProgress(total);
        common::EndProgress();
    }
    common::EndWait();
    if (!copied) {
        common::ReportError(u("复制固定项目工资数据时发生错误。"));
        return;
    }
    // A negative result is the sign that the current period had nothing to copy; 0 still counts as
    // success.
    if (*copied < 0) {
        common::ShowInfo(u("本期没有工资数据。"));
        return;
    }
    common::ShowNotice(u("工资数据复制成功。"));
}

// In the report role a new definition is a variant of the selected base and gets ten times its
// kind: with kind 2 selected it becomes 20.
void dlgPayFilter::addDefinition() {
    const int base = m_report ? selectedKind() : 10;
    if (m_report && (base < 2 || base > 4))
        return;
    dlgEditPayFilter editor(m_db, -1, m_report ? base * 10 : 10, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    if (m_report)
        fillReportList(editor.definitionId());
    else
        fillList(0);
    selectDefinition(editor.definitionId());
}

// Codes -4 and -3 open setup windows of their own and leave the list as it is. Other negative
// codes have nothing to edit.
void dlgPayFilter::editDefinition() {
    const int id = definitionId();
    if (id == -4) {
        // The layout names the bank account column: without the item there
        // is nothing to lay out.
        if (BankAccountItem(m_db) == 0) {
            common::ShowInfo(u("请首先将银行账号设置为工资项目！"));
            return;
        }
        dlgPayBankDef layout(m_db, this);
        layout.exec();
        return;
    }
    if (id == -3) {
        dlgPayPlot plot(m_db, this);
        if (plot.loaded())
            plot.exec();
        return;
    }
    if (id < 0)
        return;
    dlgEditPayFilter editor(m_db, id, 10, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The row is read before the refill clears the list. The entry role keeps the position, the
    // report role finds the entry again by its id.
    const int row = m_list->currentRow();
    if (m_report)
        fillReportList(id);
    else
        fillList(row);
}

// Ids of 0 and below are refused, which keeps definition 0 and the built-in entries. The deletes
// share one transaction and stop at the first failure, so the commit is reached only when all of
// them worked.
void dlgPayFilter::deleteDefinition() {
    const int id = definitionId();
    if (id <= 0)
        return;
    QString name = m_list->currentItem()->text();
    // The dot comes from the prefix of a variant in the list. Taking it out affects just the
    // question, as the deletion goes by id.
    name.remove(u'.');
    if (!AskPayQuestion(common::WrapText(u("是否确认删除") + u("自定义工资报表") + u("“") + name + u("”？"), 34), false))
        return;
    WriteTransaction tx(m_db);
    bool ok = tx.active();
    ok = ok && m_db.exec(QStringLiteral("DELETE FROM PAFilter WHERE FFilterID = ?"), {id});
    ok = ok && m_db.exec(QStringLiteral("DELETE FROM PAFilterItem WHERE FFilterID = ?"), {id});
    ok = ok && m_db.exec(QStringLiteral("DELETE FROM GLEmpFilter WHERE FFilterID = ?"), {id});
    // Its two-level headings too: a later definition may get its number.
    if (m_db.tableExists(QStringLiteral("LdgDblHead")))
        ok = ok && m_db.exec(QStringLiteral("DELETE FROM LdgDblHead WHERE FFilterID = ?"), {id});
    // Rows with a negative FSNO hold page settings keyed by the definition id as text, hence the
    // string parameter. The FSNO test spares the bank file layout, whose rows are above 0 and are
    // counted in confirm().
    ok = ok && m_db.exec(QStringLiteral("DELETE FROM BankPayFile WHERE FSNO < 0 AND FPayItemID = ?"),
                         {QString::number(id)});
    if (!ok || !tx.commit()) {
        common::ReportError(u("删除自定义工资报表时发生错误。"));
        return;
    }
    const int row = m_list->currentRow();
    // The entry below moves up into the freed row, so the row number is kept except at the end:
    // with 5 entries, deleting row 2 selects row 2 and deleting row 4 selects row 3.
    const int next = row >= m_list->count() - 1 ? row - 1 : row;
    if (m_report) {
        // takeItem() hands the item over to the caller, so it has to be deleted here.
        delete m_list->takeItem(row);
        m_list->setCurrentRow(std::max(0, next));
        updateButtons();
    } else {
        fillList(next);
    }
}

// Decides whether OK may close the dialog. The two-decimal setting is stored first, even when the
// answer is then false.
bool dlgPayFilter::confirm() {
    (void)db::SetOption(u("PA_PayNumKeepFloat"), m_showZero->isChecked());
    const int id = definitionId();
    // Tested on the item and not on the id, because -1 is a genuine entry in the report role.
    if (m_report && m_list->currentItem() == nullptr)
        return false;
    if (m_report && id == -4) {
        auto layout = m_db.scalar(QStringLiteral("SELECT count(*) FROM BankPayFile WHERE FSNO > 0"));
        if (layout && layout->toInt() == 0) {
            common::ShowInfo(u(kBankNoLayoutText));
            m_update->setFocus();
            return false;
        }
    }
    // The join leaves out rows whose item is no longer in PAItem, so a definition with 3 rows that
    // point to deleted items counts as 0 and the editor opens. Accepting the editor is enough; the
    // items are not counted again.
    if (id >= 0) {
        auto n = m_db.scalar(QStringLiteral("SELECT count(*) FROM PAFilterItem f JOIN PAItem i ON i.FItemID = "
                                            "f.FItemID WHERE f.FFilterID = ?"),
                             {id});
        if (!n || n->toInt() == 0) {
            common::ShowInfo(u("  请选择工资项目。"));
            dlgEditPayFilter editor(m_db, id, 10, this);
            if (editor.exec() != QDialog::Accepted)
                return false;
        }
    }
    return true;
}

}  // namespace qb::payroll
