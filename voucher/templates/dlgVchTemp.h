#pragma once
// The template list "模式凭证": manages the templates (new, change, delete,
// types) for users who may add and modify vouchers, and lets the entry
// window pick one (ShowLookup).  A multi-column list (which may hide the
// templates that are not frequent) or a tree by type.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <cstdint>
#include <functional>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgVchTemp : public QDialog {
    Q_OBJECT
public:
    // 0 manage with the tree, 1 manage with the list, 2 pick with the tree,
    // 3 pick with the list.
    enum State { ManageTree = 0, ManageList = 1, PickTree = 2, PickList = 3 };

    explicit dlgVchTemp(Db& db, QWidget* parent = nullptr);

    // Picks a template for a new voucher: true with its id when the user
    // chose one; `makeDefault` is the state of "设置为新增凭证的初始状态".
    static bool ShowLookup(Db& db, std::int64_t& id, bool& makeDefault, QWidget* parent = nullptr);

    QFrame* frameList = nullptr;
    QTreeWidget* lstVch = nullptr;
    QTreeWidget* tvTempVch = nullptr;
    QCheckBox* chkDaily = nullptr;
    QCheckBox* chkDefaultNew = nullptr;
    QPushButton* btnSwitchMode = nullptr;
    QPushButton* btnEditType = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

    State state() const { return m_state; }
    void setState(State s);
    std::int64_t chosenId() const { return m_chosen; }
    // The template selected in the list or tree, 0 for none (a type node).
    std::int64_t selectedTemplate() const;

    // A template table that cannot be read shows "账套发生错误!" and ends
    // the window (broken() then holds).
    void RefreshTemplateList(std::int64_t selectId = 0);
    bool broken() const { return m_broken; }
    // Returns Rejected at once, showing nothing, when the list could not be
    // read at load.
    int exec() override;
    void UpdateTemplateListControls();

    // Commands.
    void newTemplate();
    void modifyTemplate();
    void deleteTemplate();
    void ok();
    void closeWindow();
    void switchMode();
    void editTypes();

    // The editor the list opens; tests replace it.  (id in/out) -> stored.
    using EditorHook = std::function<bool(Db&, std::int64_t& id, bool isNew, QWidget* parent)>;
    static EditorHook SetEditorHook(EditorHook hook);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool picking() const { return m_state == PickTree || m_state == PickList; }
    bool withList() const { return m_state == ManageList || m_state == PickList; }
    // Finds the selection in the table; "数据已被他人更新。" and a refresh when gone.
    bool seekSelected(std::int64_t& id);
    // False when the templates cannot be read.
    bool fillList();
    bool fillTree();
    void activate();

    Db& m_db;
    State m_state = ManageList;
    std::int64_t m_chosen = 0;
    bool m_broken = false;
    // Picking is open to whoever enters a new voucher; adding, changing and
    // deleting templates and their types need the management's right.
    bool m_mayManage = false;
};

// The navigator's "模式凭证(&M)": needs the rights to add and to modify
// vouchers.
void OpenVoucherTemplates();

}  // namespace qb::voucher
