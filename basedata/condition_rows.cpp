/*
 * Shows the filter rows as widgets and hands them out as FilterCondition values. fieldChosen fills
 * a row's operators and opens the row below; operatorChosen then decides between text field, list
 * and no value. Whichever is shown, the text field holds the row's value, and rows() reads only
 * that. Filled rows stand together from the top, and clearing one moves those below it up. The
 * field and operator combos report only choices made by the user, so code that sets them must call
 * the two methods itself.
 */
#include "basedata/condition_rows.h"

#include "common/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace qb::conditions {

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

// rowCount must be at least 1, since row 0 is filled without a test. Row 0 gets no joint combo,
// which is why other methods test `more` before using it.
ConditionRows::ConditionRows(std::vector<QueryField> fields, int rowCount, QWidget* parent,
                             JointCaption jointCaption)
    : QWidget(parent), m_fields(std::move(fields)), m_rows(std::size_t(rowCount)) {
    auto* grid = new QGridLayout(this);
    if (jointCaption == JointCaption::Shown)
        grid->addWidget(new QLabel(u("逻辑："), this), 0, 0);
    grid->addWidget(new QLabel(u("内容："), this), 0, 1);
    grid->addWidget(new QLabel(u("比较关系："), this), 0, 2);
    grid->addWidget(new QLabel(u("比较值："), this), 0, 3);
    for (int i = 0; i < rowCount; ++i) {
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
        r.text->installEventFilter(this);
        r.list = new QComboBox(this);
        r.list->setObjectName(QStringLiteral("lstValue%1").arg(i));
        r.list->hide();
        grid->addWidget(r.field, i + 1, 1);
        grid->addWidget(r.compare, i + 1, 2);
        grid->addWidget(r.text, i + 1, 3);
        grid->addWidget(r.list, i + 1, 3);
        grid->setColumnStretch(3, 1);
        connect(r.field, &QComboBox::activated, this, [this, i] { fieldChosen(i); });
        connect(r.compare, &QComboBox::activated, this, [this, i] { operatorChosen(i); });
        // currentIndexChanged, unlike activated, also fires on changes made by code, so a list
        // entry picked in setRow reaches the text field too.
        connect(r.list, &QComboBox::currentIndexChanged, this, [this, i](int index) {
            Row& row = m_rows[std::size_t(i)];
            if (index < 0)
                return;
            const int data = row.list->itemData(index).toInt();
            // Entry data of 1 or more, or -1, is the value itself; otherwise the entry's text is.
            // fillValueList stores 0, so its entries go by their text.
            row.text->setText(data >= 1 || data == -1 ? QString::number(data) : row.list->itemText(index));
        });
        closeRow(i);
    }
    // Row 0 offers its fields from the start.
    for (const QueryField& f : m_fields)
        m_rows[0].field->addItem(f.caption);
    m_rows[0].field->setEnabled(true);
    m_rows[0].field->setCurrentIndex(0);
    grid->setRowStretch(rowCount + 1, 1);
}

// `field` is a position in the field list. The entries are taken up when the field is next chosen;
// a row already filled keeps the entries it has.
void ConditionRows::setValueList(int field, const QStringList& entries, int preselected) {
    m_lists[field] = {entries, preselected};
}

void ConditionRows::setF7Handler(std::function<void(int, int, QLineEdit*)> handler) {
    m_f7 = std::move(handler);
}

// Returns one value for each row, closed ones included, so indexes match the widgets. An emptied
// field combo has index -1, which the condition builder takes as the end of the filter.
std::vector<FilterCondition> ConditionRows::rows() const {
    std::vector<FilterCondition> out;
    for (const Row& r : m_rows) {
        FilterCondition c;
        c.field = r.field->currentIndex();
        c.op = r.compare->currentIndex() >= 0 ? r.compare->currentData().toInt() : 0;
        c.value = r.text->text();
        c.orJoint = r.more && r.more->currentIndex() == 1;
        out.push_back(c);
    }
    return out;
}

// Puts the row into its starting state. The emptied field combo marks it as closed, and
// fieldChosen looks for that before opening it again.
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

void ConditionRows::fillValueList(int row, int field) {
    Row& r = m_rows[std::size_t(row)];
    if (field < 0)
        return;
    // Clearing and filling would otherwise fire currentIndexChanged and write passing entries into
    // the text field. The final selection is muted too, so the text is set by hand below.
    const QSignalBlocker block(r.list);
    r.list->clear();
    auto it = m_lists.find(field);
    if (it == m_lists.end())
        return;
    for (const QString& e : it->second.first)
        r.list->addItem(e, 0);
    if (r.list->count() > 0) {
        const int pre = it->second.second;
        r.list->setCurrentIndex(pre >= 0 && pre < r.list->count() ? pre : 0);
        r.text->setText(r.list->currentText());
    }
}

// Fills a row in the order a user would: field, operator, value. fieldChosen resets the other two,
// so they must follow it. Rows have to be set from the top down, because a row's field combo is
// empty until the row above has a field.
void ConditionRows::setRow(int row, int field, int op, const QString& value, bool orJoint) {
    Row& r = m_rows[std::size_t(row)];
    if (r.more)
        r.more->setCurrentIndex(orJoint ? 1 : 0);
    r.field->setCurrentIndex(field);
    fieldChosen(row);
    const int opIndex = r.compare->findData(op);
    // An operator the field does not offer leaves the first one selected.
    if (opIndex >= 0)
        r.compare->setCurrentIndex(opIndex);
    operatorChosen(row);
    if (listValued(field) && op != IsNull && op != IsNotNull) {
        const int at = r.list->findText(value);
        if (at >= 0)
            r.list->setCurrentIndex(at);
    }
    if (op != IsNull && op != IsNotNull)
        r.text->setText(value);
}

void ConditionRows::fieldChosen(int row) {
    if (m_inFieldClick)
        return;
    // While this is set a nested call returns at once. Each way out has to clear it, or later
    // choices would be ignored.
    m_inFieldClick = true;
    const int last = rowCount() - 1;
    Row& r = m_rows[std::size_t(row)];
    const int field = r.field->currentIndex();
    if (field < 1) {
        r.compare->clear();
        r.compare->setEnabled(false);
        r.list->hide();
        r.text->show();
        r.text->clear();
        r.text->setEnabled(false);
        if (row < last) {
            if (m_rows[std::size_t(row + 1)].field->currentIndex() >= 1) {
                // The rows below move up one place.
                int i = row;
                // With A, B and C in rows 0 to 2, clearing row 0 copies B to row 0 and C to row 1.
                // The call after the loop then empties row 2 and closes row 3, if there is one.
                for (; i < last && m_rows[std::size_t(i + 1)].field->currentIndex() >= 1; ++i) {
                    const Row& below = m_rows[std::size_t(i + 1)];
                    const int f = below.field->currentIndex();
                    const int op = below.compare->currentData().toInt();
                    const QString v = below.text->text();
                    const bool orJoint = below.more && below.more->currentIndex() == 1;
                    // Lifted because setRow itself relies on fieldChosen to fill the operators.
                    m_inFieldClick = false;
                    setRow(i, f, op, v, i > 0 ? orJoint : false);
                    m_inFieldClick = true;
                    if (i > 0 && m_rows[std::size_t(i)].more)
                        m_rows[std::size_t(i)].more->setCurrentIndex(orJoint ? 1 : 0);
                }
                m_inFieldClick = false;
                m_rows[std::size_t(i)].field->setCurrentIndex(0);
                fieldChosen(i);
                return;
            }
            closeRow(row + 1);
        }
        m_inFieldClick = false;
        return;
    }
    const QueryField& f = m_fields[std::size_t(field)];
    r.compare->clear();
    for (int code : OperatorsFor(f.type))
        r.compare->addItem(OperatorCaption(code), code);
    r.compare->setCurrentIndex(0);
    r.compare->setEnabled(true);
    // Must come before fillValueList, which may put the preselected entry into the text.
    r.text->clear();
    fillValueList(row, field);
    if (listValued(field)) {
        r.list->show();
        r.list->setEnabled(true);
        r.text->hide();
        r.text->setEnabled(true);
    } else {
        r.list->hide();
        r.text->show();
        r.text->setEnabled(true);
    }
    if (row < last) {
        Row& next = m_rows[std::size_t(row + 1)];
        // Only a closed row is opened; one already open keeps its input when the field above it
        // changes.
        if (next.field->count() == 0) {
            next.more->setEnabled(true);
            next.more->setCurrentIndex(0);
            for (const QueryField& q : m_fields)
                next.field->addItem(q.caption);
            next.field->setCurrentIndex(0);
            next.field->setEnabled(true);
        }
    }
    m_inFieldClick = false;
}

// Operators without a value clear and lock the text field. Leaving them takes the list's current
// entry again, while a plain text field keeps what was typed when one comparison replaces another.
void ConditionRows::operatorChosen(int row) {
    Row& r = m_rows[std::size_t(row)];
    if (r.compare->currentIndex() < 0)
        return;
    const int code = r.compare->currentData().toInt();
    if (code == IsNull || code == IsNotNull) {
        r.list->hide();
        r.text->show();
        r.text->clear();
        r.text->setEnabled(false);
    } else if (listValued(r.field->currentIndex())) {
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

void ConditionRows::clearAll() {
    // Each pass empties row 0 and moves the others up, so three filled rows take three passes. The
    // guard bounds the loop should row 0 stay filled.
    for (int guard = 0; guard <= rowCount() && m_rows[0].field->currentIndex() >= 1; ++guard) {
        m_rows[0].field->setCurrentIndex(0);
        fieldChosen(0);
    }
}

void ConditionRows::focusField(int row) {
    m_rows[std::size_t(row)].field->setFocus();
}

void ConditionRows::focusValue(int row) {
    Row& r = m_rows[std::size_t(row)];
    if (r.text->isVisible() && r.text->isEnabled())
        r.text->setFocus();
    else if (r.list->isVisibleTo(this))
        r.list->setFocus();
    else
        r.text->setFocus();
}

// `rows` must be in the order rows() returns, since the index of the bad one also picks the widget
// to focus.
bool ConditionRows::checkRows(const std::vector<FilterCondition>& rows) {
    QString message;
    const int bad = FirstInvalidRow(m_fields, rows, &message);
    if (bad < 0)
        return true;
    focusValue(bad);
    common::ShowInfo(message);
    return false;
}

bool ConditionRows::eventFilter(QObject* watched, QEvent* event) {
    // The constructor puts the filter on the text fields only, so F7 in a combo does not come
    // here. With a handler set the key is consumed; without one it goes on as usual.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7 && m_f7) {
        for (int i = 0; i < rowCount(); ++i) {
            if (m_rows[std::size_t(i)].text == watched) {
                m_f7(i, m_rows[std::size_t(i)].field->currentIndex(), m_rows[std::size_t(i)].text);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qb::conditions
