#pragma once
// dlgListAutoTrans: the automatic transfer templates of the set (自动转账凭证),
// in their stored order.  The user marks templates (double-click, Space or
// Enter on a row; 全选, 清除), orders them (上移, 下移; the order is stored
// by 关闭), adds and changes them in the template editor, deletes them, and
// generates the vouchers of the marked ones.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::period {

class dlgListAutoTrans : public QDialog {
    Q_OBJECT
public:
    explicit dlgListAutoTrans(Db& db, QWidget* parent = nullptr);
    ~dlgListAutoTrans() override;

    QTreeWidget* lstTrans() const { return m_list; }
    QCheckBox* chkPeriod() const { return m_chkPeriod; }
    QPushButton* button(const char* name) const;

    void markAllTemplates(bool selected);
    void toggleMark();
    void moveTemplateRow(bool down);
    void deleteTemplate();
    void generate();
    // 关闭: stores a changed order, then closes.
    void closeList();
    // Opens the editor: "Add", or "M" on the current row.
    void openEditor(const QString& mode);
    // What the editor calls after it stored a template: the row of the id
    // gets the periods and the name, or a new row is added; it becomes
    // current.
    void templateSaved(std::int32_t id, const QString& periods, const QString& name);

    bool orderChanged() const { return m_orderChanged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadList();
    void refreshButtons();
    std::int32_t rowId(const QTreeWidgetItem* item) const;

    Db& m_db;
    QTreeWidget* m_list = nullptr;
    QCheckBox* m_chkPeriod = nullptr;
    bool m_orderChanged = false;
};

// The menu command 自动转账: the right (0, 2, 4), then the list.
void OpenAutoTransferList();

}  // namespace qb::period
