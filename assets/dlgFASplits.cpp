/*
 * Shows and edits the rows into which a fixed asset is split: departments, expense or impairment
 * contra accounts, and currency amounts. SplitListBase supplies the frame, and its add, change and
 * remove steps call on the derived list for the editor, the question and the total. An editor
 * checks the input and writes it through the list's setRow, where -1 appends; m_rows keeps the
 * rows as given until closeList runs pack. Department and account lists read their values back
 * from the grid's text, while the currency list keeps them in m_shown beside the grid.
 */
#include "assets/dlgFASplits.h"

#include "assets/opening_card.h"

#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "db/record_copy.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/sql/db.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Runs `action` when F7 is pressed in the box.
class F7Filter : public QObject {
public:
    // The box is the filter's parent and deletes it, so callers create the filter with new and
    // keep no pointer. Whatever the action captures has to live as long as the box.
    F7Filter(QWidget* box, std::function<void()> action) : QObject(box), m_action(std::move(action)) {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F7) {
            m_action();
            // Returning true ends the key press here, so the box itself does not see F7.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

// Enter in a box of an edit dialog moves on to the next box; in the last
// one it runs OK.
class EnterFilter : public QObject {
public:
    EnterFilter(QDialog* dialog, std::function<bool(QObject*)> isLast, std::function<void()> ok)
        : QObject(dialog), m_dialog(dialog), m_isLast(std::move(isLast)), m_ok(std::move(ok)) {
        // Only boxes that exist by now are watched, so an editor has to create its boxes before it
        // creates this filter.
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
                w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
            return false;
        // While the drop-down list is open, Enter belongs to it and picks the entry.
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
            return false;
        // The last box is asked for at each key press rather than fixed, because in the currency
        // editor it changes with the chosen currency.
        if (m_isLast(watched))
            m_ok();
        else
            moveOn(static_cast<QWidget*>(watched));
        // The key stops here. Passed on, it would reach the dialog and press the default button,
        // so Enter in the first box would already run OK.
        return true;
    }

private:
    // The next widget of the focus chain that takes the Tab key.
    static void moveOn(QWidget* from) {
        // The focus chain is a ring, so the walk ends when it is back at its start; if no other
        // widget qualifies, the focus stays where it is.
        for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
            if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }

    QDialog* m_dialog;
    std::function<bool(QObject*)> m_isLast;
    std::function<void()> m_ok;
};

QString standard(Money m) {
    return StandardText(m);
}

// An editor's buttons, 增加 and 关闭 while adding, else `okCaption` and 取消,
// on the grid's row `row` across `span` columns.
void addEditButtons(QDialog* dialog, QGridLayout* grid, int row, int span, bool adding, const char* okCaption,
                    std::function<void()> ok) {
    // While adding, the editor stays open after each stored row, which is why its second button
    // closes rather than cancels: the rows added so far remain in the list.
    auto* okButton = common::Button(dialog, "btnOK", adding ? "增加" : okCaption);
    auto* cancel = common::Button(dialog, "btnCancel", adding ? "关闭" : "取消");
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, span);
    QObject::connect(okButton, &QPushButton::clicked, dialog, std::move(ok));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// The sum of the shares in a column of the grid, in hundred-thousandths.
std::int64_t columnShares(const QTableWidget* grid, int column) {
    // Whole units keep the sum exact where adding doubles could drift: 33.33333, 33.33333 and
    // 33.33334 give 3333333 + 3333333 + 3333334 = 10000000, which is 100 percent. Each row must
    // have an item in this column, since the pointer is used unchecked; the setRow methods fill
    // all columns for that reason.
    std::int64_t sum = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        sum += ShareUnits(db::LeadingNumber(grid->item(r, column)->text()));
    return sum;
}

QString className(Db& db, int cls) {
    // Class 0 stands for an account without an item class, so there is nothing to look up.
    if (cls == 0)
        return {};
    auto v = db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {cls});
    // The name is only for display: a failed lookup shows as an empty cell, and its error must not
    // linger for later code to find.
    ClearCurrentError();
    return v && !v->isEmpty() ? v->toText().trimmed() : QString();
}

bool sameCode(const QString& a, const QString& b) {
    // Codes match without regard to case or outer blanks, so " a01" and "A01" are one code. The
    // duplicate checks and the matching in pack rely on this.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- the list frame -------------------------------------------------------------

SplitListBase::SplitListBase(Db& db, bool readOnly, const QString& name, const QString& title,
                             const QStringList& headings, QWidget* parent)
    : QDialog(parent), m_db(db), m_readOnly(readOnly) {
    // The frame leaves the total and the button states unset, because the derived list does not
    // exist yet while this constructor runs. Each derived constructor fills its rows and then
    // calls refreshTotal and refreshState itself.
    setObjectName(name);
    setWindowTitle(title);
    m_grid = new QTableWidget(0, int(headings.size()), this);
    m_grid->setObjectName(QStringLiteral("gridList"));
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblRateSum"));
    m_add = common::Button(this, "btnAdd", "增加...");
    m_update = common::Button(this, "btnUpdate", "修改...");
    m_delete = common::Button(this, "btnDelete", "删除");
    auto* close = common::Button(this, "btnClose", "关闭");
    close->setDefault(true);
    auto* totalRow = new QHBoxLayout;
    totalRow->addStretch(1);
    totalRow->addWidget(new QLabel(u("合计"), this));
    totalRow->addWidget(m_total);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_update, m_delete, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(m_grid, 1);
    left->addLayout(totalRow);
    // The left column has to remain the first item of this layout: dlgListFAExpense fetches it by
    // position to add its account name label.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &SplitListBase::add);
    connect(m_update, &QPushButton::clicked, this, &SplitListBase::change);
    connect(m_delete, &QPushButton::clicked, this, &SplitListBase::remove);
    connect(close, &QPushButton::clicked, this, &SplitListBase::closeList);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        if (!m_readOnly)
            change();
    });
    for (QPushButton* b : {m_add, m_update, m_delete})
        b->setVisible(!readOnly);
    resize(560, 300);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Escape and the window's close button reach a QDialog through reject. Sending them to closeList
// gives them the same question and the same packing as the 关闭 button, so leaving this way does not
// discard edits.
void SplitListBase::reject() {
    (void)closeList();
}

// Returns false when the user answers no to the question about the total; the list then stays open
// and m_rows is untouched. Otherwise pack turns the shown rows into m_rows before the dialog ends,
// and the result is accepted for each way of closing.
bool SplitListBase::closeList() {
    refreshTotal();
    if (!confirmClose())
        return false;
    pack();
    QDialog::accept();
    return true;
}

void SplitListBase::refreshState() {
    const bool rows = m_grid->rowCount() > 0;
    m_update->setEnabled(rows);
    m_delete->setEnabled(rows);
    // Rows without a current one would leave 修改 and 删除 enabled but without effect, as both work on
    // the current row.
    if (rows && m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, 0);
}

void SplitListBase::add() {
    if (m_readOnly)
        return;
    // One run of the editor can append several rows, so the total and the buttons are brought up
    // to date once, after it has closed.
    openEditor(-1);
    refreshTotal();
    refreshState();
}

void SplitListBase::change() {
    const int row = m_grid->currentRow();
    if (m_readOnly || row < 0 || row >= m_grid->rowCount())
        return;
    openEditor(row);
    // The number of rows cannot change here, so the button states need no refresh.
    refreshTotal();
}

void SplitListBase::remove() {
    const int row = m_grid->currentRow();
    if (m_readOnly || row < 0 || row >= m_grid->rowCount())
        return;
    if (!common::AskYesNo(deleteQuestion(), 0))
        return;
    // The grid row goes first and rowRemoved follows with the same index, so a list that keeps
    // data beside the grid can drop the matching entry. The total is computed only after both,
    // since the currency list sums its own entries and not the grid.
    m_grid->removeRow(row);
    rowRemoved(row);
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(std::min(row, m_grid->rowCount() - 1), 0);
    refreshTotal();
    refreshState();
}

// ---- departments ------------------------------------------------------------

namespace {

QString deptName(Db& db, const QString& code) {
    auto v = db.scalar("SELECT FObjName FROM GLObj WHERE FClsID = 2 AND FObjID = ?", {code});
    ClearCurrentError();
    return v && !v->isEmpty() ? v->toText().trimmed() : QString();
}

}  // namespace

dlgListFADept::dlgListFADept(Db& db, std::vector<DeptShare> rows, bool readOnly, bool depreciationOn, QWidget* parent)
    : SplitListBase(db, readOnly, QStringLiteral("dlgListFADept"), u("固定资产使用部门"),
                    {u("部门"), u("部门名称"), u("费用分配百分比")}, parent),
      m_rows(std::move(rows)),
      m_depreciationOn(depreciationOn) {
    for (const DeptShare& s : m_rows)
        setRow(-1, s.dept, ShareText(s.rate));
    refreshTotal();
    refreshState();
}

// Writes one row, appending it when row is negative. The table owns its items and deletes the old
// ones when setItem replaces them.
void dlgListFADept::setRow(int row, const QString& code, const QString& rateText) {
    if (row < 0) {
        row = m_grid->rowCount();
        m_grid->insertRow(row);
    }
    const QString cells[] = {code.trimmed(), deptName(m_db, code.trimmed()), rateText};
    for (int c = 0; c < 3; ++c)
        m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    m_grid->setCurrentCell(row, 0);
}

double dlgListFADept::total() const {
    // Turns units back into percent, so 10000000 units become 100.0.
    return double(columnShares(m_grid, 2)) / 100000.0;
}

void dlgListFADept::refreshTotal() {
    m_total->setText(ShareText(total()));
}

bool dlgListFADept::confirmClose() {
    // With depreciation off the shares do not matter and nothing is asked. Otherwise a small gap
    // is let through: three shares of 33.33333 make 99.99999, which is 0.00001 short and passes,
    // while 99.99 brings the question.
    if (!m_depreciationOn || std::fabs(total() - 100.0) <= 0.0001)
        return true;
    return common::AskYesNo(u("折旧费用的分配比率之和不为100%，是否要关闭？"), 0);
}

void dlgListFADept::pack() {
    std::vector<DeptShare> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        DeptShare s;
        s.dept = m_grid->item(r, 0)->text().trimmed();
        s.rate = db::LeadingNumber(m_grid->item(r, 2)->text());
        // A starting value only; it is replaced below wherever the earlier impairment share may
        // stay.
        s.devalueRate = s.rate;
        rows.push_back(s);
    }
    // The impairment shares are not edited here.  They stay as they were
    // while the list holds the same departments and they still make a
    // hundred; once departments come or go they follow the depreciation
    // shares, so the impairment is never spread over more or less than
    // the whole.
    bool keep = rows.size() == m_rows.size();
    std::int64_t oldSum = 0;
    for (const DeptShare& old : m_rows)
        oldSum += ShareUnits(old.devalueRate);
    keep = keep && oldSum == kHundredPercent;
    for (DeptShare& s : rows) {
        if (!keep)
            break;
        // Equal row counts, a match for each new row and no duplicate codes, which the editor
        // refuses, together mean that the departments are the same, in whatever order. Say A and B
        // held impairment shares of 70 and 30: changing their depreciation shares to 50 and 50
        // leaves 70 and 30 in place.
        auto old = std::find_if(m_rows.begin(), m_rows.end(), [&](const DeptShare& o) { return sameCode(o.dept, s.dept); });
        if (old == m_rows.end())
            keep = false;
        else
            s.devalueRate = old->devalueRate;
    }
    // The loop above may have copied some old shares before it met a new department, so every row
    // is set again. With A at 70 and B replaced by C, A already holds 70 when C is not found; both
    // now take their depreciation shares.
    if (!keep)
        for (DeptShare& s : rows)
            s.devalueRate = s.rate;
    m_rows = std::move(rows);
}

void dlgListFADept::openEditor(int row) {
    dlgEditFADept editor(m_db, *this, row, this);
    editor.exec();
}

QString dlgListFADept::deleteQuestion() const {
    return u("是否确认删除该部门？");
}

dlgEditFADept::dlgEditFADept(Db& db, dlgListFADept& list, int row, QWidget* parent)
    : QDialog(parent), m_db(db), m_list(list), m_row(row) {
    setObjectName(QStringLiteral("dlgEditFADept"));
    setWindowTitle(u("固定资产使用部门"));
    m_dept = new QComboBox(this);
    m_dept->setObjectName(QStringLiteral("lstDept"));
    basedata::FillItemList(m_dept, db, 2, false, false, false, false);
    if (m_dept->count() > 0)
        m_dept->setCurrentIndex(0);
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("txtRate"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u("部门："), this), 0, 0);
    grid->addWidget(m_dept, 0, 1, 1, 2);
    grid->addWidget(new QLabel(u("折旧费用分配比率："), this), 1, 0);
    grid->addWidget(m_rate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    addEditButtons(this, grid, 2, 3, row < 0, "确定", [this] { ok(); });
    new EnterFilter(this, [this](QObject* w) { return w == m_rate; }, [this] { ok(); });
    // Without depreciation the share cannot be typed and a new row gets 0. An existing row still
    // shows its own stored share, because its text is set further down.
    if (!list.depreciationOn()) {
        m_rate->setText(QStringLiteral("0"));
        m_rate->setEnabled(false);
    }
    if (row >= 0) {
        common::SelectItemListByCode(m_dept, list.grid()->item(row, 0)->text());
        m_rate->setText(list.grid()->item(row, 2)->text());
    }
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgEditFADept::ok() {
    const QString code = common::ListItemKey(m_dept).trimmed();
    if (code.isEmpty()) {
        common::ShowInfo(u("请输入部门。"));
        m_dept->setFocus();
        return;
    }
    QTableWidget* grid = m_list.grid();
    for (int r = 0; r < grid->rowCount(); ++r) {
        // While changing, the row being edited may keep its own code; while adding, m_row is -1
        // and so each row is compared.
        if (r != m_row && sameCode(grid->item(r, 0)->text(), code)) {
            common::ShowInfo(u("已有相同的部门。"));
            m_dept->setFocus();
            return;
        }
    }
    const double rate = db::LeadingNumber(m_rate->text());
    if (rate < 0 || rate > 100) {
        common::ShowInfo(u("折旧费用分配比率必须大于0，而且小于或等于100"));
        m_rate->setFocus();
        return;
    }
    // The share goes into the grid as typed, only trimmed; pack later reads its number from that
    // text.
    m_list.setRow(m_row, code, m_rate->text().trimmed());
    if (m_row >= 0) {
        accept();
        return;
    }
    // A disabled box keeps its 0, so further departments added with depreciation off get the same
    // share.
    if (m_rate->isEnabled())
        m_rate->clear();
    m_dept->setFocus();
}

// ---- expense and impairment contra accounts ----------------------------------

dlgListFAExpense::dlgListFAExpense(Db& db, std::vector<AccountShare> rows, bool readOnly, bool contra, QWidget* parent)
    : SplitListBase(db, readOnly, QStringLiteral("dlgListFAExpense"), u(contra ? kContraCaption : kExpenseCaption),
                    {u("科目代码"), u("核算项目类别"), u("核算项目类别"), u("核算项目代码"), u("费用分配百分比")},
                    parent),
      m_rows(std::move(rows)) {
    m_grid->setColumnHidden(1, true);  // the class id, kept for packing
    m_acctName = new QLabel(this);
    m_acctName->setObjectName(QStringLiteral("lblAcctName"));
    // Relies on the layout built by SplitListBase, whose first item is the vertical column with
    // the grid and the total. The cast result is used unchecked, so a change to that order breaks
    // this line.
    qobject_cast<QVBoxLayout*>(m_grid->parentWidget()->layout()->itemAt(0)->layout())->addWidget(m_acctName);
    for (const AccountShare& s : m_rows)
        setRow(-1, s, ShareText(s.rate));
    // setRow makes each appended row current, so after filling the selection has to be taken back
    // to the top.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { showAccountName(); });
    // The signal was connected only after the rows were filled, so the first name is shown by
    // hand; this also covers an empty list.
    showAccountName();
    refreshTotal();
    refreshState();
}

void dlgListFAExpense::setRow(int row, const AccountShare& s, const QString& rateText) {
    if (row < 0) {
        row = m_grid->rowCount();
        m_grid->insertRow(row);
    }
    // An item of "*" is shown as an empty cell, and pack reads it back as empty. The duplicate
    // check thus treats it like a row without an item.
    const QString item = s.item.trimmed() == QLatin1String("*") ? QString() : s.item.trimmed();
    const QString cells[] = {s.account.trimmed(), QString::number(s.cls), className(m_db, s.cls), item, rateText};
    for (int c = 0; c < 5; ++c)
        m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    m_grid->setCurrentCell(row, 0);
    // Changing the current row in place does not move the current cell, so no signal would come
    // and the label would keep the former account's name.
    showAccountName();
}

void dlgListFAExpense::showAccountName() {
    const int row = m_grid->currentRow();
    // No current row is left after the last one is removed, and the label must not go on naming
    // it.
    if (row < 0 || row >= m_grid->rowCount()) {
        m_acctName->clear();
        return;
    }
    const QString acct = m_grid->item(row, 0)->text();
    // The class comes from the account table and not from the row's hidden column, so the name is
    // built with the class the account has now.
    auto cls = m_db.scalar("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {acct});
    ClearCurrentError();
    const int c = cls && !cls->isEmpty() ? int(cls->toInt()) : 0;
    m_acctName->setText(db::AccountFullName(m_db, acct, c, m_grid->item(row, 3)->text(), false, false));
    ClearCurrentError();
}

std::int64_t dlgListFAExpense::total() const {
    return columnShares(m_grid, 4);
}

void dlgListFAExpense::refreshTotal() {
    m_total->setText(ShareText(double(total()) / 100000.0));
}

bool dlgListFAExpense::confirmClose() {
    // Compared in whole units and without tolerance, unlike the department list: three shares of
    // 33.33333 fall one unit short and bring the question.
    if (total() == kHundredPercent)
        return true;
    // The list does not store which of its two uses it has; the window title given in the
    // constructor is what tells them apart, so the title must stay equal to the caption constant.
    const QString kind = windowTitle() == u(kExpenseCaption) ? u("费用") : u("减值准备对方");
    return common::AskYesNo(kind + u("科目的分配比率之和不为100%，是否要关闭？"), 0);
}

void dlgListFAExpense::pack() {
    std::vector<AccountShare> rows;
    // Values come back from the cells in column order: account, hidden class id, item, share.
    // Column 2 holds only the class name and is skipped.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        rows.push_back({m_grid->item(r, 0)->text().trimmed(), int(db::LeadingNumber(m_grid->item(r, 1)->text())),
                        m_grid->item(r, 3)->text().trimmed(), db::LeadingNumber(m_grid->item(r, 4)->text())});
    m_rows = std::move(rows);
}

void dlgListFAExpense::openEditor(int row) {
    dlgEditFAExpense editor(m_db, *this, row, this);
    editor.exec();
}

QString dlgListFAExpense::deleteQuestion() const {
    return u("是否确认删除该费用科目？");
}

dlgEditFAExpense::dlgEditFAExpense(Db& db, dlgListFAExpense& list, int row, QWidget* parent)
    : QDialog(parent), m_db(db), m_list(list), m_row(row) {
    setObjectName(QStringLiteral("dlgEditFAExpense"));
    setWindowTitle(list.windowTitle());
    m_acct = common::LineBox(this, "txtAcctID", kAccountCodeWidth);
    auto* lookAcct = common::Button(this, "btnLookAcct", "...");
    lookAcct->setCheckable(true);
    m_item = common::LineBox(this, "txtObjID", kItemCodeWidth);
    m_lookItem = common::Button(this, "btnLookObj", "...");
    m_itemLabel = new QLabel(u("核算项目代码："), this);
    m_itemLabel->setObjectName(QStringLiteral("lblObj"));
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("txtRate"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u("科目代码："), this), 0, 0);
    grid->addWidget(m_acct, 0, 1);
    grid->addWidget(lookAcct, 0, 2);
    grid->addWidget(m_itemLabel, 1, 0);
    grid->addWidget(m_item, 1, 1);
    grid->addWidget(m_lookItem, 1, 2);
    grid->addWidget(new QLabel(u("分配比率："), this), 2, 0);
    grid->addWidget(m_rate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 2, 2);
    addEditButtons(this, grid, 3, 3, row < 0, "确定", [this] { ok(); });
    connect(m_acct, &QLineEdit::textChanged, this, &dlgEditFAExpense::accountChanged);
    connect(lookAcct, &QPushButton::clicked, this, [this, lookAcct] { common::LookUpAccountIntoBox(m_acct, lookAcct); });
    connect(m_lookItem, &QPushButton::clicked, this, &dlgEditFAExpense::lookUpItem);
    new F7Filter(m_acct, [lookAcct, this] {
        // A click has already toggled this checkable button by the time clicked is emitted; F7
        // sets the checked state by hand, so the lookup starts with the button in the same state.
        lookAcct->setChecked(true);
        common::LookUpAccountIntoBox(m_acct, lookAcct);
    });
    new F7Filter(m_item, [this] { lookUpItem(); });
    // Without a focus policy the two lookup buttons are passed over by Tab and by EnterFilter, so
    // Enter goes from the account to the item, or straight to the share when the item box is
    // disabled.
    lookAcct->setFocusPolicy(Qt::NoFocus);
    m_lookItem->setFocusPolicy(Qt::NoFocus);
    new EnterFilter(this, [this](QObject* w) { return w == m_rate; }, [this] { ok(); });
    if (row >= 0) {
        m_acct->setText(list.grid()->item(row, 0)->text());
        m_item->setText(list.grid()->item(row, 3)->text());
        m_rate->setText(list.grid()->item(row, 4)->text());
    }
    // When adding, no text has been set and textChanged has not fired, so the item boxes get their
    // first state from this call.
    accountChanged();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A result of 0 has two meanings, an account without an item class and an account that was not
// found; exists tells them apart for callers that care, and may be left null.
int dlgEditFAExpense::accountClass(bool* exists) const {
    auto v = m_db.scalar("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {m_acct->text().trimmed()});
    ClearCurrentError();
    const bool found = v && !v->isEmpty();
    if (exists)
        *exists = found;
    return found ? int(v->toInt()) : 0;
}

// Runs at each change of the account text. A half-typed code that is not an account counts as
// class 0, which also empties the item box, so an item cannot remain behind for an account that
// takes none.
void dlgEditFAExpense::accountChanged() {
    const int cls = accountClass();
    m_item->setEnabled(cls != 0);
    m_lookItem->setEnabled(cls != 0);
    m_itemLabel->setEnabled(cls != 0);
    if (cls == 0)
        m_item->clear();
}

void dlgEditFAExpense::lookUpItem() {
    const int cls = accountClass();
    if (cls == 0)
        return;
    QString code;
    bool detail = false;
    // The code box changes only when an item was picked, but the focus returns to it either way.
    if (db::PickItemOfClass(m_db, cls, code, detail))
        m_item->setText(code);
    m_item->setFocus();
}

// Checks run from the account through the item to the share, and the first failure shows its
// message, focuses the box concerned and ends the method with the list unchanged.
void dlgEditFAExpense::ok() {
    const QString acct = m_acct->text().trimmed();
    auto refuse = [](const QString& text, QWidget* focus) {
        common::ShowInfo(text);
        focus->setFocus();
    };
    if (acct.isEmpty())
        return refuse(u("请输入科目代码。"), m_acct);
    bool exists = false;
    const int cls = accountClass(&exists);
    if (!exists)
        return refuse(u("科目代码不存在。"), m_acct);
    if (!db::IsDetailAccount(m_db, acct))
        return refuse(common::WrapText(u("折旧费用科目必须是一个明细科目。"), 34), m_acct);
    const QString assetAc = db::GetPrefOfDatabase(m_db, 22).toText().trimmed();
    const QString deprAc = db::GetPrefOfDatabase(m_db, 23).toText().trimmed();
    ClearCurrentError();
    // The test is by prefix and so covers subaccounts: with 1501 as the asset account, both 1501
    // and 150101 are refused, 1502 is not. The empty check is needed because each text starts with
    // an empty one, and an unset preference would otherwise refuse all accounts.
    if ((!assetAc.isEmpty() && acct.startsWith(assetAc, Qt::CaseInsensitive)) ||
        (!deprAc.isEmpty() && acct.startsWith(deprAc, Qt::CaseInsensitive)))
        return refuse(u("折旧费用科目不能是“固定资产”或“累计折旧”科目。"), m_acct);
    const QString item = m_item->text().trimmed();
    if (cls != 0) {
        if (item.isEmpty())
            return refuse(u("请输入核算项目代码。"), m_item);
        auto found = m_db.scalar("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ?", {cls, item});
        ClearCurrentError();
        if (!found || found->isEmpty())
            return refuse(u("核算项目代码不存在。"), m_item);
    }
    QTableWidget* grid = m_list.grid();
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Account and item together form the key: one account may appear once for each of its
        // items, but not twice with the same item or twice without one.
        if (r != m_row && sameCode(grid->item(r, 0)->text(), acct) && sameCode(grid->item(r, 3)->text(), item)) {
            if (item.isEmpty())
                return refuse(u("已有相同的费用科目。"), m_acct);
            return refuse(u("已有相同的费用科目和核算项目。"), m_item);
        }
    }
    const double rate = db::LeadingNumber(m_rate->text());
    if (rate <= 0 || rate > 100)
        return refuse(u("费用分配比率必须大于0，而且小于或等于100"), m_rate);
    // The share is written through ShareText, as the constructor does, so an edited row looks like
    // a loaded one.
    m_list.setRow(m_row, {acct, cls, item, rate}, ShareText(rate));
    if (m_row >= 0) {
        accept();
        return;
    }
    m_acct->clear();
    m_item->clear();
    m_rate->clear();
    m_acct->setFocus();
}

// ---- currencies ----------------------------------------------------------------

dlgListFACy::dlgListFACy(Db& db, std::vector<CurrencyShare> rows, bool readOnly, QWidget* parent)
    : SplitListBase(db, readOnly, QStringLiteral("dlgListFACy"), u("固定资产原币"),
                    {u("币别"), u("币别名称"), u("汇率"), u("原币金额"), u("本位币金额")}, parent),
      m_rows(std::move(rows)) {
    m_total->setObjectName(QStringLiteral("lblOrgValSum"));
    for (const CurrencyShare& s : m_rows)
        setRow(-1, s);
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    refreshTotal();
    refreshState();
}

// Keeps the rule that m_shown[i] holds the values behind grid row i, by growing or replacing both
// together. s must not refer into m_shown: appending can move its elements, and s is still read
// afterwards.
void dlgListFACy::setRow(int row, const CurrencyShare& s) {
    if (row < 0) {
        row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_shown.insert(m_shown.end(), s);
    } else {
        m_shown[size_t(row)] = s;
    }
    auto name = m_db.scalar("SELECT FCyName FROM GLCy WHERE FCyID = ?", {s.cy});
    ClearCurrentError();
    const bool base = sameCode(s.cy, common::CurrentSession.baseCurrency);
    const QString cells[] = {s.cy.trimmed(), name && !name->isEmpty() ? name->toText().trimmed() : QString(),
                             base || s.rate == 0 ? QString() : QString::number(s.rate, 'g', 15), standard(s.amountFor),
                             standard(s.amount)};
    for (int c = 0; c < 5; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c >= 2)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(row, c, item);
    }
    m_grid->setCurrentCell(row, 0);
}

Money dlgListFACy::total() const {
    // Adds up the base currency amounts; the foreign ones are in different currencies and have no
    // common sum.
    Money sum;
    for (const CurrencyShare& s : m_shown)
        sum += s.amount;
    return sum;
}

void dlgListFACy::refreshTotal() {
    m_total->setText(standard(total()));
}

void dlgListFACy::rowRemoved(int row) {
    // Without this, later rows would show one currency while the editor and pack worked with the
    // entry of another.
    if (row >= 0 && row < int(m_shown.size()))
        m_shown.erase(m_shown.begin() + row);
}

void dlgListFACy::pack() {
    // The stored values are taken over as they are, so the grid's formatting of rates and amounts
    // does not affect them.
    m_rows = m_shown;
}

void dlgListFACy::openEditor(int row) {
    dlgEditFACy editor(m_db, *this, row, this);
    editor.exec();
}

QString dlgListFACy::deleteQuestion() const {
    return u("是否确认删除该币别？");
}

dlgEditFACy::dlgEditFACy(Db& db, dlgListFACy& list, int row, QWidget* parent)
    : QDialog(parent), m_db(db), m_list(list), m_row(row) {
    setObjectName(QStringLiteral("dlgEditFACy"));
    setWindowTitle(u("固定资产原币"));
    m_cy = new QComboBox(this);
    m_cy->setObjectName(QStringLiteral("lstCy"));
    basedata::FillCurrencyCombo(m_cy, db, false, false);
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("txtExchRate"));
    m_amountFor = new AmountBox(this);
    m_amountFor->setObjectName(QStringLiteral("txtOrgValFor"));
    m_amount = new AmountBox(this);
    m_amount->setObjectName(QStringLiteral("txtOrgVal"));
    m_rateLabel = new QLabel(u("汇率："), this);
    m_forLabel = new QLabel(u("原币金额："), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u("币别："), this), 0, 0);
    grid->addWidget(m_cy, 0, 1);
    grid->addWidget(m_rateLabel, 1, 0);
    grid->addWidget(m_rate, 1, 1);
    grid->addWidget(m_forLabel, 2, 0);
    grid->addWidget(m_amountFor, 2, 1);
    grid->addWidget(new QLabel(u("本位币金额："), this), 3, 0);
    grid->addWidget(m_amount, 3, 1);
    addEditButtons(this, grid, 4, 2, row < 0, "确认", [this] { ok(); });
    connect(m_cy, &QComboBox::currentIndexChanged, this, &dlgEditFACy::currencyChosen);
    connect(m_rate, &QLineEdit::textChanged, this, &dlgEditFACy::recompute);
    connect(m_amountFor, &AmountBox::valueChanged, this, &dlgEditFACy::recompute);
    // In the base currency both amounts are the same, and the disabled foreign box follows this
    // one. The opposite direction, recompute, does nothing for the base currency, so the two
    // handlers cannot set each other off in turn.
    connect(m_amount, &AmountBox::valueChanged, this, [this](Money v) {
        if (!m_filling && isBase())
            m_amountFor->setValue(v);
    });
    // A foreign currency's base amount is computed: its own amount is the last box.
    new EnterFilter(
        this, [this](QObject* w) { return w == m_amount || (w == m_amountFor && !m_amount->isEnabled()); },
        [this] { ok(); });
    // The combo box was filled before its signal was connected, so the first currency is applied
    // by hand.
    currencyChosen();
    if (row >= 0) {
        const CurrencyShare& s = list.shown()[size_t(row)];
        m_filling = true;
        common::SelectComboByCode(m_cy, s.cy);
        currencyChosen();
        // currencyChosen lowers the flag when it finishes, so it has to be raised again. Otherwise
        // setting the stored rate and foreign amount would recompute the base amount while the
        // boxes are only half filled.
        m_filling = true;
        m_rate->setText(isBase() ? QString() : QString::number(s.rate, 'g', 15));
        m_amountFor->setValue(s.amountFor);
        // Set last and with the handlers held off, so an existing row opens with its stored base
        // amount and not with one calculated from the rate.
        m_amount->setValue(s.amount);
        m_filling = false;
        // An existing row keeps its currency; another one can only come in as a new row.
        m_cy->setEnabled(false);
    }
    common::PrepareForm(this, common::FormFlags::Dialog);
}

bool dlgEditFACy::isBase() const {
    return sameCode(common::ComboItemCode(m_cy), common::CurrentSession.baseCurrency);
}

void dlgEditFACy::currencyChosen() {
    const QString code = common::ComboItemCode(m_cy).trimmed();
    auto row = m_db.prepare("SELECT FBegRate, FOper FROM GLCy WHERE FCyID = ?");
    if (!row)
        return;
    row->bind(1, code);
    if (!row->next().valueOr(false)) {
        ClearCurrentError();
        return;
    }
    // Must be set before recompute runs below, which chooses between multiplying and dividing by
    // it.
    m_oper = row->value(1).toText().trimmed();
    const double begRate = row->value(0).toDouble();
    const bool base = isBase();
    m_rateLabel->setEnabled(!base);
    m_forLabel->setEnabled(!base);
    m_rate->setEnabled(!base);
    m_amountFor->setEnabled(!base);
    m_amount->setEnabled(base);
    // The base currency takes its foreign amount from the base amount; a foreign one starts from
    // its FBegRate and gets its base amount calculated.
    if (base) {
        m_rate->clear();
        m_amountFor->setValue(m_amount->value());
    } else if (!m_filling) {
        m_rate->setText(QString::number(begRate, 'g', 15));
        // Setting the rate fires textChanged only if the text differs. Two currencies with the
        // same rate but different FOper need this call for the base amount to follow.
        recompute();
    }
    m_filling = false;
}

void dlgEditFACy::recompute() {
    // Skipped while the boxes are being filled, and for the base currency, whose amount is typed
    // and not calculated.
    if (m_filling || isBase())
        return;
    bool numeric = false;
    const double rate = m_rate->text().trimmed().toDouble(&numeric);
    // An empty or half-typed rate leaves the last calculated amount standing until the text is a
    // number again.
    if (!numeric)
        return;
    const bool multiply = m_oper == QLatin1String("*");
    // Only the dividing case has to stop at 0; when multiplying, a rate of 0 gives an amount of 0,
    // which ok refuses.
    if (!multiply && rate == 0)
        return;
    // The foreign amount is multiplied by the rate when FOper is "*" and divided by it otherwise:
    // 100.00 at a rate of 8 becomes 800.00 or 12.50. The result is kept to two decimals.
    m_amount->setValue(multiply ? m_amountFor->value().scaled(rate, Rounding::HalfAwayFromZero, 2)
                                : m_amountFor->value().scaled(1.0 / rate, Rounding::HalfAwayFromZero, 2));
}

void dlgEditFACy::ok() {
    auto refuse = [](const QString& text, QWidget* focus) {
        common::ShowInfo(text);
        focus->setFocus();
    };
    const bool base = isBase();
    // Stays 0 for the base currency, which setRow then shows as an empty rate.
    double rate = 0;
    if (!base) {
        bool numeric = false;
        rate = m_rate->text().trimmed().toDouble(&numeric);
        if (!numeric)
            return refuse(u("请输入一个数值。"), m_rate);
        if (rate <= 0)
            return refuse(u("汇率必须为正数。"), m_rate);
    }
    // Only zero is refused, so negative amounts pass.
    if (m_amountFor->value().isZero())
        return refuse(u("原币金额不能为零。"), m_amountFor);
    if (m_amount->value().isZero())
        return refuse(u("本位币金额不能为零。"), m_amount);
    const QString code = common::ComboItemCode(m_cy).trimmed();
    QTableWidget* grid = m_list.grid();
    for (int r = 0; r < grid->rowCount(); ++r)
        if (r != m_row && sameCode(grid->item(r, 0)->text(), code))
            return refuse(u("币别已存在。"), m_cy);
    // The amounts go over as Money values and not as text, so m_shown holds what the boxes hold.
    m_list.setRow(m_row, {code, base ? 0.0 : rate, m_amountFor->value(), m_amount->value()});
    if (m_row >= 0) {
        accept();
        return;
    }
    // The flag keeps both amount handlers quiet while the boxes are emptied for the next row. The
    // currency and its rate stay as they are, and the focus goes to the currency because the same
    // one would now be refused as a duplicate.
    m_filling = true;
    m_amountFor->setValue(Money());
    m_amount->setValue(Money());
    m_filling = false;
    m_cy->setFocus();
}

}  // namespace qb::assets
