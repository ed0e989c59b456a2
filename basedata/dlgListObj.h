#pragma once
// The item list (caption "核算项目"): one tab per item class, the class's
// items below.  In choosing mode the caller sets the tag "SEL", the class,
// the code to stand on and whether only detail items may be chosen; a choice
// sets the tag to "OK" and leaves the code in objectID().  增加, 修改 and
// 删除 maintain the items of the current class through the customer,
// employee or generic editor, the class buttons the classes (right
// "基础资料"), also while choosing.  From a voucher cell (PickerFromVoucher)
// 增加 offers the typed code (PickerTypedCode) as the new item's code.

#include "basedata/query_wizard.h"
#include "db/lookups.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <vector>

namespace qb::basedata {

class dlgListObj : public QDialog, public db::ItemListWindow {
    Q_OBJECT
public:
    explicit dlgListObj(Db& db, QWidget* parent = nullptr);

    void setClassID(std::int32_t classId) override;
    std::int32_t currClassID() const override;
    void setObjectID(const QString& code) override;
    QString objectID() const override;
    void setNeedDetailObj(bool detailOnly) override;
    void setTag(const QString& tag) override { m_tag = tag; }
    QString tag() const override { return m_tag; }
    void setOkCaption(const QString& caption) override;
    void addObject() override { btnAddObj_Click(); }
    void repaintNow() override { repaint(); }
    void showModal() override { exec(); }

    void btnAddObj_Click();
    void btnModifyObj_Click();
    void btnDeleteObj_Click();
    void btnAddCls_Click();
    void btnModifyCls_Click();
    void btnDeleteCls_Click();
    // Runs the query wizard over the current class's columns and filters the
    // list with its condition; a cancelled wizard leaves the list as it was.
    void btnFind_Click();
    // The condition the list is filtered with, as shown ("" when none).
    QString filterText() const { return m_filterText; }

    QTabBar* tabs() const { return m_tabs; }
    QListWidget* lstObj() const { return m_list; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnAddObj() const { return m_add; }
    QPushButton* btnFind() const { return m_find; }
    // "打印(&P)...": the items of the current class as a printable list.
    QPushButton* btnPrint() const { return m_print; }
    QPushButton* btnModifyObj() const { return m_modify; }
    QPushButton* btnDeleteObj() const { return m_delete; }
    QPushButton* btnAddCls() const { return m_addCls; }
    QPushButton* btnModifyCls() const { return m_modifyCls; }
    QPushButton* btnDeleteCls() const { return m_deleteCls; }

private:
    // The class tabs read again, standing on the class when it is there.
    void loadTabs(std::int32_t classId);
    void loadClass();
    QString currentCode() const;
    void updateOk();
    void confirm();

    Db& m_db;
    QTabBar* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_addCls = nullptr;
    QPushButton* m_modifyCls = nullptr;
    QPushButton* m_deleteCls = nullptr;
    std::vector<std::int32_t> m_classes;
    QString m_tag;
    QString m_chosen;
    bool m_detailOnly = false;
    // The wizard's filter of the current class: its FROM clause, the bound
    // condition and the condition as shown.
    QString m_filterFrom;
    BoundSql m_filter;
    QString m_filterText;
};

}  // namespace qb::basedata
