#pragma once
// 过滤窗口: the condition grid of the asset list.  One condition per row: a
// field of the fixed list, a relation, a value and the logic that joins it
// to the next row (且/或).  OK gives the conditions; the asset list binds
// every value into its query.

#include "assets/reports/fa_report_options.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QStringList>
#include <utility>
#include <vector>

namespace qb {
class Db;
class PropertyGrid;
}  // namespace qb

namespace qb::assets {

inline constexpr char kNotANumberText[] = "请输入一个数值。";

struct ConditionField {
    QString sql;
    QString caption;
    int type = 10;
    bool pickList = false;
    std::vector<std::pair<QString, QString>> values;  // key, shown text
};

class dlgFilterFA : public QDialog {
    Q_OBJECT
public:
    dlgFilterFA(Db& db, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Fills the field list and the pick lists anew (each filter command).
    void prepare();
    const std::vector<ConditionField>& fields() const { return m_fields; }
    ReportConditions conditions() const { return m_conditions; }

    // What a user does in a row (tests drive these as the grid's editors do).
    void chooseField(int row, const QString& caption);
    void chooseRelation(int row, const QString& relation);
    void enterValue(int row, const QString& text);
    void chooseLogic(int row, const QString& logic);
    void deleteRow();
    void clearRows();
    void ok();

    PropertyGrid* grid = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void setUpRow(int row);
    void cellChanged(int row, int col);
    const ConditionField* fieldOfRow(int row) const;

    Db& m_db;
    QString m_tag;
    std::vector<ConditionField> m_fields;
    ReportConditions m_conditions;
    bool m_changing = false;
};

}  // namespace qb::assets
