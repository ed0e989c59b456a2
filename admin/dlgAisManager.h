#pragma once
// dlgAisManager: the register of account sets as a grid; renames an entry,
// deletes it (the file stays) or points it to another file.  Changes are
// saved row by row as they are made.

#include "platform/qt_fwd.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

namespace qb {
class Db;
}

namespace qb::admin {

class dlgAisManager : public QDialog {
    Q_OBJECT
public:
    explicit dlgAisManager(QWidget* parent = nullptr);
    ~dlgAisManager() override;

    int OpenMode = 1;
    QString AisMngrDbLocation;

    // Opens the register and fills the grid (the first activation).
    void activate();

    QTableWidget* grdAis() const { return m_grid; }
    QPlainTextEdit* txtDesc() const { return m_desc; }
    QLabel* lblDbLocation() const { return m_location; }
    QPushButton* CmdDelete() const { return m_delete; }
    QPushButton* cmdBrowse() const { return m_browse; }
    QPushButton* CmdClose() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;
    // Delete and F7 on the grid, while no cell is being edited, act as the
    // buttons 删除 and 浏览 do when those are enabled.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::int32_t aisNo;
        int year;
        QString description;
    };
    void fillGrid();
    void showDescription();
    void onCellChanged(int row, int column);
    void onDelete();
    void onBrowse();

    std::unique_ptr<Db> m_register;
    std::vector<Row> m_rows;
    bool m_filling = false;
    bool m_activated = false;
    QTableWidget* m_grid = nullptr;
    QPlainTextEdit* m_desc = nullptr;
    QLabel* m_location = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The manager window over the register the manager database names.
void ShowAccountSetManager();

}  // namespace qb::admin
