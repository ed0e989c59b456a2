/*
 * Runs one grid dialog in two ways, told apart by m_opening. For choosing, the hook installed by
 * RegisterContactsModule sets key, calls load and shows the dialog, and ok copies the current line
 * back into key. For opening records, ShowInitOpenItems calls setOpening, and each add, change or
 * delete is followed by loadOpening, which reads the list again. Grid row i stands for entry i of
 * m_lines or m_records, so grid rows must not be reordered on their own. m_tag carries the outcome
 * to the caller once exec returns.
 */
#include "contacts/dlgListTrans.h"

#include "common/messages.h"
#include "contacts/dlgInitTrans.h"
#include "db/account_codes.h"
#include "platform/text/vb_format.h"
#include "db/current_db.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::contacts {

namespace {

// A code of "*" becomes empty text, both in the grid and in the key handed back; other codes pass
// unchanged.
QString codeText(const QString& code) { return code == QLatin1String("*") ? QString() : code; }

}  // namespace

dlgListTrans::dlgListTrans(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListTrans"));
    setWindowTitle(QStringLiteral("往来业务"));
    auto* layout = new QVBoxLayout(this);
    grdTrans = new QTableWidget(0, 7, this);
    grdTrans->setObjectName(QStringLiteral("grdTrans"));
    grdTrans->setHorizontalHeaderLabels({QStringLiteral("业务编号"), QStringLiteral("往来单位"),
                                         QStringLiteral("部门"), QStringLiteral("职员"), QStringLiteral("核算项目"),
                                         QStringLiteral("余额"), QStringLiteral("原币余额")});
    grdTrans->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrans->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTrans->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrans->verticalHeader()->hide();
    grdTrans->horizontalHeader()->setStretchLastSection(true);
    grdTrans->setMinimumSize(640, 300);
    layout->addWidget(grdTrans);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("增加..."), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnModify = new QPushButton(QStringLiteral("修改..."), this);
    btnModify->setObjectName(QStringLiteral("btnModify"));
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    // These three serve opening mode, so they stay hidden until setOpening shows them. With
    // auto-default off they do not take Enter away from btnOK when they get the focus.
    for (QPushButton* b : {btnAdd, btnModify, btnDelete}) {
        b->setAutoDefault(false);
        b->setVisible(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, &dlgListTrans::addRecords);
    connect(btnModify, &QPushButton::clicked, this, &dlgListTrans::modifyRecord);
    connect(btnDelete, &QPushButton::clicked, this, &dlgListTrans::deleteRecord);
    // m_opening is tested at the moment of the click, since setOpening runs only after this
    // connection is made.
    connect(grdTrans, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_opening)
            modifyRecord();
        else
            ok();
    });
    // Also runs when load or loadOpening moves the current cell; row is -1 when no cell is
    // current. Opening mode returns before the last line, so btnOK stays enabled there even with
    // an empty list.
    connect(grdTrans, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_opening) {
            const bool any = row >= 0 && row < int(m_records.size());
            btnModify->setEnabled(any);
            btnDelete->setEnabled(any);
            return;
        }
        btnOK->setEnabled(row >= 0 && row < int(m_lines.size()));
    });
}

// key must be set before the call. A failed read is reported and then treated as an empty list,
// which leaves 确定 disabled.
void dlgListTrans::load() {
    auto lines = voucher::ListOpenItems(m_db, key);
    if (!lines) {
        common::ReportError(lines.error().text);
        m_lines.clear();
    } else {
        m_lines = std::move(*lines);
    }
    grdTrans->setRowCount(int(m_lines.size()));
    int highlight = -1;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const voucher::OpenItemLine& l = m_lines[std::size_t(i)];
        const QStringList cells{l.transId,
                                codeText(l.custId),
                                codeText(l.deptId),
                                codeText(l.emplId),
                                codeText(l.objId),
                                l.balance.base.toString(2),
                                l.balance.foreign.toString(2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdTrans->setItem(i, c, item);
        }
        // The first line whose number matches wins, without regard to case. If none matches, the
        // first line is taken below; an empty list keeps -1, which clears the current cell.
        if (highlight < 0 && l.transId.compare(key.transId.trimmed(), Qt::CaseInsensitive) == 0)
            highlight = i;
    }
    grdTrans->resizeColumnsToContents();
    if (highlight < 0 && !m_lines.empty())
        highlight = 0;
    grdTrans->setCurrentCell(highlight, 0);
    // Set here as well as in the signal handler: going from no current cell to no current cell
    // emits nothing, and the button would otherwise stay enabled over an empty list.
    btnOK->setEnabled(highlight >= 0);
}

// In opening mode this only confirms, as edits were stored when they were made. Otherwise it needs
// a valid current row and does nothing without one, so the dialog stays open and the tag unset.
void dlgListTrans::ok() {
    if (m_opening) {
        m_tag = QStringLiteral("OK");
        accept();
        return;
    }
    const int row = grdTrans->currentRow();
    if (row < 0 || row >= int(m_lines.size()))
        return;
    const voucher::OpenItemLine& l = m_lines[std::size_t(row)];
    // Only the business number and the four item codes are replaced; the other fields of key stay
    // as the caller set them.
    key.transId = l.transId;
    key.custId = codeText(l.custId);
    key.deptId = codeText(l.deptId);
    key.emplId = codeText(l.emplId);
    key.objId = codeText(l.objId);
    m_tag = QStringLiteral("OK");
    accept();
}

// m_opening has to be set before loadOpening, because the cell-change handler picks its list by
// it. The constructor's seven columns are replaced, so the dialog cannot go back to choosing
// afterwards.
void dlgListTrans::setOpening(const QString& acct, const QString& cy) {
    m_opening = true;
    m_acct = acct.trimmed();
    m_cy = cy.trimmed();
    auto cls = m_db.scalar("SELECT FClsID FROM GLAcct WHERE FAcctID = ?", {m_acct});
    // A missing account, an empty value or a failed query all give class 0.
    m_cls = cls && !cls->isEmpty() && !cls->isNull() ? int(cls->toInt()) : 0;
    for (QPushButton* b : {btnAdd, btnModify, btnDelete})
        b->setVisible(true);
    btnOK->setEnabled(true);
    btnCancel->setText(QStringLiteral("关闭"));
    // The column count is raised first, since header labels beyond the existing columns would be
    // dropped.
    grdTrans->setColumnCount(11);
    grdTrans->setHorizontalHeaderLabels({QStringLiteral("业务编号"), QStringLiteral("日期"), QStringLiteral("顺序号"),
                                         QStringLiteral("往来单位"), QStringLiteral("部门"), QStringLiteral("职员"),
                                         QStringLiteral("核算项目"), QStringLiteral("摘要"), QStringLiteral("借方"),
                                         QStringLiteral("贷方"), QStringLiteral("余额")});
    loadOpening();
}

void dlgListTrans::loadOpening() {
    // Taken before the row count changes, because removing rows can move the current cell.
    const int keep = grdTrans->currentRow();
    auto records = ListInitTrans(m_db, m_acct, m_cy);
    if (!records) {
        common::ReportError(records.error().text);
        m_records.clear();
    } else {
        m_records = std::move(*records);
    }
    grdTrans->setRowCount(int(m_records.size()));
    // The third section is for zero and holds one space, so zero amounts look blank.
    const QString money = QStringLiteral("#,##0.00;-#,##0.00; ");
    for (int i = 0; i < int(m_records.size()); ++i) {
        const InitTransRecord& r = m_records[std::size_t(i)];
        const QStringList cells{codeText(r.transId), r.date.toString(QStringLiteral("yyyy-MM-dd")),
                                QString::number(r.serial), codeText(r.cust), codeText(r.dept), codeText(r.empl),
                                codeText(r.obj), r.exp, VbFormat(r.debit, money), VbFormat(r.credit, money),
                                VbFormat(r.bal, money)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 8 || c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdTrans->setItem(i, c, item);
        }
    }
    grdTrans->resizeColumnsToContents();
    // Keeps the user's place after a reload. With the last of five records deleted, keep is 4 and
    // the clamp gives row 3; on the first load keep is -1 and gives row 0. The empty case is split
    // off because clamp needs a lower bound not above the upper one.
    const int row = m_records.empty() ? -1 : std::clamp(keep, 0, int(m_records.size()) - 1);
    grdTrans->setCurrentCell(row, 0);
    btnModify->setEnabled(row >= 0);
    btnDelete->setEnabled(row >= 0);
}

// One run of the editor may save several records, so the count of saved ones decides the tag. The
// list is read again in either case.
void dlgListTrans::addRecords() {
    InitTransContext ctx{m_acct, m_cy, m_cls, {}};
    dlgInitTrans editor(m_db, ctx, QStringLiteral("Add"), this);
    runEditor(editor);
    if (editor.savedCount() > 0)
        m_tag = QStringLiteral("OK");
    loadOpening();
}

// The tag is only ever raised to "OK"; a later edit that is cancelled does not take back an
// earlier one.
void dlgListTrans::modifyRecord() {
    const int row = grdTrans->currentRow();
    if (row < 0 || row >= int(m_records.size()))
        return;
    InitTransContext ctx{m_acct, m_cy, m_cls, m_records[std::size_t(row)]};
    dlgInitTrans editor(m_db, ctx, QStringLiteral("M"), this);
    runEditor(editor);
    if (editor.tag() == QLatin1String("OK"))
        m_tag = QStringLiteral("OK");
    loadOpening();
}

void dlgListTrans::deleteRecord() {
    const int row = grdTrans->currentRow();
    if (row < 0 || row >= int(m_records.size()))
        return;
    if (!common::AskYesNo(QStringLiteral("确实要删除选定的往来业务吗？"), 0))
        return;
    // On failure the list and the tag stay as they were, so a failed delete alone does not make
    // the caller sum again.
    if (!DeleteInitTrans(m_db, m_records[std::size_t(row)])) {
        common::ReportError(QStringLiteral("删除往来业务时发生错误。"));
        return;
    }
    m_tag = QStringLiteral("OK");
    loadOpening();
}

// The result is also true when the user changed a record and then left with 关闭, because rejecting
// the dialog does not reset the tag.
bool ShowInitOpenItems(Db& db, const QString& acct, const QString& cy, QWidget* parent) {
    dlgListTrans list(db, parent ? parent : QApplication::activeWindow());
    QString cyName = cy;
    // The currency code stands in for the name in the title when the lookup fails or the name is
    // blank.
    if (auto n = db.scalar("SELECT FCyName FROM GLCy WHERE FCyID = ?", {cy}); n && !n->isEmpty() && !n->toText().trimmed().isEmpty())
        cyName = n->toText().trimmed();
    list.setWindowTitle(QStringLiteral("初始") + list.windowTitle() + QStringLiteral("：") +
                        db::AccountFullName(db, acct, 0, QString(), false, false) + QStringLiteral(" - ") + cyName);
    list.setOpening(acct, cy);
    list.exec();
    return list.tag() == QLatin1String("OK");
}

void RegisterContactsModule() {
    // The database is looked up on each call, not when the hook is installed, so the list works on
    // whichever one is current then.
    voucher::SetOpenItemListHook([](const QString& caption, voucher::OpenItemKey& key) {
        Db* db = db::CurrentDb();
        if (!db)
            return false;
        dlgListTrans list(*db, QApplication::activeWindow());
        list.setWindowTitle(list.windowTitle() + caption);
        list.key = key;
        list.load();
        list.exec();
        if (list.tag() != QLatin1String("OK"))
            return false;
        // The dialog works on its own key; the caller's is written only after "OK" and is
        // untouched on every path that returns false.
        key = list.key;
        return true;
    });
}

}  // namespace qb::contacts
