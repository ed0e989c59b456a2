/*
 * Maintains the list of pay items and the calculation method that refers to them by name.
 * dlgPayItem loads both, changes them in memory and writes them in save() once the engine has
 * accepted the method; dlgEditPayItem works directly on the same vector. Rows of the list widget
 * match m_items index for index, so an edit of the vector has to be followed by fillList(). Change
 * flags tell save() and reject() what was touched. Two callbacks registered from outside close the
 * entry window and import a method.
 */
#include "payroll/dlgPayItem.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "payroll/pay_calculation.h"
#include "payroll/pay_worktables.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const char kLogId[] = "G001001";

// A function-local static is built on first use, so a callback can be registered during another
// file's static initialisation whatever the order of the two.
std::function<void()>& entryCloser() {
    static std::function<void()> closer;
    return closer;
}

std::function<bool()>& methodImport() {
    static std::function<bool()> import;
    return import;
}

}  // namespace

// With defaultYes false, Enter picks No, which suits questions about losing something. A result
// other than Yes counts as refusal.
bool AskPayQuestion(const QString& text, bool defaultYes) {
    common::Ui().beep();
    int style = common::MsgStyle::YesNo | common::MsgStyle::Question;
    if (!defaultYes)
        style |= common::MsgStyle::DefaultButton2;
    return common::ShowMessageBox(text, style, u("信息提示")) == common::MsgResult::Yes;
}

void ClosePayEntryWindow() {
    if (entryCloser())
        entryCloser()();
}

// Has to be called before a dlgPayItem is built, because the constructor decides once whether the
// import button is enabled.
void SetPayMethodImport(std::function<bool()> import) {
    methodImport() = std::move(import);
}

void SetPayEntryCloser(std::function<void()> closer);
void SetPayEntryCloser(std::function<void()> closer) {
    entryCloser() = std::move(closer);
}

// ------------------------------------------------------------ editor

dlgEditPayItem::dlgEditPayItem(const QString& mode, std::vector<PayItem>& list, int row, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_list(list), m_row(row) {
    // The editor holds a reference to the caller's list and writes into it, so the list must
    // outlive the editor. Mode "Add" inserts below the given row and stays open for more; another
    // mode edits that row and closes.
    setObjectName(QStringLiteral("dlgEditPayItem"));
    setWindowTitle(u("工资项目"));
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("cmbItemName"));
    m_name->setEditable(true);
    m_name->setMinimumWidth(180);
    for (const PresetPayItem& p : PresetPayItems())
        m_name->addItem(u(p.name));
    // Filling an empty combo box selects its first entry, so index and text are reset here, before
    // the connection that would call nameEdited().
    m_name->setCurrentIndex(-1);
    m_name->setEditText(QString());
    auto* nameLabel = new QLabel(u("名称："), this);
    nameLabel->setBuddy(m_name);
    auto* frame = new QGroupBox(u("类型"), this);
    frame->setObjectName(QStringLiteral("frameItemProperty"));
    m_kindFrame = frame;
    m_text = new QRadioButton(u("文字"), frame);
    m_text->setObjectName(QStringLiteral("optText"));
    m_number = new QRadioButton(u("数值"), frame);
    m_number->setObjectName(QStringLiteral("optNumber"));
    auto* fl = new QHBoxLayout(frame);
    fl->addWidget(m_text);
    fl->addWidget(m_number);
    const bool add = mode == QLatin1String("Add");
    m_ok = new QPushButton(add ? u("增加") : u("确认"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(add ? u("关闭") : u("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(frame, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(m_name, &QComboBox::editTextChanged, this, [this] { nameEdited(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    if (!add && row >= 0 && row < int(list.size())) {
        m_name->setEditText(list[size_t(row)].name);
        (list[size_t(row)].kind == PayItemKind::Text ? m_text : m_number)->setChecked(true);
    }
    // Called directly because the empty text of add mode sends no signal; it disables OK and picks
    // the numeric kind.
    nameEdited();
    // F1 opens the help's start page: the editor has no topic of its own.
    common::PrepareForm(this, 306);
    common::SetFormHelpTopic(this, QString());
}

// Runs on each change of the name. As the trimming happens while typing, a space typed at the end
// is gone before the next character arrives.
void dlgEditPayItem::nameEdited() {
    const QString raw = m_name->currentText();
    const QString name = raw.trimmed();
    if (name != raw) {
        // Without the blocker, setting the trimmed text would call this method again from within
        // itself.
        const QSignalBlocker block(m_name);
        m_name->setEditText(name);
    }
    m_ok->setEnabled(!name.isEmpty());
    const bool preset = !PresetField(name).isEmpty();
    m_kindFrame->setEnabled(!preset);
    if (preset) {
        // An exclusive group does not let its checked button be unchecked, so exclusiveness is
        // lifted while both are cleared. A preset name is an employee attribute and therefore
        // neither text nor number.
        m_text->setAutoExclusive(false);
        m_number->setAutoExclusive(false);
        m_text->setChecked(false);
        m_number->setChecked(false);
        m_text->setAutoExclusive(true);
        m_number->setAutoExclusive(true);
    } else if (!m_text->isChecked() && !m_number->isChecked()) {
        m_number->setChecked(true);
    }
}

// Adding leaves the editor open for the next item, editing closes it. Names are stored in upper
// case, so ab becomes AB.
void dlgEditPayItem::confirm() {
    const QString name = m_name->currentText().trimmed().toUpper();
    if (name.isEmpty())
        return;
    const bool add = m_mode == QLatin1String("Add");
    if (auto refusal = RefuseItemName(m_list, name, add ? -1 : m_row)) {
        common::ShowInfo(*refusal);
        m_name->setFocus();
        return;
    }
    PayItem item;
    item.name = name;
    item.empField = PresetField(name);
    // The employee field is tested first: both radio buttons are off for a preset name, and the
    // last branch would make it numeric.
    item.kind = !item.empField.isEmpty() ? PayItemKind::EmployeeAttribute
                : m_text->isChecked()    ? PayItemKind::Text
                                         : PayItemKind::Numeric;
    if (add) {
        if (Db* db = db::CurrentDb()) {
            auto cy = db->scalar(QStringLiteral("SELECT FBaseCy FROM GLPref LIMIT 1"));
            item.cyId = cy ? cy->toText() : QString();
        }
        // m_row moves along with the insertion, so items typed one after another keep their order:
        // starting from row 2 they go to rows 3 and 4. With no row selected, a list of 5 gets the
        // item at index 5.
        const int at = m_row < 0 ? int(m_list.size()) : m_row + 1;
        m_list.insert(m_list.begin() + at, item);
        m_row = at;
        ++m_added;
        if (onAdded)
            onAdded(at);
        // With signals blocked nameEdited() does not run for the emptied box, so OK has to be
        // disabled by hand.
        const QSignalBlocker block(m_name);
        m_name->setCurrentIndex(-1);
        m_name->setEditText(QString());
        m_ok->setEnabled(false);
        m_name->setFocus();
        return;
    }
    PayItem& row = m_list[size_t(m_row)];
    // m_changed stays false here, which tells the caller that there is nothing to take over.
    if (row.name == name && row.kind == item.kind) {
        accept();
        return;
    }
    row.name = name;
    row.kind = item.kind;
    m_changed = true;
    accept();
}

// ------------------------------------------------------------ dialog

dlgPayItem::dlgPayItem(Db& db, int tab, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgPayItem"));
    setWindowTitle(u("工资项目"));
    m_tabs = new QTabWidget(this);

    // Items.
    auto* itemsPage = new QWidget;
    m_list = new QTreeWidget(itemsPage);
    m_list->setObjectName(QStringLiteral("lstItem"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({u("名称"), u("类型")});
    m_list->header()->resizeSection(0, 160);
    // autoDefault is turned off so that Enter goes to the default button, OK, and not to whichever
    // button has the focus.
    auto mk = [this](const char* name, const char* caption, QWidget* parentWidget) {
        auto* b = new QPushButton(u(caption), parentWidget);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = mk("btnAdd", "  新增 ...", itemsPage);
    m_update = mk("btnUpdate", "  修改...", itemsPage);
    m_delete = mk("btnDelete", "删除", itemsPage);
    m_up = mk("btnMoveUp", "上移", itemsPage);
    m_down = mk("btnMoveDown", "下移", itemsPage);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_update, m_delete, m_up, m_down})
        side->addWidget(b);
    side->addStretch();
    auto* il = new QHBoxLayout(itemsPage);
    il->addWidget(m_list, 1);
    il->addLayout(side);
    m_tabs->addTab(itemsPage, u("工资项目"));

    // Method.
    auto* methodPage = new QWidget;
    m_formula = new QPlainTextEdit(methodPage);
    m_formula->setObjectName(QStringLiteral("txtFormula"));
    m_formula->setTabChangesFocus(true);
    m_guidePanel = new QWidget(methodPage);
    auto* gp = new QGridLayout(m_guidePanel);
    // The captions are also the text inserted into the method. They fill two rows of eight: index
    // 9 goes to row 1, column 1.
    const char* ops[] = {"+", "-", "*", "/", "=", "<>", ">", ">=", "<", "<=", "(", ")", "且", "或", "是", "不是"};
    for (int i = 0; i < 16; ++i) {
        auto* b = new QPushButton(u(ops[i]), m_guidePanel);
        b->setObjectName(QStringLiteral("btnOp%1").arg(i));
        b->setAutoDefault(false);
        b->setMaximumWidth(44);
        gp->addWidget(b, i / 8, i % 8);
        connect(b, &QPushButton::clicked, this, [this, b] { insertText(b->text()); });
    }
    auto* ifButton = mk("btnIf", "如果 ...", m_guidePanel);
    auto* ifElse = mk("btnIfElse", "如果 ... 否则 ...", m_guidePanel);
    gp->addWidget(ifButton, 2, 0, 1, 3);
    gp->addWidget(ifElse, 2, 3, 1, 5);
    m_look = new QListWidget(m_guidePanel);
    m_look->setObjectName(QStringLiteral("lstLookItem"));
    m_values = new QListWidget(m_guidePanel);
    m_values->setObjectName(QStringLiteral("lstVal"));
    gp->addWidget(new QLabel(u("项目："), m_guidePanel), 3, 0, 1, 4);
    gp->addWidget(new QLabel(u("项目值："), m_guidePanel), 3, 4, 1, 4);
    gp->addWidget(m_look, 4, 0, 1, 4);
    gp->addWidget(m_values, 4, 4, 1, 4);
    auto* ml = new QVBoxLayout(methodPage);
    ml->addWidget(m_formula, 1);
    ml->addWidget(m_guidePanel);
    m_tabs->addTab(methodPage, u("计算方法"));

    m_guide = new QCheckBox(u("引导输入"), this);
    m_guide->setObjectName(QStringLiteral("btnGuide"));
    m_guide->setChecked(true);
    m_set = mk("btnSet", "//", this);
    m_set->setToolTip(u("设置注释块"));
    m_reset = mk("btnReset", "解除//", this);
    m_reset->setToolTip(u("解除注释块"));
    auto* importButton = mk("btnImport", "引入...", this);
    importButton->setEnabled(bool(methodImport()));
    m_ok = mk("btnOK", "确定", this);
    m_ok->setDefault(true);
    auto* cancel = mk("btnCancel", "取消", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_guide);
    bottom->addWidget(m_set);
    bottom->addWidget(m_reset);
    bottom->addStretch();
    bottom->addWidget(importButton);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_tabs, 1);
    root->addLayout(bottom);
    resize(560, 420);

    connect(m_add, &QPushButton::clicked, this, [this] { addItems(); });
    connect(m_update, &QPushButton::clicked, this, [this] { modifyItem(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteItem(); });
    connect(m_up, &QPushButton::clicked, this, [this] { moveItem(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveItem(1); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        const int r = selectedRow();
        if (r >= 0 && m_items[size_t(r)].kind != PayItemKind::EmployeeAttribute)
            modifyItem();
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    // load() sets the text too, and m_loading keeps that from counting as a change by the user.
    connect(m_formula, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_methodChanged = true;
    });
    connect(ifButton, &QPushButton::clicked, this, [this] {
        insertText(u("如果 ... 则\r\n   \r\n如果完\r\n"));
    });
    connect(ifElse, &QPushButton::clicked, this, [this] {
        insertText(u("如果 ... 则\r\n   \r\n否则\r\n   \r\n如果完\r\n"));
    });
    connect(m_look, &QListWidget::itemClicked, this, [this] { lookupClicked(); });
    connect(m_look, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertText(item->text() + u' '); });
    // The inserted text is kept apart from the caption: an entry shown as a code with its name in
    // brackets inserts just the code.
    connect(m_values, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertText(item->data(Qt::UserRole).toString() + u' '); });
    connect(m_guide, &QCheckBox::toggled, m_guidePanel, &QWidget::setVisible);
    connect(m_set, &QPushButton::clicked, this, [this] { commentBlock(true); });
    connect(m_reset, &QPushButton::clicked, this, [this] { commentBlock(false); });
    // The lookup list is refilled on each visit to the method page, because items may have changed
    // on the other page meanwhile.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_guide->setVisible(index == 1);
        m_set->setVisible(index == 1);
        m_reset->setVisible(index == 1);
        if (index == 1)
            fillLookup();
        common::SetFormHelpTopic(this, index == 1 ? QStringLiteral("Method") : QStringLiteral("Item"));
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    // done() does not pass through reject(), so this button gives up changes without the question
    // asked there.
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(importButton, &QPushButton::clicked, this, [this] { importMethod(); });

    load();
    // Comes after load(), because the lookup list is built from m_items. Page 0 is current already
    // and choosing it sends no signal, so the controls that depend on the page are set directly
    // below.
    m_tabs->setCurrentIndex(tab == 1 ? 1 : 0);
    const bool method = m_tabs->currentIndex() == 1;
    m_guide->setVisible(method);
    m_set->setVisible(method);
    m_reset->setVisible(method);
    if (method)
        fillLookup();
    common::PrepareForm(this, common::FormFlags::Dialog);
    common::SetFormHelpTopic(this, method ? QStringLiteral("Method") : QStringLiteral("Item"));
}

QPushButton* dlgPayItem::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Used at the start and again after an import; unsaved edits are replaced by what the database
// holds. m_clearHeadings is not reset here, so importMethod() does that itself.
void dlgPayItem::load() {
    m_loading = true;
    auto last = LastHeadingPosition(m_db);
    // If the position cannot be read, -1 places every row beyond the headings, and askHeadings()
    // lets changes pass.
    m_lastHeading = last ? *last : -1;
    auto items = ReadPayItems(m_db);
    // A failed read also gives an empty list but leaves m_offered false, so the starting items
    // appear only for a set that is really empty.
    m_items = items ? *items : std::vector<PayItem>{};
    auto method = ReadPayMethod(m_db);
    QString text = method ? *method : QString();
    // The text box works with LF; save() puts the CR LF line ends back.
    m_formula->setPlainText(text.replace(u("\r\n"), u("\n")));
    m_loading = false;
    m_listChanged = false;
    // A set without items starts from the two every list needs; 确定 stores
    // them.
    m_offered = items && items->empty();
    if (m_offered) {
        auto cy = m_db.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref LIMIT 1"));
        m_items = OfferedPayItems(cy ? cy->toText() : QString());
        // Counts as a change so that save() does not leave early without storing the offered
        // items.
        m_listChanged = true;
    }
    m_methodChanged = false;
    fillList(0);
}

// A select outside the list, such as -1 when the list has become empty, leaves no current row.
void dlgPayItem::fillList(int select) {
    m_list->clear();
    for (const PayItem& i : m_items)
        new QTreeWidgetItem(m_list, {i.name, PayItemKindText(i.kind)});
    if (select >= 0 && select < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(select));
    updateButtons();
}

int dlgPayItem::selectedRow() const {
    QTreeWidgetItem* item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

// The row serves as an index into m_items, so widget and vector must be in step when this runs.
// Employee attributes cannot be changed, the employee code and name cannot be deleted, and an
// empty list cannot be confirmed.
void dlgPayItem::updateButtons() {
    const bool any = !m_items.empty();
    m_ok->setEnabled(any);
    const int r = selectedRow();
    m_update->setEnabled(any && r >= 0 && m_items[size_t(r)].kind != PayItemKind::EmployeeAttribute);
    m_delete->setEnabled(any && r >= 0 && m_items[size_t(r)].name != u("职员代码") &&
                         m_items[size_t(r)].name != u("职员姓名"));
}

// The editor inserts straight into m_items, so items already added stay even when it is left with
// its cancel button. The callback redraws the list after each one.
void dlgPayItem::addItems() {
    dlgEditPayItem editor(QStringLiteral("Add"), m_items, selectedRow(), this);
    editor.onAdded = [this](int row) {
        m_listChanged = true;
        fillList(row);
    };
    editor.exec();
    if (editor.added() > 0) {
        m_listChanged = true;
        fillList(editor.row());
    }
    updateButtons();
}

// A renamed item is renamed in the method text as well, so the formula keeps referring to it. The
// old name has to be copied first, because the editor overwrites the entry in m_items.
void dlgPayItem::modifyItem() {
    const int r = selectedRow();
    if (r < 0 || m_items[size_t(r)].kind == PayItemKind::EmployeeAttribute)
        return;
    const QString before = m_items[size_t(r)].name;
    dlgEditPayItem editor(QStringLiteral("M"), m_items, r, this);
    if (editor.exec() != QDialog::Accepted || !editor.changed())
        return;
    m_listChanged = true;
    const QString after = m_items[size_t(r)].name;
    if (after != before) {
        const QString replaced = ReplaceNameInMethod(m_formula->toPlainText(), before, after, MethodNames(m_items));
        if (replaced != m_formula->toPlainText())
            m_formula->setPlainText(replaced);  // sets the method-changed flag
    }
    fillList(r);
}

// Guards the report headings, which reach up to m_lastHeading. With 5 there, a change at row 6
// passes without a question and one at row 5 asks. Consent only sets a flag; save() asks once more
// before the headings are cleared.
bool dlgPayItem::askHeadings(int position) {
    if (position > m_lastHeading)
        return true;
    if (!AskPayQuestion(u("该操作将破坏工资报表的高级设置信息,是否继续?"), false))
        return false;
    m_clearHeadings = true;
    return true;
}

// The checks run in order: headings, id 0, use in the method, stored values. The item leaves
// m_items after the last of them, and the database is not changed before save().
void dlgPayItem::deleteItem() {
    const int r = selectedRow();
    if (r < 0)
        return;
    if (!askHeadings(r))
        return;
    const PayItem item = m_items[size_t(r)];
    if (item.id == 0) {
        common::ShowInfo(common::WrapText(u("不能删除“") + item.name + u("”项目。"), 34));
        return;
    }
    // An item still named in the method cannot go, since save() would no longer declare the
    // variable the method uses.
    if (MethodMentions(m_formula->toPlainText(), item.name, MethodNames(m_items))) {
        common::ShowInfo(u("在工资计算方法定义中有该项目，请先将工资计算方法中的该项删除"));
        return;
    }
    if (item.id > 0) {
        auto n = CountItemValues(m_db, item.id);
        if (n && *n > 0 &&
            !common::AskYesNo(u("工资项目[") + item.name +
                                  u("]已经有工资数据存在，删除后将导致该项目数据的丢失。是否继续进行？"),
                              0))
            return;
    }
    m_items.erase(m_items.begin() + r);
    m_listChanged = true;
    // Selects the item that moved up, or the new last one: deleting row 5 of 6 items selects row
    // 4.
    fillList(std::min(r, int(m_items.size()) - 1));
}

void dlgPayItem::moveItem(int step) {
    const int r = selectedRow();
    const int to = r + step;
    if (r < 0 || to < 0 || to >= int(m_items.size()))
        return;
    // A swap touches two rows, and the upper one decides: moving row 4 up passes 3, moving it down
    // passes 4. With m_lastHeading at 3 the first asks and the second does not.
    if (!askHeadings(step < 0 ? r - 1 : r))
        return;
    std::swap(m_items[size_t(r)], m_items[size_t(to)]);
    m_listChanged = true;
    fillList(to);
}

// Inserts at the cursor or over the selection. A plain token gets a trailing space unless it has
// one, so tokens clicked in turn do not run together.
void dlgPayItem::insertText(const QString& text) {
    QTextCursor c = m_formula->textCursor();
    QString t = text;
    t.replace(u("\r\n"), u("\n"));
    const bool block = t.startsWith(u("如果 ..."));
    const int start = c.selectionStart();
    c.insertText(block ? t : (t.endsWith(u' ') ? t : t + u' '));
    if (block) {
        // The dots of the first line are selected, for the condition.
        c.setPosition(start + 3);
        // The keyword and its space take three characters and the dots the next three, so a block
        // inserted at 10 selects 13 to 16.
        c.setPosition(start + 6, QTextCursor::KeepAnchor);
    }
    m_formula->setTextCursor(c);
    m_formula->setFocus();
}

// Works on whole lines, from the one where the selection starts to the one where it ends. Adding
// puts // in front even if the line has it already; removing takes one // after leading spaces or
// tabs, keeps the indentation and skips lines without it.
void dlgPayItem::commentBlock(bool comment) {
    QTextCursor c = m_formula->textCursor();
    QTextDocument* doc = m_formula->document();
    const QTextBlock first = doc->findBlock(c.selectionStart());
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    QTextCursor edit(doc);
    // The edit block makes the change of several lines a single undo step.
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (comment) {
            edit.setPosition(b.position());
            edit.insertText(u("//"));
        } else {
            const QString t = b.text();
            int i = 0;
            while (i < t.size() && (t.at(i) == u' ' || t.at(i) == u'\t'))
                ++i;
            if (t.mid(i, 2) == u("//")) {
                edit.setPosition(b.position() + i);
                edit.setPosition(b.position() + i + 2, QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            }
        }
        if (b == last)
            break;
    }
    edit.endEditBlock();
    QTextCursor sel(doc);
    sel.setPosition(doc->findBlock(first.position()).position());
    const QTextBlock end = doc->findBlockByNumber(last.blockNumber());
    // Selects the full lines, so either button can be pressed again for the same ones. length()
    // counts the line separator, hence the -1: a line of 5 characters at position 20 has length 6
    // and ends at 25.
    sel.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
    m_formula->setTextCursor(sel);
    m_formula->setFocus();
}

// Pay items that bear one of the fixed names are skipped so that they are not listed twice.
// Clearing m_lookName lets the next click load values even for the name chosen before.
void dlgPayItem::fillLookup() {
    m_look->clear();
    const QStringList first = {u("部门代码"), u("部门"), u("职员类别"), u("职务"), u("文化程度"), u("性别")};
    m_look->addItems(first);
    for (const PayItem& i : m_items)
        if (!first.contains(i.name) && i.name != u("月份"))
            m_look->addItem(i.name);
    m_look->addItem(u("月份"));
    m_lookName.clear();
    m_values->clear();
}

// A second click on the same name runs no new query. Names without a branch below, such as an
// ordinary pay item, leave the value list empty.
void dlgPayItem::lookupClicked() {
    QListWidgetItem* item = m_look->currentItem();
    if (!item || item->text() == m_lookName)
        return;
    m_lookName = item->text();
    m_values->clear();
    auto add = [this](const QString& shown, const QString& inserted) {
        auto* v = new QListWidgetItem(shown, m_values);
        v->setData(Qt::UserRole, inserted);
    };
    // Text values go into the method in double quotes, so 男 is inserted as "男".
    auto quoted = [](const QString& s) -> QString { return u'"' + s + u'"'; };
    auto rows = [this](const QString& sql, const Params& params, const std::function<void(Query&)>& each) {
        auto q = m_db.prepare(sql);
        if (!q)
            return;
        q->bindAll(params);
        while (q->next().valueOr(false))
            each(*q);
    };
    const QString name = m_lookName;
    if (name == u("部门代码") || name == u("部门")) {
        const bool code = name == u("部门代码");
        rows(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE coalesce(FDeleted, 0) = 0 AND FLevel = 1 AND "
                            "FClsID = ? ORDER BY FObjID"),
             {2}, [&](Query& q) {
                 const QString v = q.getText(code ? 0 : 1);
                 add(v, quoted(v));
             });
    } else if (name == u("职员类别")) {
        rows(QStringLiteral("SELECT FEmpGroupName FROM GLEmpGroup WHERE FEmpGroupID <> 0 ORDER BY FEmpGroupID"), {},
             [&](Query& q) { add(q.getText(0), quoted(q.getText(0))); });
    } else if (name == u("职务")) {
        rows(QStringLiteral("SELECT FDuty, FDutyName FROM GLDuty ORDER BY FDuty"), {}, [&](Query& q) {
            if (!q.getText(0).trimmed().isEmpty())
                add(q.getText(0) + u(" (") + q.getText(1).trimmed() + u(")"), quoted(q.getText(0)));
        });
    } else if (name == u("文化程度")) {
        // The degree code is inserted without quotes, unlike the other values: code 3 is shown
        // with its name and goes in as 3.
        rows(QStringLiteral("SELECT FDegree, FDegreeName FROM GLDegree ORDER BY FDegree"), {}, [&](Query& q) {
            if (!q.getText(1).trimmed().isEmpty())
                add(q.getText(0) + u(" (") + q.getText(1).trimmed() + u(")"), q.getText(0));
        });
    } else if (name == u("性别")) {
        add(u("男"), quoted(u("男")));
        add(u("女"), quoted(u("女")));
    }
}

// If the import returns false, the edits in the dialog are kept.
void dlgPayItem::importMethod() {
    if (!methodImport() || !methodImport()())
        return;
    // The import wrote the items and the method in its own transaction: the
    // dialog shows them as stored, with nothing left to save.
    m_clearHeadings = false;
    load();
    if (m_tabs->currentIndex() == 1)
        fillLookup();
}

// False keeps the dialog open, be it for a refusal, a method error, an unconfirmed question or a
// failed write. With nothing changed it returns true at once and OK just closes.
bool dlgPayItem::save() {
    db::WriteLog(m_db, QString::fromLatin1(kLogId), db::LogState::Started);
    if (!m_listChanged && !m_methodChanged) {
        db::WriteLog(m_db, QString::fromLatin1(kLogId), db::LogState::Cancelled);
        return true;
    }
    // The engine must know the names before it checks the method, so the variables are declared
    // anew from the list about to be saved, not from the stored one.
    m_engine.ClearVariables();
    for (const PayItem& i : m_items) {
        if (i.kind == PayItemKind::Numeric)
            m_engine.AddNumber(i.name);
        else if (i.kind == PayItemKind::Text)
            m_engine.AddText(i.name);
    }
    // A refusal cannot be overruled, whereas the advice on the order below can be, with Yes as the
    // default.
    if (auto refusal = RefuseItemList(m_items)) {
        common::ShowInfo(*refusal);
        return false;
    }
    if (auto advice = AdviseItemOrder(m_items);
        advice && !AskPayQuestion(common::WrapText(*advice + u("是否继续？"), 34), true))
        return false;
    DeclarePayAttributeVariables(m_engine);
    QString method = m_formula->toPlainText();
    // The same CR LF text goes to the engine and to the save, so error positions count both
    // characters of a line end.
    method.replace(u("\n"), u("\r\n"));
    m_engine.SetMethodText(method);
    m_engine.SetEvaluating(false);
    int errorPos = 0;
    m_engine.SetErrorHandler([&errorPos](int pos, const QString& message) {
        errorPos = pos;
        common::ShowInfo(message);
    });
    const bool checked = m_engine.Run();
    // The handler refers to a local variable while the engine lives on as a member, so it is taken
    // out before this method can return.
    m_engine.SetErrorHandler({});
    if (!checked) {
        m_tabs->setCurrentIndex(1);
        // The text box holds LF where the method has CR LF.
        const QString before = method.left(std::max(0, errorPos - 1));
        QTextCursor c = m_formula->textCursor();
        // The engine's positions count from 1 and include each CR. For an error at 12 after one
        // line end, 11 characters lie before it, one of them a CR, so the cursor goes to 10. The
        // upper bound is the last position a cursor can take in the document.
        c.setPosition(std::min(int(before.size() - before.count(u("\r\n"))), m_formula->document()->characterCount() - 1));
        m_formula->setTextCursor(c);
        m_formula->setFocus();
        db::WriteLog(m_db, QString::fromLatin1(kLogId), db::LogState::Failed);
        return false;
    }
    // This is the last chance to keep the headings; No leaves everything unsaved and the dialog
    // open.
    if (m_listChanged && m_clearHeadings &&
        !AskPayQuestion(u("是否确认清除工资报表的高级设置信息?"), false))
        return false;
    PayItemsSave s;
    s.list = m_items;
    s.listChanged = m_listChanged;
    s.method = method;
    s.methodChanged = m_methodChanged;
    s.clearHeadings = m_clearHeadings;
    common::BeginWait();
    auto saved = SavePayItems(m_db, s);
    common::EndWait();
    if (!saved) {
        common::ReportError(u("保存工资项目时发生错误。"));
        db::WriteLog(m_db, QString::fromLatin1(kLogId), db::LogState::Failed);
        return false;
    }
    m_items = s.list;
    if (common::AskYesNo(common::WrapText(u("工资项目或计算公式已经改变，是否以新的定义重新计算工资数据？"), 34), 1)) {
        auto period = CurrentPayPeriod(m_db);
        // The engine still holds the variables and the method from the check above. Without a
        // current period the recalculation is skipped.
        if (period) {
            RunPayCalculation(m_db, m_engine, period->period);
        }
    }
    ClosePayEntryWindow();
    db::WriteLog(m_db, QString::fromLatin1(kLogId), db::LogState::Succeeded);
    // With the flags cleared, a further save() has nothing to store and reject() nothing to ask.
    m_listChanged = m_methodChanged = false;
    return true;
}

void dlgPayItem::reject() {
    // Esc and the close box: changes are given up only when the user says
    // so; the list a new set is offered is no change of the user's.
    const bool onlyOffered = m_offered && !m_methodChanged && m_items.size() == 2 &&
                             m_items[0].name == u("职员代码") && m_items[1].name == u("职员姓名");
    // A third item or a typed method ends the exception for the offered list: with 3 items the
    // size test fails and the question comes.
    if ((m_listChanged || m_methodChanged) && !onlyOffered &&
        !common::AskYesNo(common::WrapText(u("是否放弃对工资计算方法的修改？"), 34), 1))
        return;
    QDialog::reject();
}

// Nothing opens without a current database or the access right. The dialog works on that database
// by reference, so it must stay open until exec() returns.
void OpenPayItems(int tab) {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(1, 0, 2, true))
        return;
    dlgPayItem dialog(*db, tab, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace qb::payroll
