/*
 * Shows the stored counter-account restrictions in an editable grid and saves the grid as a whole.
 * The constructor loads the settings; onOk collects the rows and both switches, has the rows
 * checked and closes the dialog only after a successful save. OpenAcctCheck adds the rights check
 * and the log entries around it, so code that builds the dialog directly gets neither.
 */
#include "basedata/dlgAcctCheck.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/current_error.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {
// Blank rows below the stored ones, for new restrictions.
constexpr int kSpareRows = 20;
}

dlgAcctCheck::dlgAcctCheck(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgAcctCheck"));
    setWindowTitle(QStringLiteral("科目合法性"));
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("科目范围"), QStringLiteral("合法对方科目"), QStringLiteral("非法对方科目")});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setMinimumSize(560, 300);
    m_inVoucher = new QCheckBox(QStringLiteral("生成凭证时检查(&V)"), this);
    m_inPosting = new QCheckBox(QStringLiteral("过账时检查(&P)"), this);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* switches = new QHBoxLayout;
    switches->addWidget(m_inVoucher);
    switches->addWidget(m_inPosting);
    switches->addStretch();
    switches->addWidget(m_ok);
    switches->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(switches);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    AcctCheckSettings stored;
    if (auto r = ReadAcctCheck(m_db))
        stored = *r;
    else
        ClearCurrentError();
    // With 3 stored rows the grid has 23; the spare ones hold no items until something is entered.
    m_grid->setRowCount(int(stored.rows.size()) + kSpareRows);
    for (int i = 0; i < int(stored.rows.size()); ++i) {
        const AcctCheckEntry& e = stored.rows[std::size_t(i)];
        m_grid->setItem(i, 0, new QTableWidgetItem(e.acct));
        m_grid->setItem(i, 1, new QTableWidgetItem(e.valid));
        m_grid->setItem(i, 2, new QTableWidgetItem(e.invalid));
    }
    m_inVoucher->setChecked(stored.inVoucher);
    m_inPosting->setChecked(stored.inPosting);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgAcctCheck::onOk() {
    AcctCheckSettings s;
    // A cell that was never filled has no item and reads as empty text.
    auto text = [this](int row, int col) {
        const QTableWidgetItem* item = m_grid->item(row, col);
        return item ? item->text() : QString();
    };
    // Blank rows are collected too, so a position in s.rows is also the grid row. The cell
    // selection after a failed check depends on that.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        s.rows.push_back({text(r, 0), text(r, 1), text(r, 2)});
    if (const auto bad = FindIncompleteAcctCheckRow(s.rows)) {
        common::ShowInfo(QStringLiteral("请输入合法对方科目或非法对方科目"));
        // Column 1 is the first of the two counter-account columns, either of which would complete
        // the row.
        m_grid->setCurrentCell(*bad, 1);
        m_grid->setFocus();
        return;
    }
    s.inVoucher = m_inVoucher->isChecked();
    s.inPosting = m_inPosting->isChecked();
    // When saving fails the dialog stays open with the entries still in the grid, so OK can be
    // tried again.
    if (auto r = SaveAcctCheck(m_db, s); !r) {
        SetCurrentError(r.error());
        common::ReportError(QStringLiteral("保存时发生错误"));
        return;
    }
    accept();
}

// The open set is tested first, so the right is not asked for without one. Both tests precede the
// log, so a refused call writes no entry here.
void OpenAcctCheck(QWidget* parent) {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(90, 0, 4, true))
        return;
    const QString logId = QString::fromLatin1(kAcctCheckLogId);
    db::WriteLog(*db, logId, db::LogState::Started);
    dlgAcctCheck dialog(*db, parent);
    // onOk accepts only after saving, so Accepted means saved. A failed save followed by Cancel is
    // logged as cancelled.
    const bool saved = dialog.exec() == QDialog::Accepted;
    db::WriteLog(*db, logId, saved ? db::LogState::Succeeded : db::LogState::Cancelled);
}

}  // namespace qb::basedata
