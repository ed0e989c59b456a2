/*
 * Lets the user match accounts and accounting items with organisations of the group, or accounts
 * with a group account, by ticking rows in a grid. The windows work alike: a choice in a combo box
 * leads to refresh(), which reads the rows and fills the grid, and saving gathers the ticks and
 * hands them to the database code. The tick cell in column 0 carries the row's key and class as
 * item data, so saving does not depend on the shown texts. While m_filling is set, changes made by
 * the code are not taken for the user's. The matching windows build scratch tables when they open
 * and drop them when they are destroyed.
 */
#include "exchange/group/frmMatch.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/text_helpers.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "exchange/group/group_scratch.h"
#include "exchange/group/group_template.h"
#include "platform/sql/db.h"
#include "common/product.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::exchange::group {

namespace {

// Follows the number of saved records directly, so 3 saved rows read as 3记录保存成功!
const QString kSaved = QStringLiteral("记录保存成功!");
const QString kSaveFailed = QStringLiteral("保存失败!");
const QString kNothingSaved = QStringLiteral("您没有选定要保存的记录,或者没有匹配的核算项目记录!");
// Data of the tick cell: the account or item code under kKeyRole and the class id under
// kClassRole. Both lie above Qt::UserRole, clear of the roles Qt itself uses.
constexpr int kKeyRole = Qt::UserRole + 1;
constexpr int kClassRole = Qt::UserRole + 2;

// The row of 保存 and 关闭 under a matching window: 关闭 closes it, 保存 is
// handed back to be wired.
QPushButton* addSaveAndClose(QDialog& window, QBoxLayout& outer) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new QPushButton(QStringLiteral("保存(&S)"), &window);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), &window);
    // Neither button reacts to Enter as an auto-default, so a key press elsewhere in the window
    // does not save or close by accident.
    save->setAutoDefault(false);
    close->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(close);
    outer.addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::reject);
    return save;
}

QTableWidget* newGrid(QWidget* parent) {
    auto* g = new QTableWidget(parent);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell can be typed into. The ticks still work, because a check box follows the item's own
    // flags and needs no editor.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The tick column and the ID column always come first, so the given headings start at column 2.
// Four headings make six columns, the last of them column 5, which frmMatch::cellChanged reads.
void setHeaders(QTableWidget* grid, const QStringList& shown) {
    grid->setColumnCount(2 + int(shown.size()));
    grid->setHorizontalHeaderLabels(QStringList{QString(), QStringLiteral("对应对象ID")} + shown);
    grid->setColumnWidth(0, 28);
}

// The tick cell of a row. Rows that have no class, such as accounts, leave classId at 0.
QTableWidgetItem* tickItem(bool ticked, const QString& key, int classId = 0) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    item->setData(kKeyRole, key);
    item->setData(kClassRole, classId);
    return item;
}

// A cell that can be selected but neither edited nor ticked.
QTableWidgetItem* lockedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A row whose tick cell has not been set counts as not ticked.
bool ticked(const QTableWidget* grid, int row) {
    const QTableWidgetItem* item = grid->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

// Tells three results apart: an error, a positive number of saved records, and zero, which means
// there was nothing to save.
void showSummary(const Result<int>& saved) {
    if (!saved)
        common::ShowMessageBox(kSaveFailed, common::MsgStyle::Exclamation, admin::ProductTitle());
    else if (*saved > 0)
        common::ShowMessageBox(QString::number(*saved) + kSaved, common::MsgStyle::Information, admin::ProductTitle());
    else
        common::ShowMessageBox(kNothingSaved, common::MsgStyle::Question, admin::ProductTitle());
}

}  // namespace

// Builds both pages, fills the organisations and connects the signals last, so that filling the
// boxes here does not set off refresh().
frmMatch::frmMatch(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("frmMatch"));
    setWindowTitle(QStringLiteral("匹配内部往来机构"));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("组织机构："), this));
    m_org = new QComboBox(this);
    m_org->setMinimumWidth(220);
    top->addWidget(m_org);
    top->addStretch();
    outer->addLayout(top);

    m_tabs = new QTabWidget(this);
    auto* accountsPage = new QWidget(m_tabs);
    auto* a = new QVBoxLayout(accountsPage);
    auto* aRow = new QHBoxLayout;
    aRow->addWidget(new QLabel(QStringLiteral("科目类别："), accountsPage));
    m_category = new QComboBox(accountsPage);
    m_category->addItems(AccountCategoryNames());
    aRow->addWidget(m_category);
    m_accountsMatched = new QCheckBox(QStringLiteral("包括已匹配的科目"), accountsPage);
    aRow->addWidget(m_accountsMatched);
    aRow->addStretch();
    a->addLayout(aRow);
    m_accounts = newGrid(accountsPage);
    setHeaders(m_accounts, {QStringLiteral("科目代码"), QStringLiteral("科目名称"), QStringLiteral("往来核算"),
                            QStringLiteral("能否匹配")});
    a->addWidget(m_accounts);
    m_tabs->addTab(accountsPage, QStringLiteral("会计科目"));

    auto* itemsPage = new QWidget(m_tabs);
    auto* i = new QVBoxLayout(itemsPage);
    auto* iRow = new QHBoxLayout;
    iRow->addWidget(new QLabel(QStringLiteral("核算项目类别："), itemsPage));
    m_class = new QComboBox(itemsPage);
    iRow->addWidget(m_class);
    m_itemsMatched = new QCheckBox(QStringLiteral("包括已匹配核算项目"), itemsPage);
    iRow->addWidget(m_itemsMatched);
    iRow->addStretch();
    m_selectClasses = new QPushButton(QStringLiteral("选择需匹配的核算项目类别..."), itemsPage);
    m_selectClasses->setAutoDefault(false);
    iRow->addWidget(m_selectClasses);
    i->addLayout(iRow);
    m_items = newGrid(itemsPage);
    setHeaders(m_items, {QStringLiteral("核算项目类别"), QStringLiteral("项目编码"), QStringLiteral("项目名称")});
    i->addWidget(m_items);
    m_tabs->addTab(itemsPage, QStringLiteral("核算项目"));
    outer->addWidget(m_tabs, 1);

    m_save = addSaveAndClose(*this, *outer);

    // Stays off until refresh() has found rows to save.
    m_save->setEnabled(false);
    // A failure is shown but the window still opens; a later refresh() reports its own errors.
    if (auto r = BuildGlAcct1(m_db); !r)
        common::ShowMessageBox(r.error().text, common::MsgStyle::Exclamation, admin::ProductTitle());
    m_orgs = FrameworkList(m_db).valueOr({});
    for (const FrameworkEntry& o : m_orgs)
        m_org->addItem(o.name);
    // No organisation is chosen at first, and refresh() does nothing until one is.
    m_org->setCurrentIndex(-1);

    connect(m_org, &QComboBox::currentIndexChanged, this, [this] {
        // The grid is about to be filled again for another choice, so the ticks changed so far no
        // longer count as pending.
        m_modified = false;
        refresh();
    });
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] {
        m_modified = false;
        refresh();
    });
    connect(m_class, &QComboBox::currentIndexChanged, this, [this] {
        // fillClasses() clears and refills this box, which changes its index several times;
        // without this test each change would query the database and could show a message.
        if (m_filling)
            return;
        m_modified = false;
        refresh();
    });
    connect(m_accountsMatched, &QCheckBox::toggled, this, &frmMatch::refresh);
    connect(m_itemsMatched, &QCheckBox::toggled, this, &frmMatch::refresh);
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmMatch::pageChanged);
    // Qt raises cellChanged for cells set by code as well as for clicks, so the fill methods have
    // to set m_filling around their work.
    connect(m_accounts, &QTableWidget::cellChanged, this, [this](int r, int c) { cellChanged(m_accounts, r, c); });
    connect(m_items, &QTableWidget::cellChanged, this, [this](int r, int c) { cellChanged(m_items, r, c); });
    connect(m_selectClasses, &QPushButton::clicked, this, &frmMatch::openClassSelection);
    connect(m_save, &QPushButton::clicked, this, &frmMatch::save);
    resize(680, 480);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// The scratch tables go with the window, which therefore has to be destroyed while m_db is still
// open.
frmMatch::~frmMatch() {
    DropScratch(m_db, "GLACCTTEMP");
    DropScratch(m_db, "GLACCT1");
}

// Refills the class box without raising refresh(), so the caller has to refresh afterwards, as
// pageChanged() and openClassSelection() do.
void frmMatch::fillClasses() {
    m_filling = true;
    m_class->clear();
    // The value -1 stands for all classes; refresh() passes it on and adds a column for it.
    m_class->addItem(QStringLiteral("所有类别"), -1);
    for (const ClassEntry& c : MatchClasses(m_db, true).valueOr({}))
        m_class->addItem(c.name, c.classId);
    m_class->setCurrentIndex(0);
    m_filling = false;
}

// Fills the grid of the page now shown. With no organisation chosen it does nothing, and when the
// query fails it shows the error and leaves the grid and the save button as they were.
void frmMatch::refresh() {
    const int org = m_org->currentIndex();
    if (org < 0 || org >= m_orgs.size())
        return;
    const FrameworkEntry& o = m_orgs[org];
    bool found = false;
    if (m_tabs->currentIndex() == 0) {
        auto rows = MatchAccountRows(m_db, o.number, m_accountsMatched->isChecked(), m_category->currentIndex());
        if (!rows) {
            common::ShowMessageBox(rows.error().text, common::MsgStyle::Exclamation, admin::ProductTitle());
            return;
        }
        fillAccounts(*rows);
        found = !rows->empty();
    } else {
        // The class box is empty until the items page is first entered, and an empty box has no
        // valid data; it is then read as -1, all classes.
        const int cls = m_class->currentData().isValid() ? m_class->currentData().toInt() : -1;
        auto rows = MatchItemRows(m_db, o.number, m_itemsMatched->isChecked(), cls);
        if (!rows) {
            common::ShowMessageBox(rows.error().text, common::MsgStyle::Exclamation, admin::ProductTitle());
            return;
        }
        fillItems(*rows, cls < 0);
        found = !rows->empty();
    }
    // An empty result turns saving off, and the user is told that nothing matches this
    // organisation.
    m_save->setEnabled(found);
    if (!found)
        common::ShowMessageBox(QStringLiteral("没有与: '") + o.name + QStringLiteral("' 相匹配的记录"),
                               common::MsgStyle::OkOnly, admin::ProductTitle());
}

void frmMatch::fillAccounts(const std::vector<MatchAccountRow>& rows) {
    m_filling = true;
    m_accounts->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const MatchAccountRow& row = rows[std::size_t(r)];
        // A filled fwNumber means the account is matched already, so it starts ticked. A row that
        // is matched through its items and has no number of its own loses its check box flag just
        // below, so it cannot be ticked.
        QTableWidgetItem* tick = tickItem(!row.fwNumber.isEmpty(), row.code);
        if (row.matchedThroughItems && row.fwNumber.isEmpty())
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // matched through its items
        m_accounts->setItem(r, 0, tick);
        m_accounts->setItem(r, 1, lockedItem(QString()));
        m_accounts->setItem(r, 2, lockedItem(row.code));
        m_accounts->setItem(r, 3, lockedItem(row.name));
        m_accounts->setItem(r, 4, lockedItem(row.trans ? QStringLiteral("是") : QStringLiteral("否")));
        // cellChanged() compares this text to find rows that must not be ticked, so the wording
        // here and there has to stay the same.
        m_accounts->setItem(r, 5, lockedItem(row.matchedThroughItems ? QStringLiteral("否") : QStringLiteral("能")));
    }
    m_filling = false;
}

void frmMatch::fillItems(const std::vector<MatchItemRow>& rows, bool allClasses) {
    m_filling = true;
    // The columns depend on the class choice: three headings for one class give five columns, and
    // the extra one for all classes gives six. The headers are therefore set again on each fill.
    QStringList headers{QStringLiteral("核算项目类别"), QStringLiteral("项目编码"), QStringLiteral("项目名称")};
    if (allClasses)
        headers << QStringLiteral("FMatch");
    setHeaders(m_items, headers);
    m_items->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const MatchItemRow& row = rows[std::size_t(r)];
        // Items are told apart by class and code together, so both are stored in the tick cell.
        m_items->setItem(r, 0, tickItem(!row.fwNumber.isEmpty(), row.code, row.classId));
        m_items->setItem(r, 1, lockedItem(QString()));
        m_items->setItem(r, 2, lockedItem(QString::number(row.classId)));
        m_items->setItem(r, 3, lockedItem(row.code));
        m_items->setItem(r, 4, lockedItem(row.name));
        if (allClasses)
            m_items->setItem(r, 5, lockedItem(row.fwNumber));
    }
    m_filling = false;
}

// Notes a change by the user and takes back a tick that is not allowed. Take an account with 否 in
// column 5 that was already matched: it starts ticked and may be unticked, but ticking it again
// comes here, clears the tick and locks the cell.
void frmMatch::cellChanged(QTableWidget* grid, int row, int column) {
    if (m_filling || column != 0)
        return;
    m_modified = true;
    if (grid == m_accounts && ticked(grid, row) && grid->item(row, 5) &&
        grid->item(row, 5)->text() == QStringLiteral("否")) {
        // Setting the state and the flags raises cellChanged again; the flag makes those calls
        // return at once.
        m_filling = true;
        grid->item(row, 0)->setCheckState(Qt::Unchecked);
        grid->item(row, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_filling = false;
    }
}

bool frmMatch::hasTick(QTableWidget* grid) const {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (ticked(grid, r))
            return true;
    return false;
}

void frmMatch::pageChanged(int page) {
    // m_page still names the page being left, since it is updated further down, while the tab
    // widget already shows the new one. That is why savePage() is told the page instead of asking
    // the tabs.
    QTableWidget* left = m_page == 0 ? m_accounts : m_items;
    // The question comes only when something was changed and at least one row of the left page is
    // ticked.
    if (m_modified && hasTick(left) && common::AskYesNo(QStringLiteral("匹配数据已修改，是否保存？"), 1))
        savePage(m_page == 0);
    m_modified = false;  // what was left is saved or given up
    m_page = page;
    // The classes are read again on each entry, since the choice of classes may have changed in
    // the meantime. This has to come before refresh(), which reads the class box.
    if (page == 1)
        fillClasses();
    refresh();
}

void frmMatch::openClassSelection() {
    frmSelectCls dialog(m_db, this);
    dialog.exec();
    // The class box belongs to the items page and is filled again when that page is entered, so it
    // needs refilling here only if the page is showing.
    if (m_tabs->currentIndex() == 1)
        fillClasses();
    refresh();
}

void frmMatch::save() { savePage(m_tabs->currentIndex() == 0); }

void frmMatch::savePage(bool accountsPage) {
    const int org = m_org->currentIndex();
    if (org < 0 || org >= m_orgs.size())
        return;
    // Only one page is saved: the one shown, or the one being left.  It was
    // filled for the organisation now chosen.  The other page's grid holds
    // what it showed when it was left (perhaps for another organisation,
    // perhaps with changes the user declined to save); it is filled again
    // when its page is entered.
    QTableWidget* grid = accountsPage ? m_accounts : m_items;
    // Unticked rows are handed over too, so the saving code sees the state of the whole grid and
    // not just the ticks.
    std::vector<Tick> ticks;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (QTableWidgetItem* t = grid->item(r, 0))
            ticks.push_back({accountsPage ? 0 : t->data(kClassRole).toInt(), t->data(kKeyRole).toString(),
                             t->checkState() == Qt::Checked});
    // Account ticks go in the first list and item ticks in the second; the list of the page not
    // being saved stays empty.
    const Result<int> saved = accountsPage ? SaveOrganisationMatches(m_db, m_orgs[org], ticks, {})
                                           : SaveOrganisationMatches(m_db, m_orgs[org], {}, ticks);
    if (saved && *saved > 0) {
        // Matched rows leave a list of unmatched ones.
        m_filling = true;
        // Runs from the last row up, because removing a row moves the later ones. With rows 2 and
        // 3 ticked, 3 goes first and 2 keeps its number; counting upwards, the old row 3 would
        // slip into place 2 and be skipped. With the box for matched rows checked, the rows stay.
        if (!(accountsPage ? m_accountsMatched : m_itemsMatched)->isChecked())
            for (int r = grid->rowCount() - 1; r >= 0; --r)
                if (ticked(grid, r))
                    grid->removeRow(r);
        m_filling = false;
        m_modified = false;
    }
    showSummary(saved);
}

frmSelectCls::frmSelectCls(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("frmSelectCls"));
    setWindowTitle(QStringLiteral("选择需匹配的核算项目类别"));
    auto* outer = new QVBoxLayout(this);
    m_grid = newGrid(this);
    setHeaders(m_grid, {QStringLiteral("核算项目类别"), QStringLiteral("核算项目名称")});
    outer->addWidget(m_grid, 1);
    m_save = addSaveAndClose(*this, *outer);
    // Warns as soon as a class with matched items is ticked, but changes nothing; the binding
    // question is asked when saving.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_filling || column != 0 || !ticked(m_grid, row))
            return;
        if (ClassHasMatchedItems(m_db, m_grid->item(row, 0)->data(kClassRole).toInt()))
            common::ShowInfo(QStringLiteral("该类别已有核算项目匹配,必须清空."));
    });
    connect(m_save, &QPushButton::clicked, this, &frmSelectCls::save);
    resize(420, 360);
    common::PrepareForm(this, common::FormFlags::Dialog);
    // Runs after the connection is made, and fill() sets m_filling so that classes already
    // selected raise no warning.
    fill();
}

void frmSelectCls::fill() {
    m_filling = true;
    const QList<ClassEntry> classes = MatchClasses(m_db, false).valueOr({});
    m_grid->setRowCount(int(classes.size()));
    for (int r = 0; r < classes.size(); ++r) {
        // A class needs no code, so the key stays empty and the class id alone identifies the row.
        m_grid->setItem(r, 0, tickItem(classes[r].selected, QString(), classes[r].classId));
        m_grid->setItem(r, 1, lockedItem(QString()));
        m_grid->setItem(r, 2, lockedItem(QString::number(classes[r].classId)));
        m_grid->setItem(r, 3, lockedItem(classes[r].name));
    }
    // With no classes, or a list that could not be read, there is nothing to save.
    m_save->setEnabled(!classes.isEmpty());
    m_filling = false;
}

void frmSelectCls::save() {
    // Holds one entry for each grid row in the same order, so an index into this list is also a
    // grid row. The use of stoppedAt below depends on that.
    std::vector<std::pair<int, bool>> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        rows.push_back({m_grid->item(r, 0)->data(kClassRole).toInt(), ticked(m_grid, r)});
    int stoppedAt = -1;
    const Result<int> saved = SaveClassSelection(
        m_db, rows,
        [](int classId) {
            // Cancel is the default button, so the matches of a class are cleared only on a
            // deliberate OK.
            return common::ShowMessageBox(QStringLiteral("类别") + QString::number(classId) +
                                              QStringLiteral("已有核算项目匹配,是否清空?"),
                                          common::MsgStyle::OkCancel | common::MsgStyle::Information |
                                              common::MsgStyle::DefaultButton2,
                                          admin::ProductTitle()) == common::MsgResult::Ok;
        },
        &stoppedAt);
    // Still -1 when the save was not stopped; otherwise the row of the class whose clearing the
    // user declined.
    if (stoppedAt >= 0) {
        // The class stays selected; the rows before it are saved.
        m_filling = true;
        // Setting the tick raises cellChanged, and without m_filling the warning about matched
        // items would appear right after the user's answer.
        m_grid->item(stoppedAt, 0)->setCheckState(Qt::Checked);
        m_filling = false;
        // After a stop only an error is reported; the user has just made the decision, and the
        // window stays open to go on.
        if (!saved)
            showSummary(saved);
        return;
    }
    showSummary(saved);
}

// Asks nothing in spite of its name: it returns true silently for a user with role 1, and
// otherwise shows why the command is refused and returns false.
bool AskGroupAdministrator() {
    if (admin::HasRole(1))
        return true;
    common::ShowInfo(common::WrapText(common::CurrentSession.userName +
                                          QStringLiteral("：您不是系统管理员。只有系统管理员才能引入模板上报数据。"),
                                      34));
    return false;
}

void OpenOrganisationMatching() {
    Db* db = db::CurrentDb();
    // The database is tested first, so with none open the command ends without a message about
    // rights.
    if (!db || !AskGroupAdministrator())
        return;
    if (!HasTemplateAccounts(*db)) {
        common::ShowInfo(QStringLiteral("无集团模板，不能进行集团组织机构匹配！"));
        return;
    }
    // The window lives on the stack and exec() blocks, so its destructor drops the scratch tables
    // as soon as it is closed.
    frmMatch window(*db, QApplication::activeWindow());
    window.exec();
}

frmMatchAcct::frmMatchAcct(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("frmMatchAcct"));
    setWindowTitle(QStringLiteral("匹配会计科目"));
    auto* outer = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("集团行业科目类别："), this));
    m_groupClass = new QComboBox(this);
    // As in frmMatch, -1 stands for all classes.
    m_groupClass->addItem(QStringLiteral("所有类别"), -1);
    for (int c : GroupAccountClasses(m_db).valueOr({}))
        m_groupClass->addItem(QString::number(c), c);
    row1->addWidget(m_groupClass);
    row1->addWidget(new QLabel(QStringLiteral("集团科目："), this));
    m_groupAccount = new QComboBox(this);
    m_groupAccount->setMinimumWidth(200);
    row1->addWidget(m_groupAccount);
    m_number = new QLabel(QStringLiteral("科目代码："), this);
    row1->addWidget(m_number);
    row1->addStretch();
    outer->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral(QB_PRODUCT_NAME "科目类别："), this));
    m_category = new QComboBox(this);
    m_category->addItems(AccountCategoryNames());
    row2->addWidget(m_category);
    m_matched = new QCheckBox(QStringLiteral("包括已匹配的科目"), this);
    row2->addWidget(m_matched);
    row2->addStretch();
    outer->addLayout(row2);
    m_grid = newGrid(this);
    setHeaders(m_grid, {QStringLiteral("科目代码"), QStringLiteral("科目名称"), QStringLiteral("往来核算"),
                        QStringLiteral("FMatch")});
    outer->addWidget(m_grid, 1);
    m_save = addSaveAndClose(*this, *outer);
    m_save->setEnabled(false);
    // Shown but not fatal, and done before any rows are read.
    if (auto r = BuildGlAcct1(m_db); !r)
        common::ShowMessageBox(r.error().text, common::MsgStyle::Exclamation, admin::ProductTitle());
    // Called before the signals are connected, to show the accounts of all classes at first.
    fillGroupAccounts();
    connect(m_groupClass, &QComboBox::currentIndexChanged, this, &frmMatchAcct::fillGroupAccounts);
    connect(m_groupAccount, &QComboBox::currentIndexChanged, this, [this](int i) {
        // While the box is being refilled its index does not yet fit a finished choice, so neither
        // the label nor the grid may follow it.
        if (m_filling)
            return;
        // The index is -1 when nothing is chosen; the label then shows no code.
        m_number->setText(QStringLiteral("科目代码:") + (i >= 0 && i < m_accounts.size() ? m_accounts[i].number : QString()));
        refresh();
    });
    connect(m_category, &QComboBox::currentIndexChanged, this, &frmMatchAcct::refresh);
    connect(m_matched, &QCheckBox::toggled, this, &frmMatchAcct::refresh);
    connect(m_save, &QPushButton::clicked, this, &frmMatchAcct::save);
    resize(680, 480);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// This window drops GLACCT1 alone, the table it had built in the constructor.
frmMatchAcct::~frmMatchAcct() { DropScratch(m_db, "GLACCT1"); }

// Reads the group accounts of the chosen class and leaves none selected, so the user has to pick
// one before anything is listed or saved.
void frmMatchAcct::fillGroupAccounts() {
    m_filling = true;
    // Replaced before the box is emptied, so for a moment box and list do not agree; m_filling
    // keeps the index handler out until they do. Afterwards the box index is the index into
    // m_accounts.
    m_accounts = GroupDetailAccounts(m_db, m_groupClass->currentData().toInt()).valueOr({});
    m_groupAccount->clear();
    for (const FrameworkEntry& a : m_accounts)
        m_groupAccount->addItem(a.name);
    m_groupAccount->setCurrentIndex(-1);
    m_filling = false;
}

// Needs a chosen group account and returns silently without one. A failed query shows its error
// and leaves the grid as it was.
void frmMatchAcct::refresh() {
    const int i = m_groupAccount->currentIndex();
    if (i < 0 || i >= m_accounts.size())
        return;
    auto rows = AccountMatchRows(m_db, m_accounts[i].number, m_matched->isChecked(), m_category->currentIndex());
    if (!rows) {
        common::ShowMessageBox(rows.error().text, common::MsgStyle::Exclamation, admin::ProductTitle());
        return;
    }
    m_filling = true;
    m_grid->setRowCount(int(rows->size()));
    for (int r = 0; r < int(rows->size()); ++r) {
        const AccountMatchRow& row = (*rows)[std::size_t(r)];
        // An account that already has a group number starts ticked; the number itself is shown in
        // column 5.
        m_grid->setItem(r, 0, tickItem(!row.number.isEmpty(), row.code));
        m_grid->setItem(r, 1, lockedItem(QString()));
        m_grid->setItem(r, 2, lockedItem(row.code));
        m_grid->setItem(r, 3, lockedItem(row.name));
        m_grid->setItem(r, 4, lockedItem(row.trans ? QStringLiteral("是") : QStringLiteral("否")));
        m_grid->setItem(r, 5, lockedItem(row.number));
    }
    m_filling = false;
    m_save->setEnabled(!rows->empty());
    if (rows->empty())
        common::ShowMessageBox(QStringLiteral("没有与: '") + m_accounts[i].name + QStringLiteral("' 相匹配的记录"),
                               common::MsgStyle::OkOnly, admin::ProductTitle());
}

void frmMatchAcct::save() {
    const int i = m_groupAccount->currentIndex();
    if (i < 0 || i >= m_accounts.size())
        return;
    // Both ticked and unticked rows are passed on, with class 0 because accounts have none.
    std::vector<Tick> ticks;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (QTableWidgetItem* t = m_grid->item(r, 0))
            ticks.push_back({0, t->data(kKeyRole).toString(), t->checkState() == Qt::Checked});
    const Result<int> saved = SaveAccountMatches(m_db, m_accounts[i].number, ticks);
    // Rows just matched leave a list of unmatched accounts. As in frmMatch, the loop runs from the
    // end so that removing a row does not shift one still to be tested.
    if (saved && *saved > 0 && !m_matched->isChecked()) {
        m_filling = true;
        for (int r = m_grid->rowCount() - 1; r >= 0; --r)
            if (ticked(m_grid, r))
                m_grid->removeRow(r);
        m_filling = false;
    }
    // Does not use showSummary(), because its text for zero speaks of accounting items and here it
    // has to speak of accounts.
    if (!saved)
        common::ShowMessageBox(kSaveFailed, common::MsgStyle::Exclamation, admin::ProductTitle());
    else if (*saved > 0)
        common::ShowMessageBox(QString::number(*saved) + kSaved, common::MsgStyle::Information, admin::ProductTitle());
    else
        common::ShowMessageBox(QStringLiteral("您没有选定要保存的记录,或者没有匹配的会计科目!"), common::MsgStyle::Question,
                               admin::ProductTitle());
}

void OpenAccountMatching() {
    Db* db = db::CurrentDb();
    if (!db || !AskGroupAdministrator())
        return;
    // Tested after the rights, so a user who may not match accounts hears about that first.
    if (!HasTemplateOrganisations(*db)) {
        common::ShowInfo(QStringLiteral("无集团应用模板，不能进行集团科目匹配！"));
        return;
    }
    frmMatchAcct window(*db, QApplication::activeWindow());
    window.exec();
}

}  // namespace qb::exchange::group
