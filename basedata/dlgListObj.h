#pragma once
// The item list (caption "核算项目"): one tab per item class, the class's
// items below.  In choosing mode the caller sets the tag "SEL", the class,
// the code to stand on and whether only detail items may be chosen; a choice
// sets the tag to "OK" and leaves the code in objectID().

#include "basedata/query_wizard.h"
#include "db/lookups.h"

#include <QDialog>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QTabBar;

namespace qb::basedata {

// The editor that adds an item of a class (customer, employee or generic
// editor), registered by the windows that own them; the new item's code, or
// "" when nothing was added.
using ItemEditorHook = std::function<QString(QWidget* parent, std::int32_t classId)>;
void SetItemEditorHook(ItemEditorHook hook);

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

private:
    void loadClass();
    void updateOk();
    void confirm();

    Db& m_db;
    QTabBar* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_find = nullptr;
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
