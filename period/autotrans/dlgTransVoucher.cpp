/*
 * Edits one automatic transfer template in a window with header boxes and an entry grid. The
 * template lives in m_tpl, and the grid is redrawn from it: a finished cell edit goes through
 * cellCommitted into the entry, which is checked and shown again with its locks. Grid row r stands
 * for entries[r - 1], and the row after the last entry takes a new one. While m_loading is set,
 * the grid's signals are ignored, so code that fills or moves the grid sets it first. Saving runs
 * leaveCurrentRow, takeEditedTemplate and writeTemplate in that order, and each can stop it.
 */
#include "period/autotrans/dlgTransVoucher.h"

#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "period/autotrans/dlgAutoTransPeriod.h"
#include "period/autotrans/transfer_checks.h"
#include "period/autotrans/transfer_formula.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace qb::period {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The mark number that ties lockCell to the background colour set for it in buildWindow; 0 means
// no mark.
constexpr int kLockedMark = 1;
// The grid shows at least this many rows, as a voucher does.
constexpr int kShownRows = 8;
// The order counts: index 0 is stored as "D" and index 1 as "C". showRow and cellCommitted
// translate both ways by these positions.
const QStringList kDcTexts = {QStringLiteral("借"), QStringLiteral("贷")};
// Index 0 is stored in isNew as -1 and index 1 as 0; when shown, a value other than 0 reads as the
// first text.
const QStringList kNewTexts = {QStringLiteral("包含"), QStringLiteral("不包含")};

// Format 'g' drops trailing zeros, so 100 shows as "100" and 33.5 as "33.5", not "33.50".
QString RatioText(double ratio) {
    return QString::number(ratio, 'g', 12);
}

// These two types work with a currency and formulas instead of a ratio, so the display, the locks
// and the currency rule in cellCommitted all ask here.
bool IsFormulaType(int type) {
    return type == TransferType::OutFormula || type == TransferType::InFormula;
}

}  // namespace

// The order of the steps matters. The settings and currencies come first because buildWindow needs
// m_groupVch and the rows need the currency names; the widgets must exist before
// loadEditedTemplate, since a new template takes its group from the combo box. A mode other than
// "Add" or "M" opens the window read-only.
dlgTransVoucher::dlgTransVoucher(Db& db, const QString& mode, std::int32_t recurId, QWidget* parent)
    : QDialog(parent), m_db(db), m_mode(mode), m_id(recurId) {
    setObjectName(QStringLiteral("dlgTransVoucher"));
    setWindowTitle(u("自动转账凭证"));
    m_editable = mode == QLatin1String("Add") || mode == QLatin1String("M");
    const auto settings = voucher::ReadVoucherSettings(db);
    m_groupVch = settings.groupVch;
    m_base = settings.baseCurrency;
    int year = settings.currentYear;
    m_periodsPerYear = db::PeriodsInYear(db, year);
    if (auto q = db.prepare("SELECT FCyID, FCyName FROM GLCy ORDER BY FCyID")) {
        (void)q->forEach([&] {
            // The "*" row is left out because it is no currency to choose: on an account "*" means
            // that every currency is allowed, see currencyChoices. The names are keyed in upper
            // case so that currencyText finds them whatever the case of the code.
            const QString code = q->getText(0);
            if (code == QLatin1String("*"))
                return;
            m_cyOrder << code;
            m_cyNames.insert(code.toUpper(), q->getText(1));
        });
    }
    buildWindow();
    loadEditedTemplate();
    showTemplate(true);
    resize(1000, 520);
    common::PrepareForm(this, 768);
}

// The child grid is deleted by the QWidget destructor, when the members of this class are already
// gone. A signal arriving then would run a lambda on dead members, so the connections are cut
// here.
dlgTransVoucher::~dlgTransVoucher() {
    // The grid's focus signals come while the window goes.
    disconnect(m_grid, nullptr, this, nullptr);
}

void dlgTransVoucher::buildWindow() {
    auto* top = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    top->setMenuBar(bar);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(m_toolbar);

    // Makes one command: a menu action filed in m_actions under its key and, with onBar, a toolbar
    // twin that triggers it. Code enables and disables only the menu action; the twin follows
    // through the changed signal.
    auto add = [this](QMenu* menu, const char* key, const char* text, const QKeySequence& keys, bool onBar,
                      std::function<void()> slot) {
        auto* a = new QAction(u(text), this);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, std::move(slot));
        menu->addAction(a);
        if (onBar) {
            QString caption = u(text);
            // The toolbar caption is the menu text cut at the bracket of its access key: "保存(&S)"
            // gives "保存", and "打印(&P)..." gives "打印".
            caption = caption.left(caption.indexOf(u'(')).remove(QStringLiteral("..."));
            auto* b = new QAction(caption, this);
            connect(b, &QAction::triggered, a, &QAction::trigger);
            connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
            m_toolbar->addAction(b);
        }
        m_actions.insert(QString::fromLatin1(key), a);
        return a;
    };
    QMenu* file = bar->addMenu(u("文件(&F)"));
    add(file, "SAVE", "保存(&S)", QKeySequence(Qt::Key_F8), true, [this] {
        m_actions.value("SAVE")->setEnabled(false);
        saveEditedTemplate();
        m_actions.value("SAVE")->setEnabled(m_editable);
    });
    add(file, "SAVEAS", "另存为(&A)...", {}, false, [this] { saveAs(); });
    add(file, "RESTORE", "复原(&R)", QKeySequence(Qt::SHIFT | Qt::Key_F8), true, [this] { restore(); });
    file->addSeparator();
    add(file, "PRINT", "打印(&P)...", {}, true, [this] { printTemplate(false); });
    add(file, "PRINTPREVIEW", "打印预览(&V)", {}, true, [this] { printTemplate(true); });
    add(file, "PRINTSETUP", "打印设置(&G)...", {}, false, [this] { printSetup(); });
    file->addSeparator();
    add(file, "CLOSE", "关闭(&C)", {}, true, [this] { close(); });
    QMenu* edit = bar->addMenu(u("编辑(&E)"));
    add(edit, "INSERTENT", "插入分录(&I)", {}, true, [this] { insertEntry(); });
    add(edit, "DELETEENT", "删除分录(&D)", {}, true, [this] { deleteEntry(); });
    QMenu* view = bar->addMenu(u("查看(&V)"));
    // The template editor shows one template: stepping only offers to save
    // a changed one.
    add(view, "MOVEFIRST", "第一张凭证(&F)", {}, true, [this] { confirmSaveChanges(); });
    add(view, "MOVEPREV", "上一张凭证(&P)", {}, true, [this] { confirmSaveChanges(); });
    add(view, "MOVENEXT", "下一张凭证(&N)", {}, true, [this] { confirmSaveChanges(); });
    add(view, "MOVELAST", "最后一张凭证(&L)", {}, true, [this] { confirmSaveChanges(); });
    view->addSeparator();
    add(view, "LOOKUP", "获取(&C)...", QKeySequence(Qt::Key_F7), true, [this] { lookup(); });
    add(view, "CALCULATOR", "计算器", QKeySequence(Qt::Key_F11), false,
        [this] { common::HandleCalculatorKeys(this, Qt::Key_F11); });

    auto* head = new QGridLayout;
    m_name = common::LineBox(this, "txtRecurName", 60);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("lstVchGroup"));
    m_groupLabel = new QLabel(u("凭证字："), this);
    m_groupLabel->setObjectName(QStringLiteral("lblVchGroup"));
    m_periods = new QLineEdit(this);
    m_periods->setObjectName(QStringLiteral("txtPeriods"));
    m_periods->setReadOnly(true);
    m_periods->setToolTip(u("按F7可以选择期间"));
    auto* nameLabel = new QLabel(u("凭证名称："), this);
    nameLabel->setBuddy(m_name);
    m_groupLabel->setBuddy(m_group);
    auto* periodLabel = new QLabel(u("转账期间："), this);
    periodLabel->setBuddy(m_periods);
    head->addWidget(nameLabel, 0, 0);
    head->addWidget(m_name, 0, 1);
    head->addWidget(m_groupLabel, 0, 2);
    head->addWidget(m_group, 0, 3);
    head->addWidget(periodLabel, 0, 4);
    head->addWidget(m_periods, 0, 5);
    head->setColumnStretch(1, 2);
    head->setColumnStretch(5, 1);
    top->addLayout(head);
    // The group box is filled only when the set uses voucher groups. Otherwise it stays hidden but
    // still exists, so code may use m_group without a null check.
    if (m_groupVch) {
        if (auto q = m_db.prepare("SELECT FGroup FROM GLVchGroup ORDER BY FGroup")) {
            (void)q->forEach([&] { m_group->addItem(q->getText(0)); });
        }
    } else {
        m_group->hide();
        m_groupLabel->hide();
    }

    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setCols(11);
    const struct {
        const char* heading;
        EntryCellType type;
        int width;
        int maxLength;
    } cols[] = {{"摘要", EntryCellType::Text, 1600, 60},
                {"科目", EntryCellType::Text, 1000, 15},
                {"核算项目", EntryCellType::Text, 1000, 20},
                {"借贷", EntryCellType::List, 600, 0},
                {"转账方式", EntryCellType::List, 1600, 0},
                {"包含本期未过账凭证", EntryCellType::List, 1800, 0},
                {"转账比例%", EntryCellType::Number, 1000, 0},
                {"币别", EntryCellType::List, 1200, 0},
                {"原币金额公式", EntryCellType::Text, 1800, 0},
                {"本位币金额公式", EntryCellType::Text, 1800, 0},
                {"数量公式", EntryCellType::Text, 1400, 0}};
    // The grid counts its columns from 1 and the table from 0, hence c - 1. The table must keep
    // the order of the Col constants, which the rest of the code uses to address cells.
    for (int c = 1; c <= 11; ++c) {
        m_grid->setColHeading(c, u(cols[c - 1].heading));
        m_grid->setColType(c, cols[c - 1].type, cols[c - 1].maxLength);
        m_grid->setColWidth(c, cols[c - 1].width);
    }
    m_grid->setColList(ColDc, kDcTexts, false);
    QStringList types;
    // The choices are the texts of types 0 to 4; cellCommitted turns the chosen text back into its
    // number with TransferTypeOfText.
    for (int t = 0; t <= 4; ++t)
        types << TransferTypeText(t);
    m_grid->setColList(ColType, types, false);
    m_grid->setColList(ColNew, kNewTexts, false);
    m_grid->setColNumberRange(ColRatio, 0, 999, 2, false);
    m_grid->setMarkColor(kLockedMark, QColor(255, 255, 227));
    m_grid->setGrowOnLastRow(true);
    m_grid->setEnterAction(EntryGrid::EnterAction::Next);
    m_grid->setMinimumSize(760, 260);
    top->addWidget(m_grid, 1);

    m_ledger = new LedgerGrid(this);
    m_ledger->setObjectName(QStringLiteral("Ledger"));
    m_ledger->hide();
    m_ledger->setCols(11);
    m_ledger->setFixedRows(1);
    m_ledger->setRowRequest([this](int row, QString& text, QColor&) { text = printRowText(row); });

    // Only an edit that has ended with a change reaches the template. Without the m_loading test,
    // edits ended while the code itself fills the grid would be written back as user input.
    connect(m_grid, &EntryGrid::editModeChanged, this, [this](int row, int col, bool editing, bool changed) {
        if (!editing && changed && !m_loading)
            cellCommitted(row, col);
    });
    connect(m_grid, &EntryGrid::leaveCell, this, [this](int row, int, int newRow, int newCol) {
        if (!m_loading)
            rowLeft(row, newRow, newCol);
    });
    connect(m_grid, &EntryGrid::keyDown, this, [this](int& key, Qt::KeyboardModifiers m) { gridKey(key, m); });
    connect(m_grid, &EntryGrid::focusEntered, this, [this] { refreshEditState(); });
    connect(m_grid, &EntryGrid::focusLeft, this, [this] { refreshEditState(); });
    // textEdited comes only from typing and not from setText, so showing a template does not mark
    // it as changed.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (!m_loading && m_editable)
            m_modified = true;
    });
    connect(m_name, &QLineEdit::editingFinished, this, [this] { m_tpl.name = m_name->text().trimmed(); });
    // activated comes only from a choice by the user. m_tpl.group still holds the old group at
    // this point, so picking the same one again leaves the template unmodified.
    connect(m_group, &QComboBox::activated, this, [this] {
        if (m_loading)
            return;
        if (m_group->currentText() != m_tpl.group)
            m_modified = true;
        m_tpl.group = m_group->currentText();
    });
    m_periods->installEventFilter(this);
    m_name->installEventFilter(this);
    m_group->installEventFilter(this);
}

// Reads the account fresh from the database on each call. An empty code, a failed query and an
// unknown account all give found == false, which callers must test first. A null class or quantity
// flag counts as 0, but a null FForCy is kept apart in forCyNull, because callers read it as "base
// currency only".
dlgTransVoucher::Account dlgTransVoucher::account(const QString& code) const {
    Account a;
    if (code.trimmed().isEmpty())
        return a;
    auto q = m_db.prepare("SELECT FAcctID, coalesce(FClsID, 0), FForCy, coalesce(FQtyAux, 0) FROM GLAcct "
                          "WHERE FAcctID = ?");
    if (!q)
        return a;
    q->bind(1, code.trimmed());
    if (!q->next().valueOr(false))
        return a;
    a.found = true;
    a.code = q->getText(0);
    a.cls = int(q->getInt(1));
    a.forCyNull = q->isNull(2);
    a.forCy = q->getText(2).trimmed();
    a.qtyAux = q->getInt(3) != 0;
    return a;
}

// Starts an empty template with the default periods. The group is read back from the combo box, so
// m_tpl agrees with what the user sees even when the list is empty; without voucher groups the
// fixed kNoGroup is stored.
void dlgTransVoucher::newTemplate() {
    m_tpl = TransferTemplate{};
    m_tpl.periods = DefaultPeriodList(m_periodsPerYear);
    if (m_groupVch) {
        m_loading = true;
        if (m_group->count() > 0)
            m_group->setCurrentIndex(0);
        m_loading = false;
        m_tpl.group = m_group->currentText();
    } else {
        m_tpl.group = voucher::kNoGroup;
    }
    m_modified = false;
}

// Serves both the first opening and restore(). A template that cannot be read, or no longer
// exists, falls back to a new one, so m_tpl is usable in every case. In mode "Add" restoring
// therefore means a blank sheet.
void dlgTransVoucher::loadEditedTemplate() {
    m_modified = false;
    if (m_mode == QLatin1String("Add") || m_id == 0 || !LoadTransferTemplate(m_db, m_id, m_tpl).valueOr(false))
        newTemplate();
}

// Redraws the grid from m_tpl. With withFields the header boxes are set as well, and the row under
// the cursor is noted again for Esc; without it the boxes keep what the user has typed there.
void dlgTransVoucher::showTemplate(bool withFields) {
    m_loading = true;
    if (withFields) {
        m_name->setText(m_tpl.name);
        m_periods->setText(m_tpl.periods);
        const int i = m_group->findText(m_tpl.group);
        if (i >= 0)
            m_group->setCurrentIndex(i);
    }
    // An editable template needs one row more than it has entries: 3 entries give max(8, 4) = 8
    // rows, 8 entries give 9. Read-only, 8 entries stay at 8 rows.
    m_grid->setRows(std::max(kShownRows, entryCount() + (m_editable ? 1 : 0)));
    for (int r = 1; r <= m_grid->rows(); ++r)
        showRow(r);
    m_loading = false;
    m_grid->viewport()->update();
    refreshEditState();
    if (withFields) {
        // The grid gives no word when its first current cell is set, so the
        // sheet starts on its first cell: the row a user enters first is
        // noted like any other.
        if (m_grid->activeRow() < 1) {
            m_loading = true;
            m_grid->setActiveCell(1, ColExp);
            m_loading = false;
        }
        noteRowEntered(m_grid->activeRow());
    }
}

// Equal text is skipped, so redrawing all rows after an edit touches only the cells that differ.
void dlgTransVoucher::setCell(int row, int col, const QString& text) {
    if (m_grid->text(row, col) != text)
        m_grid->setText(row, col, text);
}

// In a read-only window each cell is locked whatever the caller asks, so the row rules need not
// test m_editable themselves.
void dlgTransVoucher::lockCell(int row, int col, bool locked) {
    m_grid->setLocked(row, col, locked || !m_editable);
    m_grid->setMark(row, col, (locked || !m_editable) ? kLockedMark : 0);
}

// Pads the code to four characters before the name, so "USD" becomes "USD " followed by the name.
// cellCommitted gets the code back as the part before the first space. A code without a known name
// is shown alone.
QString dlgTransVoucher::currencyText(const QString& code) const {
    if (code.isEmpty())
        return {};
    auto it = m_cyNames.find(code.toUpper());
    if (it == m_cyNames.end())
        return code;
    return code.leftJustified(4, u' ') + *it;
}

// Shows one entry and then sets its locks. The old m_loading is put back instead of false, because
// showTemplate and cellCommitted call this in a loop with the flag set; clearing it here would let
// the rest of their work count as user input.
void dlgTransVoucher::showRow(int row) {
    const bool wasLoading = m_loading;
    m_loading = true;
    if (row > entryCount()) {
        // The empty row after the entries takes the next one; the rows
        // below it wait locked.
        for (int c = 1; c <= 11; ++c) {
            setCell(row, c, QString());
            // With 3 entries row 4 is open for the next one and rows 5 to 8 are locked. Entries
            // can therefore be added only without a gap.
            lockCell(row, c, row > entryCount() + 1);
        }
        m_loading = wasLoading;
        return;
    }
    const TransferTemplateEntry& e = entryOf(row);
    setCell(row, ColExp, e.exp);
    setCell(row, ColAcct, e.account);
    setCell(row, ColItem, e.item);
    if (e.dc == QLatin1String("D") || e.dc == QLatin1String("C"))
        setCell(row, ColDc, e.dc == QLatin1String("D") ? kDcTexts[0] : kDcTexts[1]);
    setCell(row, ColType, TransferTypeText(e.type));
    // A transfer-in entry has no include choice, and a negative type means that none is chosen
    // yet; both leave this cell unwritten.
    if (e.type != TransferType::In && e.type >= 0)
        setCell(row, ColNew, e.isNew ? kNewTexts[0] : kNewTexts[1]);
    if (e.type == TransferType::OutBalance || e.type == TransferType::OutOccurrence ||
        (e.type == TransferType::In && e.ratio != 0))
        setCell(row, ColRatio, RatioText(e.ratio));
    if (IsFormulaType(e.type)) {
        setCell(row, ColCy, currencyText(e.currency));
        // For the base currency the foreign amount formula is only hidden. The entry keeps its
        // text here, and it shows again once another currency is chosen.
        setCell(row, ColAmountFor, e.currency.compare(m_base, Qt::CaseInsensitive) == 0 ? QString() : e.amountForFormula);
        setCell(row, ColAmount, e.amountFormula);
        const Account a = account(e.account);
        setCell(row, ColQty, a.found && a.qtyAux ? e.qtyFormula : QString());
    }
    applyRowLocks(row);
    m_loading = wasLoading;
}

// Opens and closes the cells of an entry according to its account and type. It relies on showRow
// having written the texts before, since it blanks cells that do not apply. The first five columns
// are opened first, and the item cell may then be closed again.
void dlgTransVoucher::applyRowLocks(int row) {
    if (row > entryCount())
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    TransferTemplateEntry& e = entryOf(row);
    for (int c = 1; c <= 5; ++c)
        lockCell(row, c, false);
    const Account a = account(e.account);
    // An account without an item class can have no item, so the item is removed from the entry
    // too, not just from the grid. An unknown account leaves the item alone, because its class
    // cannot be told.
    if (a.found && a.cls == 0) {
        setCell(row, ColItem, QString());
        e.item.clear();
        lockCell(row, ColItem, true);
    }
    // Blanks and locks grid cells only. The ratio or formulas behind them stay in the entry, so
    // this method alone loses nothing when the user tries another type.
    auto lockEmpty = [&](int from, int to) {
        for (int c = from; c <= to; ++c) {
            lockCell(row, c, true);
            setCell(row, c, QString());
        }
    };
    switch (e.type) {
    case TransferType::In:
        // The ratio shows; it is open only beside another transfer-in entry.
        lockEmpty(ColNew, ColNew);
        lockEmpty(ColCy, ColQty);
        lockCell(row, ColRatio, GetTransInNum() < 2);
        break;
    case TransferType::OutBalance:
    case TransferType::OutOccurrence:
        lockEmpty(ColCy, ColQty);
        lockCell(row, ColNew, false);
        lockCell(row, ColRatio, false);
        break;
    case TransferType::OutFormula:
    case TransferType::InFormula:
        lockCell(row, ColNew, false);
        lockCell(row, ColCy, false);
        lockCell(row, ColAmount, false);
        lockEmpty(ColRatio, ColRatio);
        // An empty currency counts as the base currency here: the amount in base currency says it
        // all, and a second formula would have no use.
        if (e.currency.compare(m_base, Qt::CaseInsensitive) == 0 || e.currency.isEmpty())
            lockEmpty(ColAmountFor, ColAmountFor);
        else
            lockCell(row, ColAmountFor, false);
        if (a.found) {
            if (a.qtyAux)
                lockCell(row, ColQty, false);
            else
                lockEmpty(ColQty, ColQty);
        }
        break;
    // No type is chosen yet, as in an entry just inserted, so all the remaining columns stay open
    // and the user may begin in whichever suits.
    default:
        for (int c = ColNew; c <= ColQty; ++c)
            lockCell(row, c, false);
        break;
    }
    m_loading = wasLoading;
}

// Lists the currencies the row's account allows, base currency first. "*" or an unknown account
// gives all of them, a null setting only the base currency, and an account kept in "USD" just that
// one. A row without an entry is treated like "*".
QStringList dlgTransVoucher::currencyChoices(int row) const {
    QString f = QStringLiteral("*");
    if (row <= entryCount()) {
        const Account a = account(m_tpl.entries[size_t(row - 1)].account);
        if (a.found)
            f = a.forCyNull ? m_base : a.forCy;
    }
    QStringList out;
    if (f == QLatin1String("*") || f.compare(m_base, Qt::CaseInsensitive) == 0)
        out << currencyText(m_base);
    if (f == QLatin1String("*")) {
        for (const QString& c : m_cyOrder)
            if (c.compare(m_base, Qt::CaseInsensitive) != 0)
                out << currencyText(c);
    } else if (f.compare(m_base, Qt::CaseInsensitive) != 0) {
        out << currencyText(f);
    }
    return out;
}

// The one way from a grid cell into the template, used for typed and for looked-up values. It
// stores the cell, fills in what follows from it, checks the entry and redraws. On a read-only
// template it only puts the old text back.
void dlgTransVoucher::cellCommitted(int row, int col) {
    if (!m_editable) {
        showRow(row);
        return;
    }
    bool newRow = false;
    if (row == entryCount() + 1) {
        // The entry is added before the reference e is taken below: push_back may move the
        // vector's storage, and an earlier reference would then be dangling.
        m_tpl.entries.push_back(BlankTransferEntry());
        newRow = true;
    }
    if (row > entryCount())
        return;
    TransferTemplateEntry& e = entryOf(row);
    const int typeBefore = e.type;
    QString text = m_grid->text(row, col).trimmed();
    switch (col) {
    case ColExp:
        // Two shorthands for the description: ".." copies the row above and "//" the first row. In
        // row 1 there is nothing to copy, so the text stays as typed.
        if (row > 1 && text == QLatin1String(".."))
            text = entryOf(row - 1).exp;
        else if (row > 1 && text == QLatin1String("//"))
            text = entryOf(1).exp;
        e.exp = text;
        break;
    case ColAcct: e.account = text; break;
    case ColItem: e.item = text; break;
    case ColDc: e.dc = text == kDcTexts[0] ? QStringLiteral("D") : text == kDcTexts[1] ? QStringLiteral("C") : QString(); break;
    case ColType: e.type = TransferTypeOfText(text); break;
    case ColNew: e.isNew = text == kNewTexts[0] ? -1 : 0; break;
    case ColRatio: e.ratio = m_grid->value(row, col); break;
    case ColCy: e.currency = text.section(u' ', 0, 0).trimmed(); break;
    case ColAmountFor: e.amountForFormula = text; break;
    case ColAmount: e.amountFormula = text; break;
    case ColQty: e.qtyFormula = text; break;
    default: break;
    }
    // A new row takes the usual choices.
    if (newRow) {
        if (e.dc.isEmpty())
            e.dc = QStringLiteral("D");
        if (e.type < 0)
            e.type = TransferType::In;
        // A ratio typed as the first cell of the row must survive: entering 60 there keeps 60,
        // while starting with the account gives 100.
        if (col != ColRatio && e.type <= TransferType::OutOccurrence)
            e.ratio = 100;
    }
    if (newRow || col == ColType) {
        // Only a row that had no include choice (new, or a transfer-in row)
        // takes the one above; a transfer-out row keeps the user's.
        const bool hadChoice = !newRow && typeBefore > TransferType::In;
        // For example, row 3 changed from transfer-in to a transfer-out type takes the include
        // choice of row 2, and row 1 starts with -1, "included". If the include cell itself was
        // just entered, it is left as chosen.
        if (e.type != TransferType::In && col != ColNew && !hadChoice)
            e.isNew = row == 1 ? -1 : entryOf(row - 1).isNew;
        if ((e.type == TransferType::OutBalance || e.type == TransferType::OutOccurrence) && e.ratio == 0)
            e.ratio = 100;
    }
    // The currency follows the account and the type.
    if (col == ColAcct || col == ColType || newRow) {
        if (IsFormulaType(e.type)) {
            const Account a = account(e.account);
            const QString f = !a.found ? QStringLiteral("*") : a.forCyNull ? m_base : a.forCy;
            e.currency = f == QLatin1String("*") ? m_base : f;
        } else {
            e.currency.clear();
        }
    }
    // Marks the entry as not yet accepted. leaveCurrentRow and rowLeft look at the check code only
    // while this mark is set and clear it once the row passes.
    e.edited = -1;
    CheckTemplateEntry(m_db, e);
    m_modified = true;
    m_loading = true;
    // All entries are redrawn, not just this one, because the ratio lock of a transfer-in entry
    // depends on how many others there are: a second one opens the ratio of the first.
    for (int r = 1; r <= entryCount(); ++r)
        showRow(r);
    if (m_grid->rows() < entryCount() + 1)
        m_grid->setRows(entryCount() + 1);
    showRow(entryCount() + 1);
    m_loading = false;
    m_grid->viewport()->update();
}

// Runs when the cursor moves to another cell. The currency list belongs to the whole column while
// the choices depend on the row's account, so it is rebuilt each time the cursor is about to enter
// that column.
void dlgTransVoucher::rowLeft(int row, int newRow, int newCol) {
    if (newCol == ColCy && newRow >= 1)
        m_grid->setColList(ColCy, currencyChoices(newRow), false);
    if (newRow == row)
        return;
    if (row >= 1 && row <= entryCount()) {
        TransferTemplateEntry& e = entryOf(row);
        if (e.edited != 0) {
            if (e.checkCode != 0) {
                const int code = e.checkCode;
                // The message waits until the grid has finished moving, as setting the cell back
                // in the middle of the move would clash with it. The early return keeps the
                // snapshot of the failed row, so Esc can still take its edits back.
                QTimer::singleShot(0, this, [this, code, row] { reportTemplateError(code, row - 1); });
                return;
            }
            e.edited = 0;
        }
    }
    noteRowEntered(newRow);
}

// Keeps a copy of the entry, and of the modified flag, as they are when the cursor arrives.
// undoRow goes back to exactly this state.
void dlgTransVoucher::noteRowEntered(int row) {
    if (row >= 1 && row <= entryCount()) {
        m_undoRow = row;
        m_undoEntry = entryOf(row);
        m_undoModified = m_modified;
    } else {
        m_undoEntry.reset();  // the empty row: a new entry has nothing to go back to
    }
}

// Takes the current row back to its snapshot. It returns false when there is nothing to take back:
// a read-only template, a new entry, another row or no edits. The caller then leaves Esc to its
// usual meaning.
bool dlgTransVoucher::undoRow() {
    const int row = m_grid->activeRow();
    if (!m_editable || !m_undoEntry || row != m_undoRow || row > entryCount() || entryOf(row).edited == 0)
        return false;
    TransferTemplateEntry& e = entryOf(row);
    e = *m_undoEntry;
    e.edited = 0;
    CheckTemplateEntry(m_db, e);
    m_modified = m_undoModified;
    // The type may decide the ratio locks of the other transfer-in rows.
    showTemplate(false);
    return true;
}

// Must run before any action that uses or moves the entries. Ending the edit first sends the open
// cell through cellCommitted, so the check code belongs to the current text. False means the user
// has seen the error and the action must stop.
bool dlgTransVoucher::leaveCurrentRow() {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    const int row = m_grid->activeRow();
    if (row >= 1 && row <= entryCount()) {
        TransferTemplateEntry& e = entryOf(row);
        if (e.edited != 0 && e.checkCode != 0) {
            reportTemplateError(e.checkCode, row - 1);
            return false;
        }
        e.edited = 0;
    }
    return true;
}

// entry counts from 0, unlike grid rows. An entry outside the list gets its message text from a
// blank entry, and the cursor goes to row 1 at least: entry -1 gives max(1, 0) = 1.
void dlgTransVoucher::reportTemplateError(int code, int entry) {
    if (code == 0)
        return;
    const TransferTemplateEntry shown =
        entry >= 0 && entry < entryCount() ? m_tpl.entries[size_t(entry)] : BlankTransferEntry();
    common::ReportError(common::WrapText(TemplateErrorText(code, shown), 34));
    const int focus = TemplateErrorFocus(code);
    if (focus == kFocusName) {
        m_name->setFocus();
    } else if (focus == kFocusGroup) {
        m_group->setFocus();
    } else if (m_grid->isVisible() || !isVisible()) {
        // The flag keeps this jump from running rowLeft, which would check the row being left and
        // could raise a further message.
        m_loading = true;
        m_grid->setActiveCell(std::max(1, entry + 1), focus);
        m_loading = false;
        m_grid->setFocus();
    }
}

// Inserting and deleting act on the grid's current row, so they are open only while the grid has
// the focus; its focus signals call this again.
void dlgTransVoucher::refreshEditState() {
    m_name->setReadOnly(!m_editable);
    m_group->setEnabled(m_editable);
    for (const char* key : {"SAVE", "SAVEAS", "RESTORE"})
        m_actions.value(QString::fromLatin1(key))->setEnabled(m_editable);
    const bool inGrid = m_editable && m_grid->hasFocus();
    m_actions.value("INSERTENT")->setEnabled(inGrid);
    m_actions.value("DELETEENT")->setEnabled(inGrid);
}

// Handles keys before the grid does. Setting key to 0 marks it as used; a key left unchanged goes
// on to the grid's own handling.
void dlgTransVoucher::gridKey(int& key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape) {
        // Esc while editing drops the cell's edit (the grid); otherwise it
        // takes back the row's edits, when there are any.
        if (!m_grid->editMode() && undoRow())
            key = 0;
        return;
    }
    if (moveByKey(key, modifiers)) {
        key = 0;
        return;
    }
    // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both forms are
    // accepted.
    const bool back = key == Qt::Key_Backtab || (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier));
    if (key != Qt::Key_Tab && !back)
        return;
    // Tab and Shift+Tab go from open cell to open cell.
    key = 0;
    // The edit is stored before the next open cell is sought, because it can change the locks:
    // choosing a formula type closes the ratio and opens the currency.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    auto open = [this](int r, int c) { return !m_grid->locked(r, c) && !m_grid->colHidden(c); };
    auto go = [this](int r, int c) {
        m_grid->setActiveCell(r, c);
        m_grid->setFocus();
    };
    if (!back) {
        for (int c = col + 1; c <= 11; ++c)
            if (open(row, c))
                return go(row, c);
        if (row >= m_grid->rows()) {
            // Past the empty last row: on to the name box.
            if (!leaveCurrentRow())
                return;
            m_loading = true;
            m_grid->setActiveCell(1, ColExp);
            m_loading = false;
            m_name->setFocus();
            return;
        }
        for (int c = 1; c <= 11; ++c)
            if (open(row + 1, c))
                return go(row + 1, c);
        return;
    }
    // The current row is searched from the column before the cursor, each earlier row from column
    // 11: from row 3, column 1, the search goes on at row 2, column 11. When no cell is open
    // before this one, the focus leaves the grid for the header.
    for (int r = row, from = col - 1; r >= 1; --r, from = 11)
        for (int c = from; c >= 1; --c)
            if (open(r, c))
                return go(r, c);
    if (m_group->isVisible() && m_group->isEnabled())
        m_group->setFocus();
    else
        m_periods->setFocus();
}

// Moves with Shift or Ctrl plus Home, End, Left or Right, outside an edit. Having both modifiers
// or neither leaves the key alone. True means the key is used up even if the cursor stays, as when
// no open cell lies that way.
bool dlgTransVoucher::moveByKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    if (shift == ctrl || m_grid->editMode())
        return false;
    if (key != Qt::Key_Home && key != Qt::Key_End && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    auto open = [this](int r, int c) { return !m_grid->locked(r, c) && !m_grid->colHidden(c); };
    // Returns the first open column from "from" to "to", or 0 if there is none. Going left from
    // column 1 starts at 0, which is already the end value, so the loop does not run; go() ignores
    // the 0.
    auto firstOpen = [&](int r, int from, int to, int step) {
        for (int c = from; c != to + step; c += step)
            if (open(r, c))
                return c;
        return 0;
    };
    auto go = [this](int r, int c) {
        if (r >= 1 && c >= 1)
            m_grid->setActiveCell(r, c);
    };
    const int last = 11, rows = m_grid->rows();
    // Ctrl with Left or Right moves nothing; the key is taken and the grid repainted.
    if (ctrl && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        m_grid->viewport()->update();
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        go(row, key == Qt::Key_Left ? firstOpen(row, col - 1, 1, -1) : firstOpen(row, col + 1, last, 1));
    } else if (shift) {
        go(row, key == Qt::Key_Home ? firstOpen(row, 1, last, 1) : firstOpen(row, last, 1, -1));
    } else {
        // Ctrl+Home / Ctrl+End: the row's first (last) open column, on the
        // first (last) row where that cell is open.
        const int c = key == Qt::Key_Home ? firstOpen(row, 1, last, 1) : firstOpen(row, last, 1, -1);
        if (c > 0) {
            if (key == Qt::Key_Home) {
                for (int r = 1; r <= rows; ++r)
                    if (open(r, c))
                        return go(r, c), true;
            } else {
                for (int r = rows; r >= 1; --r)
                    if (open(r, c))
                        return go(r, c), true;
            }
        }
    }
    return true;
}

// Name and group are read from their boxes again, since a save by F8 can come while the name box
// still has the focus and has not reported its text. On a problem the grid is redrawn first, so
// that the error can put the cursor on its final cell.
bool dlgTransVoucher::takeEditedTemplate() {
    m_tpl.name = m_name->text().trimmed();
    if (m_groupVch)
        m_tpl.group = m_group->currentText();
    const TemplateProblem p = ValidateTransferTemplate(m_db, m_tpl, m_groupVch);
    if (p.code != 0) {
        showTemplate(false);
        reportTemplateError(p.code, p.entry);
        return false;
    }
    return true;
}

// Stores tpl; ownId is the id of the template being replaced, or 0 for a new one. A refusal or a
// failed write returns false with m_modified untouched, so the changes still count as unsaved.
// onSaved runs only after a successful write and receives the recurId then found in tpl.
bool dlgTransVoucher::writeTemplate(TransferTemplate& tpl, std::int32_t ownId) {
    if (auto refusal = TemplateSaveRefusal(m_db, tpl, ownId, true)) {
        common::ShowInfo(*refusal);
        return false;
    }
    common::BeginWait();
    const auto written = WriteTransferTemplate(m_db, tpl, m_base);
    // The wait state ends before the result is examined, so the error message does not open under
    // it.
    common::EndWait();
    if (!written) {
        common::ReportError(common::WrapText(u(kTemplateWriteFailed), 34));
        return false;
    }
    if (onSaved)
        onSaved(tpl.recurId, tpl.periods, tpl.name);
    m_modified = false;
    return true;
}

// True means the caller may go on, which includes a read-only template with nothing to save. After
// a save in mode "Add" m_tpl is already the next blank template, so a caller that still needs the
// old content must copy it before; printTemplate does.
bool dlgTransVoucher::saveEditedTemplate() {
    if (!m_editable)
        return true;
    if (!leaveCurrentRow() || !takeEditedTemplate())
        return false;
    if (!writeTemplate(m_tpl, m_mode == QLatin1String("M") ? m_tpl.recurId : 0))
        return false;
    if (m_mode == QLatin1String("Add")) {
        // The next template starts on a clean sheet.
        newTemplate();
        m_loading = true;
        m_grid->setActiveCell(1, ColExp);
        m_loading = false;
        showTemplate(true);
        m_name->setFocus();
        return true;
    }
    m_id = m_tpl.recurId;
    showTemplate(true);
    return true;
}

void dlgTransVoucher::saveAs() {
    if (!m_editable || !leaveCurrentRow() || !takeEditedTemplate())
        return;
    auto answer = common::InputText(u("转账凭证名称："), u("自动转账凭证另存为"), 60, true, m_tpl.name);
    if (!answer)
        return;
    // Id 0 makes the copy a template of its own. Working on a copy leaves name and id of the open
    // template as they are, so a later save still goes to the original.
    TransferTemplate copy = m_tpl;
    copy.recurId = 0;
    copy.name = answer->trimmed();
    writeTemplate(copy, 0);
}

// Drops the open edit before reloading. Ended later, it would be committed into the freshly loaded
// entry.
void dlgTransVoucher::restore() {
    if (m_grid->editMode())
        m_grid->endEdit(false);
    loadEditedTemplate();
    m_loading = true;
    m_grid->setActiveCell(1, ColExp);
    m_loading = false;
    showTemplate(true);
    m_name->setFocus();
}

// Inserts only in front of an existing entry; the empty row after the last one grows by typing in
// it. On row 2 of 3 the blank entry goes to index 1 and the old row 2 becomes row 3.
void dlgTransVoucher::insertEntry() {
    if (!m_editable)
        return;
    const int row = m_grid->activeRow();
    if (row < 1 || row > entryCount())
        return;
    // The current row is checked while its number still fits: after the insertion the same number
    // means the new entry.
    if (!leaveCurrentRow())
        return;
    m_tpl.entries.insert(m_tpl.entries.begin() + (row - 1), BlankTransferEntry());
    TransferTemplateEntry& e = entryOf(row);
    // Marked as edited from the start, so the blank entry is checked when the cursor leaves it
    // even if nothing was typed.
    e.edited = -1;
    CheckTemplateEntry(m_db, e);
    m_modified = true;
    m_loading = true;
    m_grid->insertRows(row, 1);
    m_loading = false;
    showTemplate(false);
    m_loading = true;
    m_grid->setActiveCell(row, ColExp);
    m_loading = false;
    m_undoEntry.reset();  // a new entry
}

// The row is not checked first, so an entry that fails its check can still be removed. An open
// edit is dropped, since committing it would be pointless for a row about to go.
void dlgTransVoucher::deleteEntry() {
    if (!m_editable)
        return;
    if (m_grid->editMode())
        m_grid->endEdit(false);
    const int row = m_grid->activeRow();
    if (row < 1 || row > entryCount()) {
        // Nothing to delete in a row without an entry; the redraw only returns its cells to the
        // blank state.
        showRow(row);
        return;
    }
    m_tpl.entries.erase(m_tpl.entries.begin() + (row - 1));
    m_modified = true;
    m_loading = true;
    m_grid->deleteRows(row, 1);
    // The count is the one after the deletion. Deleting row 3 of 3 gives min(3, 3) = 3, now the
    // empty row; deleting row 1 stays on row 1, where the next entry has moved up.
    m_grid->setActiveCell(std::min(row, entryCount() + 1), ColExp);
    m_loading = false;
    showTemplate(false);
    noteRowEntered(m_grid->activeRow());
}

// The chooser gets the present list in its tag and answers in the same tag: "OK" there means the
// new list is in listTag. A read-only template may open the chooser, but its answer is ignored.
void dlgTransVoucher::choosePeriods() {
    dlgAutoTransPeriod chooser(m_periodsPerYear, this);
    chooser.setTag(m_periods->text());
    chooser.exec();
    if (chooser.tag() == QLatin1String("OK") && m_editable) {
        if (chooser.listTag() != m_tpl.periods)
            m_modified = true;
        m_tpl.periods = chooser.listTag();
        m_loading = true;
        m_periods->setText(m_tpl.periods);
        m_loading = false;
    }
}

// Returns the number of the last row with any text, so blank rows in between count: text in rows 1
// and 3 gives 3. An empty grid gives 0.
int dlgTransVoucher::dataRows() const {
    int n = 0;
    for (int r = 1; r <= m_grid->rows(); ++r) {
        for (int c = 1; c <= 11; ++c) {
            if (!m_grid->text(r, c).trimmed().isEmpty()) {
                n = r;
                break;
            }
        }
    }
    return n;
}

// Row 1 of the printout is the heading and row 2 the first template row, hence row - 2. A row
// outside the list yields an empty string.
QString dlgTransVoucher::printRowText(int row) const {
    if (row <= 1)
        return u("摘要|科目|核算项目|借贷|转账方式|包含本期间未过账凭证|转账比例%|币别|原币金额公式|本位币金额公式|数量公式|");
    return m_printed.rows.value(row - 2);
}

dlgTransVoucher::PrintedTemplate dlgTransVoucher::printedTemplate() const {
    PrintedTemplate p;
    p.name = m_name->text();
    p.periods = m_periods->text();
    p.group = m_group->isVisible() ? m_group->currentText() : QString();
    const int rows = dataRows();
    for (int r = 1; r <= rows; ++r) {
        QString text;
        // The bar ends each cell in the printed row, so one inside a text would split it: "A|B"
        // becomes "A-B|".
        for (int c = 1; c <= 11; ++c)
            text += m_grid->text(r, c).replace(u'|', u'-') + u'|';
        p.rows << text;
    }
    return p;
}

void dlgTransVoucher::printTemplate(bool preview) {
    if (m_grid->editMode())
        m_grid->endEdit(true);
    if (dataRows() == 0) {
        common::ShowMessageBox(preview ? u("当前没有数据，请先录入凭证！") : u("当前没有数据，请先录入凭证再打印！"),
                               common::MsgStyle::Information, u("信息提示"));
        return;
    }
    // What is printed is the template as the user sees it now: a save in
    // mode "Add" goes on to a blank template.
    PrintedTemplate printed = printedTemplate();
    if (m_modified) {
        // A save that fails has said why; the changes stay marked and
        // nothing is printed.
        if (common::AskYesNo(u("当前数据已更改，是否要先保存？"), 1) && !saveEditedTemplate())
            return;
    } else {
        const int row = m_grid->activeRow();
        if (row >= 1 && row <= entryCount() && entryOf(row).checkCode != 0)
            return;
    }
    // Must be set before the ledger prints, because the ledger fetches its row texts from
    // m_printed through printRowText.
    m_printed = std::move(printed);
    const QString key = objectName() + windowTitle();
    common::LoadFormPrintSettings(key);
    // One row more than the template has, for the heading.
    m_ledger->setRows(int(m_printed.rows.size()) + 1);
    // Widths for the printout; 0 takes the grid's own width. The description and the three formula
    // columns thus print as wide as the user sees them.
    const int widths[] = {0, 600, 900, 500, 1400, 1800, 900, 900, 0, 0, 0};
    for (int c = 1; c <= 11; ++c)
        m_ledger->setColWidth(c, widths[c - 1] ? widths[c - 1] : m_grid->colWidth(c));
    m_ledger->setLeftMargin(300);
    m_ledger->setRightMargin(300);
    QFont title(u("黑体"), 12);
    m_ledger->setTextLineFont(1, title);
    m_ledger->setTextLineFont(3, title);
    m_ledger->setTextLineText(1, u("    自动转账凭证名称: ") + m_printed.name + u("|"));
    m_ledger->setTextLineText(2, u("|"));
    m_ledger->setTextLineText(3, u("    转账期间: ") + m_printed.periods + u("              凭证字: ") + m_printed.group +
                                     u(" |"));
    m_ledger->setTextLineText(4, u("|"));
    m_ledger->setTextLineText(6, u("|"));
    m_ledger->setPrintAction(preview ? PrintAction::Preview : PrintAction::MenuPrint);
}

void dlgTransVoucher::printSetup() {
    // The key must be built as in printTemplate, or the settings saved here would not be found
    // when printing.
    common::SaveFormPrintSettings(objectName() + windowTitle());
}

// What is looked up depends on the focus: the periods box opens the period chooser, a grid cell
// the picker for its column. Locked cells are refused. An empty result means nothing was picked
// and leaves the cell as it was.
void dlgTransVoucher::lookup() {
    QWidget* focus = focusWidget();
    if (focus == m_name)
        return;
    if (focus == m_periods) {
        choosePeriods();
        return;
    }
    // While a cell is being edited the focus may be on a child of the grid, so being its ancestor
    // counts as well.
    if (!m_grid->hasFocus() && !m_grid->isAncestorOf(focus))
        return;
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row < 1 || m_grid->locked(row, col))
        return;
    const QString cell = m_grid->text(row, col).trimmed();
    QString result;
    switch (col) {
    case ColExp: result = common::PickStandardDescription(); break;
    case ColAcct: {
        QString code = cell;
        bool detail = false;
        if (db::PickAccount(m_db, code, detail))
            result = code;
        break;
    }
    case ColItem: {
        const Account a = account(m_grid->text(row, ColAcct));
        QString code = cell;
        bool detailItem = true;
        // The picker needs the item class, so without a known account that has one there is
        // nothing to offer.
        if (a.found && a.cls != 0 && db::PickItemOfClass(m_db, a.cls, code, detailItem))
            result = code;
        break;
    }
    case ColAmountFor:
    case ColAmount:
    case ColQty:
        // The wizard is a replaceable function that may not be set; calling an empty std::function
        // would throw. No answer from it becomes an empty string and changes nothing.
        if (TransferFormulas().formulaWizard)
            result = TransferFormulas().formulaWizard(this, m_db, cell).value_or(QString());
        break;
    default: return;
    }
    if (result.trimmed().isEmpty() || !m_editable)
        return;
    // The half-typed text is dropped first, so it cannot be committed over the picked value. The
    // direct call to cellCommitted then gives that value the same defaults and checks as typed
    // input.
    if (m_grid->editMode())
        m_grid->endEdit(false);
    m_grid->setText(row, col, result);
    cellCommitted(row, col);
}

// Asks whether to keep the changes; true means the caller may go on. Cancel, a failed save and a
// current row that fails its check return false. The answer no returns true and leaves the edits
// in the window, which matters for the stepping commands, as they do not close it.
bool dlgTransVoucher::confirmSaveChanges() {
    if (!m_editable)
        return true;
    if (!leaveCurrentRow())
        return false;
    m_name->setFocus();
    if (!m_modified)
        return true;
    common::Ui().beep();
    const int answer = common::ShowMessageBox(u("自动转账凭证“") + m_name->text().trimmed() +
                                                  u("”已经过修改，是否保存修改后的结果？"),
                                              common::MsgStyle::YesNoCancel | common::MsgStyle::Question, u("系统提示"));
    if (answer == common::MsgResult::Cancel)
        return false;
    if (answer == common::MsgResult::Yes)
        return saveEditedTemplate();
    return true;
}

// QDialog sends Esc here as well, and closeEvent calls it too, so each of these ways out asks
// about unsaved changes. On false the window simply stays open.
void dlgTransVoucher::reject() {
    if (confirmSaveChanges())
        QDialog::reject();
}

// The event is ignored because Qt would otherwise close the window whatever the user answers.
void dlgTransVoucher::closeEvent(QCloseEvent* event) {
    // One question: reject() asks it and closes.
    event->ignore();
    reject();
}

// Gives the header boxes their own keys. Returning true keeps the key from the dialog, for which
// Esc would mean closing the window.
bool dlgTransVoucher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == m_periods && k->key() == Qt::Key_F7) {
            choosePeriods();
            return true;
        }
        // The combo box can already show another group that was not yet taken into m_tpl; Esc goes
        // back to the stored one. When both agree, Esc passes on.
        if (watched == m_group && k->key() == Qt::Key_Escape && m_group->currentText() != m_tpl.group) {
            m_loading = true;
            const int i = m_group->findText(m_tpl.group);
            if (i >= 0)
                m_group->setCurrentIndex(i);
            m_loading = false;
            return true;
        }
        // The first Esc brings back the last stored name and clears the modified state, so a
        // second Esc is no longer caught here and reaches the dialog.
        if (watched == m_name && k->key() == Qt::Key_Escape && m_name->isModified()) {
            m_loading = true;
            m_name->setText(m_tpl.name);
            m_name->selectAll();
            m_name->setModified(false);
            m_loading = false;
            return true;
        }
    }
    // Leaving the box makes the typed name the stored one, and a later Esc goes back to that.
    if (event->type() == QEvent::FocusOut && watched == m_name)
        m_tpl.name = m_name->text().trimmed();
    return QDialog::eventFilter(watched, event);
}

}  // namespace qb::period
