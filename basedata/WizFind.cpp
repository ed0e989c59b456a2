/*
 * Runs a two-step dialog that turns the user's choices into a filter condition. Showing it resets
 * everything and lists the field captions; step 1 moves captions between two lists, and step 2
 * edits up to three comparison rows for the column picked there. The same three rows serve every
 * column: m_shown names the one they belong to, and showColumn saves them into m_store before
 * loading the next. Finishing saves the rows on show, keeps the conditions of the columns still
 * chosen and builds the display text and the bound SQL from them. Rejecting the dialog empties
 * both results.
 */
#include "basedata/WizFind.h"

#include "common/form_helpers.h"
#include "platform/current_error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {
bool IsSex(const QString& caption) { return caption == QString::fromUtf8(kSexCaption); }

// Programmatic changes of the entry rows must not run the chain by which one
// control enables the next.
class Loading {
public:
    // The earlier value is kept and put back, so guards can nest: showColumn holds one while
    // fillComparisons and clearRow open their own, and the flag stays set until the outermost
    // ends.
    explicit Loading(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Loading() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};
}  // namespace

// Builds both pages once and wires the signals. The captions are not filled here but in
// activate(), because the caller sets the fields after construction.
WizFind::WizFind(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("WizFind"));
    setWindowTitle(QStringLiteral("查询向导"));

    // Step 1: the columns to filter on.
    auto* page0 = new QWidget;
    m_available = new QListWidget;
    m_available->setObjectName(QStringLiteral("lstAvailable"));
    m_used = new QListWidget;
    m_used->setObjectName(QStringLiteral("lstUsed"));
    m_add = new QPushButton(QStringLiteral(">"));
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_addAll = new QPushButton(QStringLiteral(">>"));
    m_addAll->setObjectName(QStringLiteral("btnAddAll"));
    m_remove = new QPushButton(QStringLiteral("<"));
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    m_removeAll = new QPushButton(QStringLiteral("<<"));
    m_removeAll->setObjectName(QStringLiteral("btnRemoveAll"));
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll}) moves->addWidget(b);
    moves->addStretch();
    auto* grid0 = new QGridLayout(page0);
    grid0->addWidget(new QLabel(QStringLiteral("请选择你想了解的属性：")), 0, 0, 1, 3);
    grid0->addWidget(new QLabel(QStringLiteral("可用属性：")), 1, 0);
    grid0->addWidget(new QLabel(QStringLiteral("查询中用到的属性：")), 1, 2);
    grid0->addWidget(m_available, 2, 0);
    grid0->addLayout(moves, 2, 1);
    grid0->addWidget(m_used, 2, 2);

    // Step 2: up to three comparisons per column.
    auto* page1 = new QWidget;
    m_filterFields = new QListWidget;
    m_filterFields->setObjectName(QStringLiteral("lstFilterFields"));
    m_frame = new QGroupBox;
    m_frame->setObjectName(QStringLiteral("FrameColName"));
    auto* rows = new QGridLayout(m_frame);
    for (int r = 0; r < kRows; ++r) {
        Row& row = m_rows[r];
        row.compare = new QComboBox;
        row.compare->setObjectName(QStringLiteral("lstCompare%1").arg(r));
        row.value = new QComboBox;
        row.value->setObjectName(QStringLiteral("lstValue%1").arg(r));
        row.value->setEditable(true);
        // Pressing Enter in the editable box would otherwise add the typed text to the list of
        // values read from the database.
        row.value->setInsertPolicy(QComboBox::NoInsert);
        row.andOpt = new QRadioButton(QStringLiteral("与"));
        row.andOpt->setObjectName(QStringLiteral("optAnd%1").arg(r));
        row.orOpt = new QRadioButton(QStringLiteral("或"));
        row.orOpt->setObjectName(QStringLiteral("optOr%1").arg(r));
        // One group per row is needed because the radio buttons of the three rows share a parent
        // widget; without groups Qt would let just one of the six be checked.
        row.join = new QButtonGroup(this);
        row.join->addButton(row.andOpt);
        row.join->addButton(row.orOpt);
        rows->addWidget(row.compare, r, 0);
        rows->addWidget(row.value, r, 1);
        rows->addWidget(row.andOpt, r, 2);
        rows->addWidget(row.orOpt, r, 3);
        rows->setColumnStretch(1, 1);

        // First link of the chain within a row: a chosen comparison opens the value box, a value
        // opens the two joins, and a join opens the next row.
        connect(row.compare, &QComboBox::activated, this, [this, r] {
            if (!m_loading) m_rows[r].value->setEnabled(true);
        });
        // editTextChanged also fires when code sets the text, so without the flag filling or
        // restoring a row would enable its joins. Deleting the text does not disable them again.
        connect(row.value, &QComboBox::editTextChanged, this, [this, r](const QString& text) {
            if (m_loading || text.isEmpty()) return;
            m_rows[r].andOpt->setEnabled(true);
            m_rows[r].orOpt->setEnabled(true);
        });
        for (QRadioButton* opt : {row.andOpt, row.orOpt})
            connect(opt, &QRadioButton::clicked, this, [this, r] {
                // The last row has no successor: with kRows 3, a click in row 2 stops here, as
                // m_rows[3] would lie outside the array.
                if (m_loading || r + 1 >= kRows) return;
                // The next row's comparison list is filled here, when it is first needed, and
                // starts with nothing chosen.
                fillComparisons(r + 1);
                m_rows[r + 1].compare->setEnabled(true);
            });
    }
    auto* grid1 = new QGridLayout(page1);
    grid1->addWidget(new QLabel(QStringLiteral("欲过滤的字段：")), 0, 0);
    grid1->addWidget(m_filterFields, 1, 0);
    grid1->addWidget(m_frame, 1, 1);
    grid1->setColumnStretch(1, 2);

    m_pages = new QStackedWidget;
    m_pages->addWidget(page0);
    m_pages->addWidget(page1);

    m_back = new QPushButton(QStringLiteral("<上一步"));
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_next = new QPushButton(QStringLiteral("下一步>"));
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { move(m_available, m_used, false); });
    connect(m_addAll, &QPushButton::clicked, this, [this] { move(m_available, m_used, true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { move(m_used, m_available, false); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { move(m_used, m_available, true); });
    connect(m_available, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { moveItem(m_available, m_used, m_available->row(item)); });
    connect(m_used, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { moveItem(m_used, m_available, m_used->row(item)); });
    // The item is null when the list loses its current item, as on clearing. The test against
    // m_shown keeps the column on show from being saved and loaded again.
    connect(m_filterFields, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->text() != m_shown) showColumn(item->text());
    });
    connect(m_next, &QPushButton::clicked, this, [this] { onNext(); });
    connect(m_back, &QPushButton::clicked, this, [this] { onBack(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // A cancelled wizard hands back no condition.
    connect(this, &QDialog::rejected, this, [this] {
        m_strWhere.clear();
        m_bound = {};
    });

    // No column is on show yet, so the rows stay disabled until showColumn opens the first one.
    for (int r = 0; r < kRows; ++r) clearRow(r, false);
    common::PrepareForm(this, common::FormFlags::Centre);
}

// A spontaneous show event comes from the window system, for example when a minimised window is
// restored; resetting then would lose what the user has entered.
void WizFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) activate();
}

// Puts the wizard back to step 1 with an empty store and empty results, so conditions do not carry
// over from one showing to the next. The fields, table name and code column set by the caller
// stay.
void WizFind::activate() {
    m_step = 0;
    m_pages->setCurrentIndex(0);
    m_back->setEnabled(false);
    m_next->setText(QStringLiteral("下一步>"));
    m_store.clear();
    m_shown.clear();
    m_strWhere.clear();
    m_bound = {};
    m_available->clear();
    m_used->clear();
    m_filterFields->clear();
    if (m_fields.isEmpty()) {
        // Queued because this runs inside the show event: the dialog is rejected once the event
        // loop is back in control, not while it is still being shown.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    m_available->addItems(m_fields.captions());
    m_available->setCurrentRow(0);
    updateMoveButtons();
}

// takeItem gives up ownership of the item and addItem takes it over, so nothing is copied or
// freed. The range check covers row -1, which currentRow() returns when nothing is current.
void WizFind::moveItem(QListWidget* from, QListWidget* to, int row) {
    if (row < 0 || row >= from->count()) return;
    to->addItem(from->takeItem(row));
    updateMoveButtons();
}

void WizFind::move(QListWidget* from, QListWidget* to, bool all) {
    if (all) {
        while (from->count() > 0) to->addItem(from->takeItem(0));
        updateMoveButtons();
        return;
    }
    moveItem(from, to, from->currentRow());
}

// Besides enabling the buttons, gives each list that has items a current row, so that a single
// move has something to act on after the previous current item has left.
void WizFind::updateMoveButtons() {
    const bool canAdd = m_available->count() > 0;
    const bool canRemove = m_used->count() > 0;
    m_add->setEnabled(canAdd);
    m_addAll->setEnabled(canAdd);
    m_remove->setEnabled(canRemove);
    m_removeAll->setEnabled(canRemove);
    if (canAdd && m_available->currentRow() < 0) m_available->setCurrentRow(0);
    if (canRemove && m_used->currentRow() < 0) m_used->setCurrentRow(0);
}

// The same button serves both steps: in step 2 it finishes, in step 1 it goes on. The filter list
// is rebuilt from the chosen columns each time, in the order they stand there.
void WizFind::onNext() {
    if (m_step == 1) {
        finish();
        return;
    }
    m_step = 1;
    m_back->setEnabled(true);
    m_filterFields->clear();
    for (int i = 0; i < m_used->count(); ++i) m_filterFields->addItem(m_used->item(i)->text());
    m_next->setText(QStringLiteral("完成"));
    m_pages->setCurrentIndex(1);
}

void WizFind::onBack() {
    if (m_step != 1) return;
    // The store keeps what was saved when the user left a column; the rows
    // on show now are cleared unsaved.
    m_step = 0;
    m_back->setEnabled(false);
    m_next->setText(QStringLiteral("下一步"));
    // Must be emptied, or picking the same column after returning to step 2 would look like no
    // change and its stored rows would not be loaded.
    m_shown.clear();
    m_frame->setTitle(QString());
    {
        Loading loading(m_loading);
        m_filterFields->clear();
    }
    for (int r = 0; r < kRows; ++r) clearRow(r, false);
    m_pages->setCurrentIndex(0);
}

// Index -1 leaves the box without a choice; addItems alone would select the first comparison, and
// the row would look as if the user had picked it.
void WizFind::fillComparisons(int row) {
    Loading loading(m_loading);
    QComboBox* box = m_rows[row].compare;
    box->clear();
    box->addItems(ComparisonTexts());
    box->setCurrentIndex(-1);
}

void WizFind::clearRow(int row, bool enabled) {
    Loading loading(m_loading);
    Row& r = m_rows[row];
    r.compare->setCurrentIndex(-1);
    r.value->setCurrentIndex(-1);
    r.value->clearEditText();
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both are cleared and restored afterwards.
    r.join->setExclusive(false);
    r.andOpt->setChecked(false);
    r.orOpt->setChecked(false);
    r.join->setExclusive(true);
    enableRow(row, enabled);
}

void WizFind::enableRow(int row, bool enabled) {
    Row& r = m_rows[row];
    for (QWidget* w : std::initializer_list<QWidget*>{r.compare, r.value, r.andOpt, r.orOpt})
        w->setEnabled(enabled);
}

// Offers the same values in all three rows. The sex column gets its two fixed texts, other columns
// the distinct values found in the caller's table; a failing step ends the reading with the values
// gathered so far.
void WizFind::fillValueLists(const QueryField& field) {
    Loading loading(m_loading);
    QStringList values;
    if (IsSex(field.caption)) {
        values << QString::fromUtf8(kMaleText) << QString::fromUtf8(kFemaleText);
    } else if (auto q = m_db.prepare(DistinctValuesSql(field, m_tableName, m_objIdField))) {
        while (q->next().valueOr(false)) values << q->getText(0);
    }
    // A list that cannot be read stays empty; the user can still type.
    if (CurrentError().code != 0) ClearCurrentError();
    for (Row& r : m_rows) {
        r.value->clear();
        r.value->addItems(values);
        // Filling an empty combo selects its first item and puts it into the edit field; both are
        // undone so that no value appears to have been typed.
        r.value->setCurrentIndex(-1);
        r.value->clearEditText();
    }
}

void WizFind::showColumn(const QString& caption) {
    // Must come before m_shown changes: the rows still hold the previous column's entries and are
    // stored under the caption in m_shown.
    saveShownRows();
    m_shown = caption;
    m_frame->setTitle(caption);
    const QueryField* field = m_fields.find(caption);
    if (field) fillValueLists(*field);

    Loading loading(m_loading);
    int restored = 0;
    if (m_store.contains(caption)) {
        for (; restored < kRows; ++restored) {
            // Conditions are keyed by caption and a number from 1, so a column's second row is its
            // caption followed by 2. The first number missing ends the restoring, which relies on
            // saveShownRows numbering without gaps.
            const QueryCondition* c = m_store.find(caption + QString::number(restored + 1));
            if (!c) break;
            Row& r = m_rows[restored];
            fillComparisons(restored);
            r.compare->setCurrentIndex(int(ComparisonTexts().indexOf(c->comparison)));
            QString shownValue = c->value.toText();
            // A Bool value is put back as one of the two sex texts the value list offers, not as
            // the value's own text.
            if (c->value.type() == Value::Type::Bool)
                shownValue = QString::fromUtf8(c->value.toBool() ? kMaleText : kFemaleText);
            r.value->setEditText(shownValue);
            // With exclusivity off, a condition without a join can leave both buttons unchecked,
            // even if the column shown before had one checked.
            r.join->setExclusive(false);
            r.andOpt->setChecked(c->join == QLatin1String("AND"));
            r.orOpt->setChecked(c->join == QLatin1String("OR"));
            r.join->setExclusive(true);
            enableRow(restored, true);
        }
    }
    for (int r = restored; r < kRows; ++r) clearRow(r, false);
    // A column without stored conditions starts with its first comparison box alone enabled; the
    // rest opens as the user fills the row.
    if (restored == 0) {
        fillComparisons(0);
        m_rows[0].compare->setEnabled(true);
    }
}

void WizFind::saveShownRows() {
    if (m_shown.isEmpty()) return;
    // The rows the user filled, numbered 1, 2, ... as they stand; a row he
    // emptied takes its condition out of the store, and a later row moves
    // up into its place, so that what is stored is what is shown.
    int stored = 0;
    // With rows 0 and 2 filled and row 1 empty, row 0 is stored as number 1 and row 2 as number 2;
    // the loop below then removes number 3.
    for (int r = 0; r < kRows; ++r) {
        const Row& row = m_rows[r];
        if (auto c = RowCondition(m_shown, stored + 1, row.compare->currentText(), row.value->currentText(),
                                  row.andOpt->isChecked(), row.orOpt->isChecked())) {
            m_store.put(*c);
            ++stored;
        }
    }
    for (int r = stored; r < kRows; ++r) m_store.remove(m_shown + QString::number(r + 1));
}

void WizFind::finish() {
    // The column on show has not been left yet, so its rows are not in the store until they are
    // saved here.
    saveShownRows();
    // Only the columns still chosen filter: one the user took back out of
    // "查询中用到的属性" cannot be seen or changed any more.  Its rows stay
    // stored, and come back when the column is chosen again.
    ConditionStore used;
    for (const QueryCondition& c : m_store.conditions())
        if (!m_filterFields->findItems(c.caption(), Qt::MatchExactly).isEmpty()) used.put(c);
    // Both forms are built from the same filtered store, so the condition shown is the one that
    // runs. accept() does not emit rejected, so they survive the closing.
    m_strWhere = WhereText(used, m_fields);
    m_bound = BoundWhere(used, m_fields);
    accept();
}

}  // namespace qb::basedata
