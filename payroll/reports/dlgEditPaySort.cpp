/*
 * Lets the user create, change and delete pay report sorters, each a name, up to three sort keys
 * with their direction, and a summary option. fillNames fills the name box and hands over to
 * loadSorter, which puts the chosen sorter into the controls and ends in updateControls, where
 * buttons and key frames are enabled. save and deleteSorter change the database and then call
 * fillNames again, so the list is read afresh. While m_loading is set, updateControls ignores the
 * signals that filling the boxes sets off.
 */
#include "payroll/reports/dlgEditPaySort.h"

#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/widget_helpers.h"
#include "db/oplog.h"
#include "payroll/dlgPayItem.h"
#include "payroll/pay_items.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgEditPaySort::dlgEditPaySort(Db& db, int current, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditPaySort"));
    setWindowTitle(u("工资报表排序器"));
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("txtPaySortName"));
    m_name->setEditable(true);
    // Without this, pressing Enter would add the typed name as an entry that has no sorter id.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u("名称："), this));
    top->addWidget(m_name, 1);
    root->addLayout(top);
    static const char* const captions[] = {"主关键字", "第二关键字", "第三关键字"};
    auto items = ReadPayItems(db);
    for (int k = 0; k < 3; ++k) {
        m_frames[k] = new QGroupBox(u(captions[k]), this);
        m_frames[k]->setObjectName(QStringLiteral("frameSortKey%1").arg(k));
        m_keys[k] = new QComboBox(m_frames[k]);
        m_keys[k]->setObjectName(QStringLiteral("lstItem%1").arg(k));
        // The value -1 stands for no key. If the pay items cannot be read, this is the only
        // choice.
        m_keys[k]->addItem(u("(无)"), -1);
        if (items)
            for (const PayItem& i : *items)
                m_keys[k]->addItem(i.name, i.id);
        // The radio buttons are children of their own frame, so Qt makes each pair exclusive by
        // itself and the three directions stay independent.
        m_asc[k] = new QRadioButton(u("递增"), m_frames[k]);
        m_asc[k]->setObjectName(QStringLiteral("optAscend%1").arg(k));
        m_desc[k] = new QRadioButton(u("递减"), m_frames[k]);
        m_desc[k]->setObjectName(QStringLiteral("optDescend%1").arg(k));
        m_asc[k]->setChecked(true);
        auto* l = new QHBoxLayout(m_frames[k]);
        l->addWidget(m_keys[k], 1);
        l->addWidget(m_asc[k]);
        l->addWidget(m_desc[k]);
        root->addWidget(m_frames[k]);
        // Connected after the items are added, because the first addItem changes the current index
        // and updateControls uses buttons that are created further down.
        connect(m_keys[k], &QComboBox::currentIndexChanged, this, [this] { updateControls(); });
    }
    m_summary = new QCheckBox(u("按主关键字汇总"), this);
    m_summary->setObjectName(QStringLiteral("chkSummary"));
    root->addWidget(m_summary);
    m_ok = new QPushButton(u("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(u("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    m_delete = common::Button(this, "btnDeleteSorter", u("删除"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // Needs all controls in place, as it ends in updateControls.
    fillNames(current);
    connect(m_name, &QComboBox::activated, this, [this] { loadSorter(); });
    connect(m_name, &QComboBox::editTextChanged, this, [this] { updateControls(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteSorter(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // F1 help, F11 calculator, F12 number paste; centred.
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Rebuilds the name list and selects the given id; -1, or an id that is no longer there, selects
// the entry for a new sorter in row 0.
void dlgEditPaySort::fillNames(int select) {
    m_loading = true;
    m_name->clear();
    m_name->addItem(u("(新增排序器)"), -1);
    auto q = m_db.prepare(QStringLiteral("SELECT FSortID, FSortName FROM PASort ORDER BY FSortID"));
    if (q)
        while (q->next().valueOr(false))
            m_name->addItem(q->getText(1), int(q->getInt(0)));
    const int row = m_name->findData(select);
    m_name->setCurrentIndex(row < 0 ? 0 : row);
    m_loading = false;
    loadSorter();
}

void dlgEditPaySort::choose(int sorterId) {
    const int row = m_name->findData(sorterId);
    // Setting the index in code does not emit activated, so the sorter has to be loaded
    // explicitly.
    m_name->setCurrentIndex(row < 0 ? 0 : row);
    loadSorter();
}

int dlgEditPaySort::chosenId() const {
    const int row = m_name->currentIndex();
    // A typed name that is no entry's keeps the entry chosen before.
    return row < 0 ? -1 : m_name->itemData(row).toInt();
}

void dlgEditPaySort::loadSorter() {
    m_loading = true;
    // For a new sorter, or one that cannot be read, the controls show the defaults of PaySorter.
    PaySorter s;
    const int id = chosenId();
    if (id >= 0)
        if (auto r = ReadPaySorter(m_db, id); r && *r)
            s = **r;
    m_summary->setChecked(s.summary);
    for (int k = 0; k < 3; ++k) {
        const int row = m_keys[k]->findData(s.keys[size_t(k)].itemId);
        // A key whose pay item is not in the box falls back to row 0, no key.
        m_keys[k]->setCurrentIndex(row < 0 ? 0 : row);
        (s.keys[size_t(k)].ascending ? m_asc[k] : m_desc[k])->setChecked(true);
    }
    // Must be cleared before the next call, which would otherwise return without enabling
    // anything.
    m_loading = false;
    updateControls();
}

void dlgEditPaySort::updateControls() {
    if (m_loading)
        return;
    // A sorter needs a name that is not blank and a main key. Below, each further key opens only
    // once the one before it is set.
    m_ok->setEnabled(!m_name->currentText().trimmed().isEmpty() && m_keys[0]->currentData().toInt() >= 0);
    m_delete->setEnabled(chosenId() >= 0);
    m_frames[1]->setEnabled(m_keys[0]->currentData().toInt() >= 0);
    m_frames[2]->setEnabled(m_keys[1]->currentData().toInt() >= 0);
}

bool dlgEditPaySort::save() {
    // Repeats the button's condition for calls that do not come from a click.
    if (!m_ok->isEnabled())
        return false;
    PaySorter s;
    s.name = m_name->currentText();
    s.summary = m_summary->isChecked();
    for (int k = 0; k < 3; ++k)
        s.keys[size_t(k)] = {m_keys[k]->currentData().toInt(), m_asc[k]->isChecked()};
    // With an existing entry chosen, a newly typed name renames that sorter; -1 saves a new one.
    const int replacing = chosenId();
    if (auto refusal = RefusePaySorter(m_db, s, replacing)) {
        common::ShowInfo(*refusal);
        const int dup = DuplicateSortKey(s);
        // The refusal is recognised by its text, so this wording must match the one
        // RefusePaySorter returns, or the focus goes to the name instead of the repeated key.
        if (*refusal == u("关键字不能相同。") && dup > 0)
            m_keys[dup]->setFocus();
        else
            m_name->setFocus();
        return false;
    }
    auto id = SavePaySorter(m_db, s, replacing);
    if (!id) {
        common::ReportError(u("保存排序器时发生错误。"));
        return false;
    }
    m_saved = *id;
    // The editor stays open on a new sorter.
    fillNames(-1);
    m_name->setFocus();
    return true;
}

void dlgEditPaySort::deleteSorter() {
    const int id = chosenId();
    if (id < 0)
        return;
    const int row = m_name->currentIndex();
    // Asks with the entry's stored name, since the edit field may hold other text by now.
    if (!AskPayQuestion(u("是否确认删除排序器'") + m_name->itemText(row) + u("'?"), false))
        return;
    // One entry is logged before the attempt and one for its outcome: 4 after a failure, 3 after
    // success.
    db::WriteLog(m_db, QStringLiteral("G004006"), 1);
    if (auto r = DeletePaySorter(m_db, id); !r) {
        db::WriteLog(m_db, QStringLiteral("G004006"), 4);
        common::ReportError(u("删除排序器时发生错误。"));
        return;
    }
    db::WriteLog(m_db, QStringLiteral("G004006"), 3);
    // The neighbour is chosen before the list is rebuilt: the next entry, or the one before when
    // the last is deleted. With the new entry, A, B and C, deleting B selects C and deleting C
    // selects B; when A is the only sorter, row 0 follows.
    const int next = row >= m_name->count() - 1 ? row - 1 : row + 1;
    const int nextId = next >= 0 && next < m_name->count() ? m_name->itemData(next).toInt() : -1;
    // m_saved must not keep the id of a sorter that is gone.
    if (m_saved == id)
        m_saved = 0;
    fillNames(nextId);
}

}  // namespace qb::payroll
