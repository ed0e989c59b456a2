#pragma once
// The query wizard "查询向导": in step 1 the user chooses the columns to
// filter on, in step 2 up to three comparisons per column joined by "与" or
// "或".  The caller sets the columns (fields), the FROM clause of its query
// (tableName, which the value lists read from) and the code column of its
// items, shows the wizard modally and, when exec() accepted, reads the
// condition: strWhere() to show, boundWhere() to run.  Cancelling leaves
// both empty.  The rules live in query_wizard.h.

#include "basedata/query_wizard.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb::basedata {

class WizFind : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 3;

    explicit WizFind(Db& db, QWidget* parent = nullptr);

    void setFields(const FieldCollection& fields) { m_fields = fields; }
    void setTableName(const QString& from) { m_tableName = from; }
    void setObjIdField(const QString& field) { m_objIdField = field; }
    QString tableName() const { return m_tableName; }

    QString strWhere() const { return m_strWhere; }
    const BoundSql& boundWhere() const { return m_bound; }
    const ConditionStore& conditions() const { return m_store; }
    int step() const { return m_step; }
    QString shownColumn() const { return m_shown; }

    QListWidget* lstAvailable() const { return m_available; }
    QListWidget* lstUsed() const { return m_used; }
    QListWidget* lstFilterFields() const { return m_filterFields; }
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnAddAll() const { return m_addAll; }
    QPushButton* btnRemove() const { return m_remove; }
    QPushButton* btnRemoveAll() const { return m_removeAll; }
    QPushButton* btnBack() const { return m_back; }
    QPushButton* btnNext() const { return m_next; }
    QPushButton* btnCancel() const { return m_cancel; }
    QGroupBox* frameColName() const { return m_frame; }
    QComboBox* lstCompare(int row) const { return m_rows[row].compare; }
    QComboBox* lstValue(int row) const { return m_rows[row].value; }
    QRadioButton* optAnd(int row) const { return m_rows[row].andOpt; }
    QRadioButton* optOr(int row) const { return m_rows[row].orOpt; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QComboBox* compare = nullptr;
        QComboBox* value = nullptr;
        QRadioButton* andOpt = nullptr;
        QRadioButton* orOpt = nullptr;
        QButtonGroup* join = nullptr;
    };

    void activate();
    void move(QListWidget* from, QListWidget* to, bool all);
    void moveItem(QListWidget* from, QListWidget* to, int row);
    void updateMoveButtons();
    void onNext();
    void onBack();
    void showColumn(const QString& caption);
    void fillValueLists(const QueryField& field);
    void saveShownRows();
    void clearRow(int row, bool enabled);
    void enableRow(int row, bool enabled);
    void fillComparisons(int row);
    void finish();

    Db& m_db;
    FieldCollection m_fields;
    QString m_tableName;
    QString m_objIdField = QStringLiteral("a.FObjID");
    QString m_strWhere;
    BoundSql m_bound;
    ConditionStore m_store;
    int m_step = 0;
    QString m_shown;
    bool m_loading = false;

    QStackedWidget* m_pages = nullptr;
    QListWidget* m_available = nullptr;
    QListWidget* m_used = nullptr;
    QListWidget* m_filterFields = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QGroupBox* m_frame = nullptr;
    std::array<Row, kRows> m_rows;
};

}  // namespace qb::basedata
