#pragma once
// What the three item editors share: the code, name, parent and unit boxes
// and the 确定 road (the rule's tests, the question on a repeated name, the
// write through item_maintenance.h, the log "D004001" / "D004002").  Each
// editor adds the boxes of its class and reads them into the record.

#include "basedata/item_maintenance.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb {
class Db;
}

namespace qb::basedata {

class ItemEditorBase : public QDialog {
    Q_OBJECT
public:
    // The editor of a new item (code empty: `proposedCode` is offered) or of
    // the stored item `code`.
    ItemEditorBase(Db& db, int classId, QWidget* parent);

    void setNew(const QString& proposedCode);
    // False when the item is gone.
    bool setExisting(const QString& code);
    QString savedCode() const { return m_saved; }
    ItemRecord record() const;
    // 确定: true when the item was stored (the dialog then closes).
    bool ok();

    QLineEdit* txtObjID = nullptr;
    QLineEdit* txtObjName = nullptr;
    QLineEdit* txtParentID = nullptr;  // "" a top item
    QLabel* lblParentName = nullptr;
    QLineEdit* txtUnit = nullptr;      // only for classes with quantities
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // The editor's own boxes go below the shared ones, from this row on.
    QGridLayout* grid() const { return m_grid; }
    int nextRow() const;
    // Finishes the layout (call at the end of the derived constructor).
    void finish();
    virtual void fillOwn(const ItemRecord& r) = 0;
    virtual void readOwn(ItemRecord& r) const = 0;
    // The box of a refusal the editor owns; nullptr for none.
    virtual QWidget* ownField(ItemField field) const;
    // A box of the editor holding what cannot be read (a date that is no
    // date), with the reason; nullptr when every box reads.
    virtual QWidget* unreadableBox(QString& why) const;

    Db& m_db;
    int m_classId;

private:
    void showParentName();

    QGridLayout* m_grid = nullptr;
    bool m_quantities = false;
    bool m_isNew = true;
    QString m_saved;
};

// Opens the class's editor (customers, employees, the generic editor) for a
// new item (code empty; `proposedCode` offered as its code) or the item
// `code`, modally.  The stored code, or "" when nothing was stored.
QString EditItem(QWidget* parent, Db& db, int classId, const QString& code, const QString& proposedCode = QString());

}  // namespace qb::basedata
