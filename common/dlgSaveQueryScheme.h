#pragma once
// The name dialog "保存方案": asks for the name under which a query dialog
// saves its current filter as a scheme.  The caller sets the kind of scheme
// (shown in front of "另存为：", such as "查询方案") and the proposed name,
// shows the dialog modally and reads tag(): "OK" with the chosen name in
// schemeName(), or "" when cancelled (the name is then empty too).

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <optional>

namespace qb::common {

inline constexpr char kSchemeNameRequiredText[] = "方案名称必须填写";

// Shows the dialog for a scheme of `type` proposing `proposed`; the chosen
// name as typed, or nullopt when the user cancels.
std::optional<QString> AskSchemeName(QWidget* parent, const QString& type, const QString& proposed);

class dlgSaveQueryScheme : public QDialog {
    Q_OBJECT
public:
    explicit dlgSaveQueryScheme(QWidget* parent = nullptr);

    void setSchemeType(const QString& type) { m_strSchemeType = type; }
    QString schemeType() const { return m_strSchemeType; }
    // In: the proposed name; out: the chosen name, as typed.
    void setSchemeName(const QString& name) { m_strSchemeName = name; }
    QString schemeName() const { return m_strSchemeName; }
    QString tag() const { return m_tag; }

    QLabel* lblName() const { return m_label; }
    QLineEdit* txtName() const { return m_name; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onOk();
    void onCancel();

    QLabel* m_label = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_strSchemeType;
    QString m_strSchemeName;
    QString m_tag;
};

}  // namespace qb::common
