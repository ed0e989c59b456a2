/*
 * Loads a sorter's name and keys into the widgets, keeps the buttons in step with the input, and
 * saves or deletes the sorter. The first showing runs activate(), which fills the sorter box, and
 * loadKeys() then copies the stored keys of the chosen entry into the three key boxes. Choices and
 * typing end in updateButtons(), which reads the widgets back through keys(). save() passes the
 * same keys to SaveSorter and leaves the id and the tag for the caller. m_filling is set while the
 * code itself fills boxes, so that the choice handlers stay quiet.
 */
#include "cashier/dlgBankChkSort.h"

#include "cashier/cashier_combos.h"
#include "cashier/cashier_lookups.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "platform/current_error.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

dlgBankChkSort::dlgBankChkSort(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgBankChkSort"));
    setWindowTitle(u("银行对账排序器"));
    lstSorter = new QComboBox(this);
    lstSorter->setObjectName(QStringLiteral("lstSorter"));
    lstSorter->setEditable(true);
    lstSorter->setMinimumWidth(220);
    auto* main = new QVBoxLayout(this);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(u("排序器名称："), this));
    name->addWidget(lstSorter, 1);
    main->addLayout(name);
    const char* frames[] = {"主关键字", "第二关键字", "第三关键字"};
    for (int i = 0; i < 3; ++i) {
        FraSortKey[size_t(i)] = new QGroupBox(u(frames[i]), this);
        lstItem[size_t(i)] = new QComboBox(FraSortKey[size_t(i)]);
        lstItem[size_t(i)]->setObjectName(QStringLiteral("lstItem%1").arg(i));
        optAscend[size_t(i)] = new QRadioButton(u("递增"), FraSortKey[size_t(i)]);
        optDescend[size_t(i)] = new QRadioButton(u("递减"), FraSortKey[size_t(i)]);
        optAscend[size_t(i)]->setChecked(true);
        auto* row = new QHBoxLayout(FraSortKey[size_t(i)]);
        row->addWidget(lstItem[size_t(i)], 1);
        row->addWidget(optAscend[size_t(i)]);
        row->addWidget(optDescend[size_t(i)]);
        main->addWidget(FraSortKey[size_t(i)]);
        connect(lstItem[size_t(i)], &QComboBox::activated, this, [this, i] { itemChosen(i); });
    }
    btnDeleteSorter = new QPushButton(u("删除"), this);
    btnOK = new QPushButton(u("确定"), this);
    btnCancel = new QPushButton(u("取消"), this);
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDeleteSorter);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    // QComboBox sends activated for a user's choice and not for setCurrentIndex, while
    // editTextChanged also follows changes made by code, so updateButtons() must cope with
    // half-filled boxes.
    connect(lstSorter, &QComboBox::activated, this, [this] { sorterChosen(); });
    connect(lstSorter, &QComboBox::editTextChanged, this, [this] { updateButtons(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { save(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnDeleteSorter, &QPushButton::clicked, this, [this] { deleteSorter(); });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Call it before the first showing: activate() reads the id once, and a later value has no effect.
void dlgBankChkSort::setSorter(int sortId) {
    m_startId = sortId;
}

void dlgBankChkSort::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

// Gives the id of the entry only while the box still shows that entry's own text. No entry, or a
// text typed over one, gives -1.
int dlgBankChkSort::selectedId() const {
    const int i = lstSorter->currentIndex();
    if (i < 0 || lstSorter->itemText(i) != lstSorter->currentText())
        return -1;  // a name typed over the entry
    return lstSorter->itemData(i, common::kItemDataRole).toInt();
}

void dlgBankChkSort::activate() {
    if (m_activated)
        return;
    m_activated = true;
    m_filling = true;
    // The start id goes into the Tag property before the fill; a negative id leaves the Tag empty.
    lstSorter->setProperty("Tag", m_startId >= 0 ? QString::number(m_startId) : QString());
    (void)FillBankSorterCombo(lstSorter, m_db, false, true);
    ClearCurrentError();
    m_filling = false;
    loadKeys();
    lstSorter->setFocus();
}

void dlgBankChkSort::sorterChosen() {
    if (m_filling)
        return;
    loadKeys();
}

// Entry 0 and an empty selection use id -1. If the keys cannot be read, default SorterKeys are
// shown and the error is cleared, so the dialog stays usable.
void dlgBankChkSort::loadKeys() {
    m_filling = true;
    const int id = lstSorter->currentIndex() > 0 ? lstSorter->currentData(common::kItemDataRole).toInt() : -1;
    auto stored = SorterKeysOf(m_db, id);
    ClearCurrentError();
    const SorterKeys keys = stored ? *stored : SorterKeys{};
    const auto captions = BankSortKeys();
    for (int i = 0; i < 3; ++i) {
        QComboBox* box = lstItem[size_t(i)];
        box->clear();
        box->addItem(u("(无)"), -1);
        for (const SortKey& k : captions)
            box->addItem(u(k.caption), k.data);
        // "(无)" takes index 0, so the stored item is shifted by one: item -1 selects index 0 and
        // item 2 selects index 3. keys() takes the one off again.
        box->setCurrentIndex(keys[size_t(i)].item + 1);
        (keys[size_t(i)].ascending ? optAscend : optDescend)[size_t(i)]->setChecked(true);
    }
    m_filling = false;
    updateButtons();
}

// An item is the position in the box less one, not the entry's data, so the order of
// BankSortKeys() matters. A box that is still empty has index -1 and gives -2, which the tests for
// >= 0 also read as no key.
SorterKeys dlgBankChkSort::keys() const {
    SorterKeys k;
    for (int i = 0; i < 3; ++i)
        k[size_t(i)] = {lstItem[size_t(i)]->currentIndex() - 1, optAscend[size_t(i)]->isChecked()};
    return k;
}

// keys() already contains the new choice when the clash is tested. A refused choice falls back to
// "(无)" at this position and the other two keep theirs.
void dlgBankChkSort::itemChosen(int position) {
    if (m_filling)
        return;
    const int item = lstItem[size_t(position)]->currentIndex() - 1;
    if (SortItemClashes(keys(), position, item)) {
        common::ShowInfo(u(kSorterDateClashText));
        lstItem[size_t(position)]->setCurrentIndex(0);
    }
    updateButtons();
}

// OK needs a name that is not blank and a first key. The second group opens once the first key is
// chosen, the third once the second is.
void dlgBankChkSort::updateButtons() {
    const SorterKeys k = keys();
    btnOK->setEnabled(!lstSorter->currentText().trimmed().isEmpty() && k[0].item >= 0);
    // Id 0 counts as a saved sorter only below entry 0. A name typed over the entry makes
    // selectedId() -1 and turns deletion off.
    btnDeleteSorter->setEnabled(selectedId() > 0 || (lstSorter->currentIndex() > 0 && selectedId() >= 0));
    FraSortKey[1]->setEnabled(k[0].item >= 0);
    FraSortKey[2]->setEnabled(k[1].item >= 0);
}

void dlgBankChkSort::save() {
    // A name typed over a saved sorter's entry renames that sorter.
    int id = lstSorter->currentIndex() > 0 ? lstSorter->currentData(common::kItemDataRole).toInt() : -1;
    if (lstSorter->currentIndex() > 0 && lstSorter->currentText() != lstSorter->itemText(lstSorter->currentIndex()))
        id = lstSorter->itemData(lstSorter->currentIndex(), common::kItemDataRole).toInt();
    const SorterSave saved = SaveSorter(m_db, id, lstSorter->currentText(), keys());
    ClearCurrentError();
    if (!saved.ok) {
        // A refused save keeps the dialog open and puts the focus on the key at fault, or on the
        // name when focusKey is negative.
        common::ShowInfo(saved.message);
        if (saved.focusKey >= 0)
            common::SafeSetFocus(lstItem[size_t(saved.focusKey)]);
        else
            common::SafeSetFocus(lstSorter);
        return;
    }
    // Id and tag are set before accept(), so they are ready when the caller's exec() returns.
    m_savedId = saved.sortId;
    m_tag = QStringLiteral("OK");
    accept();
}

// Entry 0 cannot be deleted. "No" is the default button, so a stray Enter deletes nothing.
void dlgBankChkSort::deleteSorter() {
    const int i = lstSorter->currentIndex();
    if (i <= 0)
        return;
    const int id = lstSorter->itemData(i, common::kItemDataRole).toInt();
    const QString name = lstSorter->itemText(i);
    if (common::ShowMessageBox(u("是否确认删除排序器'") + name + u("'?"),
                               common::MsgStyle::YesNo | common::MsgStyle::Question | common::MsgStyle::DefaultButton2,
                               u("信息提示")) != common::MsgResult::Yes)
        return;
    (void)DeleteSorter(m_db, id);
    ClearCurrentError();
    m_filling = true;
    // The Tag is emptied before the refill so that it no longer names the deleted sorter.
    lstSorter->setProperty("Tag", QString());
    (void)FillBankSorterCombo(lstSorter, m_db, false, true);
    ClearCurrentError();
    m_filling = false;
    loadKeys();
}

}  // namespace qb::cashier
