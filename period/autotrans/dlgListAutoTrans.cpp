/*
 * Shows the stored transfer templates and lets the user mark, reorder, edit and delete them and
 * generate vouchers. The tree widget holds the working state: column 0 carries the mark as text
 * and the template id as user data, the other two the periods and the name. A deletion goes to the
 * database at once, while a new order is just noted in m_orderChanged and written by closeList().
 * The formula lookups are opened in the constructor and closed in the destructor, so they span the
 * life of the dialog.
 */
#include "period/autotrans/dlgListAutoTrans.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "period/autotrans/dlgTransVoucher.h"
#include "period/autotrans/transfer_formula.h"
#include "period/autotrans/transfer_generate.h"
#include "period/autotrans/transfer_template.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::period {

namespace {

// The mark is the cell text itself. Unmarked rows hold blanks of differing lengths, which is why
// IsMarked() trims instead of comparing.
const QString kMarked = QStringLiteral("    *");

bool IsMarked(const QTreeWidgetItem* item) {
    return !item->text(0).trimmed().isEmpty();
}

}  // namespace

dlgListAutoTrans::dlgListAutoTrans(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListAutoTrans"));
    setWindowTitle(QStringLiteral("自动转账凭证"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstTrans"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("选择"), QStringLiteral("转账期间"), QStringLiteral("自动转账凭证名称")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->resizeSection(0, 50);
    m_list->header()->resizeSection(1, 110);
    m_list->setMinimumSize(420, 280);
    // The filter sees key presses before the tree does, which eventFilter() needs to claim Space
    // and Enter.
    m_list->installEventFilter(this);
    left->addWidget(m_list, 1);
    m_chkPeriod = new QCheckBox(QStringLiteral("按设置的转账期间生成凭证"), this);
    m_chkPeriod->setObjectName(QStringLiteral("chkPeriod"));
    m_chkPeriod->setChecked(true);
    left->addWidget(m_chkPeriod);
    top->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"btnGenerate", "生成凭证"}, {"btnAdd", "增加..."},   {"btnModify", "修改..."},
                   {"btnDelete", "删除"},       {"btnSelect", "全选"},    {"btnClear", "清除"},
                   {"btnMoveUp", "上移"},       {"btnMoveDown", "下移"}, {"btnClose", "关闭"}};
    for (const auto& b : buttons) {
        auto* w = new QPushButton(QString::fromUtf8(b.text), this);
        w->setObjectName(QString::fromLatin1(b.name));
        // Push buttons in a dialog are auto-default otherwise, and Enter could then click one
        // instead of marking a row.
        w->setAutoDefault(false);
        right->addWidget(w);
        if (QByteArray(b.name) == "btnMoveDown")
            right->addStretch();
    }
    top->addLayout(right);
    // button() searches by object name, so these names must match the table above; a misspelt one
    // would yield a null pointer.
    connect(button("btnGenerate"), &QPushButton::clicked, this, &dlgListAutoTrans::generate);
    connect(button("btnAdd"), &QPushButton::clicked, this, [this] { openEditor(QStringLiteral("Add")); });
    connect(button("btnModify"), &QPushButton::clicked, this, [this] { openEditor(QStringLiteral("M")); });
    connect(button("btnDelete"), &QPushButton::clicked, this, &dlgListAutoTrans::deleteTemplate);
    connect(button("btnSelect"), &QPushButton::clicked, this, [this] { markAllTemplates(true); });
    connect(button("btnClear"), &QPushButton::clicked, this, [this] { markAllTemplates(false); });
    connect(button("btnMoveUp"), &QPushButton::clicked, this, [this] { moveTemplateRow(false); });
    connect(button("btnMoveDown"), &QPushButton::clicked, this, [this] { moveTemplateRow(true); });
    connect(button("btnClose"), &QPushButton::clicked, this, &dlgListAutoTrans::closeList);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { toggleMark(); });
    common::PrepareForm(this, 768);
    // The hook is optional, hence the test before the call; the destructor does the same for its
    // counterpart.
    if (TransferFormulas().openLookups)
        TransferFormulas().openLookups(m_db);
    loadList();
}

dlgListAutoTrans::~dlgListAutoTrans() {
    if (TransferFormulas().closeLookups)
        TransferFormulas().closeLookups(m_db);
}

QPushButton* dlgListAutoTrans::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

// 0 stands for no item, and openEditor() relies on it to stop when there is nothing to modify.
std::int32_t dlgListAutoTrans::rowId(const QTreeWidgetItem* item) const {
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void dlgListAutoTrans::loadList() {
    m_list->clear();
    auto rows = ReadTemplateList(m_db);
    if (!rows)
        common::ReportError(QStringLiteral("读取自动转账凭证出错。"));
    // A failed read is reported and then treated as an empty list, which leaves the dialog usable
    // for adding.
    for (const TemplateListRow& r : rows.valueOr({})) {
        auto* item = new QTreeWidgetItem(m_list, {QStringLiteral(" "), r.periods, r.name});
        item->setData(0, Qt::UserRole, r.id);
    }
    // The rows now stand in the order just read, so there is nothing for closeList() to write.
    m_orderChanged = false;
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    refreshButtons();
}

// These three act on existing templates. It must run after every change that can empty the list or
// give it its first row.
void dlgListAutoTrans::refreshButtons() {
    const bool any = m_list->topLevelItemCount() > 0;
    for (const char* name : {"btnGenerate", "btnDelete", "btnModify"})
        button(name)->setEnabled(any);
}

bool dlgListAutoTrans::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            toggleMark();
            // Reporting the key as handled stops the tree from acting on it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void dlgListAutoTrans::markAllTemplates(bool selected) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setText(0, selected ? kMarked : QStringLiteral("     "));
}

void dlgListAutoTrans::toggleMark() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    item->setText(0, IsMarked(item) ? QStringLiteral("     ") : kMarked);
}

void dlgListAutoTrans::moveTemplateRow(bool down) {
    m_list->setFocus();
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const int r = m_list->indexOfTopLevelItem(item);
    const int n = m_list->topLevelItemCount();
    if ((down && r >= n - 1) || (!down && r <= 0))
        return;
    // Taking the item out hands it to this function without deleting it, and the insert gives it
    // back. The target index counts the rows left after the removal: moving A down in A, B, C
    // takes it from 0 and inserts it at 1, giving B, A, C.
    m_list->takeTopLevelItem(r);
    m_list->insertTopLevelItem(down ? r + 1 : r - 1, item);
    // Removing the item made another row current, so it is set again and repeated moves carry the
    // same template.
    m_list->setCurrentItem(item);
    m_orderChanged = true;
}

void dlgListAutoTrans::deleteTemplate() {
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    if (!common::AskYesNo(QStringLiteral("是否确认删除转账凭证“") + item->text(2) + QStringLiteral("”?"), 0))
        return;
    // The database goes first, so a failure leaves the row in the list.
    if (auto r = DeleteTransferTemplate(m_db, rowId(item)); !r) {
        common::ReportError(QStringLiteral("删除自动转账凭证时遇到错误，自动转账凭证没有删除。"));
        return;
    }
    // The remaining ids are stored again on closing, as the deletion leaves a gap in the order.
    m_orderChanged = true;
    const int index = m_list->indexOfTopLevelItem(item);
    // A taken item belongs to the caller, so it has to be deleted here.
    delete m_list->takeTopLevelItem(index);
    const int n = m_list->topLevelItemCount();
    // The row that moved up becomes current, or the last one: deleting index 2 of three rows
    // selects index 1.
    if (n > 0)
        m_list->setCurrentItem(m_list->topLevelItem(std::min(index, n - 1)));
    refreshButtons();
}

void dlgListAutoTrans::generate() {
    // Every control is off while the run goes on.
    std::vector<std::pair<QWidget*, bool>> states;
    // Each control's own state is recorded, so that one already disabled is not switched on when
    // the states are put back.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == m_list || w == m_chkPeriod || qobject_cast<QPushButton*>(w)) {
            states.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
    }
    std::vector<AutoTransferListRow> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        // Unmarked rows are passed along with their flag, in the order on screen, even if that
        // order is not yet stored.
        rows.push_back({rowId(item), item->text(1), IsMarked(item)});
    }
    RunAutoTransferGeneration(m_db, rows, m_chkPeriod->isChecked());
    for (const auto& [w, enabled] : states)
        w->setEnabled(enabled);
}

void dlgListAutoTrans::closeList() {
    if (m_orderChanged) {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            ids.push_back(rowId(m_list->topLevelItem(i)));
        // A failed save is reported but does not keep the dialog open; the flag stays set in that
        // case.
        if (auto r = StoreTemplateOrder(m_db, ids); !r)
            common::ReportError(QStringLiteral("保存自动转账凭证的顺序时遇到错误。"));
        else
            m_orderChanged = false;
    }
    reject();
}

void dlgListAutoTrans::openEditor(const QString& mode) {
    // A new template has no id yet, so the editor gets 0 in the other mode.
    const std::int32_t id = mode == QLatin1String("M") ? rowId(m_list->currentItem()) : 0;
    if (mode == QLatin1String("M") && id == 0)
        return;
    dlgTransVoucher editor(m_db, mode, id, this);
    // The callback refreshes the row from inside the editor's run. It may hold this, because the
    // editor is a local object that ends before this function does.
    editor.onSaved = [this](std::int32_t savedId, const QString& periods, const QString& name) {
        templateSaved(savedId, periods, name);
    };
    editor.exec();
    refreshButtons();
}

// A known id is updated in place, which keeps its mark and position. An unknown id is a new
// template and goes to the end, unmarked.
void dlgListAutoTrans::templateSaved(std::int32_t id, const QString& periods, const QString& name) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (rowId(item) == id) {
            item->setText(1, periods);
            item->setText(2, name);
            m_list->setCurrentItem(item);
            return;
        }
    }
    auto* item = new QTreeWidgetItem(m_list, {QStringLiteral("   "), periods, name});
    item->setData(0, Qt::UserRole, id);
    m_list->setCurrentItem(item);
    refreshButtons();
}

void OpenAutoTransferList() {
    if (!admin::HasAccess(0, 2, 4, true))
        return;
    Db* db = db::CurrentDb();
    if (!db)
        return;
    // Runs modally on the stack, so the destructor closes the lookups as soon as the user is done.
    // Without the right or a current database no dialog appears.
    dlgListAutoTrans dialog(*db, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace qb::period
