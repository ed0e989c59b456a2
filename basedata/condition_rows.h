#pragma once
// The condition rows of a voucher filter (posting and unposting wizards, the
// detail-ledger filter): field, operator and value per row, every row after
// the first joined to the one above by 且 or 或.  Rows open one at a time;
// choosing "(无)" in a row moves the rows below it up.  A list-valued field
// (凭证字, 币别 ...) shows a combo whose choice is copied into the value box.
// The rows are read with rows() and turned into a condition by the builder
// (basedata/condition_builder.h).

#include "basedata/condition_builder.h"
#include "platform/qt_fwd.h"

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

namespace qb::conditions {

class ConditionRows : public QWidget {
    Q_OBJECT
public:
    // The detail-ledger filter labels the joint column "逻辑："; the wizards do not.
    enum class JointCaption { Hidden, Shown };

    ConditionRows(std::vector<QueryField> fields, int rowCount, QWidget* parent = nullptr,
                  JointCaption jointCaption = JointCaption::Hidden);

    // A field with a value list shows a combo instead of the value box; the
    // chosen entry is copied into the value box, which the builder reads.
    void setValueList(int field, const QStringList& entries, int preselected);
    // F7 in a value box: the row, its field position and the box.
    void setF7Handler(std::function<void(int row, int field, QLineEdit* box)> handler);

    const std::vector<QueryField>& fields() const { return m_fields; }
    std::vector<FilterCondition> rows() const;
    int rowCount() const { return int(m_rows.size()); }

    // As the user would: choose the field, then the operator, then the value.
    void setRow(int row, int field, int op, const QString& value, bool orJoint = false);
    // Sets row 0 to "(无)" until no row is left.
    void clearAll();
    void focusField(int row);
    // The focus into the row's value (its list when the box is hidden or off).
    void focusValue(int row);
    // Before a filter is used: the first of `rows` (these rows as read, or
    // as the caller reworked them) that cannot be read takes the focus and
    // its message is shown.  True when every row reads.
    bool checkRows(const std::vector<FilterCondition>& rows);

    QComboBox* fieldCombo(int row) const { return m_rows[std::size_t(row)].field; }
    QComboBox* operatorCombo(int row) const { return m_rows[std::size_t(row)].compare; }
    QComboBox* jointCombo(int row) const { return m_rows[std::size_t(row)].more; }
    QLineEdit* valueBox(int row) const { return m_rows[std::size_t(row)].text; }
    QComboBox* valueListCombo(int row) const { return m_rows[std::size_t(row)].list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QComboBox* more = nullptr;  // none on row 0
        QComboBox* field = nullptr;
        QComboBox* compare = nullptr;
        QLineEdit* text = nullptr;
        QComboBox* list = nullptr;
    };
    void closeRow(int row);
    void fieldChosen(int row);
    void operatorChosen(int row);
    void fillValueList(int row, int field);
    bool listValued(int field) const { return m_lists.count(field) > 0; }

    std::vector<QueryField> m_fields;
    std::vector<Row> m_rows;
    std::map<int, std::pair<QStringList, int>> m_lists;
    std::function<void(int, int, QLineEdit*)> m_f7;
    bool m_inFieldClick = false;
};

}  // namespace qb::conditions
