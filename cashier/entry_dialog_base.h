#pragma once
// EntryDialogBase: what the cashier's row entry dialogs share (the cash and
// bank journal dialogs, the bank statement line dialog).  It makes the boxes
// every one of them has, lays the form out from the rows a dialog names,
// and holds the common handling: the account's currency, the pickers of the
// handler and the summary (buttons and F7), Enter as Tab, F1, the
// calculator keys and the questions about a blank handler or summary.
//
// The caller sets the tag before showing: "0" add, "1" modify.  The first
// showing runs activate().  After a save the tag may read "OK" (see each
// dialog).

#include "platform/current_error.h"

#include "common/messages.h"
#include "platform/qt_fwd.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class AmountBox;
class DateBox;
class Db;
class IntegerBox;
}  // namespace qb

namespace qb::cashier {

// Names a widget (its object name) and hands it back.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The "Tag" property of a widget as text.
QString TagOf(const QWidget* w);

class EntryDialogBase : public QDialog {
    Q_OBJECT
public:
    ~EntryDialogBase() override;

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Made ready for the window's account and currency: a dialog window,
    // tagged "0" to add or "1" to modify (then OK reads 确认, Cancel 取消).
    void prepare(bool modify, const QString& account, const QString& currency);

    // The first activation (showing the dialog runs it).
    virtual void activate() = 0;
    // The save of btnOK.
    virtual void save() = 0;

    QComboBox* lstAcctID = nullptr;
    QComboBox* lstCy = nullptr;
    DateBox* txtDate = nullptr;
    IntegerBox* txtOrderID = nullptr;
    AmountBox* txtDebit = nullptr;
    AmountBox* txtCredit = nullptr;
    AmountBox* txtBalance = nullptr;
    QLineEdit* txtHandler = nullptr;
    QPushButton* btnLookObjID = nullptr;
    QLineEdit* txtExp = nullptr;
    QPushButton* btnLookExp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Made by the dialogs that have a settlement (makeSettlementBoxes).
    QComboBox* lstSettleCode = nullptr;
    QLineEdit* txtSettleNo = nullptr;

protected:
    // Makes the shared boxes; the day's order number runs 0..orderHigh.
    EntryDialogBase(Db& db, std::int64_t orderHigh, QWidget* parent);

    struct FormRow {
        const char* label;
        QWidget* box;
        const char* label2 = nullptr;
        QWidget* box2 = nullptr;
    };
    void makeSettlementBoxes();
    // The grid: the rows given (a label and its box, one or two a row), then
    // 余额, 经手人 and 摘要 with their pick buttons; OK and Cancel below.
    void layOutForm(const std::vector<FormRow>& rows);
    // Tab goes through the widgets in this order.
    void chainTabOrder(const QList<QWidget*>& order);
    // The buttons, pickers and F7 wired; the form prepared as a dialog.
    void finishForm();

    // The window title "<caption> - <account's name path>"; the currency list
    // set to the account's currency, open only to an account kept in every
    // currency.  False when the account could not be read.
    bool showAccount(const QString& caption);
    // Selects the account of the list whose code is `code` (any case).
    void selectAccount(const QString& code);
    // The first currency, or the one the list's tag names.
    void selectTaggedCurrency();
    // The stored date of the row to modify, from txtDate's tag.
    QDate taggedDate() const;
    QString currencyCode() const;
    // True (and remembered) when the date box holds a valid date other than
    // the last one seen, outside the loading of the form.
    bool dateMoved();

    // A blank handler or summary is no error: each question lets the user
    // save with the box blank (then it holds one space) or go back to it.
    bool askAboutBlanks(const char* handlerQuestion, const char* descriptionQuestion);
    // A blank handler or summary is said in a notice titled "信息提示" and
    // the box takes one space; the save goes on.
    void noteBlanks(const char* handlerNotice, const char* descriptionNotice);

    // Runs the save; nothing when the row is gone (said; the dialog hides
    // with its tag "OK").
    template <class Outcome, class Save>
    std::optional<Outcome> saveRow(Save save) {
        Outcome saved = save();
        ClearCurrentError();
        if (saved.kind == Outcome::Kind::RowGone) {
            common::ShowInfo(saved.message);
            m_tag = QStringLiteral("OK");
            hide();
            return std::nullopt;
        }
        return saved;
    }
    // After a save: the currency kept for the next showing; a modification
    // leaves with the tag "OK" (true).  An add marks the tag "OK" when
    // `markAdds`, and the dialog stays (false).
    bool finishSave(const QString& currency, bool markAdds);

    // What the handler picker puts in the box for a chosen code.
    virtual QString handlerText(const QString& code) const { return code; }
    // Enter in a box is refused (the box keeps the focus) when true.
    virtual bool enterRefused() { return false; }
    void lookUpHandler();
    void lookUpDescription();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Db& m_db;
    QString m_tag;
    int m_mode = 0;  // 0 add, 1 modify
    bool m_openingItems = false;
    bool m_firstActivation = true;
    bool m_loading = false;
    QDate m_lastDate;
};

}  // namespace qb::cashier
