#pragma once
// "凭证排序": the journal's order.  The caller checks one option, shows the
// dialog and, with tag() "OK", reads the options.

#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::voucher {

class dlgVchSort : public QDialog {
    Q_OBJECT
public:
    explicit dlgVchSort(QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    // SortOrder values.
    void setOrder(int order);
    int order() const;

    QRadioButton* optNoSort = nullptr;
    QRadioButton* optSortByNum = nullptr;
    QRadioButton* optSortBySerialNum = nullptr;

private:
    QString m_tag;
};

}  // namespace qb::voucher
