#pragma once
// The list windows and editors of the two fixed-asset code tables:
// 固定资产类别 (dlgListFAGroup, dlgEditFAGroup) and 固定资产变动方式
// (dlgListAlter, dlgEditAlter).  A list adds, changes and deletes through
// its editor; an editor that adds stays open for the next row, one that
// changes closes after its save.

#include "assets/code_tables.h"
#include "platform/qt_fwd.h"
#include "platform/result.h"

#include <QDialog>
#include <utility>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// What the two lists share: their entries by name (with their ids), the
// buttons 增加..., 修改..., 删除 and the closing one, and the commands, each
// logged under the table's operation ids (prefix + "001" add, "002" modify,
// "003" delete).
class FACodeList : public QDialog {
public:
    QListWidget* list() const { return m_list; }
    // The id of the entry chosen when the list closes, 0 for none.
    int chosenId() const;
    void add();
    void modify();
    void remove();
    // The editor's save: the entry of the id takes the name, or is added
    // and chosen.
    void saved(int id, const QString& name);

protected:
    // `table` names the table in the window's title and its messages.
    FACodeList(Db& db, const char* objectName, const QString& table, const char* logPrefix, QWidget* parent);
    // The list (below what `left` holds already) and the buttons.
    void build(QBoxLayout* layout, QBoxLayout* left, const char* listName, const QString& closeText);
    // The entries, the first one chosen.
    void fill(const std::vector<std::pair<int, QString>>& entries);
    virtual void openEditor(int id) = 0;
    virtual Result<DeleteEnd> deleteEntry(int id) = 0;
    virtual bool deletable(int) const { return true; }
    virtual void selectionChanged() {}

    Db& m_db;
    QListWidget* m_list = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;

private:
    QString m_table;
    QString m_log;
};

class dlgListFAGroup : public FACodeList {
public:
    explicit dlgListFAGroup(Db& db, QWidget* parent = nullptr);

private:
    void reload();
    void selectionChanged() override;
    void openEditor(int id) override;
    Result<DeleteEnd> deleteEntry(int id) override;
    bool deletable(int id) const override;
};

class dlgEditFAGroup : public QDialog {
public:
    // id 0: adding.
    dlgEditFAGroup(Db& db, int id, dlgListFAGroup* list, QWidget* parent = nullptr);

    void ok();
    QLineEdit* nameBox() const { return m_name; }
    QComboBox* methodList() const { return m_method; }
    QLineEdit* rateBox() const { return m_rate; }

private:
    Db& m_db;
    int m_id = 0;
    dlgListFAGroup* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_rate = nullptr;
};

class dlgListAlter : public FACodeList {
public:
    explicit dlgListAlter(Db& db, QWidget* parent = nullptr);

    // 0 the addition methods, 1 the reduction methods.
    void setMode(int mode);
    int mode() const { return m_mode; }

private:
    void reload();
    void openEditor(int id) override;
    Result<DeleteEnd> deleteEntry(int id) override;

    int m_mode = -1;
    QRadioButton* m_modes[2] = {};
};

class dlgEditAlter : public QDialog {
public:
    dlgEditAlter(Db& db, int id, dlgListAlter* list, QWidget* parent = nullptr);

    void ok();
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* accountBox() const { return m_account; }
    QComboBox* groupList() const { return m_group; }
    QLineEdit* summaryBox() const { return m_summary; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDonationDefault();

    Db& m_db;
    int m_id = 0;
    dlgListAlter* m_list = nullptr;
    QString m_donation;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_account = nullptr;
    QToolButton* m_look = nullptr;
    QComboBox* m_group = nullptr;
    QLineEdit* m_summary = nullptr;
};

// The commands: the category list; the change-method list on the kind of
// the change in progress.
void OpenFAGroups();
void OpenFAChangeMethods();

}  // namespace qb::assets
