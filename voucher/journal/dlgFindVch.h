#pragma once
// The voucher filter "凭证查找" / "凭证过滤": up to six condition rows
// (field, comparison, value, joined by 且/或), the posting and checking
// state, and the user's named query schemes (GLQueryScheme, type
// "凭证查询").  The dialog builds no SQL: after "确定" its tag is "OK" and
// the journal reads conditions() and the options; it stays loaded while the
// journal lives, so the next filter command shows the same state.

#include "db/query_schemes.h"
#include "platform/qt_fwd.h"
#include "voucher/journal/journal_conditions.h"
#include "voucher/journal/journal_selection.h"

#include <QDialog>
#include <array>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

inline constexpr char kNumberRequiredText[] = "请输入一个数值。";

class dlgFindVch : public QDialog {
    Q_OBJECT
public:
    explicit dlgFindVch(Db& db, QWidget* parent = nullptr);
    ~dlgFindVch() override;

    static constexpr int kRows = 6;

    // Shows the dialog modally; true when it was left with "确定".
    bool run();
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // The rows as the journal copies them: a row whose field is "(无)" (or
    // never chosen) gets field 0.
    ConditionRows conditions() const;
    // Puts rows back, up to the first whose field is 0 or less.
    void setConditions(const ConditionRows& rows);
    int postOption() const;
    int checkOption() const;
    void setPostOption(int option);
    void setCheckOption(int option);
    bool bAudit = false;

    // The current controls as scheme rows (35 rows in the stored order).
    db::QueryScheme currentScheme() const;
    // Applies the named scheme; false after "应用方案失败".
    bool applyScheme(const QString& name);
    void saveSchemeAs();  // "另存为(&A)..."
    void deleteScheme();  // "删除(&D)"
    void clearAll();      // "全部清除"

    // Controls, by their names.
    std::array<QComboBox*, kRows> lstMore{};  // [0] is nullptr
    std::array<QComboBox*, kRows> lstField{};
    std::array<QComboBox*, kRows> lstCompare{};
    std::array<QLineEdit*, kRows> txtValue{};
    std::array<QComboBox*, kRows> lstValue{};
    QGroupBox* framePost = nullptr;
    QGroupBox* frameCheck = nullptr;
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
    void fieldChosen(int row);
    void compareChosen(int row);
    void valueChosen(int row);
    void fillValueList(int row, int field);
    void activateRow(int row);
    void blankRowValue(int row);
    void fillCompareList(int row, int dataType, int select);
    // The six option buttons by their stored names, in the scheme's order.
    std::vector<std::pair<const char*, QRadioButton*>> optionButtons() const;
    void deactivateRow(int row);
    void copyRow(int from, int to);
    void onOk();
    void fillSchemes(const QString& select);
    void firstActivation();
    int fieldOf(int row) const;
    bool usesValueList(int field) const;
    QString rememberedKey() const;

    Db& m_db;
    db::QuerySchemeStore m_store;
    QString m_tag;
    bool m_activated = false;
    bool m_inFieldChoice = false;
    bool m_applying = false;
};

}  // namespace qb::voucher
