#pragma once
// dlgPrintAcctFilter: the modal filter dialog of the base-data lists and of
// the operation log.  Its window keeps it loaded between uses, so the
// choices stay as the user left them.  Each use shows one page of it; the
// log page (pageLog) chooses a user, a function group, a state and a date
// range.  Pages are widgets named by their objectName (addPage, showPage).
//
// The base-data faces (prepareListFace) show the code-range box with, for
// the chart, the account-level box of page "pic0" and, for the items of a
// class, the three item options of page "pageObj".  Callers turn what was
// chosen into bound conditions (listCondition); nothing typed is pasted
// into SQL.
//
// Tag protocol: the caller sets the dialog's tag (the log viewer sets
// "Log"); "确定" sets it to "OK" and hides the dialog; "取消" (and Escape)
// empties a "Log" tag and hides it.
//
// F1 opens the help page of the face: "FindAcct" (chart), "FindCy"
// (currencies), "FindICItem" (inventory items), "FindLog" (the log); the
// items of a class have none (the help's start page).
#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/qt_fwd.h"
#include "platform/value.h"

namespace qb {
class Db;
class IntegerBox;
}

namespace qb::admin {

// A list entry with its item data.
struct FilterListEntry {
    QString text;
    int data = 0;
};

// The function groups of the log page: "(全部)" 0, "基础数据" 1, "初始化" 2,
// "总账" 3, and only in the drift regime "工资" 4, "固定资产" 5, "财务分析" 7.
std::vector<FilterListEntry> LogFunctionGroups(bool driftRegime);
// The first letter of the function ids of a group: 1 "D", 2 "E" ... 7 "J";
// "" for any other item data.
QString FunctionGroupLetter(int data);
// "(全部)" 0, "开始" 1, "取消" 2, "成功" 3, "失败" 4.
std::vector<FilterListEntry> LogStateEntries();
// The users of the set's SysUsers in key order (none when unreadable).
QStringList LogUserNames(Db& db);
// The date of the earliest log entry; today when the log is empty or unreadable.
QDate EarliestLogDate(Db& db);

// The base-data lists the dialog filters.
enum class ListFace { Accounts, Currencies, InventoryItems, Items };

// A WHERE fragment (empty, or beginning with " AND ") with its parameters.
struct BoundCondition {
    QString sql;
    std::vector<Value> params;
    void append(const BoundCondition& other);
};

// " AND (col = ? OR (col >= ? AND col <= ?) ...)" for a list such as
// "101-109,203": a single code matches itself, a pair every code between
// its bounds (an open bound does not limit); empty for a blank list.
BoundCondition CodeRangeCondition(const QString& ranges, const QString& column);
// Codes no longer than the cumulative code length of the level.
BoundCondition AccountLevelCondition(int level, const QString& column);

// The chosen item option.
enum class ItemChoice { All, Undeleted, Deleted };

class dlgPrintAcctFilter : public QDialog {
    Q_OBJECT
public:
    // Fills the log page from the account set (users, earliest log date) and
    // the drift regime as they are now.
    explicit dlgPrintAcctFilter(Db& db, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    // The log viewer's "Log" also chooses the log's help page for F1.
    void setTag(const QString& tag);

    // Pages, by objectName.  showPage shows that page alone.
    void addPage(QWidget* page);
    QWidget* page(const QString& name) const;
    void showPage(const QString& name);
    QWidget* currentPage() const;

    // Shows the dialog modally; true when it was left with "确定".
    bool run();

    // Prepares a base-data face before a show: caption, the parts shown,
    // the size.  The items face chooses "打印未删除的核算项目" every time.
    void prepareListFace(ListFace face, const QString& className = QString());
    ListFace listFace() const { return m_face; }
    ItemChoice itemChoice() const;
    // The conditions of the face on a code column: the code ranges, the
    // account level (chart only) and the deleted flag of GLObj (items only).
    BoundCondition listCondition(const QString& codeColumn) const;

    // The prompts and the code box of the base-data pages, above the pages.
    QLabel* lblPrompt;
    QLabel* lblPrompt2;
    QLineEdit* txtAcctID;
    QLabel* lblMsg;
    // Page "pic0": the account level, 1 to the levels of the set (at most 6).
    QWidget* pic0;
    IntegerBox* txtAcctLevel;
    // Page "pageObj": the item options in the frames Shape1 and Shape2.
    QWidget* pageObj;
    QFrame* Shape1;
    QFrame* Shape2;
    QRadioButton* optPrintAllObj;
    QRadioButton* optPrintUndeletedObj;
    QRadioButton* optPrintDeletedObj;
    // The log page.
    QWidget* pageLog;
    QComboBox* lstUser;
    QComboBox* lstFunction;  // its "Tag" property holds the chosen group letter
    QComboBox* lstStatus;
    QDateEdit* txtStartDate;
    QDateEdit* txtEndDate;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Tests answer the modal dialog here: called with the shown dialog instead
    // of exec(); the hook presses a button.  Returns the previous hook.
    using Answer = std::function<void(dlgPrintAcctFilter& dialog)>;
    static Answer InstallAnswer(Answer answer);

public Q_SLOTS:
    void reject() override;

private:
    void buildLogPage(Db& db);
    void buildListPages();
    void onOk();

    QStackedWidget* m_pages;
    QString m_tag;
    ListFace m_face = ListFace::Accounts;
};

}  // namespace qb::admin
