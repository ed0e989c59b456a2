/*
 * Builds the cheque register's filter from condition rows, sort keys, display columns and cheque
 * states, and stores such choices as named settings. Two functions tie the widgets to the data:
 * input() reads them into a ChequeFilterInput and apply() writes one back. A showing goes through
 * loadSettingList() and applyNamed() to apply(); OK goes through GetFilterStr(), which keeps the
 * built filter in m_filter. The enabled state of btnSaveSetting doubles as the mark for unsaved
 * changes: changed() sets it, apply() clears it and ok() reads it.
 */
#include "cashier/dlgChequeFilter.h"

#include "cashier/cheques.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Buttons are made without autoDefault, so Enter in the condition grid or the setting box does not
// click one of them.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The item class and whether the cell holds a name, for the six fields
// whose value cell picks an item (F7, 查看代码).
std::pair<int, bool> pickerOf(int field) {
    // The first value is the item class, where 0 means that the field has no picker. The second is
    // true for a cell holding a name (fields 6, 8 and 15) and false for one holding a code (7, 9
    // and 16).
    switch (field) {
    case 6: return {2, true};
    case 7: return {2, false};
    case 8: return {3, true};
    case 9: return {3, false};
    case 15: return {3, true};
    case 16: return {3, false};
    default: return {0, false};
    }
}

}  // namespace

dlgChequeFilter::dlgChequeFilter(Db& db, QWidget* parent) : books::FilterDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgChequeFilter"));
    setWindowTitle(u("支票管理"));
    Tab1 = new QTabWidget(this);
    Tab1->setObjectName(QStringLiteral("Tab1"));

    // 筛选
    auto* page0 = new QWidget(Tab1);
    grid = new EntryGrid(page0);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setCols(6);
    const char* headings[] = {"(", "字段", "比较", "比较值", ")", "逻辑"};
    for (int c = 1; c <= 6; ++c)
        grid->setColHeading(c, u(headings[c - 1]));
    QStringList fields;
    // Entry 0 of the field table is not offered as a condition; checkValue() treats index 0 as no
    // field chosen.
    for (size_t i = 1; i < ChequeQueryFields().size(); ++i)
        fields << u(ChequeQueryFields()[i].caption);
    grid->setColType(1, EntryCellType::Text, 10);
    grid->setColType(2, EntryCellType::List);
    grid->setColList(2, fields, false);
    grid->setColType(3, EntryCellType::List);
    grid->setColList(3, ChequeComparisons(), false);
    grid->setColAlignment(3, 2);
    // The value cell takes its type from the row's field (setUpRow).
    grid->setColType(4, EntryCellType::Text, 50);
    // The range applies to rows whose value cell setUpRow() has turned into a number.
    grid->setColNumberRange(4, -1e11, 1e11, 2, true);
    grid->setColType(5, EntryCellType::Text, 10);
    grid->setColType(6, EntryCellType::List);
    // The empty joiner comes first so that a row can end the chain of conditions.
    grid->setColList(6, QStringList{QString()} + ChequeJoiners(), false);
    const int widths[] = {500, 1800, 900, 2400, 500, 900};
    for (int c = 1; c <= 6; ++c)
        grid->setColWidth(c, widths[c - 1]);
    grid->setEnterAction(EntryGrid::EnterAction::Next);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setMinimumSize(560, 200);
    const char* states[] = {"未核销", "已核销", "已退票"};
    auto* statesRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        chkClose[i] = new QCheckBox(u(states[i]), page0);
        chkClose[i]->setObjectName(QStringLiteral("chkClose%1").arg(i));
        statesRow->addWidget(chkClose[i]);
        connect(chkClose[i], &QCheckBox::toggled, this, [this] {
            updateOk();
            changed();
        });
    }
    // This already sends toggled while btnOK and btnSaveSetting are still null. updateOk() and
    // changed() return early in that case, and their null tests must stay as long as the buttons
    // are created later.
    chkClose[0]->setChecked(true);
    statesRow->addStretch();
    auto* l0 = new QVBoxLayout(page0);
    l0->addWidget(grid);
    l0->addLayout(statesRow);
    Tab1->addTab(page0, u("筛选(&I)"));

    // 排序
    auto* page1 = new QWidget(Tab1);
    lstField = new QListWidget(page1);
    lstField->setObjectName(QStringLiteral("lstField"));
    lstSort = new QListWidget(page1);
    lstSort->setObjectName(QStringLiteral("lstSort"));
    btnSortAdd = button(page1, "btnSortAdd", QStringLiteral(">>"));
    btnSortDel = button(page1, "btnSortDel", QStringLiteral("<<"));
    btnSortPrev = button(page1, "btnSortPrev", u("上移"));
    btnSortNext = button(page1, "btnSortNext", u("下移"));
    auto* l1 = new QGridLayout(page1);
    l1->addWidget(new QLabel(u("支票内容"), page1), 0, 0);
    l1->addWidget(new QLabel(u("排序字段"), page1), 0, 2);
    l1->addWidget(lstField, 1, 0, 4, 1);
    l1->addWidget(btnSortAdd, 1, 1);
    l1->addWidget(btnSortDel, 2, 1);
    l1->addWidget(lstSort, 1, 2, 4, 1);
    l1->addWidget(btnSortPrev, 1, 3);
    l1->addWidget(btnSortNext, 2, 3);
    Tab1->addTab(page1, u("排序(&O)"));

    // 显示
    auto* page2 = new QWidget(Tab1);
    lstDisplay = new QListWidget(page2);
    lstDisplay->setObjectName(QStringLiteral("lstDisplay"));
    btnUp = button(page2, "btnUp", u("上移"));
    btnDown = button(page2, "btnDown", u("下移"));
    auto* l2 = new QGridLayout(page2);
    l2->addWidget(new QLabel(u("显示字段"), page2), 0, 0);
    l2->addWidget(lstDisplay, 1, 0, 3, 1);
    l2->addWidget(btnUp, 1, 1);
    l2->addWidget(btnDown, 2, 1);
    Tab1->addTab(page2, u("显示(&P)"));

    lstSetting = new QComboBox(this);
    lstSetting->setObjectName(QStringLiteral("lstSetting"));
    lstSetting->setEditable(true);
    lstSetting->lineEdit()->setMaxLength(30);
    btnSaveSetting = button(this, "btnSaveSetting", u("保存"));
    btnDelSetting = button(this, "btnDelSetting", u("删除"));
    btnOK = button(this, "btnOK", u("确定"));
    btnCancel = button(this, "btnCancel", u("取消"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u("设置方案："), this));
    bottom->addWidget(lstSetting, 1);
    bottom->addWidget(btnSaveSetting);
    bottom->addWidget(btnDelSetting);
    bottom->addSpacing(24);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Tab1);
    main->addLayout(bottom);

    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(btnSaveSetting, &QPushButton::clicked, this, [this] { saveSetting(); });
    connect(btnDelSetting, &QPushButton::clicked, this, [this] { deleteSetting(); });
    connect(btnSortAdd, &QPushButton::clicked, this, [this] { sortAdd(); });
    connect(btnSortDel, &QPushButton::clicked, this, [this] { sortDel(); });
    connect(lstField, &QListWidget::itemDoubleClicked, this, [this] { sortAdd(); });
    connect(lstSort, &QListWidget::itemDoubleClicked, this, [this] { sortDel(); });
    connect(btnSortPrev, &QPushButton::clicked, this, [this] { swapSort(-1); });
    connect(btnSortNext, &QPushButton::clicked, this, [this] { swapSort(1); });
    connect(btnUp, &QPushButton::clicked, this, [this] { swapDisplay(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { swapDisplay(1); });
    connect(lstDisplay, &QListWidget::itemChanged, this, [this] { changed(); });
    // Choosing a listed setting applies it at once. Deleting is then allowed, as the box names a
    // setting from the list.
    connect(lstSetting, &QComboBox::activated, this, [this] {
        const ChequeStoredSettings stored = ReadChequeWorkstationSettings();
        applyNamed(lstSetting->currentText(), stored.versionMatches);
        btnDelSetting->setEnabled(true);
    });
    // textEdited comes from typing only, so setEditText() in applyNamed() does not pass here. A
    // typed name can be saved, but not deleted until it is chosen from the list or saved.
    connect(lstSetting->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        btnSaveSetting->setEnabled(!text.trimmed().isEmpty());
        btnDelSetting->setEnabled(false);
    });
    // Handles a finished edit that changed the cell. The value is checked before it is remembered
    // as the bank, because checkValue() may clear a cell.
    connect(grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool edited) {
        if (editing || !edited)
            return;
        changed();
        if (col == 2)
            setUpRow(row);
        if (col == 4)
            checkValue(row);
        if (col == 4 && ChequeFieldIndex(grid->text(row, 2)) == 1)
            m_bank = grid->text(row, 4).trimmed();
        // A joiner set on the last row asks for another condition: with three rows, one on row 3
        // adds row 4. A joiner on an earlier row adds nothing.
        if (col == 6 && row == grid->rows() && !grid->text(row, 6).trimmed().isEmpty()) {
            grid->setRows(grid->rows() + 1);
            setUpRow(grid->rows());
        }
    });
    // The value list is built just as the cell is entered, because it depends on the row's field
    // and, for accounts, on the bank last seen.
    connect(grid, &EntryGrid::leaveCell, this, [this](int, int, int newRow, int newCol) {
        if (newCol == 4 && newRow >= 1)
            valueListFor(newRow);
    });
    connect(grid, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers modifiers) {
        const int col = grid->activeCol();
        // Qt numbers character keys below 0x01000000 and keys such as arrows, Enter and Delete
        // from there up, so the latter pass, as do Ctrl combinations. The key comes by reference,
        // and setting it to 0 drops it: the bracket columns take only "(" and ")".
        const bool printable = key >= 0x20 && key < 0x01000000 && !(modifiers & Qt::ControlModifier);
        if (col == 1 && printable && key != Qt::Key_ParenLeft)
            key = 0;
        else if (col == 5 && printable && key != Qt::Key_ParenRight)
            key = 0;
    });
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex cell = grid->indexAt(at);
        // The clicked cell becomes active first, because the row commands and the code picker work
        // on the active cell. Model indexes count from 0 and grid cells from 1.
        if (cell.isValid())
            grid->setActiveCell(cell.row() + 1, cell.column() + 1);
        QMenu menu(this);
        QAction* insert = menu.addAction(u("插入行(&I)"));
        QAction* remove = menu.addAction(u("删除行(&D)"));
        QAction* pick = menu.addAction(u("查看代码"));
        pick->setShortcut(QKeySequence(Qt::Key_F7));
        pick->setEnabled(canPickCode());
        QAction* clear = menu.addAction(u("全部清除(&C)"));
        QAction* chosen = menu.exec(grid->viewport()->mapToGlobal(at));
        if (chosen == pick)
            pickCode();
        else if (chosen == insert)
            insertRow();
        else if (chosen == remove)
            deleteRow();
        else if (chosen == clear)
            clearAll();
    });
    // Must stay behind the creation of the widgets, since apply() writes to the grid, the lists,
    // the state boxes and the buttons. The first showing replaces these defaults through
    // loadSettingList().
    apply(DefaultChequeFilter(true, false, false));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Brings a row in line with its field: an empty comparison becomes "=", the value cell gets the
// type of the field, and a value that does not fit is dropped. Call it after the field or the
// whole row has been written.
void dlgChequeFilter::setUpRow(int row) {
    if (grid->text(row, 3).trimmed().isEmpty())
        grid->setText(row, 3, QStringLiteral("="));
    const int field = ChequeFieldIndex(grid->text(row, 2));
    if (field == 1)
        m_bank = grid->text(row, 4).trimmed();
    // The value cell by the field's kind: a date of 1950 to 2049 typed
    // year-month-day, an amount of two decimals (right-aligned), a list
    // filled when the cell is entered, else a text of at most 50.
    switch (ChequeQueryFields()[size_t(field)].kind) {
    case ChequeFieldKind::Amount:
        grid->cells().setBlockType(row, 4, row, 4, EntryCellType::Number);
        break;
    case ChequeFieldKind::Date:
        grid->cells().setBlockType(row, 4, row, 4, EntryCellType::Text, 10);
        break;
    case ChequeFieldKind::List:
        grid->cells().setBlockType(row, 4, row, 4, EntryCellType::List, 50);
        break;
    default:
        grid->cells().setBlockType(row, 4, row, 4, EntryCellType::Text, 50);
        break;
    }
    checkValue(row, false);
}

// An empty value or a row without a field passes. A good date is rewritten as yyyy-MM-dd, a good
// amount stays as typed, and other kinds are not checked. A bad date or amount is cleared; with
// say set, the user is told and put back on the cell.
void dlgChequeFilter::checkValue(int row, bool say) {
    const int field = ChequeFieldIndex(grid->text(row, 2));
    const QString typed = grid->text(row, 4).trimmed();
    if (field == 0 || typed.isEmpty())
        return;
    const ChequeFieldKind kind = ChequeQueryFields()[size_t(field)].kind;
    if (kind == ChequeFieldKind::Date) {
        const QDate d = ChequeValueDate(typed);
        if (d.isValid()) {
            grid->setText(row, 4, d.toString(QStringLiteral("yyyy-MM-dd")));
            return;
        }
        if (say)
            common::ShowInfo(u(kBadDateValueText));
    } else if (kind == ChequeFieldKind::Amount) {
        if (ChequeValueAmount(typed))
            return;
        if (say)
            common::ShowInfo(u(kBadAmountValueText));
    } else {
        return;
    }
    // A value the field cannot take is not kept (a field changed to
    // another kind drops it silently).
    grid->setText(row, 4, QString());
    if (say)
        grid->setActiveCell(row, 4);
}

void dlgChequeFilter::valueListFor(int row) {
    const int field = ChequeFieldIndex(grid->text(row, 2));
    QString list;
    switch (field) {
    case 1: list = ChequeBankList(m_db); break;
    case 2: list = ChequeAccountList(m_db, m_bank); break;
    case 3: list = CurrencyNameList(m_db); break;
    case 6: list = DepartmentNameList(m_db); break;
    case 10: list = ApplicationList(m_db); break;
    case 17:
    case 18: list = common::CurrentSession.userName; break;
    default: break;
    }
    // The list belongs to the whole value column, so it is replaced on each entry, with an empty
    // one for fields that offer no choices. Otherwise the list of the row visited before would
    // remain.
    grid->setColList(4, list, true);
}

void dlgChequeFilter::changed() {
    // While apply() fills the widgets their signals also arrive here; m_applying keeps them from
    // marking a freshly loaded setting as changed.
    if (m_applying || !btnSaveSetting)
        return;
    btnSaveSetting->setEnabled(true);
}

// At least one of the three cheque states must be ticked, otherwise OK is off.
void dlgChequeFilter::updateOk() {
    if (!btnOK)
        return;
    btnOK->setEnabled(chkClose[0]->isChecked() || chkClose[1]->isChecked() || chkClose[2]->isChecked());
}

// Takes a snapshot of the widgets as they stand, blank condition rows included. Grid row r ends up
// at index r - 1, which GetFilterStr() undoes when it places the cursor. A cell still being edited
// has to be committed first.
ChequeFilterInput dlgChequeFilter::input() const {
    ChequeFilterInput in;
    for (int r = 1; r <= grid->rows(); ++r)
        in.rows.push_back({grid->text(r, 1), grid->text(r, 2), grid->text(r, 3), grid->text(r, 4), grid->text(r, 5),
                           grid->text(r, 6)});
    for (int i = 0; i < lstField->count(); ++i)
        in.available << lstField->item(i)->text();
    for (int i = 0; i < lstSort->count(); ++i)
        in.sortKeys << lstSort->item(i)->text();
    in.displayCaptions = displayCaptions();
    in.display = displayTicks();
    in.open = chkClose[0]->isChecked();
    in.writtenOff = chkClose[1]->isChecked();
    in.returned = chkClose[2]->isChecked();
    in.currencyCodes = ChequeCurrencyCodes(m_db);
    return in;
}

void dlgChequeFilter::apply(const ChequeFilterInput& in) {
    m_applying = true;
    // The grid keeps at least one row, even for a setting without conditions. The cells are then
    // emptied so that no text of the previous setting is left.
    grid->setRows(qMax<int>(1, int(in.rows.size())));
    for (int r = 1; r <= grid->rows(); ++r)
        for (int c = 1; c <= 6; ++c)
            grid->setText(r, c, QString());
    for (size_t i = 0; i < in.rows.size(); ++i) {
        const ChequeConditionRow& row = in.rows[i];
        const QString cells[] = {row.left, row.field, row.comparison, row.value, row.right, row.joiner};
        for (int c = 1; c <= 6; ++c)
            grid->setText(int(i) + 1, c, cells[c - 1]);
        // Comes after the six cells are written, because it reads the field, the comparison and
        // the value of the row.
        setUpRow(int(i) + 1);
    }
    lstField->clear();
    lstField->addItems(in.available);
    lstSort->clear();
    lstSort->addItems(in.sortKeys);
    lstDisplay->clear();
    const QStringList captions = in.displayCaptions.isEmpty() ? ChequeDisplayCaptions() : in.displayCaptions;
    for (int i = 0; i < captions.size(); ++i) {
        auto* item = new QListWidgetItem(captions[i], lstDisplay);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Captions beyond the stored ticks are shown: with five captions and three ticks, the last
        // two come up ticked.
        const bool on = size_t(i) < in.display.size() ? in.display[size_t(i)] : true;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    chkClose[0]->setChecked(in.open);
    chkClose[1]->setChecked(in.writtenOff);
    chkClose[2]->setChecked(in.returned);
    // Selecting the first entry gives the move buttons something to work on straight away.
    for (QListWidget* l : {lstField, lstSort, lstDisplay})
        if (l->count() > 0)
            l->setCurrentRow(0);
    updateOk();
    grid->setActiveCell(1, 2);
    btnSaveSetting->setEnabled(false);
    m_applying = false;
}

QString dlgChequeFilter::settingName() const {
    return lstSetting->currentText().trimmed();
}

QStringList dlgChequeFilter::displayCaptions() const {
    QStringList out;
    for (int i = 0; i < lstDisplay->count(); ++i)
        out << lstDisplay->item(i)->text();
    return out;
}

// Runs in the same order as displayCaptions(), so index i of both describes the same column.
std::vector<bool> dlgChequeFilter::displayTicks() const {
    std::vector<bool> out;
    for (int i = 0; i < lstDisplay->count(); ++i)
        out.push_back(lstDisplay->item(i)->checkState() == Qt::Checked);
    return out;
}

bool dlgChequeFilter::GetFilterStr() {
    // Commits the cell being edited, whose text input() would otherwise miss.
    grid->endEdit(true);
    const ChequeFilter f = BuildChequeFilter(input());
    if (!f.ok) {
        if (!f.message.isEmpty()) {
            common::ShowInfo(f.message);
            Tab1->setCurrentIndex(0);
            // focusRow counts from 0 and the grid from 1, while focusColumn is already a grid
            // column. m_filter is replaced only on success, so a refused input leaves the last
            // good filter in place.
            grid->setActiveCell(f.focusRow + 1, f.focusColumn);
            grid->setFocus();
        }
        return false;
    }
    m_filter = f;
    return true;
}

void dlgChequeFilter::ok() {
    if (!GetFilterStr())
        return;
    const QString text = ChequeSettingText(input());
    // The setting's name is passed on only when nothing was changed since it was loaded or saved.
    // After choosing a setting and then adding a sort key, the name goes out empty.
    const QString name = btnSaveSetting->isEnabled() ? QString() : settingName();
    // A failure to store is reported but does not hold back the filter: the dialog is still
    // accepted.
    if (auto r = StoreChequeSetting(m_db, name, text); !r) {
        ClearCurrentError();
        common::ReportError(r.error().text);
    }
    db::WriteLog(m_db, QStringLiteral("C001001"), db::LogState::Succeeded);
    m_tag = QStringLiteral("OK");
    accept();
}

void dlgChequeFilter::cancel() {
    // The dialog can be shown repeatedly, so an "OK" from an earlier run must not survive a
    // cancel.
    m_tag.clear();
    db::WriteLog(m_db, QStringLiteral("C001001"), 4);
    reject();
}

void dlgChequeFilter::saveSetting() {
    const QString name = settingName();
    db::WriteLog(m_db, QStringLiteral("C001001"), db::LogState::Started);
    if (auto r = StoreChequeSetting(m_db, name, ChequeSettingText(input())); !r) {
        ClearCurrentError();
        common::ReportError(r.error().text);
        return;
    }
    // Reloading by name lists the new setting and leaves it selected, with saving off and deleting
    // on.
    loadSettingList(name, true);
    db::WriteLog(m_db, QStringLiteral("C001001"), db::LogState::Succeeded);
}

void dlgChequeFilter::deleteSetting() {
    db::WriteLog(m_db, QStringLiteral("C001002"), db::LogState::Started);
    auto gone = DeleteChequeSetting(m_db, settingName());
    ClearCurrentError();
    // Two tests are needed: the call can fail, and it can succeed without having deleted anything.
    // Both are logged as cancelled.
    db::WriteLog(m_db, QStringLiteral("C001002"), gone && *gone ? db::LogState::Succeeded : db::LogState::Cancelled);
    loadSettingList(QString(), false);
}

// Loads a setting in steps: a version mismatch gives the defaults, a blank name gives this
// workstation's current setting, and otherwise the named text is read. A text that is missing or
// cannot be parsed falls back to the defaults. The box shows a name only if a text was found under
// it.
void dlgChequeFilter::applyNamed(const QString& name, bool versionMatches) {
    const ChequeStoredSettings stored = ReadChequeWorkstationSettings();
    // Built before apply() runs, since apply() overwrites the state boxes read here. The defaults
    // thus keep the states ticked at the moment.
    const ChequeFilterInput defaults =
        DefaultChequeFilter(chkClose[0]->isChecked(), chkClose[1]->isChecked(), chkClose[2]->isChecked());
    if (!versionMatches) {
        apply(defaults);
        lstSetting->setEditText(QString());
        return;
    }
    if (name.trimmed().isEmpty()) {
        apply(ParseChequeSetting(stored.current).value_or(defaults));
        lstSetting->setEditText(QString());
        return;
    }
    auto text = ChequeSettingTextOf(m_db, name);
    ClearCurrentError();
    // The outer test is for a failed read, the inner one for a setting that does not exist.
    if (text && *text) {
        apply(ParseChequeSetting(**text).value_or(defaults));
        lstSetting->setEditText(name.trimmed());
    } else {
        apply(defaults);
        lstSetting->setEditText(QString());
    }
}

// With byName the given name is applied, otherwise the last one stored on this workstation; name
// is ignored then.
void dlgChequeFilter::loadSettingList(const QString& name, bool byName) {
    const ChequeStoredSettings stored = ReadChequeWorkstationSettings();
    lstSetting->clear();
    // Named settings belong to the account set; they stay listed whatever
    // this workstation stored last.
    auto names = ChequeSettingNames(m_db);
    ClearCurrentError();
    if (names)
        lstSetting->addItems(*names);
    applyNamed(byName ? name : stored.lastName, stored.versionMatches);
    btnSaveSetting->setEnabled(false);
    // Set here because applyNamed() changes the box without sending textEdited.
    btnDelSetting->setEnabled(!settingName().isEmpty());
}

void dlgChequeFilter::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // Without a stored "DefaultSetting" the builder starts from its
        // defaults.
        loadSettingList(QStringLiteral("DefaultSetting"), true);
    } else {
        // Later showings start again from what was stored last, so changes left behind by a cancel
        // are gone.
        loadSettingList(QString(), false);
    }
    Tab1->setCurrentIndex(0);
    grid->setFocus();
}

void dlgChequeFilter::insertRow() {
    // Without an active row the new one goes to the top.
    const int row = qMax(1, grid->activeRow());
    grid->insertRows(row, 1);
    setUpRow(row);
    // The new row stands before the row it pushed down, so it needs a joiner to connect the two.
    grid->setText(row, 6, u("且"));
    changed();
}

void dlgChequeFilter::deleteRow() {
    const int row = grid->activeRow();
    if (row < 1)
        return;
    // Determined before the deletion, which changes rows(). When the last row goes, the row above
    // becomes the last and its joiner would lead nowhere, so it is cleared. The grid never stays
    // without a row.
    const bool last = row == grid->rows();
    grid->deleteRows(row, 1);
    if (grid->rows() == 0) {
        grid->setRows(1);
        setUpRow(1);
    } else if (last) {
        grid->setText(grid->rows(), 6, QString());
    }
    changed();
}

// Clears the conditions only; sort keys, display columns and cheque states stay.
void dlgChequeFilter::clearAll() {
    grid->setRows(1);
    for (int c = 1; c <= 6; ++c)
        grid->setText(1, c, QString());
    setUpRow(1);
    grid->setActiveCell(1, 2);
    changed();
}

void dlgChequeFilter::sortAdd() {
    QListWidgetItem* item = lstField->currentItem();
    if (!item)
        return;
    const int row = lstField->row(item);
    lstSort->addItem(lstField->takeItem(row)->text());
    lstSort->setCurrentRow(lstSort->count() - 1);
    // The selection stays at the same position, so pressing the button repeatedly moves one field
    // after another. Taking the last of five entries, row 4, selects row 3.
    if (lstField->count() > 0)
        lstField->setCurrentRow(qMin(row, lstField->count() - 1));
    changed();
}

void dlgChequeFilter::sortDel() {
    QListWidgetItem* item = lstSort->currentItem();
    if (!item)
        return;
    const int row = lstSort->row(item);
    // takeItem() gives up the list's ownership, so the item is deleted here once its text is
    // copied.
    const QString text = lstSort->takeItem(row)->text();
    delete item;
    // Back into the available fields in table order, "核销/退票" first.
    auto indexOf = [](const QString& caption) {
        return caption == QString::fromUtf8(ChequeQueryFields()[0].caption) ? 0 : ChequeFieldIndex(caption);
    };
    int at = 0;
    // Stops at the first field that comes later in the table: with fields 1, 4 and 7 listed, field
    // 5 goes in at position 2, before 7.
    while (at < lstField->count() && indexOf(lstField->item(at)->text()) < indexOf(text))
        ++at;
    lstField->insertItem(at, text);
    lstField->setCurrentRow(at);
    if (lstSort->count() > 0)
        lstSort->setCurrentRow(qMin(row, lstSort->count() - 1));
    changed();
}

void dlgChequeFilter::swapSort(int by) {
    const int row = lstSort->currentRow();
    const int other = row + by;
    // Both rows need the test: without a selection row is -1, and a step of 1 would make other a
    // valid 0.
    if (row < 0 || other < 0 || other >= lstSort->count())
        return;
    QListWidgetItem* item = lstSort->takeItem(row);
    lstSort->insertItem(other, item);
    lstSort->setCurrentRow(other);
    changed();
}

void dlgChequeFilter::swapDisplay(int by) {
    // A moved entry takes its tick along: the register moves the column's
    // caption and its contents together.
    const int row = lstDisplay->currentRow();
    const int other = row + by;
    if (row < 0 || other < 0 || other >= lstDisplay->count())
        return;
    QListWidgetItem* item = lstDisplay->takeItem(row);
    lstDisplay->insertItem(other, item);
    lstDisplay->setCurrentRow(other);
    changed();
}

// Serves both the menu entry and pickCode(): the value cell must be active and its field must have
// an item class.
bool dlgChequeFilter::canPickCode() const {
    const int row = grid->activeRow();
    return row >= 1 && grid->activeCol() == 4 && pickerOf(ChequeFieldIndex(grid->text(row, 2))).first > 0;
}

// The picker works with codes, so for a name field the name in the cell is turned into its code
// first and the chosen code back into a name afterwards. Code fields skip both steps. If nothing
// is picked, the cell stays as it was.
void dlgChequeFilter::pickCode() {
    if (!canPickCode())
        return;
    const int row = grid->activeRow();
    const auto [cls, byName] = pickerOf(ChequeFieldIndex(grid->text(row, 2)));
    QString code = grid->text(row, 4).trimmed();
    if (byName) {
        // Several items may share a name; the lowest FObjID is taken so that the result is the
        // same each time. An unknown name starts the picker with an empty code.
        auto v = m_db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjName = ? "
                                            "ORDER BY FObjID LIMIT 1"),
                             {cls, code});
        ClearCurrentError();
        code = v && !v->isMissing() ? v->toText() : QString();
    }
    bool detail = false;
    if (!db::PickItemOfClass(m_db, cls, code, detail))
        return;
    if (byName) {
        auto v = m_db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, code});
        ClearCurrentError();
        // If the name cannot be read, the code itself is put into the cell.
        code = v && !v->isMissing() ? v->toText() : code;
    }
    grid->setText(row, 4, code);
    changed();
}

void dlgChequeFilter::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    if (event->key() == Qt::Key_F7 && grid->hasFocus() && grid->activeCol() == 4) {
        pickCode();
        return;
    }
    // Escape goes through cancel() so that the tag is cleared and the log written; QDialog's own
    // handling would only reject.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::cashier
