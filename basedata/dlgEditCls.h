#pragma once
// The class editor (caption "新增核算类别" / "修改核算类别"): a user class's
// name, whether its items carry quantities, and its properties (name, kind
// 文字/数值/日期/是否/金额, width of a text).  Properties already stored
// keep their kind; new ones are added, removed ones dropped after a question.
// Classes 1 to 3 only change their name and quantities.  确定 logs
// "D004004" (new) or "D004005" (change).

#include "basedata/class_maintenance.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::basedata {

class dlgEditCls : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditCls(Db& db, QWidget* parent = nullptr);

    void setNew();
    bool setExisting(int classId);
    int savedId() const { return m_saved; }

    // A property row: a name, the kind's index in PropertyKindNames(), the
    // width of a text.
    void addPropertyRow(const QString& name, int kind, int width = 20);
    // 增加属性: the property the boxes above the table hold, after the name
    // checks; false (and a message) when it is refused.
    bool addTypedProperty();
    void removeCurrentProperty();
    ClassRecord record() const;
    bool ok();

    QLineEdit* txtClsName = nullptr;
    QCheckBox* chkQtyAux = nullptr;
    QLineEdit* txtPropName = nullptr;
    QComboBox* lstPropKind = nullptr;
    QSpinBox* spnPropWidth = nullptr;
    QTableWidget* grdProperty = nullptr;
    QPushButton* btnAddProperty = nullptr;
    QPushButton* btnDeleteProperty = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Db& m_db;
    std::vector<ClassProperty> m_properties;  // the rows of the table
    int m_id = 0;  // 0 for a new class
    int m_saved = 0;
    int m_storedRows = 0;  // the first rows are the stored properties
    QStringList m_dropped;
};

// Shows the editor modally for a new class (0) or the class; the id stored,
// or 0 when nothing was stored.
int EditClass(QWidget* parent, Db& db, int classId);

}  // namespace qb::basedata
