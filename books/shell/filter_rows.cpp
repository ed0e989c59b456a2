#include "books/shell/filter_rows.h"

#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/entry_form/integer_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace qb::books {

IntegerBox* FilterNumberBox(QWidget* parent, const char* name, int width) {
    auto* b = new IntegerBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMaximumWidth(width);
    return b;
}

int BoxValue(const IntegerBox* box) {
    return box->isBlank() ? 0 : int(box->value());
}

QPushButton* MakeLookButton(QWidget* parent, const char* name, bool checkable) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

bool PressLookUpOf(const QWidget* focus, const LookUpPairs& lookups) {
    for (const auto& [box, button] : lookups) {
        if (focus != box)
            continue;
        if (button->isEnabled()) {
            // A click toggles the checkable button: it arrives pressed.
            button->setChecked(false);
            button->click();
        }
        return true;
    }
    return false;
}

QCheckBox* FilterCheck(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QHBoxLayout* FilterRow(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets)
        l->addWidget(w);
    l->addStretch();
    return l;
}

OkCancelRow MakeOkCancelRow(QDialog* dialog, std::function<void()> ok, const OkCancelNames& names) {
    OkCancelRow r;
    r.ok = new QPushButton(QString::fromUtf8("确定"), dialog);
    r.ok->setObjectName(QString::fromLatin1(names.ok));
    r.ok->setDefault(true);
    r.cancel = new QPushButton(QString::fromUtf8("取消"), dialog);
    r.cancel->setObjectName(QString::fromLatin1(names.cancel));
    if (!names.cancelTakesEnter)
        r.cancel->setAutoDefault(false);
    r.row = new QHBoxLayout;
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    QObject::connect(r.ok, &QPushButton::clicked, dialog, [ok = std::move(ok)] {
        if (ok)
            ok();
    });
    QObject::connect(r.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return r;
}

QLineEdit* ItemCodeBox(QWidget* parent, const char* name, QPushButton* look, Db& db,
                       std::function<std::int32_t()> cls) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    QObject::connect(look, &QPushButton::clicked, box, [box, look, &db, cls = std::move(cls)] {
        // The button springs back; the picker opens at the typed code.
        if (!look->isChecked())
            return;
        look->setChecked(false);
        box->setFocus();
        const std::int32_t c = cls();
        if (c < 0)
            return;
        QString code = box->text().trimmed();
        bool needDetail = false;
        if (db::PickItemOfClass(db, c, code, needDetail))
            box->setText(code);
    });
    return box;
}

void ShowPeriodDates(QLabel* label, Db* db, int a, int b, int currentPeriod) {
    if (a == 0)
        a = currentPeriod;
    if (b == 0)
        b = currentPeriod;
    if (a > b)
        std::swap(a, b);
    if (db && a > 0 && b > 0 && !db::IsNaturalYearMonthly(*db)) {
        db::AccountSetCalendar calendar(*db);
        label->setText(QStringLiteral("(") + common::PeriodDateRangeCaption(calendar, 0, a, b) + QStringLiteral(")"));
        label->setVisible(true);
    } else {
        label->clear();
        label->setVisible(false);
    }
}

std::vector<BookCurrency> ListedCurrencies(const QComboBox* list) {
    std::vector<BookCurrency> out;
    for (int i = 0; i < list->count(); ++i) {
        const int d = common::GetComboItemData(list, i);
        if (d == 0 || d == 1)
            out.push_back({common::ComboItemCode(list, i), common::ComboItemName(list, i)});
    }
    return out;
}

void FillBlankPeriods(std::initializer_list<IntegerBox*> boxes, int currentPeriod) {
    for (IntegerBox* b : boxes)
        if (BoxValue(b) <= 0)
            b->setText(QString::number(currentPeriod));
}

bool PeriodsInOrder(const IntegerBox* start, const IntegerBox* end) {
    if (BoxValue(end) >= BoxValue(start))
        return true;
    common::ShowInfo(QString::fromUtf8("请重新设置会计期间上下限！"));
    return false;
}

}  // namespace qb::books
