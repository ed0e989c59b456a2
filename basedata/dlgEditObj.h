#pragma once
// The generic item editor: departments (class 2) and the items of user
// classes, whose own table's properties get one box each by their kind
// (text, number, date, yes/no, amount).

#include "basedata/item_editor_base.h"

#include <vector>

namespace qb::basedata {

class dlgEditObj : public ItemEditorBase {
    Q_OBJECT
public:
    dlgEditObj(Db& db, int classId, QWidget* parent = nullptr);

    // The box of a property (by its column name); nullptr when none.
    QWidget* propertyBox(const QString& name) const;

protected:
    void fillOwn(const ItemRecord& r) override;
    void readOwn(ItemRecord& r) const override;
    QWidget* unreadableBox(QString& why) const override;

private:
    struct PropertyBox {
        QString name;
        int kind;
        QWidget* box;
    };
    std::vector<PropertyBox> m_boxes;
};

}  // namespace qb::basedata
