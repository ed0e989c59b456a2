#pragma once
// dlgEditAcctWarning (科目预警定义): one warning definition, the account,
// item, currency and period and the twelve debit and credit limits.  In
// Add mode it stays open after each save for the next definition; in
// Modify mode it shows the list's current definition, steps through the
// list (first, previous, next, last; Page Up and Down, with Ctrl the ends)
// and closes after a save.

#include "platform/qt_fwd.h"
#include "reports/warnings/warning_definitions.h"

#include <QDialog>
#include <array>

namespace qb {
class Db;
}

namespace qb::reports {

class dlgListAcctWarning;

class dlgEditAcctWarning : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    dlgEditAcctWarning(Db& db, dlgListAcctWarning& list, Mode mode, QWidget* parent = nullptr);

    // Loads the list's current definition (Modify).
    bool loadCurrent();
    // The save of "确认"; true when written.
    bool save();
    // Movement 0 first, 1 previous, 2 next, 3 last.
    void move(int direction);
    WarningForm form() const;
    bool changed() const { return m_changed; }

    QLineEdit* txtAcctID = nullptr;
    QPushButton* btnGetAcctID = nullptr;
    QLineEdit* txtObjID = nullptr;
    QPushButton* btnGetObjID = nullptr;
    QComboBox* lstCy = nullptr;
    QSpinBox* txtPeriod = nullptr;
    std::array<QLineEdit*, 12> limitBoxes{};
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    std::array<QPushButton*, 4> btnMove{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void accountChanged();
    void updateCaption();
    void pickAccount();
    void pickItem();

    Db& m_db;
    dlgListAcctWarning& m_list;
    Mode m_mode;
    QLabel* m_itemLabel = nullptr;
    std::int64_t m_itemClass = 0;  // the item box's class
    bool m_changed = false;
    bool m_moving = false;
    bool m_loading = false;
};

// The item picker of the warning windows: the nearest item of the class,
// then the item list; refused while another picker is open.
bool PickItem(Db& db, std::int64_t& classId, QString& code, bool detailOnly);

}  // namespace qb::reports
