#pragma once
// The six condition rows of the posting and unposting wizards: a joint
// (且/或) from the second row on, the field, the operator and the value (a
// list of the set's voucher groups for 凭证字).  Choosing a field opens the
// next row; choosing "(无)" moves the rows below up one place.

#include "basedata/condition_builder.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;

namespace qb::period {

class ConditionRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 6;
    static constexpr int kLastRow = kRows - 1;

    ConditionRows(std::vector<conditions::QueryField> fields, QWidget* parent = nullptr);

    const std::vector<conditions::QueryField>& fields() const { return m_fields; }
    // The rows as the builder reads them.
    std::vector<conditions::FilterCondition> rows() const;
    void focusField(int row);
    void focusValue(int row);

private:
    void fieldChosen(int row);
    void operatorChosen(int row);
    void closeRow(int row);
    void setRowField(int row, int field, int op, const QString& value);

    struct Row {
        QComboBox* more = nullptr;  // rows 1..5
        QComboBox* field = nullptr;
        QComboBox* compare = nullptr;
        QLineEdit* text = nullptr;
        QComboBox* list = nullptr;
    };

    std::vector<conditions::QueryField> m_fields;
    std::array<Row, kRows> m_rows;
    bool m_inFieldClick = false;
};

}  // namespace qb::period
