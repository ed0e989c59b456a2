#pragma once
// The small template dialogs: "保存为模式凭证" (dlgVchTempSave), which
// stores a voucher as a new template with the fields the user ticks, and
// "模式凭证类别" (dlgEditVchTempType), which adds, renames and deletes the
// template types.  Plus the type list filler the editor shares.

#include "platform/qt_fwd.h"
#include "voucher/store/voucher_record.h"

#include <QDialog>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// "（无）" with 0, then every type by id with its FTypeID as item data.
void FillTemplateTypeList(Db& db, QComboBox* combo);

// The right of the template management (模式凭证): adding and modifying
// vouchers (object 0, 1, masks 4 and 8), asked without a message.  Whoever
// changes or deletes stored templates or their types needs it, whichever
// window the road goes through.
bool MayManageTemplates();
inline constexpr char kNoTemplateRightText[] =
    "您没有凭证新增或凭证修改的权限，不能使用模式凭证管理功能！";

class dlgVchTempSave : public QDialog {
    Q_OBJECT
public:
    explicit dlgVchTempSave(Db& db, QWidget* parent = nullptr);

    QLineEdit* txtName = nullptr;
    QComboBox* lstType = nullptr;
    QPushButton* btnEditType = nullptr;
    QCheckBox* chkDaily = nullptr;
    QListWidget* lstField = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // OK: the trimmed name must be new; without a type the user is asked.
    void confirm();
    void updateOk();
    std::int64_t typeId() const;

private:
    Db& m_db;
};

// Asks for name, type, frequent flag and fields and stores the voucher as
// a new template; false when it has no entries, the user cancels or
// storing fails (reported).
bool SaveVoucherAsTemplate(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                           QWidget* parent = nullptr);
// The same for a stored voucher; false without a message when it cannot be read.
bool SaveStoredVoucherAsTemplate(Db& db, int period, const QString& group, int number, QWidget* parent = nullptr);

class dlgEditVchTempType : public QDialog {
    Q_OBJECT
public:
    enum State { Adding = 0, Renaming = 1, Browsing = 2 };
    explicit dlgEditVchTempType(Db& db, QWidget* parent = nullptr);

    QListWidget* lstTempType = nullptr;
    QLineEdit* txtTypeName = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnCancel = nullptr;

    State state() const { return m_state; }
    void add();
    void rename();
    void cancel();
    void closeOrConfirm();
    void deleteType();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc abandons an add or a rename first; while browsing it closes.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setState(State s);
    void fill();
    std::int64_t selectedId() const;
    Db& m_db;
    State m_state = Browsing;
    bool m_loading = false;
    // Renaming and deleting types (a type's templates go with it) need the
    // template management's right; adding one does not.
    bool m_mayManage = false;
};

}  // namespace qb::voucher
