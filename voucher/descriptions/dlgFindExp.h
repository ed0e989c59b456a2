#pragma once
// The standard descriptions list ("摘要"): picks a description for a summary
// and, for a user with the right (90, 0, 64), maintains the library: groups
// and descriptions are added, changed and deleted in place.  The two small
// editors write each confirmed add or change at once, in its own short
// transaction; no transaction stays open while a dialog is shown.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}

namespace qb::voucher {

// The import of description libraries (the data-exchange module installs
// it): true when descriptions arrived; the new group's name comes back for
// the imports that make one.
using DescriptionImportHook = std::function<bool(QString& groupName)>;
void SetDescriptionImportHook(DescriptionImportHook hook);

class dlgFindExp : public QDialog {
    Q_OBJECT
public:
    explicit dlgFindExp(Db& db, QWidget* parent = nullptr);

    // Maintenance mode: a double-click on a description changes it instead
    // of choosing it (Label1's tag "modify").
    void setMaintenance(bool on);
    bool maintenance() const;
    // After OK: the chosen description ("" when cancelled).
    QString chosen() const { return m_chosen; }

    QListWidget* lstExpGroup = nullptr;
    QListWidget* lstExp = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* btnAddGroup = nullptr;
    QPushButton* btnModifyGroup = nullptr;
    QPushButton* btnDeleteGroup = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The commands, as their buttons run them.
    void ok();
    void addDescription();
    void modifyDescription();
    void deleteDescription();
    void addGroup();
    void modifyGroup();
    void deleteGroup();
    void importDescriptions();

    // For the editors: the group the list shows (kAllDescriptionGroups for
    // all) and its line's text; refills the description list, selecting the
    // description `selectId` or else the line `fallbackRow` (clamped).
    std::int32_t shownGroupId() const;
    QString shownGroupName() const;
    void fillGroups(std::int32_t selectId);
    void fillDescriptions(std::int32_t selectId, int fallbackRow = -1);
    void UpdateDescriptionButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Db& m_db;
    QString m_chosen;
    bool m_mayMaintain = false;
};

// What the two editors of the list share: adding (the editor stays open for
// the next one) or changing the one with id `m_id`, the text box, the row
// of 增加/确认 and 关闭/取消, and whether a change was stored.
class DescriptionEditor : public QDialog {
    Q_OBJECT
public:
    enum class Task { Add, Modify };
    QLineEdit* txtExp = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    bool stored() const { return m_stored; }

protected:
    DescriptionEditor(Db& db, dlgFindExp& list, Task task, std::int32_t id, QWidget* parent)
        : QDialog(parent), m_db(db), m_list(list), m_task(task), m_id(id) {}

    Db& m_db;
    dlgFindExp& m_list;
    Task m_task;
    std::int32_t m_id;
    bool m_stored = false;
};

// One description ("增加摘要" / "修改摘要").
class dlgEditExp : public DescriptionEditor {
    Q_OBJECT
public:
    dlgEditExp(Db& db, dlgFindExp& list, Task task, std::int32_t descriptionId, QWidget* parent = nullptr);
    QComboBox* lstExpGroup = nullptr;
    void ok();
};

// One group ("增加摘要类别" / "修改摘要类别").
class dlgEditExpGroup : public DescriptionEditor {
    Q_OBJECT
public:
    dlgEditExpGroup(Db& db, dlgFindExp& list, Task task, std::int32_t groupId, QWidget* parent = nullptr);
    void ok();
};

// The picker that the common helpers reach: the chosen text, "" when cancelled.
QString PickDescriptionFromList();
// The maintenance road of the navigator (mnuWAdminExp).
void ShowExplanations();
// Installs the description picker of the common helpers.
void RegisterDescriptionPicker();

}  // namespace qb::voucher
