/*
 * Shows the warning definitions in a grid and runs adding, editing, deleting and copying them to
 * the year's periods. refresh() reads the definitions into m_rows, from which the grid's texts,
 * the current key and the button states are taken. Grid row r stands for m_rows[r - 2], because
 * row 1 holds the captions and grid rows count from 1. The editor works back on this window
 * through currentKey(), markSaved() and refresh().
 */
#include "reports/warnings/dlgListAcctWarning.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/warnings/dlgEditAcctWarning.h"
#include "db/oplog.h"
#include "reports/warnings/warning_support.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::reports {

namespace {
constexpr int kWidthUnit = 108;  // twips per width unit at 9 points
}

dlgListAcctWarning::dlgListAcctWarning(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListAcctWarning"));
    setWindowTitle(QStringLiteral("科目预警设置"));
    ldg = new LedgerGrid(this);
    ldg->setObjectName(QStringLiteral("ldg"));
    common::SetLedgerFont(*ldg, QStringLiteral("宋体"), 9, false, false, false);
    ldg->setCols(6);
    const int widths[6] = {16, 12, 5, 6, 50, 50};
    // The first column, for example, gets 16 * 108 = 1728 twips.
    for (int c = 1; c <= 6; ++c)
        ldg->setColWidth(c, widths[c - 1] * kWidthUnit);
    ldg->setColAlignment(3, 2);
    ldg->setColHidden(6, true);
    // The grid asks for a row's text when it needs it, with the columns divided by "|". A row
    // without a definition gets an empty text, so the request may come before m_rows is filled.
    ldg->setRowRequest([this](int row, QString& text, QColor&) {
        if (row == 1) {
            text = QStringLiteral("科目代码|核算项目|币别|期间|不报警条件|核算类别|");
            return;
        }
        const int index = row - 2;
        text = index >= 0 && index < int(m_rows.size()) ? WarningRowText(m_rows[std::size_t(index)]) : QString();
    });
    connect(ldg, &LedgerGrid::rowChanged, this, &dlgListAcctWarning::rowChanged);
    // The buttons are created further down; the lambda looks at btnModify when the signal arrives,
    // not when it is connected. A double click thus obeys the same condition as the button.
    connect(ldg, &LedgerGrid::rowDoubleClicked, this, [this](int) {
        if (btnModify->isEnabled())
            modify();
    });
    connect(ldg, &LedgerGrid::keyPressed, this, [this](int key, int) {
        if (key == Qt::Key_Delete && btnDelete->isEnabled())
            removeCurrent();
    });

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", "增加...");
    btnModify = button("btnModify", "修改...");
    btnDelete = button("btnDelete", "删除");
    btnCopyAllYear = button("btnCopyAllYear", "复制至全年");
    btnCancel = button("btnCancel", "关闭");
    connect(btnAdd, &QPushButton::clicked, this, &dlgListAcctWarning::add);
    connect(btnModify, &QPushButton::clicked, this, &dlgListAcctWarning::modify);
    connect(btnDelete, &QPushButton::clicked, this, &dlgListAcctWarning::removeCurrent);
    connect(btnCopyAllYear, &QPushButton::clicked, this, &dlgListAcctWarning::copyAllYear);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnModify, btnDelete, btnCopyAllYear})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ldg, 1);
    layout->addLayout(buttons);
    resize(900, 420);
    common::PrepareForm(this, common::FormFlags::Dialog);
    // Comes last because enableButtons() needs the buttons to exist.
    refresh();
}

bool dlgListAcctWarning::event(QEvent* e) {
    // The window also becomes active again when the editor or a question closes, so m_rows can be
    // replaced in the middle of the methods below.
    if (e->type() == QEvent::WindowActivate)
        refresh();
    return QDialog::event(e);
}

void dlgListAcctWarning::refresh() {
    m_rows = ReadWarningDefinitions(m_db);
    // The saved key is looked up among the new rows, as its place may differ from before: index 2
    // becomes grid row 4. The mark is then dropped, so it steers one refresh.
    if (m_saved) {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].key == *m_saved)
                m_remembered = int(i) + 2;
        m_saved.reset();
    }
    ldg->setFixedRows(1);
    ldg->setRows(1 + int(m_rows.size()));
    // Keeps the remembered row within the definitions: after the last of 4 is deleted, row 5
    // becomes row 4. An empty list gives the range 2 to 2, which keeps the upper bound from
    // falling below the lower.
    ldg->setCurrentRow(std::clamp(m_remembered, 2, std::max(2, 1 + int(m_rows.size()))));
    ldg->reloadRows();
    enableButtons();
    // Called directly so that the title follows even if the row number stayed the same and another
    // definition now stands there.
    rowChanged(ldg->currentRow());
}

// Returns a copy of the key, so it stays valid when refresh() replaces m_rows; nullopt stands for
// the caption row or an empty list.
std::optional<WarningKey> dlgListAcctWarning::currentKey() const {
    const int index = ldg->currentRow() - 2;
    if (index < 0 || index >= int(m_rows.size()))
        return std::nullopt;
    return m_rows[std::size_t(index)].key;
}

void dlgListAcctWarning::enableButtons() {
    const bool any = ldg->rows() > 1 && !m_rows.empty();
    btnModify->setEnabled(any);
    btnDelete->setEnabled(any);
    btnCopyAllYear->setEnabled(any);
}

void dlgListAcctWarning::rowChanged(int row) {
    m_remembered = row;
    const auto key = currentKey();
    if (!key) {
        setWindowTitle(QStringLiteral("科目预警设置"));
        return;
    }
    setWindowTitle(QStringLiteral("科目预警: ") +
                   db::AccountFullName(m_db, key->account, std::int32_t(key->cls), key->item, false, false));
}

void dlgListAcctWarning::add() {
    dlgEditAcctWarning editor(m_db, *this, dlgEditAcctWarning::Mode::Add, this);
    editor.setWindowTitle(QStringLiteral("增加科目预警定义"));
    editor.exec();
    // Runs however the editor was closed, since it may have saved several definitions before that.
    refresh();
}

void dlgListAcctWarning::modify() {
    const auto key = currentKey();
    // The row may show a definition that has been removed since the last refresh, so it is looked
    // up again before the editor is built.
    if (!key || !FindWarningDefinition(m_db, *key))
        return;
    dlgEditAcctWarning editor(m_db, *this, dlgEditAcctWarning::Mode::Modify, this);
    editor.setWindowTitle(QStringLiteral("编辑科目预警定义"));
    // The editor is filled from the current row before it is shown, and is not shown when that
    // fails.
    if (!editor.loadCurrent())
        return;
    editor.exec();
    refresh();
}

void dlgListAcctWarning::removeCurrent() {
    // The key is taken before the question, so the definition deleted is the one that was current
    // when the user asked, even if the list is refreshed meanwhile.
    const auto key = currentKey();
    if (!key || !common::AskYesNo(QStringLiteral("是否确认删除该科目预警定义？"), 0))
        return;
    const QString logId = QString::fromLatin1(kLogDeleteWarning);
    // Logging starts after the user agreed, so a declined question leaves no entry; the result is
    // logged before the error message holds up the method.
    db::WriteLog(m_db, logId, db::LogState::Started);
    const auto r = DeleteWarningDefinition(m_db, *key);
    db::WriteLog(m_db, logId, r ? db::LogState::Succeeded : db::LogState::Failed);
    if (!r)
        common::ShowInfo(r.error().text);
    refresh();
}

void dlgListAcctWarning::copyAllYear() {
    const auto key = currentKey();
    if (!key || !common::AskYesNo(QStringLiteral("是否确认要复制至全年？"), 0))
        return;
    if (!FindWarningDefinition(m_db, *key))
        return;
    // The period count comes from the set's calendar and tells the copy how many periods to cover.
    const int periods = ReadSetCalendar(m_db).periodsPerYear;
    const QString logId = QString::fromLatin1(kLogCopyWarning);
    db::WriteLog(m_db, logId, db::LogState::Started);
    // The callback puts a question for period p, naming the key it would overwrite, and hands the
    // answer back to the copy.
    auto written = CopyWarningToAllPeriods(m_db, *key, periods, [&key](int p) {
        return common::AskYesNo(QStringLiteral("同科目 ") + key->account + QStringLiteral("、同核算项目 ") +
                                    key->item + QStringLiteral("、同币别 ") + key->currency +
                                    QStringLiteral("、不同期间 ") + QString::number(p) +
                                    QStringLiteral(" 的记录已存在，是否覆盖？"),
                                0);
    });
    db::WriteLog(m_db, logId, written ? db::LogState::Succeeded : db::LogState::Failed);
    if (!written)
        common::ShowInfo(written.error().text);
    refresh();
}

// Does nothing without a current database or without the access right; otherwise it returns after
// the modal list is closed.
void OpenAccountWarningList() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(0, 3, 2, true))
        return;
    dlgListAcctWarning list(*db);
    list.exec();
}

}  // namespace qb::reports
