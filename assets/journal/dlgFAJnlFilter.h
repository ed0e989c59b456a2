#pragma once
// 固定资产变动资料过滤: up to nine conditions on the columns of the change
// documents, handed to the journal as a bound condition (sqlWhere) that it
// appends to its query.  The dialog stays loaded while the journal lives,
// so its rows are there again at the next showing; tag() is "OK" after
// 确定 and empty after 取消.

#include "basedata/condition_builder.h"

#include <QDialog>

namespace qb {
class Db;
}
namespace qb::conditions {
class ConditionRows;
}

namespace qb::assets {

// The fields, in list order ("(无)" first).
const std::vector<conditions::QueryField>& JournalFilterFields();

class dlgFAJnlFilter : public QDialog {
public:
    explicit dlgFAJnlFilter(Db& db, QWidget* parent = nullptr);

    conditions::ConditionRows* conditionRows() const { return m_rows; }
    // The rows with the code of a coded list value ("10—减少" gives 10).
    std::vector<conditions::FilterCondition> rows() const;
    // " And ( ... ) " with its parameters; empty when no row is set.
    basedata::BoundSql sqlWhere() const;
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Shows the dialog modally; true when it was left with 确定.
    bool run();
    void ok();
    void cancel();

private:
    conditions::ConditionRows* m_rows = nullptr;
    QString m_tag;
};

}  // namespace qb::assets
