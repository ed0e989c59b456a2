#pragma once
// dlgPrintAcctFilter: the modal filter dialog of the base-data lists and of
// the operation log.  Its window keeps it loaded between uses, so the
// choices stay as the user left them.  Each use shows one page of it; the
// log page (pageLog) chooses a user, a function group, a state and a date
// range.  Pages are widgets named by their objectName (addPage, showPage).
//
// Tag protocol: the caller sets the dialog's tag (the log viewer sets
// "Log"); "确定" sets it to "OK" and hides the dialog; "取消" (and Escape)
// empties a "Log" tag and hides it.
#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qb {
class Db;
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

class dlgPrintAcctFilter : public QDialog {
    Q_OBJECT
public:
    // Fills the log page from the account set (users, earliest log date) and
    // the drift regime as they are now.
    explicit dlgPrintAcctFilter(Db& db, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Pages, by objectName.  showPage shows that page alone.
    void addPage(QWidget* page);
    QWidget* page(const QString& name) const;
    void showPage(const QString& name);
    QWidget* currentPage() const;

    // Shows the dialog modally; true when it was left with "确定".
    bool run();

    // The prompts and the code box of the base-data pages, above the pages.
    QLabel* lblPrompt;
    QLabel* lblPrompt2;
    QLineEdit* txtAcctID;
    QLabel* lblMsg;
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
    void onOk();

    QStackedWidget* m_pages;
    QString m_tag;
};

}  // namespace qb::admin
