#pragma once
// "工资项目": the pay items (names, kinds, order) and the calculation
// method.  The dialog works on a copy and writes PAItem and PAFormula in one
// short transaction when it is confirmed (no transaction stays open while
// it is shown); saving then offers to recalculate the current period and
// closes an open entry window, whose columns follow the items.

#include "payroll/pay_engine.h"
#include "payroll/pay_items.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>

namespace qb {
class Db;
}

namespace qb::payroll {

// The one-item editor: mode "Add" (增加 / 关闭, stays open for several
// additions) or "M" (确认 / 取消).
class dlgEditPayItem : public QDialog {
    Q_OBJECT
public:
    dlgEditPayItem(const QString& mode, std::vector<PayItem>& list, int row, QWidget* parent = nullptr);
    QComboBox* cmbItemName() const { return m_name; }
    QRadioButton* optText() const { return m_text; }
    QRadioButton* optNumber() const { return m_number; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }
    // Rows added (mode "Add"), the row changed (mode "M").
    int added() const { return m_added; }
    bool changed() const { return m_changed; }
    int row() const { return m_row; }
    // Called after each addition with the new row (the list shows it at once).
    std::function<void(int row)> onAdded;

private:
    void nameEdited();
    void confirm();

    QString m_mode;
    std::vector<PayItem>& m_list;
    int m_row;
    int m_added = 0;
    bool m_changed = false;
    QComboBox* m_name = nullptr;
    QWidget* m_kindFrame = nullptr;
    QRadioButton* m_text = nullptr;
    QRadioButton* m_number = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class dlgPayItem : public QDialog {
    Q_OBJECT
public:
    dlgPayItem(Db& db, int tab, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    QTreeWidget* lstItem() const { return m_list; }
    QPlainTextEdit* txtFormula() const { return m_formula; }
    QPushButton* button(const QString& objectName) const;
    QListWidget* lstLookItem() const { return m_look; }
    QListWidget* lstVal() const { return m_values; }
    const std::vector<PayItem>& items() const { return m_items; }
    bool listChanged() const { return m_listChanged; }
    bool methodChanged() const { return m_methodChanged; }

    // The commands, as the buttons run them.
    void addItems();
    void modifyItem();
    void deleteItem();
    void moveItem(int step);
    void commentBlock(bool comment);
    void insertText(const QString& text);
    // 引入...: the import, then the list and the method read again.
    void importMethod();
    bool save();

    void reject() override;

private:
    void load();
    void fillList(int select);
    int selectedRow() const;
    void updateButtons();
    void fillLookup();
    void lookupClicked();
    bool askHeadings(int position);

    Db& m_db;
    std::vector<PayItem> m_items;
    bool m_listChanged = false;
    bool m_offered = false;  // the list was offered to a set without items
    bool m_methodChanged = false;
    int m_lastHeading = -1;
    bool m_clearHeadings = false;
    bool m_loading = false;
    QString m_lookName;
    PayEngine m_engine;

    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_list = nullptr;
    QPlainTextEdit* m_formula = nullptr;
    QCheckBox* m_guide = nullptr;
    QWidget* m_guidePanel = nullptr;
    QListWidget* m_look = nullptr;
    QListWidget* m_values = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_set = nullptr;
    QPushButton* m_reset = nullptr;
};

// The command: the right (1, 0, 2), then the dialog on the tab (0 items,
// 1 method), modal.
void OpenPayItems(int tab);

// A question titled "信息提示" (Yes/No, question icon); true for Yes.
bool AskPayQuestion(const QString& text, bool defaultYes);

// The import of another set's items and method that 引入... runs (true when
// it replaced them); installed by the data exchange.  Without one the
// button stays disabled.
void SetPayMethodImport(std::function<bool()> import);

// Closes an open entry window (its columns follow the items); installed by
// the entry window.
void ClosePayEntryWindow();

}  // namespace qb::payroll
