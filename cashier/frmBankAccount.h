#pragma once
// frmBankAccount (支票管理, 银行账号资料): the purchased cheque books on the
// book-window shell, with dlgEditBankAcnt (支票购置登记) to add and modify
// them.  The list is read again at every activation and after every change.

#include "books/shell/book_window.h"
#include "cashier/cheques.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <vector>

namespace qb::cashier {

inline constexpr char kBankAccountTitle[] = "银行账号资料";

// Add mode (no book) stays open after each "增加" for the next book, the
// purchase date kept; modify mode saves the book and closes with "OK".
class dlgEditBankAcnt : public QDialog {
    Q_OBJECT
public:
    // `book`: the book to modify (as listed), or nullptr to add.
    dlgEditBankAcnt(Db& db, const ChequeBook* book, QWidget* parent = nullptr);
    QString tag() const { return m_tag; }
    // Checks, then saves; false when the check refused (its message shown).
    bool ok();
    int added() const { return m_added; }

    QLineEdit* txtBankName = nullptr;
    QLineEdit* txtBankAcnt = nullptr;
    QComboBox* lstCy = nullptr;
    QLineEdit* txtChqNoArea = nullptr;
    QDateEdit* dateBuy = nullptr;
    QSpinBox* txtDateDiff = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Db& m_db;
    bool m_modify = false;
    ChequeBook m_original;
    QString m_tag;
    int m_added = 0;
};

class frmBankAccount : public books::BookWindow {
    Q_OBJECT
public:
    explicit frmBankAccount(Db& db, QWidget* parent = nullptr);
    ~frmBankAccount() override;

    void rebuild();
    void addBook();
    void modifyBook();
    void deleteBook();
    QString rowText(int r, QColor* back);
    const std::vector<ChequeBook>& books() const { return m_books; }
    // The book of the current row, or nullptr on the heading.
    const ChequeBook* currentBook() const;
    void resetColumnWidths();

    // Tests answer the dialogs here instead of a user (nullptr: modal).
    std::function<void(dlgEditBankAcnt&)> runDialog;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("TR040"); }
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void beforeGridPrint(LedgerGrid& source, bool preview) override;
    void afterGridPrint(LedgerGrid& source) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showDialog(dlgEditBankAcnt& dialog);

    std::vector<ChequeBook> m_books;
    bool m_layoutLoaded = false;
};

// 支票购置登记: the right (4, 0, 1024), an open window brought forward, else
// the window (log F006057: 1, 3).
void OpenChequePurchases();
frmBankAccount* OpenChequePurchasesWindow();

}  // namespace qb::cashier
