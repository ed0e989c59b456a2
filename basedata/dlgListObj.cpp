/*
 * Lists the items of one class at a time under a row of class tabs, for choosing an item or
 * maintaining items and classes. m_classes runs parallel to the tabs: loadTabs fills both, and
 * currClassID turns the current tab back into a class number. loadClass then reads that class's
 * items, narrowed by the voucher pattern and the wizard filter, and sets the state of the buttons.
 * The maintenance handlers check the right, let an editor or a logged write do the work, and read
 * the list again before they select a row, because the selection is looked up among the loaded
 * rows.
 */
#include "basedata/dlgListObj.h"

#include "admin/rights.h"
#include "basedata/WizFind.h"
#include "basedata/class_maintenance.h"
#include "basedata/dlgEditCls.h"
#include "basedata/dlgPrintAcct.h"
#include "basedata/item_editor_base.h"
#include "basedata/item_maintenance.h"
#include "basedata/lookup_lists.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/window_size.h"
#include "common/messages.h"
#include "db/oplog.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {
// The row text joins code and name, so the code and the detail flag are kept as item data and are
// never parsed out of the text.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kDetailRole = Qt::UserRole + 1;
// Classes with more items than this keep the picker loaded between uses.
constexpr int kKeepLoadedAbove = 999;
}  // namespace

dlgListObj::dlgListObj(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListObj"));
    setWindowTitle(QStringLiteral("核算项目"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabCls"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstObj"));
    m_add = new QPushButton(QStringLiteral("增加(&A)..."), this);
    m_add->setObjectName(QStringLiteral("btnAddObj"));
    m_modify = new QPushButton(QStringLiteral("修改(&M)..."), this);
    m_modify->setObjectName(QStringLiteral("btnModifyObj"));
    m_delete = new QPushButton(QStringLiteral("删除(&D)"), this);
    m_delete->setObjectName(QStringLiteral("btnDeleteObj"));
    m_addCls = new QPushButton(QStringLiteral("新增类别(&N)..."), this);
    m_addCls->setObjectName(QStringLiteral("btnAddCls"));
    m_modifyCls = new QPushButton(QStringLiteral("修改类别(&L)..."), this);
    m_modifyCls->setObjectName(QStringLiteral("btnModifyCls"));
    m_deleteCls = new QPushButton(QStringLiteral("删除类别(&R)"), this);
    m_deleteCls->setObjectName(QStringLiteral("btnDeleteCls"));
    m_find = new QPushButton(QStringLiteral("查询向导(&Q)..."), this);
    m_find->setObjectName(QStringLiteral("btnFind"));
    m_print = new QPushButton(QStringLiteral("打印(&P)..."), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    // Qt makes push buttons in a dialog auto-default. With that off, Enter goes to 确定 even after
    // one of these was clicked and holds the focus.
    for (QPushButton* b : {m_add, m_modify, m_delete, m_addCls, m_modifyCls, m_deleteCls, m_find, m_print})
        b->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(m_add);
    itemButtons->addWidget(m_modify);
    itemButtons->addWidget(m_delete);
    itemButtons->addStretch();
    itemButtons->addWidget(m_addCls);
    itemButtons->addWidget(m_modifyCls);
    itemButtons->addWidget(m_deleteCls);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_find);
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list);
    layout->addLayout(itemButtons);
    layout->addLayout(buttons);

    // The tabs are filled before currentChanged is connected, so the first list is read once, by
    // the loadClass() call further down.
    loadTabs(0);
    // loadClass() builds its query from the filter fields, so they have to be cleared before it
    // runs. Otherwise the new tab would list the old class's items.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        // A wizard filter belongs to the class it was built for.
        m_filterFrom.clear();
        m_filter = {};
        m_filterText.clear();
        loadClass();
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateOk(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { confirm(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_add, &QPushButton::clicked, this, [this] { btnAddObj_Click(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { btnModifyObj_Click(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { btnDeleteObj_Click(); });
    connect(m_addCls, &QPushButton::clicked, this, [this] { btnAddCls_Click(); });
    connect(m_modifyCls, &QPushButton::clicked, this, [this] { btnModifyCls_Click(); });
    connect(m_deleteCls, &QPushButton::clicked, this, [this] { btnDeleteCls_Click(); });
    connect(m_find, &QPushButton::clicked, this, [this] { btnFind_Click(); });
    // Only the class goes to the print list. The wizard filter is not passed on, as the print asks
    // for a condition of its own.
    connect(m_print, &QPushButton::clicked, this, [this] {
        const int tab = m_tabs->currentIndex();
        if (tab >= 0)
            PrintBaseDataList(m_db, {PrintListKind::Items, currClassID(), m_tabs->tabText(tab)}, this);
    });
    loadClass();
    common::KeepWindowSize(this, QSize(720, 600));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Signals are blocked while the tabs change, so neither the list nor the wizard filter follows by
// itself: the caller runs loadClass() afterwards. A class that is not found, such as 0, leaves the
// first tab current.
void dlgListObj::loadTabs(std::int32_t classId) {
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_classes.clear();
    // Class 0 is left out because currClassID() returns 0 for "no class".
    auto q = m_db.prepare(
        QStringLiteral("SELECT FClsID, FClsName FROM GLCls WHERE FClsID <> 0 ORDER BY FClsID"));
    const Result<void> classes = q ? q->forEach([&] {
        m_classes.push_back(std::int32_t(q->getInt(0)));
        m_tabs->addTab(q->getText(1).trimmed());
    })
                                   : q.error();
    // Rows read before the failure are dropped too, so that tabs and m_classes stay the same
    // length and an incomplete list is not taken for the whole.
    if (!classes) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        m_classes.clear();
        ReportListReadFailure(classes.error());
    }
    for (std::size_t i = 0; i < m_classes.size(); ++i)
        if (m_classes[i] == classId)
            m_tabs->setCurrentIndex(int(i));
}

QString dlgListObj::currentCode() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(kCodeRole).toString() : QString();
}

// The query is put together in pieces, and the values in params must follow the order of the
// question marks in the text: first the name pattern, then the wizard's values. A new condition
// has to add its text and its value at the same place in this order.
void dlgListObj::loadClass() {
    m_list->clear();
    const std::int32_t cls = currClassID();
    const bool wizardFilter = !m_filter.isEmpty();
    // Only AND conditions are appended from here on, so the wizard's FROM clause must already
    // contain a WHERE with the class restriction and call the item table "a", as the default
    // clause does.
    QString sql = QStringLiteral("SELECT a.FObjID, a.FObjName, a.FDetail") +
                  (wizardFilter ? m_filterFrom
                                : QStringLiteral(" FROM GLObj a WHERE a.FClsID = %1 ").arg(cls)) +
                  QStringLiteral(" AND a.FObjID <> '*' AND COALESCE(a.FDeleted, 0) = 0");
    Params params;
    // From the voucher window, the typed pattern limits the items of its class.
    if (db::PickerFromVoucher == -1 && cls == db::PickerClassId && !db::PickerPattern.isEmpty()) {
        // A typed * becomes the SQL wildcard: "北*" turns into "北%" and finds the names beginning
        // with 北. Without a wildcard the whole name has to match.
        sql += QStringLiteral(" AND a.FObjName LIKE ?");
        QString like = db::PickerPattern;
        like.replace(QLatin1Char('*'), QLatin1Char('%'));
        params.emplace_back(Value(like));
    }
    if (wizardFilter) {
        // AND binds tighter than OR in SQL. An unbracketed OR in the wizard's condition would let
        // in items of other classes and deleted ones.
        sql += QStringLiteral(" AND ") + BracketWhenOr(m_filter.sql);
        params.insert(params.end(), m_filter.params.begin(), m_filter.params.end());
    }
    sql += QStringLiteral(" ORDER BY a.FObjID");
    int count = 0;
    auto q = m_db.prepare(sql);
    Result<void> read = q.ok() ? Result<void>() : q.error();
    if (q) {
        q->bindAll(params);
        read = q->forEach([&] {
            // Passing the list as parent appends the row and makes the list its owner, so clear()
            // also deletes it.
            auto* item = new QListWidgetItem(q->getText(0) + QStringLiteral("  ") + q->getText(1),
                                             m_list);
            item->setData(kCodeRole, q->getText(0));
            item->setData(kDetailRole, q->value(2).toBool());
            ++count;
        });
    }
    // After a failure part way the rows already added are removed, and the count returns to 0 so
    // that the picker flag below does not rest on a partial read.
    if (!read) {
        m_list->clear();
        count = 0;
        ReportListReadFailure(read.error());
    }
    // The count is of the rows listed after filtering, not of the whole class: 999 rows give 1,
    // 1000 rows give 0.
    db::UnloadItemPicker = count > kKeepLoadedAbove ? 0 : 1;
    m_add->setEnabled(cls != 0);
    m_modifyCls->setEnabled(cls != 0);
    // Classes 1 to 3 cannot be deleted; btnDeleteCls_Click() repeats the test because it can also
    // be called directly.
    m_deleteCls->setEnabled(cls > 3);
    updateOk();
}

// Changing the tab fires currentChanged, which clears the filter and loads the items. If the class
// is already current nothing is reloaded and a wizard filter stays; an unknown class changes
// nothing.
void dlgListObj::setClassID(std::int32_t classId) {
    for (std::size_t i = 0; i < m_classes.size(); ++i)
        if (m_classes[i] == classId) {
            if (m_tabs->currentIndex() == int(i)) return;
            m_tabs->setCurrentIndex(int(i));
            return;
        }
}

std::int32_t dlgListObj::currClassID() const {
    const int i = m_tabs->currentIndex();
    return i >= 0 && i < int(m_classes.size()) ? m_classes[i] : 0;
}

// The code is remembered even if no row carries it, for instance when a filter hides the item; the
// current row then stays where it is. Upper and lower case count as equal.
void dlgListObj::setObjectID(const QString& code) {
    m_chosen = code;
    for (int r = 0; r < m_list->count(); ++r)
        if (m_list->item(r)->data(kCodeRole).toString().compare(code, Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(r);
            return;
        }
}

// This is the code last set or confirmed, not the row under the cursor: moving through the list
// does not change it.
QString dlgListObj::objectID() const { return m_chosen; }

void dlgListObj::setNeedDetailObj(bool detailOnly) {
    m_detailOnly = detailOnly;
    updateOk();
}

void dlgListObj::setOkCaption(const QString& caption) { m_ok->setText(caption); }

// The state of 确定 is also the test confirm() relies on. With m_detailOnly set, a row whose FDetail
// is 0 can be modified or deleted but not chosen.
void dlgListObj::updateOk() {
    const QListWidgetItem* item = m_list->currentItem();
    m_ok->setEnabled(item && (!m_detailOnly || item->data(kDetailRole).toBool()));
    m_modify->setEnabled(item != nullptr);
    m_delete->setEnabled(item != nullptr);
}

// A double click arrives here whatever the button's state, so the button is asked first. Being
// enabled also means that there is a current item to read the code from.
void dlgListObj::confirm() {
    if (!m_ok->isEnabled()) return;
    m_chosen = m_list->currentItem()->data(kCodeRole).toString();
    if (m_tag == QLatin1String("SEL")) m_tag = QStringLiteral("OK");
    accept();
}

void dlgListObj::btnAddObj_Click() {
    const std::int32_t cls = currClassID();
    if (cls == 0 || !admin::HasAccess(90, 0, 4, true))
        return;
    // From a voucher cell the typed code is the new item's.
    const QString proposed = db::PickerFromVoucher == -1 ? db::PickerTypedCode.trimmed() : QString();
    const QString added = EditItem(this, m_db, cls, QString(), proposed);
    // The list is read again even if the editor returned no code; the new row must be loaded
    // before setObjectID() can find it.
    loadClass();
    if (added.isEmpty()) return;
    setObjectID(added);
    // A new item made while choosing is the choice.
    if (m_tag == QLatin1String("SEL")) {
        m_chosen = added;
        m_tag = QStringLiteral("OK");
    }
}

void dlgListObj::btnModifyObj_Click() {
    const QString code = currentCode();
    if (code.isEmpty() || !admin::HasAccess(90, 0, 4, true))
        return;
    // The editor returns the code as stored, and that one is selected afterwards, since it may
    // differ from the code the row had before.
    const QString stored = EditItem(this, m_db, currClassID(), code);
    if (stored.isEmpty())
        return;
    loadClass();
    setObjectID(stored);
}

// The plan made first settles whether deletion is refused, complete or only a mark, and so which
// question is asked. The write itself receives class and code, not the plan.
void dlgListObj::btnDeleteObj_Click() {
    const std::int32_t cls = currClassID();
    const QString code = currentCode();
    if (code.isEmpty() || !admin::HasAccess(90, 0, 4, true))
        return;
    auto plan = PlanItemDeletion(m_db, cls, code);
    if (!plan) {
        if (IsRefusal(plan.error()))
            common::ShowInfo(plan.error().text);
        else
            common::ReportError(QStringLiteral("删除核算项目时发生错误。"));
        return;
    }
    // For an item in use the question names that use and offers the mark instead. A marked item
    // also disappears from this list, because loadClass() leaves out rows with FDeleted set.
    const QString label = m_list->currentItem()->text();
    const QString question =
        plan->kind == ItemDeletion::MarkDeleted
            ? QString(QStringLiteral("核算项目") + code + QStringLiteral("已有") + plan->use +
                      QStringLiteral("，不能删除，是否将其标记为已删除（本期起不再使用）？"))
            : QString(QStringLiteral("是否删除核算项目 ") + label + QStringLiteral("？"));
    if (!common::AskYesNo(question, 0))
        return;
    const QString logId = QStringLiteral("D004003");
    if (!LoggedWrite(
            m_db, logId, [&] {
                auto deleted = DeleteItem(m_db, cls, code);
                return deleted ? Result<void>() : Result<void>(deleted.error());
            },
            QStringLiteral("删除核算项目时发生错误。")))
        return;
    // The cursor stays at the same position, or moves to the new last row: after deleting row 4 of
    // rows 0 to 4, min(4, 3) selects row 3.
    const int row = m_list->currentRow();
    loadClass();
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::min(row, m_list->count() - 1));
}

void dlgListObj::btnAddCls_Click() {
    if (!admin::HasAccess(90, 0, 4, true))
        return;
    // 0 as argument asks for a new class, and 0 as result means that none was stored.
    const int id = EditClass(this, m_db, 0);
    if (id == 0)
        return;
    loadTabs(id);
    loadClass();
}

void dlgListObj::btnModifyCls_Click() {
    const std::int32_t cls = currClassID();
    if (cls == 0 || !admin::HasAccess(90, 0, 4, true))
        return;
    if (EditClass(this, m_db, cls) == 0)
        return;
    loadTabs(cls);
    loadClass();
}

void dlgListObj::btnDeleteCls_Click() {
    const std::int32_t cls = currClassID();
    // The limit also covers 0, the value for no class.
    if (cls <= 3 || !admin::HasAccess(90, 0, 4, true))
        return;
    if (!common::AskYesNo(QStringLiteral("是否删除核算类别“") + m_tabs->tabText(m_tabs->currentIndex()) +
                              QStringLiteral("”及其全部核算项目？"),
                          0))
        return;
    const QString logId = QStringLiteral("D004006");
    if (!LoggedWrite(
            m_db, logId, [&] { return DeleteClass(m_db, cls); },
            QStringLiteral("删除核算类别时发生错误。")))
        return;
    // loadTabs() blocks currentChanged, which normally clears the filter, so it is cleared by hand
    // here. Otherwise the first class would be read with the deleted class's FROM clause.
    loadTabs(0);
    m_filterFrom.clear();
    m_filter = {};
    m_filterText.clear();
    loadClass();
}

void dlgListObj::btnFind_Click() {
    const std::int32_t cls = currClassID();
    ItemClassQuery query = ItemClassFields(m_db, cls);
    WizFind wizard(m_db, this);
    wizard.setFields(query.fields);
    wizard.setTableName(query.from);
    wizard.setObjIdField(query.objIdField);
    if (wizard.exec() != QDialog::Accepted) return;
    // A cancelled wizard has returned before this point, so the old filter survives. The bound
    // form with its values runs in the query, the other one is only for display. An empty
    // condition makes loadClass() fall back to its own FROM clause.
    m_filterFrom = query.from;
    m_filter = wizard.boundWhere();
    m_filterText = BracketWhenOr(wizard.strWhere());
    loadClass();
}

}  // namespace qb::basedata
