/*
 * Shows the currencies for choosing one and for maintaining them. The constructor fills the list
 * through load, which is also run after each successful change to read GLCy again and select a
 * row. Adding and changing are done by an editor that another module installs through
 * SetCurrencyEditorHook, while deleting is done here with DeleteCurrency. A confirmed choice
 * leaves "OK" in m_tag and the code in the selected row.
 */
#include "basedata/dlgListCy.h"

#include "admin/rights.h"
#include "basedata/currency_maintenance.h"
#include "basedata/dlgPrintAcct.h"
#include "basedata/lookup_lists.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/window_size.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {
// A function-local static is created at first use, so the hook can be installed at any point
// during start-up.
CurrencyEditorHook& editorHook() {
    static CurrencyEditorHook hook;
    return hook;
}
}  // namespace

// Has to run before a dlgListCy is created: the constructor checks the hook once to show or hide
// the add and modify buttons.
void SetCurrencyEditorHook(CurrencyEditorHook hook) {
    editorHook() = std::move(hook);
}

dlgListCy::dlgListCy(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListCy"));
    setWindowTitle(QStringLiteral("币别"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstCy"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("币别代码"), QStringLiteral("币别名称")});
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    m_add = new QPushButton(QStringLiteral("增加(&A)..."), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_modify = new QPushButton(QStringLiteral("修改(&M)..."), this);
    m_modify->setObjectName(QStringLiteral("btnModify"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_print = new QPushButton(QStringLiteral("打印(&P)..."), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    // Keeps Enter on the OK button even when one of these has the focus.
    for (QPushButton* b : {m_add, m_modify, m_delete, m_print})
        b->setAutoDefault(false);
    const bool editor = bool(editorHook());
    // Only adding and changing need the editor; deleting and printing work without it, so their
    // buttons stay visible.
    m_add->setVisible(editor);
    m_modify->setVisible(editor);
    // Asked once, when the window is built. Changing a currency is not bound by it, so the modify
    // button stays enabled.
    const bool mayAddOrDelete = CurrenciesMayBeAddedOrDeleted(db);
    m_add->setEnabled(mayAddOrDelete);
    m_delete->setEnabled(mayAddOrDelete);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_modify);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { confirm(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addCurrency(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { modifyCurrency(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteCurrency(); });
    connect(m_print, &QPushButton::clicked, this,
            [this] { PrintBaseDataList(m_db, {.kind = PrintListKind::Currencies}, this); });
    load(QString());
    common::KeepWindowSize(this, QSize(560, 400));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgListCy::load(const QString& code) {
    m_list->clear();
    // The row with the code "*" is left out, so it can be neither chosen nor edited here.
    auto q = m_db.prepare(QStringLiteral(
        "SELECT FCyID, FCyName FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"));
    const Result<void> read =
        q ? q->forEach([&] { new QTreeWidgetItem(m_list, {q->getText(0), q->getText(1)}); }) : q.error();
    // Rows read before the failure are removed, so a partial list is not shown as complete.
    if (!read) {
        m_list->clear();
        ReportListReadFailure(read.error());
    }
    // The first row is the fallback when the code is not found. With CNY, HKD and USD, load("usd")
    // selects the third row because case is ignored, while an empty code matches none and keeps
    // the first.
    QTreeWidgetItem* current = m_list->topLevelItemCount() > 0 ? m_list->topLevelItem(0) : nullptr;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(0).compare(code, Qt::CaseInsensitive) == 0)
            current = m_list->topLevelItem(i);
    // An empty table leaves no current row, and selectedFirstColumn then returns an empty string.
    if (current) m_list->setCurrentItem(current);
}

void dlgListCy::addCurrency() {
    // The hook is tested before the rights, so without an editor no rights check is made.
    if (!editorHook() || !admin::HasAccess(90, 0, 4, true))
        return;
    // An empty code asks the editor for a new currency, where modifyCurrency passes the selected
    // one. A non-empty answer is the code to stand on after the reload.
    const QString added = editorHook()(this, m_db, QString());
    if (!added.isEmpty())
        load(added);
}

void dlgListCy::modifyCurrency() {
    const QString code = selectedFirstColumn();
    if (code.isEmpty() || !editorHook() || !admin::HasAccess(90, 0, 4, true))
        return;
    const QString stored = editorHook()(this, m_db, code);
    if (!stored.isEmpty())
        load(stored);
}

void dlgListCy::deleteCurrency() {
    const QString code = selectedFirstColumn();
    // An empty code means no row is selected. Stopping here also guarantees the current item that
    // the question below reads its name from.
    if (code.isEmpty() || !admin::HasAccess(90, 0, 4, true))
        return;
    if (!common::AskYesNo(u8("是否删除币别") + code + QLatin1Char(' ') + m_list->currentItem()->text(1) + u8("？"), 0))
        return;
    const QString logId = QStringLiteral("D005003");
    // On failure the list is not read again, so the selection stays on the currency that could not
    // be deleted.
    if (!LoggedWrite(
            m_db, logId, [&] { return DeleteCurrency(m_db, code); },
            u8("删除币别时发生错误。")))
        return;
    // The deleted code cannot be selected any more, so the list goes back to its first row.
    load(QString());
}

int dlgListCy::rowCount() const { return m_list->topLevelItemCount(); }

QString dlgListCy::rowText(int row) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    // Pads the code to three characters so that names line up: "US" gets one blank, then the
    // separating one, while a longer code is not cut. A row outside the list gives an empty
    // string.
    return item ? item->text(0).leftJustified(3, QLatin1Char(' ')) + QLatin1Char(' ') + item->text(1)
                : QString();
}

int dlgListCy::selectedRow() const {
    // With no current item the result is -1, which is no valid row.
    return m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
}

// A row outside the list yields a null item, which clears the current one.
void dlgListCy::setSelectedRow(int row) { m_list->setCurrentItem(m_list->topLevelItem(row)); }

QString dlgListCy::selectedFirstColumn() const {
    return m_list->currentItem() ? m_list->currentItem()->text(0) : QString();
}

void dlgListCy::confirm() {
    // Set before the window closes, so the tag is already in place when the caller goes on.
    m_tag = QStringLiteral("OK");
    hide();
    accept();
}

}  // namespace qb::basedata
