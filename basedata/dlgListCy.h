#pragma once
// The currency list dialog: one row per currency (code, name), the row "*"
// left out.  Confirming sets the tag to "OK" and hides the dialog; the
// caller drops it.  增加 and 修改 open the currency editor the voucher module
// installs (SetCurrencyEditorHook; without one they are not shown), 删除
// deletes an unused currency; the set's upgrade flag disables 增加 and 删除.
// Changes need the right "基础资料".

#include "common/pickers.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb {
class Db;
}

namespace qb::basedata {

// The currency editor: a new currency (code "") or the currency `code`;
// the stored code or "".
using CurrencyEditorHook = std::function<QString(QWidget* parent, Db& db, const QString& code)>;
void SetCurrencyEditorHook(CurrencyEditorHook hook);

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
    QPushButton* btnAdd() const { return m_add; }
    QPushButton* btnModify() const { return m_modify; }
    QPushButton* btnDelete() const { return m_delete; }
    // "打印(&P)...": the currencies as a printable list (dlgPrintAcct).
    QPushButton* btnPrint() const { return m_print; }

    void addCurrency();
    void modifyCurrency();
    void deleteCurrency();

private:
    void confirm();
    // The rows read again, standing on the code ("" the first row).
    void load(const QString& code);
    Db& m_db;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_print = nullptr;
    QString m_tag;
};

}  // namespace qb::basedata
