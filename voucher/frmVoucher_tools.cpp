// The entry window's tools: the one list of its commands (name, tooltip,
// menu caption, bar caption, category), the four menus and two tool bars
// that show them, the dispatch of a click, the states that do not follow
// the voucher's mode, the File menu's refresh of the pre-printed switch and
// the option switches.

#include "voucher/frmVoucher.h"

#include "admin/rights.h"
#include "common/calculator.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/ini_settings.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/date_box.h"
#include "voucher/account_alert.h"
#include "voucher/entry_hooks.h"
#include "voucher/entry_print.h"
#include "voucher/frmVoucher_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

using namespace entry_window;

const QString kBand = QStringLiteral("Voucher");

// An empty barCaption has two effects: buildBar sets no icon text and buildToolStrip leaves the
// tool off both bars. The category must be one that a menu in buildBar lists, or the tool appears
// in no menu.
struct ToolDef {
    const char* name;
    const char* tooltip;
    const char* menuCaption;
    const char* barCaption;  // "" for a tool shown in its menu only
    const char* category;
    bool checkable = false;
};

// In menu order; the category names the menu.
const ToolDef kTools[] = {
    {"AddNew", "新增", "新增", "新增", "File"},
    {"Save", "保存凭证", "保存凭证(&S)", "保存", "File"},
    {"Restore", "取消所做的修改", "复原(&R)", "复原", "File"},
    {"Check", "审核凭证", "审核(&K)", "审核", "File"},
    {"UseNotePrint", "使用套打", "使用套打(&T)", "", "File", true},
    {"Print", "打印凭证", "打印(&P)...", "打印", "File"},
    {"PrintPreview", "打印预览", "打印预览(&V)...", "预览", "File"},
    {"SetupFormat", "打印机设置", "打印设置(&R)...", "", "File"},
    {"Close", "关闭窗口", "关闭(&C)", "关闭", "File"},
    {"First", "第一张凭证", "第一张凭证(&F)", "第一", "Move"},
    {"Prev", "上一张凭证", "上一张凭证(&P)", "上一", "Move"},
    {"Next", "下一张凭证", "下一张凭证(&N)", "下一", "Move"},
    {"Last", "最后一张凭证", "最后一张凭证(&L)", "最后", "Move"},
    {"Goto", "跳转到某一条凭证", "跳转", "跳转到..", "Move"},
    {"CyView", "格式变换", "格式变换(&Y)", "变换", "View"},
    {"Lookup", "获取", "获取(&C)...", "获取", "View"},
    {"AcctBal", "", "科目余额(&B)", "", "View"},
    {"Calculator", "计算器", "计算器(&T)", "计算器", "Tools"},
    {"InsertEnt", "插入一条分录", "插入分录(&I)", "插入", "Edit"},
    {"DeleteEnt", "删除当前分录", "删除分录(&D)", "删除", "Edit"},
    {"CopyEnt", "拷贝分录", "拷贝分录(&C)", "拷贝", "Edit"},
    {"PasteEnt", "粘贴分录", "粘贴分录(&P)", "粘贴", "Edit"},
    {"Receipt", "收据", "收据(&R)", "", "Edit"},
    {"Requisition", "通知单", "通知单(&Q)", "", "Edit"},
    {"EnabledAcctWarn", "启用科目预警", "启用科目预警", "", "Edit", true},
    {"KeepVchTemp", "保持模式凭证", "保持模式凭证", "", "Edit", true},
    {"VchTempLoad", "调入模式凭证", "调入模式凭证", "", "Edit"},
    {"VchTempSave", "保存为模式凭证", "保存为模式凭证", "", "Edit"},
    {"AutoCalcVchEntPrice", "在录入数量金额业务时自动计算", "数量金额自动计算", "", "Edit", true},
    {"AmtExistNotCalc", "金额存在时不跟随单价重算", "金额存在时不跟随单价重算", "", "Edit", true},
};

// The entry tools have a tool bar of their own.
bool onEditBar(const QString& name) {
    // Goes by name and not by category, and is asked only for tools with a bar caption; Receipt,
    // for one, is of category Edit but reaches neither bar.
    return name == QLatin1String("InsertEnt") || name == QLatin1String("DeleteEnt") ||
           name == QLatin1String("CopyEnt") || name == QLatin1String("PasteEnt");
}

// Cells whose F7 opens a lookup (the summary, account, item, business
// number and currency cells, the fields of the multi-item panel).
bool hasLookup(const QString& tag) {
    static const QStringList tags{"Exp", "AcctID", "ObjID", "TransID", "CyID", "CustID", "DeptID", "EmplID", "MObjID"};
    return !tag.isEmpty() && tags.contains(tag);
}

constexpr int kRightPrint = 256;

}  // namespace

// Registers the bands and actions and sets their starting states. It has to run before
// buildToolStrip, which takes its menus and actions from m_bar.
void frmVoucher::buildBar() {
    m_bar = new CommandBar(nullptr, this);
    m_bar->addBand(kBand, QStringLiteral("凭证"), CommandBar::BandKind::ToolBar);
    // A menu gathers up to two categories, nullptr filling the unused place. Within it the tools
    // keep the order of kTools: mnuView gets First to Goto from Move, then CyView, Lookup and
    // AcctBal from View.
    const struct {
        const char* band;
        const char* caption;
        const char* categories[2];
    } menus[] = {{"mnuFile", "文件(&F)", {"File", nullptr}},
                 {"mnuEdit", "编辑(&E)", {"Edit", nullptr}},
                 {"mnuView", "查看(&V)", {"Move", "View"}},
                 {"mnuTools", "工具(&T)", {"Tools", nullptr}}};
    for (const auto& m : menus)
        m_bar->addBand(QString::fromLatin1(m.band), QString::fromUtf8(m.caption), CommandBar::BandKind::Menu);
    for (const ToolDef& t : kTools) {
        QAction* a = m_bar->addTool(kBand, QString::fromLatin1(t.name), QString::fromUtf8(t.menuCaption),
                                    QString::fromLatin1(t.category), t.checkable);
        a->setToolTip(QString::fromUtf8(t.tooltip));
        // A text-only tool button shows the icon text, so the bar reads 保存 where the menu reads
        // 保存凭证(&S).
        if (*t.barCaption)
            a->setIconText(QString::fromUtf8(t.barCaption));
        for (const auto& m : menus)
            for (const char* category : m.categories)
                if (category && qstrcmp(category, t.category) == 0)
                    m_bar->menu(QString::fromLatin1(m.band))->addAction(a);
    }
    // The F7 key stands beside the lookup tool's menu caption.
    QAction* lookup = m_bar->tool(kBand, QStringLiteral("Lookup"));
    // Qt shows what follows the tab in the shortcut column. No shortcut is registered by this, so
    // the F7 key itself still goes to the focused cell.
    lookup->setText(lookup->text() + QStringLiteral("\tF7"));
    lookup->setEnabled(false);

    m_bar->setChecked(kBand, QStringLiteral("KeepVchTemp"), true);
    for (const char* option : {"AutoCalcVchEntPrice", "AmtExistNotCalc"})
        m_bar->setChecked(kBand, QLatin1String(option), OptionOn((std::string("GL_") + option).c_str()));
    // The same flag that the EnabledAcctWarn click writes back, so the choice outlives the window.
    // LoadTemplateIntoWindow reads the member to decide whether to warn.
    m_entryWarningsOn = db::ReadStdIniFlag(db::StdIni::AccountWarning);
    m_bar->setChecked(kBand, QStringLiteral("EnabledAcctWarn"), m_entryWarningsOn);
    // With its option missing or zero, Receipt stays in the menu but grey, while Requisition
    // disappears from it.
    m_bar->setEnabled(kBand, QStringLiteral("Receipt"), OptionOn("GL_VchCanMakeReceipt"));
    m_bar->setVisible(kBand, QStringLiteral("Requisition"), OptionOn("GL_VchCanMakeReq"));
    // Shown only when the balance window is there to show it.
    m_bar->setVisible(kBand, QStringLiteral("AcctBal"), bool(EntryHooks().accountBalance));

    // Read again at each opening of the File menu, so the tick follows the stored switch and not
    // the last click.
    connect(m_bar->menu(QStringLiteral("mnuFile")), &QMenu::aboutToShow, this, &frmVoucher::RefreshNotePrintTool);
    connect(m_bar, &CommandBar::toolClicked, this, &frmVoucher::onTool);
}

// The menu bar and the two tool bars over the same actions.
void frmVoucher::buildToolStrip(QVBoxLayout* top) {
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("ab"));
    for (const char* band : {"mnuFile", "mnuEdit", "mnuView", "mnuTools"})
        menuBar->addMenu(m_bar->menu(QString::fromLatin1(band)));
    // Captions can share a letter within a menu, as 复原(&R) and 打印设置(&R) do under File. The call
    // stands after the loop because it works on menus already in the bar.
    MakeMnemonicsUnique(menuBar);
    top->setMenuBar(menuBar);
    auto* main = new QToolBar(QStringLiteral("VoucherToolbar"), this);
    main->setObjectName(QStringLiteral("VoucherToolbar"));
    auto* edit = new QToolBar(QStringLiteral("凭证编辑工具条"), this);
    edit->setObjectName(QStringLiteral("VoucherEditToolbar"));
    for (QToolBar* bar : {main, edit}) {
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    for (const ToolDef& t : kTools) {
        if (!*t.barCaption)
            continue;
        QAction* a = m_bar->tool(kBand, QString::fromLatin1(t.name));
        (onEditBar(a->objectName()) ? edit : main)->addAction(a);
    }
    // The bars make a button widget per action as it is added, so this loop must follow the one
    // above.
    for (QToolBar* bar : {main, edit})
        for (QWidget* w : bar->findChildren<QWidget*>())
            w->setFocusPolicy(Qt::NoFocus);  // a click leaves the focus in the cell
    top->addWidget(main);
    top->addWidget(edit);
}

// Runs a tool without a click on its action: a disabled action does not stop it, and a checkable
// one is not toggled first.
void frmVoucher::runTool(const QString& name) { onTool(kBand, name); }

// runEntryTool gets the name first and ends the dispatch when it returns true; the chain below
// handles what it declined, and a name found in neither does nothing. Exceptions are caught here
// and reported, since Qt does not support them passing through its event loop.
void frmVoucher::onTool(const QString&, const QString& name) {
    try {
        if (runEntryTool(name))
            return;
        if (name == QLatin1String("Save")) {
            // The save comes first in the condition, so it runs whatever AccountAlertOn holds; the
            // date is remembered only after a save that returned true.
            if (SaveVoucherFromWindow() && AccountAlertOn)
                m_rememberedDate = txtDate->date();
        } else if (name == QLatin1String("Check")) {
            CheckVoucherToggle();
        } else if (name == QLatin1String("Receipt") || name == QLatin1String("Requisition")) {
            ShowReceiptView(name == QLatin1String("Receipt"));
        } else if (name == QLatin1String("Close")) {
            close();
        } else if (name == QLatin1String("AddNew")) {
            StartNewVoucherFromTool();
        } else if (name == QLatin1String("Print") || name == QLatin1String("PrintPreview")) {
            // The test repeats the print right set by setPrintToolStates, because runTool gets
            // here even when the action is disabled.
            if (m_bar->isEnabled(kBand, name))
                PrintFromTool(name == QLatin1String("Print"));
        } else if (name == QLatin1String("SetupFormat")) {
            if (m_bar->isEnabled(kBand, name))
                SetupPrintFormat();
        } else if (name == QLatin1String("UseNotePrint")) {
            ToggleNotePrint();
        } else if (name == QLatin1String("Lookup")) {
            // The focused cell opens its lookup as if F7 were pressed there.
            if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this) {
                // The tool bars take no focus, so the cell the user was in still has it. sendEvent
                // delivers at once and does not take ownership, which allows an event on the
                // stack.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
                QApplication::sendEvent(focus, &press);
            }
        } else if (name == QLatin1String("AcctBal")) {
            ShowEntryAccountBalance();
        } else if (name == QLatin1String("Calculator")) {
            common::ShowCalculator();
        } else if (name == QLatin1String("VchTempLoad")) {
            LoadTemplateTool();
        } else if (name == QLatin1String("VchTempSave")) {
            SaveAsTemplateTool();
        } else if (name == QLatin1String("KeepVchTemp")) {
            // The member decides and the action is set from it, so the tick comes out right from a
            // click and from runTool alike.
            KeepTemplate = !KeepTemplate;
            m_bar->setChecked(kBand, name, KeepTemplate);
        } else if (name == QLatin1String("EnabledAcctWarn")) {
            m_entryWarningsOn = !m_entryWarningsOn;
            db::WriteStdIni(db::StdIni::AccountWarning,
                            Value(m_entryWarningsOn ? QStringLiteral("True") : QStringLiteral("False")));
            m_bar->setChecked(kBand, name, m_entryWarningsOn);
        }
    } catch (const std::exception& e) {
        common::ReportError(QString::fromUtf8(e.what()));
    }
}

// The tools whose state does not follow the voucher's mode in the entry
// tools: printing by the print right, the lookup by the focused cell.
void frmVoucher::setPrintToolStates() {
    const bool mayPrint = admin::HasAccess(0, 1, kRightPrint, false);
    for (const char* name : {"Print", "PrintPreview", "SetupFormat"})
        m_bar->setEnabled(kBand, QLatin1String(name), mayPrint);
}

// A null widget, as when the application loses the focus, or one in another window leaves the
// tool's last state standing.
void frmVoucher::setLookupState(QWidget* now) {
    if (!m_bar || !now || now->window() != this)
        return;
    m_bar->setEnabled(kBand, QStringLiteral("Lookup"), hasLookup(tagOf(now)));
}

QString frmVoucher::GetNoteType() const { return EntryNoteType(CurrencyLayout); }

void frmVoucher::RefreshNotePrintTool() {
    const QString type = GetNoteType();
    // The last argument separates the two questions: the answer with true enables the tool, the
    // answer with false ticks it.
    m_bar->setEnabled(kBand, QStringLiteral("UseNotePrint"), common::PrepareNotePrint(m_db, type, true));
    m_bar->setChecked(kBand, QStringLiteral("UseNotePrint"), common::PrepareNotePrint(m_db, type, false));
}

void frmVoucher::ToggleNotePrint() {
    // The stored switch decides, not the action's state: a click has
    // already turned that over.
    const bool inUse = common::PrepareNotePrint(m_db, GetNoteType(), false);
    // With the stored switch off, inUse is false, true is stored and the tool is ticked, whichever
    // way the click had left it.
    common::SetNoteTypeInUse(m_db, GetNoteType(), !inUse);
    m_bar->setChecked(kBand, QStringLiteral("UseNotePrint"), !inUse);
}

}  // namespace qb::voucher
