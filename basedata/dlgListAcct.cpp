/*
 * Shows the chart of accounts as a tree, for choosing an account and for maintaining the chart.
 * The caller positions the tree with setTreeTag, shows the window, then reads tag() and
 * selectedNodeTag(); only confirm sets the tag to "OK". Adding, changing and deleting go through
 * rights checks and shared account functions, after which reload rebuilds the tree from GLAcct.
 * Node pointers therefore do not outlive a change, and accounts are carried across by their codes.
 */
#include "basedata/dlgListAcct.h"

#include "admin/rights.h"
#include "basedata/account_maintenance.h"
#include "basedata/dlgAcctCheck.h"
#include "basedata/dlgEditAcct.h"
#include "basedata/dlgPrintAcct.h"
#include "basedata/lookup_lists.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/window_size.h"
#include "db/oplog.h"
#include "db/account_codes.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {
constexpr int kCodeRole = Qt::UserRole;
// Charts this large are kept loaded between uses of the picker.
constexpr int kKeepLoadedFrom = 1000;

// The hook lives in a function-local static, so it exists from its first use, however early
// another module installs it.
AccountBudgetWindow& BudgetWindow() {
    static AccountBudgetWindow window;
    return window;
}
}  // namespace

// Install the hook before a dlgListAcct is created, because the constructor decides there whether
// the budget button is visible.
void SetAccountBudgetWindow(AccountBudgetWindow window) { BudgetWindow() = std::move(window); }

dlgListAcct::dlgListAcct(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListAcct"));
    setWindowTitle(QStringLiteral("会计科目"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("lstAcct"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("科目代码"), QStringLiteral("科目名称")});
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_add = new QPushButton(QStringLiteral("增加(&A)..."), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_modify = new QPushButton(QStringLiteral("修改(&M)..."), this);
    m_modify->setObjectName(QStringLiteral("btnModify"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_budget = new QPushButton(QStringLiteral("预算(&B)..."), this);
    m_budget->setObjectName(QStringLiteral("btnBudget"));
    m_budget->setVisible(bool(BudgetWindow()));
    m_acctCheck = new QPushButton(QStringLiteral("合法性(&K)..."), this);
    m_acctCheck->setObjectName(QStringLiteral("btnAcctCheck"));
    m_print = new QPushButton(QStringLiteral("打印(&P)..."), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    // Without this a focused button would become the default one, and Enter would start it instead
    // of confirming the choice.
    for (QPushButton* b : {m_add, m_modify, m_delete, m_budget, m_acctCheck, m_print})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_modify);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_budget);
    buttons->addWidget(m_acctCheck);
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { confirm(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addAccount(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { modifyAccount(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteAccount(); });
    connect(m_budget, &QPushButton::clicked, this, [this] { budgetAccount(); });
    connect(m_acctCheck, &QPushButton::clicked, this, [this] { OpenAcctCheck(this); });
    connect(m_print, &QPushButton::clicked, this, [this] { PrintBaseDataList(m_db, {.kind = PrintListKind::Accounts}, this); });
    load(db);
    m_tree->header()->resizeSection(0, 140);
    // Tall enough for a screenful of the chart; the user's size is kept.
    common::KeepWindowSize(this, QSize(720, 640));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgListAcct::load(Db& db) {
    // Finds the node of a code already read, so each account is hung under its parent in one pass
    // over the rows.
    QHash<QString, QTreeWidgetItem*> byCode;
    int count = 0;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, FAcctName FROM GLAcct ORDER BY FAcctID"));
    const Result<void> read = q ? q->forEach([&] {
        const QString code = q->getText(0);
        // Key order puts every parent before its children; an account
        // whose parent is missing hangs at the top.
        QTreeWidgetItem* parent = byCode.value(db::ParentAccountCode(code), nullptr);
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        node->setText(0, code);
        node->setText(1, q->getText(1));
        // The code is also kept as item data, and nodeTag reads that instead of the displayed
        // text.
        node->setData(0, kCodeRole, code);
        byCode.insert(code, node);
        ++count;
    })
                                : q.error();
    // A failed prepare and a failure halfway both end here. The partial tree is dropped, so that
    // an incomplete chart is not taken for the whole one.
    if (!read) {
        m_tree->clear();
        count = 0;
        ReportListReadFailure(read.error());
    }
    // With 1000 accounts the flag is 0 and the picker stays loaded; with 999, or after a failed
    // read, it is 1.
    db::UnloadAccountPicker = count >= kKeepLoadedFrom ? 0 : 1;
}

QString dlgListAcct::nodeTag(const QTreeWidgetItem* node) {
    return node ? node->data(0, kCodeRole).toString() : QString();
}

void dlgListAcct::setTreeTag(const QString& code) {
    // Clears an "OK" left from an earlier use, so that a cancelled window is not read as
    // confirmed.
    m_tag.clear();
    // The node of the code, else the first node at or after it in code order.
    QTreeWidgetItem* best = nullptr;
    // Scans the whole tree for the smallest code not below the wanted one. With 1001, 1002 and
    // 1101, asking for 1002 finds it, 1003 lands on 1101, and 2000 finds nothing, which leaves no
    // node selected.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString c = nodeTag(*it);
        if (c.compare(code, Qt::CaseInsensitive) >= 0 &&
            (!best || c.compare(nodeTag(best), Qt::CaseInsensitive) < 0))
            best = *it;
    }
    // Every code sorts at or after an empty one, so without this line the first account would be
    // selected.
    if (code.isEmpty()) best = nullptr;
    m_tree->setCurrentItem(best);
    if (best) m_tree->scrollToItem(best);
}

QString dlgListAcct::selectedNodeTag() const { return nodeTag(m_tree->currentItem()); }

void dlgListAcct::reload(const QString& code) {
    m_tree->clear();
    load(m_db);
    // setTreeTag clears the tag, but a reload is no new start of the choice, so the tag is put
    // back afterwards.
    const QString keep = m_tag;
    setTreeTag(code);
    m_tag = keep;
}

void dlgListAcct::addAccount() {
    if (!admin::HasAccess(90, 0, 4, true))
        return;
    // The new code starts as the selected account's, to be completed.
    const QString added = EditAccount(this, m_db, QString(), selectedNodeTag());
    // An empty result means there is no account to show, and the tree is left as it is.
    if (!added.isEmpty())
        reload(added);
}

void dlgListAcct::modifyAccount() {
    const QString code = selectedNodeTag();
    if (code.isEmpty() || !admin::HasAccess(90, 0, 4, true))
        return;
    const QString stored = EditAccount(this, m_db, code);
    // Stands on the returned code, not the old one, as the two may differ.
    if (!stored.isEmpty())
        reload(stored);
}

void dlgListAcct::deleteAccount() {
    QTreeWidgetItem* node = m_tree->currentItem();
    // Copied before the delete, since the question, the write and its closure all need the code.
    const QString code = nodeTag(node);
    if (code.isEmpty() || !admin::HasAccess(90, 0, 4, true))
        return;
    if (!common::AskYesNo(u8("是否删除科目") + code + QLatin1Char(' ') + node->text(1) + u8("？"), 0))
        return;
    const QString logId = QStringLiteral("D003004");
    if (!LoggedWrite(
            m_db, logId, [&] { return DeleteAccount(m_db, code); },
            u8("删除科目时发生错误。")))
        return;
    // Stand on the account before the deleted one.
    QTreeWidgetItem* above = m_tree->itemAbove(node);
    // The database row is gone but the old tree still stands, so the neighbour can be asked for
    // its code; reload then destroys both nodes. Deleting the first account leaves nothing
    // selected.
    reload(above ? nodeTag(above) : QString());
}

void dlgListAcct::confirm() {
    // With no account selected the window stays open, so "OK" always comes with a node to read.
    if (!m_tree->currentItem()) return;
    m_tag = QStringLiteral("OK");
    accept();
}

void dlgListAcct::budgetAccount() {
    const QString code = selectedNodeTag();
    if (code.isEmpty() || !BudgetWindow())
        return;
    db::WriteLog(m_db, QStringLiteral("D003006"), db::LogState::Started);
    // The window is started with this dialog as parent. It returns no result, so the closing log
    // entry depends only on the call coming back.
    BudgetWindow()(m_db, code, this);
    db::WriteLog(m_db, QStringLiteral("D003006"), db::LogState::Succeeded);
}

}  // namespace qb::basedata
