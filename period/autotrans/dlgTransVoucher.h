#pragma once
// dlgTransVoucher: the editor of one automatic transfer template (自动转账凭证)
// as a voucher-like grid of entries under its name, voucher word and
// periods.  Modes: "Add" (every save starts a new blank template), "M" (the
// template of the given id), anything else read-only.
//
// Each entry is checked as its cells are committed; a row whose check fails
// cannot be left (its message is shown and the cell of the fault becomes
// current).  Save checks the whole template, then writes it and tells the
// list (onSaved).

#include "period/autotrans/transfer_template.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace qb {
class Db;
class EntryGrid;
class LedgerGrid;
}

namespace qb::period {

class dlgTransVoucher : public QDialog {
    Q_OBJECT
public:
    enum Col {
        ColExp = 1, ColAcct, ColItem, ColDc, ColType, ColNew, ColRatio, ColCy, ColAmountFor, ColAmount, ColQty
    };

    dlgTransVoucher(Db& db, const QString& mode, std::int32_t recurId, QWidget* parent = nullptr);
    ~dlgTransVoucher() override;

    // After a template was stored: its id, periods and name.
    std::function<void(std::int32_t, const QString&, const QString&)> onSaved;

    bool editable() const { return m_editable; }
    bool modified() const { return m_modified; }
    const TransferTemplate& currentTemplate() const { return m_tpl; }
    int GetTransInNum() const { return m_tpl.transInCount(); }

    QLineEdit* txtRecurName() const { return m_name; }
    QComboBox* lstVchGroup() const { return m_group; }
    QLineEdit* txtPeriods() const { return m_periods; }
    EntryGrid* grid() const { return m_grid; }
    QAction* action(const QString& key) const { return m_actions.value(key); }

    // The commands.
    bool saveEditedTemplate();
    void saveAs();
    void restore();
    void insertEntry();
    void deleteEntry();
    void lookup();
    void choosePeriods();
    // Print (preview false) or preview through the hidden ledger, and the
    // print set-up, under the key "dlgTransVoucher自动转账凭证".
    void printTemplate(bool preview);
    void printSetup();
    // The printed row n of the last print or preview: 1 the headings,
    // n >= 2 grid row n - 1 as it was shown when the command was given.
    QString printRowText(int row) const;
    LedgerGrid* ledger() const { return m_ledger; }
    // True when the window may close (nothing changed, or the question
    // answered Yes with a successful save, or No).
    bool confirmSaveChanges();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Account {
        bool found = false;
        QString code;
        int cls = 0;
        bool forCyNull = true;
        QString forCy;
        bool qtyAux = false;
    };
    Account account(const QString& code) const;
    void buildWindow();
    void newTemplate();
    void loadEditedTemplate();
    void showTemplate(bool withFields);
    void showRow(int row);
    void applyRowLocks(int row);
    void setCell(int row, int col, const QString& text);
    void lockCell(int row, int col, bool locked);
    QString currencyText(const QString& code) const;
    QStringList currencyChoices(int row) const;
    void cellCommitted(int row, int col);
    void rowLeft(int row, int newRow, int newCol);
    void gridKey(int& key, Qt::KeyboardModifiers modifiers);
    // Shift/Ctrl with Home, End, Left, Right: true when the key was one of
    // them (and is consumed).
    bool moveByKey(int key, Qt::KeyboardModifiers modifiers);
    // The row's edits since it was entered, taken back (Esc in the grid):
    // the stored row again.  False when the row has none to take back or
    // is a new one.
    bool undoRow();
    void noteRowEntered(int row);
    void reportTemplateError(int code, int entry);
    // The name and group typed into the template, checked; a fault is shown
    // and gives false.
    bool takeEditedTemplate();
    // Stores `tpl` (refused when another template holds its name; `ownId`
    // is the one it replaces, 0 for none) and tells the list.
    bool writeTemplate(TransferTemplate& tpl, std::int32_t ownId);
    void refreshEditState();
    // Commits the grid's edit and checks the current row: false (after the
    // message) when it cannot be left.
    bool leaveCurrentRow();
    TransferTemplateEntry& entryOf(int row) { return m_tpl.entries[size_t(row - 1)]; }
    int entryCount() const { return int(m_tpl.entries.size()); }

    Db& m_db;
    QString m_mode;
    std::int32_t m_id = 0;
    bool m_editable = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_groupVch = false;
    int m_periodsPerYear = 12;
    QString m_base;
    TransferTemplate m_tpl;
    QStringList m_cyOrder;              // GLCy order, "*" left out
    QHash<QString, QString> m_cyNames;  // upper code -> name
    QLineEdit* m_name = nullptr;
    QComboBox* m_group = nullptr;
    QLabel* m_groupLabel = nullptr;
    QLineEdit* m_periods = nullptr;
    EntryGrid* m_grid = nullptr;
    QToolBar* m_toolbar = nullptr;
    LedgerGrid* m_ledger = nullptr;
    int dataRows() const;
    // The texts a print lays out, taken from the window when it is asked
    // for: a save before printing may start a blank template.
    struct PrintedTemplate {
        QString name, periods, group;
        QStringList rows;  // grid rows 1..n, cells joined by "|"
    };
    PrintedTemplate printedTemplate() const;
    PrintedTemplate m_printed;
    QHash<QString, QAction*> m_actions;
    // The current row as it was when it was entered, for undoRow.
    int m_undoRow = 0;
    std::optional<TransferTemplateEntry> m_undoEntry;
    bool m_undoModified = false;
};

}  // namespace qb::period
