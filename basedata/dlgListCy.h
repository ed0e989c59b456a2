#pragma once
// The currency list dialog: one row per currency (code, name), the row "*"
// left out.  Confirming sets the tag to "OK" and hides the dialog; the
// caller drops it.

#include "common/pickers.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace qb {
class Db;
}

namespace qb::basedata {

class dlgListCy : public QDialog, public common::CurrencyListWindow {
    Q_OBJECT
public:
    explicit dlgListCy(Db& db, QWidget* parent = nullptr);

    int rowCount() const override;
    // The code padded to three characters, a blank and the name.
    QString rowText(int row) const override;
    int selectedRow() const override;
    void setSelectedRow(int row) override;
    QString selectedFirstColumn() const override;
    void showModal() override { exec(); }
    QString tag() const override { return m_tag; }

    QTreeWidget* lstCy() const { return m_list; }
    QPushButton* btnOK() const { return m_ok; }

private:
    void confirm();
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QString m_tag;
};

}  // namespace qb::basedata
