#pragma once
// What the two opening-stock dialogs of an item at one location share: a
// grid of its layers or batches, 确 定 (check, save, close), 取 消 (asks to
// save what was typed), T (the next cell), and the totals the inventory
// page takes afterwards.  The caller sets strItemID and intStockID, shows
// the dialog modally and, when m_blnNeedSave is set afterwards, writes
// dblEndQty and dblEndAmt into the item's opening columns.

#include "opening/init_layers.h"
#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDialog>

namespace qb {
class EntryGrid;
}

namespace qb::opening {

class InitStockDialog : public QDialog {
    Q_OBJECT
public:
    QString strItemID;
    int intStockID = 0;
    // After a save: the item's opening quantity and amount at the location.
    double dblEndQty = 0;
    double dblEndAmt = 0;
    Money endAmount;
    // Something was typed or confirmed; the caller takes the totals only
    // when it is set.
    bool m_blnNeedSave = false;

    EntryGrid* grid() const { return m_grid; }
    // Rows read from the table when the dialog loaded (rows beyond are new).
    int loadedRows() const { return m_loaded; }

    // Reads the item's rows into the grid (done when the dialog first shows).
    void load();
    // 确 定: the checks, then the save; closes unless something refused.
    void confirm();
    // T: the next cell to the right, or the first of the next row.
    void nextCell();
    // 取 消, Esc and the close box: asks whether to save what was typed.
    void reject() override;

protected:
    InitStockDialog(Db& db, const QString& objectName, const QString& caption, QWidget* parent);

    // The grid's columns for the item's decimals, and its rows from the table;
    // the number of rows loaded, or an error.
    virtual void setUpColumns(const ItemDecimals& decimals) = 0;
    virtual Result<int> loadRows() = 0;
    // The checks before a save; false (after saying why) keeps the dialog open.
    virtual bool checkRows() { return true; }
    virtual Result<OpeningStockTotals> saveRows() = 0;
    // After an edit ended or a key was typed.
    virtual void rowsTyped() {}

    void showEvent(QShowEvent* e) override;

    Db& m_db;
    EntryGrid* m_grid = nullptr;

private:
    // Runs the save; false (after the message) when it failed.
    bool save();
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);

    QPushButton* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_tab = nullptr;
    int m_loaded = 0;
    bool m_shown = false;
};

}  // namespace qb::opening
