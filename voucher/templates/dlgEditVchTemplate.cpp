/*
 * Lets the user write, check, save and page through voucher templates in a modal dialog: a few
 * header controls above a grid of entries. The contents travel as a TemplateDraft, which
 * draftFromWindow() collects for the check and the save, and LoadTemplate() spreads out again.
 * TemplateEditMode tells a new template (0) from a stored one (1), m_id names the stored one,
 * m_changed says there is something to save, and m_loading mutes the change handlers while code
 * fills the controls. Starting a new template, walking to another and closing first end the cell
 * edit, then pass through ConfirmTemplateChanges().
 */
#include "voucher/templates/dlgEditVchTemplate.h"

#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/progress.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"
#include "voucher/entry_cells/open_items.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/templates/template_dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

void log(Db& db, const char* id, int state) { db::WriteLog(db, QString::fromLatin1(id), state); }

}  // namespace

// The order of the steps matters: buildMenus() picks up the menu bar that buildControls() puts
// into the layout, and fillLists() and toggleCurrencyView() need the grid and the tools. m_changed
// is reset after all of them, so nothing done while setting up counts as an edit.
dlgEditVchTemplate::dlgEditVchTemplate(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgEditVchTemplate"));
    buildControls();
    buildMenus();
    fillLists();
    // toggleCurrencyView() flips the flag before it applies it, so true here ends as false.
    m_cyView = true;
    toggleCurrencyView();  // the currency columns start hidden
    m_changed = false;
    resize(900, 480);
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Finds a tool by the object name it got in buildControls(). Callers use the result without
// testing it, so a key has to match the tools table letter for letter. Separators have an empty
// name and match no key.
QAction* dlgEditVchTemplate::tool(const QString& key) const {
    for (QAction* a : PicToolBar->actions()) {
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}

void dlgEditVchTemplate::buildControls() {
    auto* top = new QVBoxLayout(this);
    PicToolBar = new QToolBar(this);
    PicToolBar->setObjectName(QStringLiteral("PicToolBar"));
    PicToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct {
        const char* key;
        const char* tip;
        const char* text;
    } tools[] = {{"Save", "保存模式凭证", "保存"},       {"Restore", "复原", "复原"},
                 {"MoveFirst", "第一张", "第一张"},     {"MovePrev", "上一张", "上一张"},
                 {"MoveNext", "下一张", "下一张"},      {"MoveLast", "最后一张", "最后一张"},
                 {"InsertEntry", "插入分录", "插入"},   {"DeleteEntry", "删除分录", "删除"},
                 {"CyView", "格式转换", "外币"},         {"Lookup", "查看代码", "代码"},
                 {"Close", "关闭", "关闭"}};
    for (const auto& t : tools) {
        if (QString::fromLatin1(t.key) == QLatin1String("Close"))
            PicToolBar->addSeparator();
        QAction* a = PicToolBar->addAction(QString::fromUtf8(t.text));
        a->setObjectName(QString::fromLatin1(t.key));
        a->setToolTip(QString::fromUtf8(t.tip));
    }
    tool(QStringLiteral("CyView"))->setCheckable(true);
    // The tool bar never takes the focus: the grid stays the active control.
    for (QWidget* w : PicToolBar->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
    connect(tool(QStringLiteral("Save")), &QAction::triggered, this, [this] { save(); });
    connect(tool(QStringLiteral("Restore")), &QAction::triggered, this, [this] { restore(); });
    connect(tool(QStringLiteral("MoveFirst")), &QAction::triggered, this, [this] { move(0); });
    connect(tool(QStringLiteral("MovePrev")), &QAction::triggered, this, [this] { move(1); });
    connect(tool(QStringLiteral("MoveNext")), &QAction::triggered, this, [this] { move(2); });
    connect(tool(QStringLiteral("MoveLast")), &QAction::triggered, this, [this] { move(3); });
    connect(tool(QStringLiteral("InsertEntry")), &QAction::triggered, this, [this] { insertRows(); });
    connect(tool(QStringLiteral("DeleteEntry")), &QAction::triggered, this, [this] { deleteRows(); });
    connect(tool(QStringLiteral("CyView")), &QAction::triggered, this, [this] { toggleCurrencyView(); });
    connect(tool(QStringLiteral("Lookup")), &QAction::triggered, this, [this] { lookup(); });
    connect(tool(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    common::LimitToBytes(txtName, 20);
    lstVchGroup = new QComboBox(this);
    lstVchGroup->setObjectName(QStringLiteral("lstVchGroup"));
    txtAttachment = new IntegerBox(this);
    txtAttachment->setObjectName(QStringLiteral("txtAttachment"));
    txtAttachment->setRange(0, 9999);
    txtdate = new DateBox(this);
    txtdate->setObjectName(QStringLiteral("txtdate"));
    txtdate->setDateOrder(common::CurrentSession.dateOrder, common::CurrentSession.dateSeparator);
    // A template need not carry a date; draftFromWindow() turns a blank box into a null QDate.
    txtdate->setMayBeEmpty(true);
    lstType = new QComboBox(this);
    lstType->setObjectName(QStringLiteral("lstType"));
    auto* btnEditType = new QPushButton(QStringLiteral("..."), this);
    btnEditType->setObjectName(QStringLiteral("btnEditType"));
    // Push buttons in a QDialog are auto-default otherwise, and Enter pressed elsewhere in the
    // window could open the type dialog.
    btnEditType->setAutoDefault(false);
    btnEditType->setMaximumWidth(32);
    chkDaily = new QCheckBox(QStringLiteral("常用模式凭证"), this);
    chkDaily->setObjectName(QStringLiteral("chkDaily"));

    auto* head = new QGridLayout;
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        return l;
    };
    head->addWidget(label("名称：", txtName), 0, 0);
    head->addWidget(txtName, 0, 1);
    head->addWidget(label("凭证字：", lstVchGroup), 0, 2);
    head->addWidget(lstVchGroup, 0, 3);
    head->addWidget(label("附件数：", txtAttachment), 0, 4);
    head->addWidget(txtAttachment, 0, 5);
    head->addWidget(label("日期：", txtdate), 1, 0);
    head->addWidget(txtdate, 1, 1);
    head->addWidget(label("类别：", lstType), 1, 2);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(lstType, 1);
    typeRow->addWidget(btnEditType);
    head->addLayout(typeRow, 1, 3);
    head->addWidget(chkDaily, 1, 4, 1, 2);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);

    Grid = new EntryGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setCols(16);
    const struct {
        const char* heading;
        EntryCellType type;
        int width;
        int maxLength;
    } cols[] = {{"摘要", EntryCellType::Text, 2000, 60},
                {"科目", EntryCellType::Text, 1200, 15},
                {"核算项目", EntryCellType::Text, 1100, 20},
                {"往来业务编号", EntryCellType::Text, 1300, 20},
                {"币别", EntryCellType::List, 1000, 20},
                {"汇率", EntryCellType::Number, 900, 0},
                {"原币金额", EntryCellType::Number, 1300, 0},
                {"结算方式", EntryCellType::List, 1000, 10},
                {"结算号", EntryCellType::Text, 1000, 10},
                {"数量", EntryCellType::Number, 900, 0},
                {"单价", EntryCellType::Number, 900, 0},
                {"借方", EntryCellType::Number, 1300, 0},
                {"贷方", EntryCellType::Number, 1300, 0},
                {"往来单位代码", EntryCellType::Text, 1300, 20},
                {"部门代码", EntryCellType::Text, 1100, 20},
                {"职员代码", EntryCellType::Text, 1100, 20}};
    // Grid columns count from 1, the table from 0: column 12 (借方) takes cols[11]. The headings go
    // by position while the number ranges below and the rest of the class go by the Col constants,
    // so the table has to stay in the order of those constants.
    for (int c = 1; c <= 16; ++c) {
        const auto& d = cols[c - 1];
        Grid->setColHeading(c, QString::fromUtf8(d.heading));
        Grid->setColType(c, d.type, d.maxLength);
        Grid->setColWidth(c, d.width);
    }
    Grid->setColNumberRange(ColRate, 0, 99999999, 6, false);
    Grid->setColNumberRange(ColFcyAmt, -99999999999.99, 99999999999.99, 2);
    Grid->setColNumberRange(ColQty, -9999999999.0, 9999999999.0, 4, false);
    Grid->setColNumberRange(ColPrice, -9999999999.0, 9999999999.0, 4, false);
    Grid->setColNumberRange(ColDebit, -99999999999.99, 99999999999.99, 2);
    Grid->setColNumberRange(ColCredit, -99999999999.99, 99999999999.99, 2);
    Grid->setGrowOnLastRow(true);
    Grid->setEnterAction(EntryGrid::EnterAction::Next);
    // The last row is the blank one waiting for the next entry and is left out of the draft, so a
    // grid of one row is a template without entries.
    Grid->setRows(1);

    top->setMenuBar(new QMenuBar(this));
    top->addWidget(PicToolBar);
    top->addLayout(head);
    top->addWidget(Grid, 1);

    connect(btnEditType, &QPushButton::clicked, this, [this] {
        dlgEditVchTempType types(m_db, this);
        types.exec();
        // Refilling moves the list's current index, which the handler connected below would
        // otherwise take for a user's edit.
        m_loading = true;
        FillTemplateTypeList(m_db, lstType);
        lstType->setCurrentIndex(-1);
        m_loading = false;
    });
    // textEdited, and activated for the group list, fire only for the user's own input and not
    // when code sets a value, so these four need no m_loading test.
    connect(txtName, &QLineEdit::textEdited, this, [this] { SetTemplateChanged(); });
    connect(txtAttachment, &QLineEdit::textEdited, this, [this] { SetTemplateChanged(); });
    connect(txtdate, &QLineEdit::textEdited, this, [this] { SetTemplateChanged(); });
    connect(lstVchGroup, &QComboBox::activated, this, [this] { SetTemplateChanged(); });
    // Unlike the signals above, currentIndexChanged, toggled and dataChanged also fire when code
    // sets a value. Code that fills these controls therefore raises m_loading first, or a template
    // just loaded would count as changed.
    connect(lstType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            SetTemplateChanged();
    });
    connect(chkDaily, &QCheckBox::toggled, this, [this] {
        if (!m_loading)
            SetTemplateChanged();
    });
    connect(&Grid->cells(), &QAbstractItemModel::dataChanged, this, [this] {
        if (!m_loading)
            SetTemplateChanged();
    });
    // The key comes by reference: when onGridKey() sets it to 0, the grid gets that 0 back in
    // place of the key.
    connect(Grid, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers m) { onGridKey(key, m); });
    connect(Grid, &EntryGrid::leaveCell, this, [this](int row, int col, int, int) { onLeaveCell(row, col); });
    // An edit can end without the cursor leaving the cell, so the currency cell is converted here
    // as well as on leaveCell. The tools are refreshed both when an edit starts and when it ends,
    // because an open edit alone is enough to enable Save and Restore.
    connect(Grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool) {
        if (!editing)
            onLeaveCell(row, col);
        UpdateTemplateTools();
    });
    connect(Grid, &EntryGrid::focusEntered, this, [this] { UpdateTemplateTools(); });
    connect(Grid, &EntryGrid::focusLeft, this, [this] { UpdateTemplateTools(); });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateTemplateTools(); });
    // Only these header controls pass through eventFilter(), which makes Enter move on; the grid
    // handles its own keys in onGridKey().
    for (QWidget* w : std::initializer_list<QWidget*>{txtName, lstVchGroup, txtAttachment, txtdate, lstType, chkDaily})
        w->installEventFilter(this);
}

// Builds the three menus on the bar that buildControls() set on the layout; the cast holds only
// because that bar was created there as a QMenuBar. The items call the same methods as the tools,
// so a command behaves alike from either place.
void dlgEditVchTemplate::buildMenus() {
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    auto item = [](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* a = menu->addAction(text);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        // No receiver is named, so the connection lasts as long as the action. The action belongs
        // to a menu of this window, which keeps the captured window pointer valid for that time.
        QObject::connect(a, &QAction::triggered, slot);
        return a;
    };
    m_menuFile = bar->addMenu(QStringLiteral("文件(&F)"));
    item(m_menuFile, QStringLiteral("新增"), {}, [this] { newTemplate(); });
    QAction* saveItem = item(m_menuFile, QStringLiteral("保存(&S)"), QKeySequence(Qt::Key_F8), [this] { save(); });
    QAction* restoreItem =
        item(m_menuFile, QStringLiteral("复原(&R)"), QKeySequence(Qt::SHIFT | Qt::Key_F8), [this] { restore(); });
    m_menuFile->addSeparator();
    item(m_menuFile, QStringLiteral("关闭(&C)"), {}, [this] { close(); });
    m_menuEdit = bar->addMenu(QStringLiteral("编辑(&E)"));
    QAction* ins = item(m_menuEdit, QStringLiteral("插入分录(&I)"), {}, [this] { insertRows(); });
    QAction* del = item(m_menuEdit, QStringLiteral("删除分录(&D)"), {}, [this] { deleteRows(); });
    m_menuEdit->addSeparator();
    item(m_menuEdit, QStringLiteral("检查模式凭证(&K)"), {}, [this] { checkCommand(); });
    m_menuView = bar->addMenu(QStringLiteral("查看(&V)"));
    QAction* first = item(m_menuView, QStringLiteral("第一张凭证(&F)"), {}, [this] { move(0); });
    QAction* prev = item(m_menuView, QStringLiteral("上一张凭证(&P)"), {}, [this] { move(1); });
    QAction* next = item(m_menuView, QStringLiteral("下一张凭证(&N)"), {}, [this] { move(2); });
    QAction* last = item(m_menuView, QStringLiteral("最后一张凭证(&L)"), {}, [this] { move(3); });
    m_menuView->addSeparator();
    item(m_menuView, QStringLiteral("格式变换(&Y)"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { toggleCurrencyView(); });
    m_menuView->addSeparator();
    QAction* codes = item(m_menuView, QStringLiteral("代码表(&C)..."), {}, [this] { lookup(); });
    m_menuView->addSeparator();
    item(m_menuView, QStringLiteral("计算器(&T)"), QKeySequence(Qt::Key_F11),
         [this] { common::HandleCalculatorKeys(this, Qt::Key_F11); });
    // Menu items follow their tools when a menu opens.
    const std::vector<std::pair<QAction*, QString>> follow = {
        {saveItem, "Save"},  {restoreItem, "Save"}, {ins, "InsertEntry"}, {del, "DeleteEntry"}, {first, "MoveFirst"},
        {prev, "MovePrev"}, {next, "MoveNext"},    {last, "MoveLast"},   {codes, "Lookup"}};
    for (QMenu* menu : {m_menuFile, m_menuEdit, m_menuView}) {
        // The list is captured by value since it is local to this method and the menus open long
        // after it has returned. Restore follows the Save tool, which works because
        // UpdateTemplateTools() gives both the same state.
        connect(menu, &QMenu::aboutToShow, this, [this, follow] {
            for (const auto& [action, key] : follow)
                action->setEnabled(tool(key)->isEnabled());
        });
        // Disabled items keep their shortcuts from firing only while the
        // menu has set them; the commands check their own tools too.
    }
}

// Loads the choices for currency, settlement code, voucher group and template type. A statement
// that cannot be prepared leaves its list without those entries and the window opens all the same.
// m_loading is held throughout because filling the combo boxes fires their signals.
void dlgEditVchTemplate::fillLists() {
    m_loading = true;
    // The base currency's name first, then every other currency but "*".
    QStringList cy;
    const QString base = common::CurrentSession.baseCurrency;
    const QString baseName = CurrencyNameOfId(m_db, base);
    if (!baseName.isEmpty())
        cy << baseName;
    if (auto q = m_db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy ORDER BY FCyID"))) {
        (void)q->forEach([&] {
            const QString id = q->getText(0);
            // The base currency was put first above, so it is passed over here to keep it from
            // appearing twice. The comparison ignores case: with a base of "RMB", a row stored as
            // "rmb" is passed over too.
            if (id != QLatin1String("*") && id.compare(base, Qt::CaseInsensitive) != 0)
                cy << q->getText(1);
        });
    }
    // The grid takes the choices of a list column as one string with tabs between them.
    m_cyList = cy.join(QLatin1Char('\t'));
    QStringList settle;
    if (auto q = m_db.prepare(QStringLiteral("SELECT FSettCode FROM GLSettle ORDER BY FSettCode")))
        (void)q->forEach([&] { settle << q->getText(0); });
    m_settleList = settle.join(QLatin1Char('\t'));
    Grid->setColList(ColCy, m_cyList);
    Grid->setColList(ColSettleCode, m_settleList);

    lstVchGroup->clear();
    // The empty first entry lets the user take a group back out of a template.
    lstVchGroup->addItem(QString());
    if (auto q = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY FOrder")))
        (void)q->forEach([&] { lstVchGroup->addItem(q->getText(0)); });
    FillTemplateTypeList(m_db, lstType);
    lstType->setCurrentIndex(-1);
    m_loading = false;
    // The results of the queries above are ignored on purpose, so an error one of them left behind
    // must not show up later as if it came from the user's next command.
    ClearCurrentError();
}

QString dlgEditVchTemplate::caption() const {
    return TemplateEditMode == 0 ? QStringLiteral("新增模式凭证") : QStringLiteral("模式凭证 - ") + txtName->text();
}

// Marks the contents as unsaved and refreshes the tools at once, so Save and Restore become
// available with the first edit. While m_loading is set the refresh is skipped, which spares the
// database query that UpdateTemplateTools() may run.
void dlgEditVchTemplate::SetTemplateChanged() {
    m_changed = true;
    if (!m_loading)
        UpdateTemplateTools();
}

// Sets the enabled state of the tools from the focus, the active column, the mode and m_changed.
// It runs on every move of the grid's cursor, so whatever is added here should stay cheap.
void dlgEditVchTemplate::UpdateTemplateTools() {
    // While a cell is edited the focus may sit in a child widget of the grid rather than in the
    // grid itself, so the children count as well. Without that the row tools would go grey in the
    // middle of typing.
    const bool gridActive = Grid->hasFocus() || Grid->editMode() ||
                            (QApplication::focusWidget() && Grid->isAncestorOf(QApplication::focusWidget()));
    tool(QStringLiteral("InsertEntry"))->setEnabled(gridActive);
    tool(QStringLiteral("DeleteEntry"))->setEnabled(gridActive);
    // Walking starts from m_id, which does not name the contents of a new template, so the four
    // tools are off then. The mode is tested first, so a new template costs no query.
    const bool walk = TemplateEditMode != 0 && FirstTemplateId(m_db, false).has_value();
    for (const char* k : {"MoveFirst", "MovePrev", "MoveNext", "MoveLast"})
        tool(QString::fromLatin1(k))->setEnabled(walk);
    const int col = Grid->activeCol();
    const bool lookupCol = col == ColExp || col == ColAcct || col == ColObj || col == ColTrans || col == ColCust ||
                           col == ColDept || col == ColEmpl;
    tool(QStringLiteral("Lookup"))->setEnabled(gridActive && lookupCol);
    // A cell being typed in may hold a change the grid has not taken yet.
    const bool pending = m_changed || Grid->editMode();
    tool(QStringLiteral("Save"))->setEnabled(pending);
    tool(QStringLiteral("Restore"))->setEnabled(pending);
}

// ---------------------------------------------------------------------------
// Window <-> draft

TemplateDraft dlgEditVchTemplate::draftFromWindow() const {
    // Reads the window as it stands and changes nothing. Controls without a choice or value get
    // neutral values: an empty group, a null date, 0 attachments, type 0. Text still in an open
    // cell editor may be missing, which is why the commands end the edit beforehand.
    TemplateDraft d;
    d.name = txtName->text();
    d.group = lstVchGroup->currentIndex() < 0 ? QString() : lstVchGroup->currentText();
    d.date = txtdate->isBlank() ? QDate() : txtdate->date();
    d.attachment = txtAttachment->isBlank() ? 0 : int(txtAttachment->value());
    d.typeId = lstType->currentIndex() < 0 ? 0 : lstType->currentData().toLongLong();
    d.daily = chkDaily->isChecked();
    // Stops short of the last row, the blank one: with three grid rows, rows 1 and 2 become
    // d.rows[0] and d.rows[1]. Columns hidden by toggleCurrencyView() are read like the others, so
    // hiding them loses nothing.
    for (int r = 1; r < Grid->rows(); ++r) {
        TemplateRow row;
        for (int c = 1; c <= TemplateCol::Count; ++c)
            row[std::size_t(c - 1)] = Grid->text(r, c);
        d.rows.push_back(row);
    }
    return d;
}

// Replaces the grid's contents with the draft's rows plus one blank row, so two entries give three
// grid rows and draftFromWindow() reads the same two back. The former m_loading is put back rather
// than cleared, since LoadTemplate() calls this in the middle of its own fill.
void dlgEditVchTemplate::draftRowsToGrid(const TemplateDraft& d) {
    const bool kept = m_loading;
    m_loading = true;
    Grid->setUpdatesEnabled(false);
    // Going down to no rows first drops the old entries, so no old text is left in the new rows,
    // the blank last one included.
    Grid->setRows(0);
    Grid->setRows(int(d.rows.size()) + 1);
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        for (int c = 1; c <= TemplateCol::Count; ++c)
            Grid->setText(int(i) + 1, c, d.rows[i][std::size_t(c - 1)]);
    }
    Grid->setUpdatesEnabled(true);
    m_loading = kept;
}

// ---------------------------------------------------------------------------
// Check, save, load, clear

void dlgEditVchTemplate::showCheckProblems(const QStringList& problems) {
    common::ShowMessageBox(problems.join(QLatin1Char('\n')), common::MsgStyle::Exclamation, QStringLiteral("信息提示"));
}

// Has CheckTemplateDraft() examine a draft of the window and returns true only if it found
// nothing. A false result has two kinds, told apart by m_checkRan: still true after a hard stop
// (blank or duplicate name, amounts on both sides), which forbids saving, and false after a list
// of problems, which the user may override in SaveTemplate().
bool dlgEditVchTemplate::CheckTemplate() {
    common::BeginWait();
    m_checkRan = true;
    TemplateDraft d = draftFromWindow();
    const TemplateCheckResult r = CheckTemplateDraft(m_db, m_id, TemplateEditMode == 0, d);
    common::EndWait();
    switch (r.stop) {
    case TemplateCheckResult::BlankName:
        common::ShowInfo(QStringLiteral("名称不能为空"));
        txtName->setFocus();
        return false;
    case TemplateCheckResult::DuplicateName:
        common::ShowInfo(QStringLiteral("名称重复"));
        txtName->setFocus();
        return false;
    case TemplateCheckResult::BothSides:
        common::ShowInfo(QStringLiteral("借贷双方不能同时有金额"));
        // stopRow counts from 0 and the grid from 1, so a stopRow of 2 puts the cursor in grid row
        // 3.
        Grid->setActiveCell(r.stopRow + 1, ColDebit);
        Grid->setFocus();
        return false;
    case TemplateCheckResult::None:
        break;
    }
    // The check trims cells and empties the item codes of accounts without
    // several classes; the grid shows what will be stored.
    const bool kept = m_loading;
    m_loading = true;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        for (int c = 1; c <= TemplateCol::Count; ++c) {
            // Only cells that differ are written, and m_loading is up, so the tidying does not
            // mark the template as changed.
            if (Grid->text(int(i) + 1, c) != d.rows[i][std::size_t(c - 1)])
                Grid->setText(int(i) + 1, c, d.rows[i][std::size_t(c - 1)]);
        }
    }
    m_loading = kept;
    // From here on the result is at worst a list of problems, and SaveTemplate() reads the lowered
    // flag as leave to ask the user whether to go on.
    m_checkRan = false;
    if (r.problems.isEmpty())
        return true;
    showCheckProblems(r.problems);
    return false;
}

// Checks, then stores the window's contents, and returns true only when they are stored. Because
// ConfirmTemplateChanges() passes this result on, a refused check, a No to the question or a
// failed write also stops the new, walk or close command that led here.
bool dlgEditVchTemplate::SaveTemplate() {
    if (!CheckTemplate()) {
        // A hard stop leaves the check-run flag set: nothing to ask.
        if (m_checkRan)
            return false;
        if (!common::AskYesNo(QStringLiteral("是否继续?"), 0))
            return false;
    }
    // A template is stored under a type, so the first in the list is taken if none was chosen.
    // With an empty list the index stays at -1 and the draft carries type 0.
    if (lstType->currentIndex() < 0) {
        m_loading = true;
        lstType->setCurrentIndex(0);
        m_loading = false;
    }
    common::BeginWait();
    // The draft is collected anew here instead of reusing the one from the check: the check has
    // put its trimmed texts back into the grid, and the type may just have been filled in. Id 0
    // asks for a new record; m_id must not be passed for a new template, as it may still name an
    // earlier one.
    auto stored = SaveTemplateDraft(m_db, TemplateEditMode == 0 ? 0 : m_id, draftFromWindow(),
                                    common::CurrentSession.userName);
    common::EndWait();
    if (!stored) {
        // m_changed stays set, so the Save tool remains enabled and the user can try again with
        // the contents still in the window.
        common::ShowInfo(QStringLiteral("模式凭证保存时发生错误!"));
        ClearCurrentError();
        UpdateTemplateTools();
        txtName->setFocus();
        return false;
    }
    // From now on the window edits the stored record: a second save updates this id instead of
    // adding another template, and the walk tools can start from it.
    m_id = *stored;
    TemplateEditMode = 1;
    m_changed = false;
    UpdateTemplateTools();
    setWindowTitle(caption());
    txtName->setFocus();
    return true;
}

// Shows the stored template with this id, replacing whatever the window held without asking;
// callers settle unsaved changes first. Restore uses it on purpose to throw changes away.
void dlgEditVchTemplate::LoadTemplate(std::int64_t id) {
    common::BeginWait();
    m_loading = true;
    const auto d = LoadTemplateDraft(m_db, id);
    if (!d) {
        ClearTemplate();
        m_loading = true;
    } else {
        txtName->setText(d->name);
        // A group no longer in the list gives -1, which leaves none selected.
        lstVchGroup->setCurrentIndex(lstVchGroup->findText(d->group, Qt::MatchExactly));
        if (d->date.isValid())
            txtdate->setDate(d->date);
        else
            txtdate->setDate(QDate());
        txtAttachment->setValue(d->attachment);
        for (int i = 0; i < lstType->count(); ++i) {
            if (lstType->itemData(i).toLongLong() == d->typeId)
                lstType->setCurrentIndex(i);
        }
        chkDaily->setChecked(d->daily);
        draftRowsToGrid(*d);
    }
    // The mode is set after the branches because ClearTemplate() switches it to 0.
    TemplateEditMode = 1;
    m_id = id;
    m_loading = false;
    m_changed = false;
    common::EndWait();
    UpdateTemplateTools();
    setWindowTitle(caption());
    ClearCurrentError();
}

// Empties the name, group, date, attachment count and grid, and switches to a new template. m_id
// is left alone, so it can name an earlier template while the mode is 0; code that uses it has to
// look at TemplateEditMode as well.
void dlgEditVchTemplate::ClearTemplate() {
    const bool kept = m_loading;
    m_loading = true;
    txtName->clear();
    txtAttachment->clear();
    lstVchGroup->setCurrentIndex(-1);
    txtdate->setDate(QDate());
    Grid->setUpdatesEnabled(false);
    Grid->setRows(0);
    Grid->setRows(1);
    Grid->setUpdatesEnabled(true);
    TemplateEditMode = 0;
    m_changed = false;
    m_loading = kept;
    UpdateTemplateTools();
    setWindowTitle(caption());
}

// ---------------------------------------------------------------------------
// Commands

bool dlgEditVchTemplate::ConfirmTemplateChanges() {
    // Returns true when the caller may replace or close the contents: nothing has changed, the
    // user answered No, or answered Yes and the save succeeded. It looks at m_changed alone, so
    // the caller has to end an open cell edit beforehand or that text is not asked about.
    if (!m_changed)
        return true;
    const QString question = TemplateEditMode == 0 ? QStringLiteral("是否保存刚输入的模式凭证?")
                                                   : QStringLiteral("是否保存所做的修改?");
    const int answer = common::ShowMessageBox(question, common::MsgStyle::YesNoCancel | common::MsgStyle::Question,
                                              QStringLiteral("信息提示"));
    if (answer == common::MsgResult::Yes)
        return SaveTemplate();
    // Cancel, or anything else that is neither Yes nor No, keeps the user in the template.
    return answer == common::MsgResult::No;
}

// Starts an empty template after settling the present one. The log gets a start entry and then its
// outcome, where Cancelled covers both the user's Cancel and a save that did not go through.
void dlgEditVchTemplate::newTemplate() {
    // A cell still being typed in is part of the template the question is about.
    Grid->endEdit();
    log(m_db, "C004001", db::LogState::Started);
    if (!ConfirmTemplateChanges()) {
        log(m_db, "C004001", db::LogState::Cancelled);
        return;
    }
    log(m_db, "C004001", db::LogState::Succeeded);
    ClearTemplate();
    txtName->setFocus();
}

// Shared by the tool, the menu item and F8. Since the shortcut can arrive with nothing to save,
// m_changed is tested here and an idle call writes no log entry.
void dlgEditVchTemplate::save() {
    // The cell being typed in first: it may be the only change.
    Grid->endEdit();
    if (!m_changed)
        return;
    log(m_db, "C004004", db::LogState::Started);
    // SaveTemplate() runs while the argument is worked out, so the outcome is logged after the
    // save and after any messages it showed.
    log(m_db, "C004004", SaveTemplate() ? db::LogState::Succeeded : db::LogState::Cancelled);
}

// Gives up the unsaved edits without a question: a new template is emptied, a stored one is read
// again from the database.
void dlgEditVchTemplate::restore() {
    Grid->endEdit(false);
    if (!m_changed)
        return;
    if (TemplateEditMode == 0)
        ClearTemplate();
    else
        LoadTemplate(m_id);
}

// Runs the check without saving. An unchanged template can be checked too, so m_changed is not
// tested; a list of problems is logged as Cancelled, the same as a hard stop.
void dlgEditVchTemplate::checkCommand() {
    Grid->endEdit();
    log(m_db, "C004005", db::LogState::Started);
    log(m_db, "C004005", CheckTemplate() ? db::LogState::Succeeded : db::LogState::Cancelled);
}

// Walks to another stored template: 0 first, 1 previous, 2 next, 3 last. A new template has no
// place in the sequence, so nothing happens then.
void dlgEditVchTemplate::move(int direction) {
    if (TemplateEditMode == 0)
        return;
    Grid->endEdit();
    if (!ConfirmTemplateChanges())
        return;
    std::optional<std::int64_t> to;
    if (direction == 0 || direction == 3)
        to = FirstTemplateId(m_db, direction == 3);
    else
        to = NeighbourTemplateId(m_db, m_id, direction == 2);
    // At either end there is no neighbour and nothing is loaded. Changes the user chose not to
    // save then stay in the window, still marked as unsaved.
    if (to)
        LoadTemplate(*to);
}

// Inserts as many blank rows as the selected block has, in front of it: a block of rows 3 to 5
// gives 5 - 3 + 1 = 3 new rows at row 3. A first row below 1 means there is no block to work on.
void dlgEditVchTemplate::insertRows() {
    const auto [first, last] = Grid->blockRows();
    if (first < 1)
        return;
    Grid->insertRows(first, last - first + 1);
    Grid->setActiveCell(Grid->activeRow(), ColExp);
    // The handler in buildControls() listens to dataChanged, which reports changed cells and not
    // rows that come or go, so the change is marked here.
    SetTemplateChanged();
}

void dlgEditVchTemplate::deleteRows() {
    const auto [first, last] = Grid->blockRows();
    if (first < 1)
        return;
    // The grid keeps its empty last row: a block that takes it in leaves one
    // empty row at the end.
    Grid->deleteRows(first, last - first + 1);
    // After the deletion the active row may lie past the end. With rows 4 and 5 of 5 deleted,
    // three entries and one blank row remain, and an active row of 5 is brought back to 4.
    Grid->setActiveCell(std::min(Grid->activeRow(), Grid->rows()), ColExp);
    SetTemplateChanged();
}

// Shows or hides the currency, rate and original amount columns. This is a matter of display only:
// the cells keep their texts and m_changed is not touched.
void dlgEditVchTemplate::toggleCurrencyView() {
    m_cyView = !m_cyView;
    for (int c : {ColCy, ColRate, ColFcyAmt})
        Grid->setColHidden(c, !m_cyView);
    // A click on the tool has already flipped its check mark, but the menu item, its shortcut and
    // the constructor have not, so the mark is set from the flag.
    tool(QStringLiteral("CyView"))->setChecked(m_cyView);
}

// Runs the same path as F7 in the grid. The focus goes to the grid first so that a lookup started
// from the menu ends with the cursor back in the cell.
void dlgEditVchTemplate::lookup() {
    int key = Qt::Key_F7;
    Grid->setFocus();
    onGridKey(key, Qt::NoModifier);
}

// Handles the grid's special keys: Enter in the description column, F7 for a lookup, F12 to paste
// an amount. A key dealt with here is set to 0; any other goes back unchanged and gets the grid's
// own treatment.
void dlgEditVchTemplate::onGridKey(int& key, Qt::KeyboardModifiers modifiers) {
    // Only Shift, Ctrl and Alt are tested. The keypad's Enter carries a keypad modifier in Qt, and
    // a test for no modifiers at all would turn it away.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    const int row = Grid->activeRow(), col = Grid->activeCol();
    if (row < 1)
        return;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // From the description, Enter goes straight to the account column, whether or not the cell
        // is being edited; an open edit is ended first so its text is kept. In the other columns
        // the key is left to the grid's Next action.
        if (col == ColExp && !Grid->editMode()) {
            key = 0;
            Grid->setActiveCell(row, ColAcct);
        } else if (col == ColExp && Grid->editMode()) {
            key = 0;
            Grid->endEdit();
            Grid->setActiveCell(row, ColAcct);
        }
        return;
    case Qt::Key_F7: {
        key = 0;
        // Ending the edit first lets the pickers start from the text just typed, and keeps the
        // editor from later overwriting the code they put into the cell.
        Grid->endEdit();
        if (col == ColExp) {
            const QString chosen = common::PickStandardDescription();
            if (!chosen.isEmpty())
                Grid->setText(row, col, chosen);
        } else if (col == ColAcct) {
            QString code = Grid->text(row, col).trimmed();
            bool detailOnly = false;
            if (db::PickAccount(m_db, code, detailOnly))
                Grid->setText(row, col, code);
        } else if (col == ColObj || col == ColCust || col == ColDept || col == ColEmpl) {
            lookUpItemCode(row, col);
        } else if (col == ColTrans) {
            lookUpBusinessNumber(row);
        }
        Grid->viewport()->update();
        return;
    }
    case Qt::Key_F12: {
        // For a locked cell the key is left as it is, so the grid sees F12 itself.
        if (Grid->locked(row, col))
            return;
        key = 0;
        bool ok = false;
        // Thousands separators are removed before the conversion: "1,234.50" becomes "1234.50" and
        // is written to the cell as 1234.5. Text that is not a number leaves the cell alone,
        // though the key counts as used.
        const QString text = QGuiApplication::clipboard()->text().trimmed().remove(QLatin1Char(','));
        const double v = text.toDouble(&ok);
        if (ok)
            Grid->setText(row, col, QString::number(v, 'g', 15));
        return;
    }
    default: return;
    }
}

// Lets the user type a currency's id: on leaving the cell it is replaced by the currency's name,
// the form the column's list offers. Text that is no known id, such as a name already chosen, is
// only trimmed. m_inCyLeave stops setText() from bringing the method in again through the grid's
// signals.
void dlgEditVchTemplate::onLeaveCell(int row, int col) {
    if (col != ColCy || m_inCyLeave || row < 1 || row > Grid->rows())
        return;
    m_inCyLeave = true;
    const QString text = Grid->text(row, col).trimmed();
    QString shown = text;
    if (!text.isEmpty()) {
        const QString name = CurrencyNameOfId(m_db, text);
        if (!name.isEmpty())
            shown = name;
    }
    // Writing only a real difference matters because a write raises dataChanged and marks the
    // template as changed; merely passing through the column must not do that.
    if (shown != Grid->text(row, col))
        Grid->setText(row, col, shown);
    m_inCyLeave = false;
}

// Opens the item picker for the class that fits the column and the row's account. The account
// comes first, as it decides which items are allowed: if it is blank or unknown, the cursor is
// sent to the account cell. An account without the matching class gets a message and no picker.
void dlgEditVchTemplate::lookUpItemCode(int row, int col) {
    const QString code = Grid->text(row, ColAcct).trimmed();
    if (code.isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入科目代码!"));
        Grid->setActiveCell(row, ColAcct);
        return;
    }
    const TemplateAccount a = ReadTemplateAccount(m_db, code);
    if (!a.found) {
        common::ShowInfo(QStringLiteral("科目(") + code + QStringLiteral(")不存在!"));
        Grid->setActiveCell(row, ColAcct);
        return;
    }
    // The bracket is left open here; each message below starts with the closing one.
    const QString acctText = QStringLiteral("科目") + code + QStringLiteral("(") + a.name;
    std::int32_t cls = 0;
    // An account without several classes keeps its one item in ColObj, so the customer, department
    // and employee columns are refused. With several classes those columns stand for classes 1, 2
    // and 3, each allowed by its own flag, and ColObj is open only if the account also has a class
    // id of its own.
    if (!a.multi) {
        if (col != ColObj) {
            common::ShowInfo(acctText + QStringLiteral(")没有下设多核算项目!"));
            return;
        }
        if (a.classId() == 0) {
            common::ShowInfo(acctText + QStringLiteral(")没有下设核算项目!"));
            return;
        }
        cls = a.classId();
    } else if (col == ColCust) {
        if (!a.customer)
            return common::ShowInfo(acctText + QStringLiteral(")没有下设往来单位核算!"));
        cls = 1;
    } else if (col == ColDept) {
        if (!a.department)
            return common::ShowInfo(acctText + QStringLiteral(")没有下设部门核算!"));
        cls = 2;
    } else if (col == ColEmpl) {
        if (!a.employee)
            return common::ShowInfo(acctText + QStringLiteral(")没有下设职员核算!"));
        cls = 3;
    } else {
        if (a.classId() == 0) {
            common::ShowInfo(acctText + QStringLiteral(")是多核算，请在请在后面栏目输入科目设置的对应核算项目!"));
            return;
        }
        cls = a.classId();
    }
    QString item = Grid->text(row, col).trimmed();
    bool needDetail = false;
    // A cancelled pick leaves the cell as it was. The code is also looked up after the pick, so
    // one that does not exist in the class is not written.
    if (db::PickItemOfClass(m_db, cls, item, needDetail) && ItemExists(m_db, cls, item))
        Grid->setText(row, col, item);
}

// Lets the user pick an open item for the row and copies its business number and item codes into
// the cells. It does nothing, and says nothing, when the account is blank or unknown, does not
// keep business numbers, or no open item list has been registered.
void dlgEditVchTemplate::lookUpBusinessNumber(int row) {
    const QString code = Grid->text(row, ColAcct).trimmed();
    const TemplateAccount a = ReadTemplateAccount(m_db, code);
    if (!a.found || !a.trans || !OpenItemList())
        return;
    OpenItemKey key;
    key.acctId = code;
    key.classId = a.classId();
    key.multiClass = a.multi;
    const QString cyText = Grid->text(row, ColCy).trimmed();
    // The cell holds a currency name while the list wants an id. A blank cell or an unknown name
    // falls back to the base currency.
    QString cy = cyText.isEmpty() ? QString() : CurrencyIdOfName(m_db, cyText);
    key.cyId = cy.isEmpty() ? common::CurrentSession.baseCurrency : cy;
    key.transId = Grid->text(row, ColTrans).trimmed();
    const QString caption = QStringLiteral("：") + db::AccountFullName(m_db, code, 0, QString(), false, false);
    // The list reads the key as its starting point and hands the choice back in the same object,
    // so it is used only after a true result.
    if (!OpenItemList()(caption, key))
        return;
    // The number and the four item codes are written together, replacing what the row held,
    // because they describe one open item and must not be mixed with codes from another.
    Grid->setText(row, ColTrans, key.transId);
    Grid->setText(row, ColCust, key.custId);
    Grid->setText(row, ColDept, key.deptId);
    Grid->setText(row, ColEmpl, key.emplId);
    Grid->setText(row, ColObj, key.objId);
}

// ---------------------------------------------------------------------------
// Keys and closing

void dlgEditVchTemplate::keyPressEvent(QKeyEvent* event) {
    // Help and the calculator get the key first; what they do not take goes to QDialog, whose
    // handling of Esc leads to reject().
    if (common::HelpOnF1(event->key(), objectName(), QString()) ||
        common::HandleCalculatorKeys(this, event->key()))
        return;
    QDialog::keyPressEvent(event);
}

bool dlgEditVchTemplate::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a header control moves on as Tab does.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier &&
            watched->isWidgetType()) {
            // While the drop-down list is open, Enter has to reach it to take the highlighted
            // entry.
            if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
                return QDialog::eventFilter(watched, event);
            // Returning true keeps the key from the control and from the dialog, so Enter does not
            // act twice.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The closing paths meet here: the Close tool and menu item, the window's close box, and Esc by
// way of reject(). Ignoring the event keeps the window open when the user cancels or the save
// fails.
void dlgEditVchTemplate::closeEvent(QCloseEvent* event) {
    Grid->endEdit();
    if (!ConfirmTemplateChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    // The base class's reject() is called by name, because the override below calls close() and
    // would lead back into this handler. It ends exec(), and the window object lives on in
    // ShowNew() or ShowModify() until its id has been read.
    QDialog::reject();  // hidden; the caller reads the results
}

// Turns the dialog's own reject into a normal close, so that Esc also asks about unsaved changes.
void dlgEditVchTemplate::reject() {
    // Esc outside an edit closes the window as its close box does.
    if (Grid->editMode())
        return;
    close();
}

// Opens the window on an empty template and returns once it is closed. The result is true when
// there is a template to report in id, for example for the caller to select in its list.
bool dlgEditVchTemplate::ShowNew(Db& db, std::int64_t& id, QWidget* parent) {
    dlgEditVchTemplate w(db, parent);
    w.TemplateEditMode = 0;
    w.ClearTemplate();
    w.exec();
    // The template saved last in the window (or reached by its walk), also
    // when 新增 has emptied the window since.
    id = w.templateId();
    return id != 0;
}

// Opens the window on the stored template id. The user may walk to others or add new ones, so on
// return id may name a different template from the one passed in. The result is true whether or
// not anything was saved.
bool dlgEditVchTemplate::ShowModify(Db& db, std::int64_t& id, QWidget* parent) {
    dlgEditVchTemplate w(db, parent);
    w.TemplateEditMode = 1;
    w.LoadTemplate(id);
    w.exec();
    id = w.templateId();
    return true;
}

}  // namespace qb::voucher
