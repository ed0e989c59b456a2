/*
 * Edits up to six filter conditions as a chain without gaps: the used rows stand at the top,
 * followed by one open row without a field while there is room, and the rest are closed. Choosing
 * a field or an operator runs fieldChosen or operatorChosen, which reset the widgets to their
 * right and open, close or move up the rows below. The value is kept in the text box even while
 * the group list covers it, so rows() reads one place for both kinds of field.
 */
#include "period/condition_rows.h"

#include "db/current_db.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr int kGroupField = 2;  // 凭证字: a list of the set's voucher groups

}  // namespace

ConditionRows::ConditionRows(std::vector<conditions::QueryField> fields, QWidget* parent)
    : QWidget(parent), m_fields(std::move(fields)) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u("内容："), this), 0, 1);
    grid->addWidget(new QLabel(u("比较关系："), this), 0, 2);
    grid->addWidget(new QLabel(u("比较值："), this), 0, 3);
    QStringList groups;
    if (Db* db = db::CurrentDb()) {
        if (auto q = db->prepare("SELECT FGroup FROM GLVchGroup WHERE FGroup IS NOT NULL ORDER BY FOrder, FGroup")) {
            while (q->next().valueOr(false))
                groups << q->getText(0);
        }
    }
    for (int i = 0; i < kRows; ++i) {
        Row& r = m_rows[std::size_t(i)];
        if (i > 0) {
            r.more = new QComboBox(this);
            r.more->setObjectName(QStringLiteral("lstMore%1").arg(i));
            r.more->addItems({u("且"), u("或")});
            grid->addWidget(r.more, i + 1, 0);
        }
        r.field = new QComboBox(this);
        r.field->setObjectName(QStringLiteral("lstField%1").arg(i));
        r.compare = new QComboBox(this);
        r.compare->setObjectName(QStringLiteral("lstCompare%1").arg(i));
        r.text = new QLineEdit(this);
        r.text->setObjectName(QStringLiteral("txtValue%1").arg(i));
        r.list = new QComboBox(this);
        r.list->setObjectName(QStringLiteral("lstValue%1").arg(i));
        r.list->addItems(groups);
        r.list->hide();
        grid->addWidget(r.field, i + 1, 1);
        grid->addWidget(r.compare, i + 1, 2);
        grid->addWidget(r.text, i + 1, 3);
        // The list shares the grid cell of the text box; one of the two is hidden at a time.
        grid->addWidget(r.list, i + 1, 3);
        // activated comes from the user's choice and not from setCurrentIndex, so code that sets a
        // field or operator must call the handler itself, as setRowField does.
        connect(r.field, &QComboBox::activated, this, [this, i] { fieldChosen(i); });
        connect(r.compare, &QComboBox::activated, this, [this, i] { operatorChosen(i); });
        // Copies the list's choice into the hidden text box. Unlike activated, this signal also
        // follows changes made by code.
        connect(r.list, &QComboBox::currentTextChanged, this, [this, i](const QString& t) {
            m_rows[std::size_t(i)].text->setText(t);
        });
        // Each row starts closed and without fields; row 0 is then filled below, and a later row
        // when the one above it gets a field.
        closeRow(i);
    }
    // Row 0 offers its fields from the start.
    for (const conditions::QueryField& f : m_fields)
        m_rows[0].field->addItem(f.caption);
    m_rows[0].field->setEnabled(true);
    m_rows[0].field->setCurrentIndex(0);
    grid->setRowStretch(kRows + 1, 1);
}

void ConditionRows::focusField(int row) {
    m_rows[std::size_t(row)].field->setFocus();
}

void ConditionRows::focusValue(int row) {
    m_rows[std::size_t(row)].text->setFocus();
}

// Gives back kRows entries, used or not: a closed row has field -1, an open one without a choice
// has 0, and both have op 0. The first row has no joint box, so its orJoint is false.
std::vector<conditions::FilterCondition> ConditionRows::rows() const {
    std::vector<conditions::FilterCondition> rows;
    for (int i = 0; i < kRows; ++i) {
        const Row& r = m_rows[std::size_t(i)];
        conditions::FilterCondition c;
        c.field = r.field->currentIndex();
        c.op = r.compare->currentIndex() >= 0 ? r.compare->currentData().toInt() : 0;
        c.value = r.text->text();
        c.orJoint = r.more && r.more->currentIndex() == 1;
        rows.push_back(c);
    }
    return rows;
}

void ConditionRows::closeRow(int row) {
    Row& r = m_rows[std::size_t(row)];
    if (r.more) {
        r.more->setCurrentIndex(0);
        r.more->setEnabled(false);
    }
    r.field->clear();
    r.field->setEnabled(false);
    r.compare->clear();
    r.compare->setEnabled(false);
    r.text->clear();
    r.text->setEnabled(false);
    r.text->show();
    r.list->hide();
}

// The order matters: fieldChosen rebuilds the operators and clears the value, and operatorChosen
// may clear or replace the value again, so the value comes last. m_inFieldClick must be false
// here, or fieldChosen returns at once and the row keeps its old operators.
void ConditionRows::setRowField(int row, int field, int op, const QString& value) {
    Row& r = m_rows[std::size_t(row)];
    r.field->setCurrentIndex(field);
    fieldChosen(row);
    const int opIndex = r.compare->findData(op);
    if (opIndex >= 0)
        r.compare->setCurrentIndex(opIndex);
    operatorChosen(row);
    // The list counts as not visible while its page is hidden, so the field is tested too. A value
    // missing from the list leaves the list's choice alone but still lands in the text box.
    if (r.list->isVisible() || field == kGroupField)
        r.list->setCurrentText(value);
    r.text->setText(value);
}

void ConditionRows::fieldChosen(int row) {
    if (m_inFieldClick)
        return;
    m_inFieldClick = true;
    Row& r = m_rows[std::size_t(row)];
    const int field = r.field->currentIndex();
    // Index 0 is the "(无)" entry and -1 an empty box; both mean that the row has no condition.
    if (field < 1) {
        r.compare->clear();
        r.compare->setEnabled(false);
        r.list->hide();
        r.text->show();
        r.text->clear();
        r.text->setEnabled(false);
        if (row < kLastRow) {
            Row& next = m_rows[std::size_t(row + 1)];
            if (next.field->currentIndex() >= 1) {
                // The rows below move up one place.
                int i = row;
                // With A, 且 B, 或 C in rows 0 to 2, clearing row 0 copies B into row 0 and 或 C into
                // row 1. B's joint is dropped because row 0 has no joint box. The loop ends with i
                // = 2, the row whose content has already moved up.
                for (; i < kLastRow && m_rows[std::size_t(i + 1)].field->currentIndex() >= 1; ++i) {
                    const Row& below = m_rows[std::size_t(i + 1)];
                    const int f = below.field->currentIndex();
                    const int op = below.compare->currentData().toInt();
                    const QString v = below.text->text();
                    const int joint = below.more ? below.more->currentIndex() : 0;
                    // The guard is lifted for the nested fieldChosen inside setRowField and set
                    // again for the rest of the loop.
                    m_inFieldClick = false;
                    setRowField(i, f, op, v);
                    m_inFieldClick = true;
                    if (m_rows[std::size_t(i)].more)
                        m_rows[std::size_t(i)].more->setCurrentIndex(joint);
                }
                m_inFieldClick = false;
                // The last moved row still holds its old condition. Clearing it through
                // fieldChosen also closes the open row below it, so the chain again ends in a
                // single empty row.
                m_rows[std::size_t(i)].field->setCurrentIndex(0);
                fieldChosen(i);
                return;
            }
            // No used row follows, so the next one, which this row's field had opened, closes
            // again.
            closeRow(row + 1);
        }
        m_inFieldClick = false;
        return;
    }
    const conditions::QueryField& f = m_fields[std::size_t(field)];
    r.compare->clear();
    for (int code : conditions::OperatorsFor(f.type))
        r.compare->addItem(conditions::OperatorCaption(code), code);
    r.compare->setCurrentIndex(0);
    r.compare->setEnabled(true);
    r.text->clear();
    if (field == kGroupField) {
        r.list->show();
        r.text->hide();
        if (r.list->count() > 0) {
            r.list->setCurrentIndex(0);
            // currentTextChanged is silent when index 0 was already chosen, so the text is copied
            // by hand.
            r.text->setText(r.list->currentText());
        }
        r.list->setEnabled(true);
    } else {
        r.list->hide();
        r.text->show();
        r.text->setEnabled(true);
    }
    if (row < kLastRow) {
        Row& next = m_rows[std::size_t(row + 1)];
        // Only a closed row has no fields. Changing the field of a row in the middle therefore
        // leaves the conditions below it untouched.
        if (next.field->count() == 0) {
            next.more->setEnabled(true);
            next.more->setCurrentIndex(0);
            for (const conditions::QueryField& q : m_fields)
                next.field->addItem(q.caption);
            next.field->setCurrentIndex(0);
            next.field->setEnabled(true);
        }
    }
    m_inFieldClick = false;
}

void ConditionRows::operatorChosen(int row) {
    Row& r = m_rows[std::size_t(row)];
    const int code = r.compare->currentData().toInt();
    // The null tests take no value, so the box is emptied and locked. Going back to another
    // operator unlocks it, and for the group field the list's current entry is copied in again.
    if (code == conditions::IsNull || code == conditions::IsNotNull) {
        r.list->hide();
        r.text->show();
        r.text->clear();
        r.text->setEnabled(false);
    } else if (r.field->currentIndex() == kGroupField) {
        r.text->hide();
        r.list->show();
        if (r.list->count() > 0 && r.list->currentIndex() < 0)
            r.list->setCurrentIndex(0);
        r.text->setText(r.list->currentText());
        r.text->setEnabled(true);
    } else {
        r.text->setEnabled(true);
    }
}

}  // namespace qb::period
