#pragma once
// 固定资产资料过滤: up to nine conditions on card and balance fields,
// handed to the caller as a bound condition (sqlWhere) to append behind its
// own.  The dialog keeps its rows while hidden; result() tells whether the
// last showing ended with 确定.

#include "basedata/condition_builder.h"
#include "platform/qt_fwd.h"

#include <QDialog>

#include <cstdint>
#include <span>

namespace qb {
class Db;
}
namespace qb::conditions {
class ConditionRows;
}

namespace qb::assets {

// The fields, in list order ("(无)" first).
const std::vector<conditions::QueryField>& AssetFilterFields();

// A list value of a coded field as the filters offer it: "2—未使用".
QString CodedListValue(std::int64_t code, const QString& name);
// The names as list values coded from `first` on.
QStringList CodedListValues(const QStringList& names, int first = 0);
// The categories as list values; an unreadable list is empty.
QStringList CategoryListValues(Db& db);
// A column kept in ten-thousandths, in yuan, as the user types amounts.
QString YuanColumn(const char* column);
// The rows with the values of the given coded fields cut to their codes
// ("2—未使用" gives 2).
std::vector<conditions::FilterCondition> CodesOfListValues(std::vector<conditions::FilterCondition> rows,
                                                           std::span<const int> codedFields);

// The buttons under an asset condition list: 全部清除 (clears the rows), 确定
// (the default) and 取消, added to `layout`; 确定 and 取消 are handed back to
// be wired.
struct FilterButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
FilterButtons AddFilterButtons(QDialog& dialog, QBoxLayout& layout, conditions::ConditionRows& rows);

class dlgFAFilter : public QDialog {
public:
    explicit dlgFAFilter(QWidget* parent = nullptr);

    conditions::ConditionRows* conditionRows() const { return m_rows; }
    // The rows with the code of a list value ("2—未使用" gives 2).
    std::vector<conditions::FilterCondition> rows() const;
    // " And ( ... ) " with its parameters; empty when no row is set.
    basedata::BoundSql sqlWhere() const;
    void ok();

private:
    conditions::ConditionRows* m_rows = nullptr;
};

}  // namespace qb::assets
