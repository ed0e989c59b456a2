/*
 * Extends the common item editor with one input box for each property of a user class. The
 * constructor reads the class and creates the boxes, remembering name, kind and widget in m_boxes.
 * Everything later walks that list: fillOwn moves a record's values into the boxes, unreadableBox
 * looks for a bad date, and readOwn turns the boxes back into values. The stored kind decides
 * which widget type a box is cast to, so the switches must agree with the constructor.
 */
#include "basedata/dlgEditObj.h"

#include "basedata/class_maintenance.h"
#include "basedata/maintenance_common.h"
#include "common/app_session.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qb::basedata {

dlgEditObj::dlgEditObj(Db& db, int classId, QWidget* parent) : ItemEditorBase(db, classId, parent) {
    setObjectName(QStringLiteral("dlgEditObj"));
    // Classes up to 3 get no property boxes here, so m_boxes stays empty and the loops below do
    // nothing for them.
    if (classId > 3) {
        auto cls = ReadClass(db, classId);
        int row = nextRow();
        // Both a failed read and a class that is not found leave the editor without property rows.
        if (cls && *cls)
            for (const ClassProperty& p : (*cls)->properties) {
                QWidget* box = nullptr;
                switch (p.kind) {
                case PropertyKind::Text: {
                    auto* l = new QLineEdit(this);
                    // A width of 0 or less still gives a box that takes one character.
                    l->setMaxLength(std::max(1, p.width));
                    box = l;
                    break;
                }
                case PropertyKind::Number: {
                    auto* l = new QLineEdit(this);
                    auto* v = new QDoubleValidator(l);
                    v->setNotation(QDoubleValidator::StandardNotation);
                    // The C locale fixes the decimal point as ".", whatever the user's system
                    // uses; readOwn parses with the same locale.
                    v->setLocale(QLocale::c());
                    l->setValidator(v);
                    box = l;
                    break;
                }
                case PropertyKind::Date: {
                    auto* d = new DateBox(this);
                    d->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
                    // An empty date is allowed because a property may be null.
                    d->setMayBeEmpty(true);
                    box = d;
                    break;
                }
                case PropertyKind::YesNo:
                    box = new QCheckBox(this);
                    break;
                case PropertyKind::Amount:
                    box = new AmountBox(this);
                    break;
                }
                box->setObjectName(QStringLiteral("txtProperty_") + p.name);
                auto* label = new QLabel(p.name + u8("："), this);
                label->setBuddy(box);
                grid()->addWidget(label, row, 0);
                grid()->addWidget(box, row, 1, 1, 3);
                ++row;
                // The order of m_boxes is the order of the rows, and also the order in which
                // readOwn writes the properties.
                m_boxes.push_back({p.name, int(p.kind), box});
            }
    }
    finish();
}

QWidget* dlgEditObj::propertyBox(const QString& name) const {
    for (const PropertyBox& b : m_boxes)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return b.box;
    return nullptr;
}

void dlgEditObj::fillOwn(const ItemRecord& r) {
    for (const PropertyBox& b : m_boxes) {
        // A property the record does not carry stays null, so its box is reset instead of keeping
        // the previous item's value.
        Value v = Value::null();
        for (const auto& [name, value] : r.properties)
            if (name.compare(b.name, Qt::CaseInsensitive) == 0)
                v = value;
        switch (PropertyKind(b.kind)) {
        case PropertyKind::Text:
            static_cast<QLineEdit*>(b.box)->setText(v.isNull() || v.isMissing() ? QString() : v.toText());
            break;
        case PropertyKind::Number:
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 appears as 0.3, not
            // 0.30000000000000004.
            static_cast<QLineEdit*>(b.box)->setText(v.isNull() || v.isMissing() ? QString()
                                                                                : QString::number(v.toDouble(), 'g', 15));
            break;
        case PropertyKind::Date:
            static_cast<DateBox*>(b.box)->setDate(v.isNull() || v.isMissing() ? QDate() : v.toDate());
            break;
        case PropertyKind::YesNo:
            static_cast<QCheckBox*>(b.box)->setChecked(v.toBool());
            break;
        case PropertyKind::Amount:
            static_cast<AmountBox*>(b.box)->setValue(v.isNull() || v.isMissing() ? Money() : v.toMoney());
            break;
        }
    }
}

void dlgEditObj::readOwn(ItemRecord& r) const {
    // The list is rebuilt from the boxes alone, so a property without a box does not survive in
    // the record.
    r.properties.clear();
    for (const PropertyBox& b : m_boxes) {
        Value v = Value::null();
        switch (PropertyKind(b.kind)) {
        case PropertyKind::Text: {
            const QString t = static_cast<QLineEdit*>(b.box)->text().trimmed();
            // Text of blanks only is stored as null, not as an empty string.
            v = t.isEmpty() ? Value::null() : Value(t);
            break;
        }
        case PropertyKind::Number: {
            bool ok = false;
            const double d = QLocale::c().toDouble(static_cast<QLineEdit*>(b.box)->text().trimmed(), &ok);
            // Text that does not parse becomes null: "12.50" gives 12.5, while an empty box or a
            // lone "-" gives null.
            v = ok ? Value(d) : Value::null();
            break;
        }
        case PropertyKind::Date: {
            const QDate d = static_cast<DateBox*>(b.box)->date();
            v = d.isValid() ? Value(d) : Value::null();
            break;
        }
        case PropertyKind::YesNo:
            v = Value(static_cast<QCheckBox*>(b.box)->isChecked());
            break;
        case PropertyKind::Amount:
            // There is no null branch here, unlike text, number and date: the box's value is taken
            // as it is.
            v = Value(static_cast<AmountBox*>(b.box)->value());
            break;
        }
        r.properties.emplace_back(b.name, v);
    }
}

// Needed beside readOwn, which stores null for an invalid date and cannot say that something was
// mistyped. Stops at the first bad date in row order and names its property in why.
QWidget* dlgEditObj::unreadableBox(QString& why) const {
    for (const PropertyBox& b : m_boxes)
        if (PropertyKind(b.kind) == PropertyKind::Date && !static_cast<DateBox*>(b.box)->dateAcceptable()) {
            why = b.name + u8("不是正确的日期！");
            return b.box;
        }
    return nullptr;
}

}  // namespace qb::basedata
