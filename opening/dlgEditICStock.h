#pragma once
// 存货地点: the inventory locations, added, renamed and deleted by a user who
// holds the right (90, 0, 1024).  The initial-data window offers it beside
// its location list and reads that list again afterwards.

#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QDialog>

namespace qb::opening {

class dlgEditICStock : public QDialog {
    Q_OBJECT
public:
    explicit dlgEditICStock(Db& db, QWidget* parent = nullptr);

    // Reads the locations again and selects the first.
    void FilllstICStock();
    // 删除: the selected location, after the questions.
    void deleteStock();
    // True once a location was added, renamed or deleted.
    bool changed() const { return m_changed; }

    QListWidget* lstStock = nullptr;
    QLineEdit* txtStock = nullptr;
    QPushButton* btnNewStock = nullptr;
    QPushButton* btnEditStock = nullptr;
    QPushButton* btnDeleteStock = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void UpdateStockButtons();
    void newStock();
    void editStock();

    Db& m_db;
    bool m_right = false;
    bool m_changed = false;
};

}  // namespace qb::opening
