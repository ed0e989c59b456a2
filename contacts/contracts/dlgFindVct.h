#pragma once
// dlgFindVct (合同查找): the contract journal's filter.  Nine condition rows
// (field, comparison, value, joined by 且/或) over 21 contract fields, the
// close state (未结束/已结束/全部) and the check state (未审核/已审核/全部),
// and the user's named query schemes (GLQueryScheme, type "合同查询"; the
// scheme shown last is remembered per user).  After "确定" the tag is "OK";
// the dialog stays loaded while the journal is open, and each refresh reads
// query().

#include "basedata/condition_builder.h"
#include "contacts/contracts/contract_rows.h"
#include "db/query_schemes.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}
namespace qb::conditions {
class ConditionRows;
}

namespace qb::contacts {

// The field list: "(无)" and the 21 contract fields.
std::vector<conditions::QueryField> ContractQueryFields();
inline constexpr int kContractCodeField = 2;  // 合同代码: F7 picks a contract
inline constexpr int kContractTypeField = 4;  // 合同类别: its value is the type id

// The bound conditions of rows over "Contract." columns (the type's value
// read from the front of its list text).
basedata::BoundSql ContractConditionSql(const std::vector<conditions::FilterCondition>& rows);

class dlgFindVct : public QDialog {
    Q_OBJECT
public:
    explicit dlgFindVct(Db& db, QWidget* parent = nullptr);
    ~dlgFindVct() override;

    static constexpr int kRows = 9;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // Modal; true when left with "确定".
    bool run();
    // The OK checks: true and the tag "OK" when every row reads.
    bool ok();

    // What the journal reads.
    ContractQuery query() const;
    basedata::BoundSql SqlWhere() const;

    db::QueryScheme currentScheme() const;
    bool applyScheme(const QString& name);
    void saveSchemeAs();
    void deleteScheme();
    void clearAll();
    // The first showing lists (and applies) the schemes; tests call it
    // without showing the dialog.
    void firstActivation();

    conditions::ConditionRows* rows = nullptr;
    QRadioButton* optUnPosted = nullptr;
    QRadioButton* optPosted = nullptr;
    QRadioButton* optAll = nullptr;
    QRadioButton* optUnChecked = nullptr;
    QRadioButton* optChecked = nullptr;
    QRadioButton* optCAll = nullptr;
    QComboBox* comboScheme = nullptr;
    QPushButton* btnSaveScheme = nullptr;
    QPushButton* btnDeleteScheme = nullptr;
    QPushButton* btnClearAll = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<std::pair<const char*, QRadioButton*>> optionButtons() const;
    void fillSchemes(const QString& select);
    QString rememberedKey() const;

    Db& m_db;
    db::QuerySchemeStore m_store;
    QString m_tag;
    bool m_activated = false;
    bool m_applying = false;
};

}  // namespace qb::contacts
