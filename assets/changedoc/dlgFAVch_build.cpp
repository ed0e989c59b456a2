// The change-document window's pages and controls.
#include "assets/changedoc/dlgFAVch.h"

#include "assets/form_parts.h"
#include "admin/admin_globals.h"
#include "assets/asset_documents.h"
#include "assets/code_tables.h"
#include "assets/changedoc/change_preview.h"
#include "assets/changedoc/change_save.h"
#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "db/oplog.h"
#include "voucher/frmVoucher.h"
#include "assets/dlgFACodeLists.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFASplits.h"
#include "basedata/lookup_lists.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "voucher/store/voucher_numbering.h"
#include "common/pickers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/sql/db.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace qb::assets {

// ---- building -------------------------------------------------------------------

void dlgFAVch::build() {
    m_assetList = named(new QComboBox(this), QStringLiteral("lstAssetID"));
    m_assetList->setMinimumWidth(160);
    m_add = button(this, QStringLiteral("btnAdd"), u("新增"));
    m_delete = button(this, QStringLiteral("btnDelete"), u("删除"));
    m_copy = button(this, QStringLiteral("btnCopyAsset"), u("复制"));
    m_voucher = button(this, QStringLiteral("btnVoucher"), u("记账凭证..."));
    m_extraButton = button(this, QStringLiteral("btnExtra"), u("附属设备..."));
    m_ok = button(this, QStringLiteral("btnOK"), u("确定"));
    m_cancel = button(this, QStringLiteral("btnCancel"), u("取消"));
    // The menu is a child of the button because setMenu does not take ownership of it. A button
    // with a menu opens it when pressed, so m_copy has no clicked connection and the two actions
    // carry the work.
    auto* copies = new QMenu(m_copy);
    copies->setObjectName(QStringLiteral("CopyAssets"));
    QAction* whole = copies->addAction(u("整批复制"));
    whole->setObjectName(QStringLiteral("mnuCopyAllAsset"));
    QAction* inBatch = copies->addAction(u("批内复制"));
    inBatch->setObjectName(QStringLiteral("mnuCopyInAsset"));
    m_copy->setMenu(copies);
    // Gives the number typed, or nothing when the question brought no answer or the text is not a
    // whole number: " 3 " gives 3, while "abc" and "2.5" give nothing and the callers then copy
    // nothing. The numeric flag decides, not the value, because toInt also returns 0 for text it
    // cannot read.
    auto askTimes = [this](const QString& caption, bool required) {
        const std::optional<QString> answer =
            common::InputText(u("复制次数："), caption, 30, required, Value(QStringLiteral("1")));
        bool numeric = false;
        const int n = answer ? answer->trimmed().toInt(&numeric) : 0;
        return numeric ? std::optional<int>(n) : std::nullopt;
    };
    // askTimes is captured by value: it is a local of build(), and the menu actions fire after
    // build() has returned, when a reference to it would dangle.
    connect(inBatch, &QAction::triggered, this, [this, askTimes] {
        if (const auto n = askTimes(u("输入批内复制次数"), true))
            copyInBatch(*n);
    });
    connect(whole, &QAction::triggered, this, [this, askTimes] {
        // The mode is tested before the question is asked, so the user is not made to give a count
        // that cannot be used. Copying within the batch has no such condition.
        if (m_mode == ChangeMode::New) {
            common::ShowInfo(u("对不起，必须先保存卡片后才能进行整批复制！"));
            return;
        }
        if (const auto n = askTimes(u("输入整批复制次数"), false))
            copyWholeBatch(*n);
    });

    m_tabs = named(new QTabWidget(this), QStringLiteral("TabStrip1"));
    // The change page must be built after the depreciation page: the latter assigns
    // m_devalueWidgets and the former appends to it, so the other order would lose the appended
    // widgets. Handlers also reach across pages, as when a department button on page 1 refills the
    // list on page 3. The builders therefore set their starting values before connecting, and no
    // handler runs while a later page is still missing.
    m_page[0] = buildBasicPage();
    m_page[1] = buildSplitPage(0);
    m_page[2] = buildDepreciationPage();
    m_page[3] = buildSplitPage(1);
    m_page[4] = buildChangePage();
    m_page[5] = buildPolicyPage();
    const char* captions[] = {"基本信息", "折旧信息1", "折旧信息2", "变动信息1", "变动信息2", "变动政策"};
    // The array index ties together the page, its caption, its object name and its help topic
    // below, so a page added or moved has to be changed in all of these. addTab takes the page
    // over from the window that was its first parent.
    for (int i = 0; i < 6; ++i) {
        m_page[size_t(i)]->setObjectName(QStringLiteral("Page%1").arg(i));
        m_tabs->addTab(m_page[size_t(i)], u(captions[i]));
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        // Each page has its help topic.
        static const char* const topics[] = {"90101", "90102", "90102", "90141", "90141", "90142"};
        // The page is found by its widget and not by the tab index, so the topic still fits if a
        // tab's position ever differs from its page number. With no current tab, i is -1, widget()
        // gives null and no page matches.
        for (int k = 0; k < 6; ++k)
            if (m_tabs->widget(i) == m_page[size_t(k)])
                setHelpContext(QString::fromLatin1(topics[k]));
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u("固定资产："), this));
    top->addWidget(m_assetList);
    top->addWidget(m_add);
    top->addWidget(m_delete);
    top->addWidget(m_copy);
    top->addStretch(1);
    auto* people = new QHBoxLayout;
    m_preparer = named(new QLabel(this), QStringLiteral("lblPreparer"));
    m_checker = named(new QLabel(this), QStringLiteral("lblChecker"));
    m_poster = named(new QLabel(this), QStringLiteral("lblPoster"));
    people->addWidget(new QLabel(u("制单："), this));
    people->addWidget(m_preparer);
    people->addSpacing(20);
    people->addWidget(new QLabel(u("审核："), this));
    people->addWidget(m_checker);
    people->addSpacing(20);
    people->addWidget(new QLabel(u("过账："), this));
    people->addWidget(m_poster);
    people->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_extraButton);
    buttons->addWidget(m_voucher);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(people);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { addAsset(true); });
    connect(m_delete, &QPushButton::clicked, this, &dlgFAVch::deleteAsset);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // that moves the list to another row does not start a switch of assets.
    connect(m_assetList, &QComboBox::activated, this, &dlgFAVch::switchAsset);
    connect(m_cancel, &QPushButton::clicked, this, &dlgFAVch::reject);
    connect(m_extraButton, &QPushButton::clicked, this, [this] {
        // exec() blocks until the equipment window is closed, so the two log entries bracket the
        // time it was open. The second is written however the window was closed. m_extra is not
        // created here and has to exist by the time the button is pressed.
        db::WriteLog(m_db, QStringLiteral("H003014"), 1);
        m_extra->exec();
        db::WriteLog(m_db, QStringLiteral("H003014"), 3);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { (void)ok(); });
    connect(m_voucher, &QPushButton::clicked, this, &dlgFAVch::showDocumentVoucher);

    // This has to come after the pages are built, since findChildren sees just the widgets that
    // exist now; an input box added later needs its own installEventFilter. The amount and date
    // boxes are caught as well, because both derive from QLineEdit.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w) ||
            qobject_cast<QCheckBox*>(w))
            w->installEventFilter(this);
}

// Builds the identity page on a grid of two halves, columns 0 to 2 and 3 to 5, each holding a
// label, a box and, where there is one, a look button. Boxes without a button span two columns so
// that the edges line up.
QWidget* dlgFAVch::buildBasicPage() {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    auto label = [&](const char* text, int row, int col) {
        auto* l = new QLabel(u(text), page);
        g->addWidget(l, row, col);
        return l;
    };
    m_id = named(new QLineEdit(page), QStringLiteral("txtAssetID"));
    m_id->setMaxLength(kDeptCodeWidth);
    m_lookAsset = lookButton(page, QStringLiteral("btnLookAsset"));
    m_name = named(new QLineEdit(page), QStringLiteral("txtAssetName"));
    label("固定资产代码：", 0, 0);
    g->addWidget(m_id, 0, 1);
    g->addWidget(m_lookAsset, 0, 2);
    label("固定资产名称：", 0, 3);
    g->addWidget(m_name, 0, 4, 1, 2);

    // Takes the member pointers by reference and fills them, so one call creates the box and its
    // button and places them. It uses three grid columns from col on: with col 3 the label lands
    // in 3, the box in 4 and the button in 5. The label is returned because one caller needs it
    // for a widget group.
    auto account = [&](QLineEdit*& box, QPushButton*& look, const char* boxName, const char* lookName,
                       const char* text, int row, int col) {
        box = named(new QLineEdit(page), QString::fromLatin1(boxName));
        box->setMaxLength(kAccountCodeWidth);
        look = lookButton(page, QString::fromLatin1(lookName));
        QLabel* l = label(text, row, col);
        g->addWidget(box, row, col + 1);
        g->addWidget(look, row, col + 2);
        // Ties the box to its button, so that code holding just the box can find the button to
        // press for it. The pointer is stored as a QObject* and has to be read back as that type.
        box->setProperty("lookup", QVariant::fromValue<QObject*>(look));
        return l;
    };
    account(m_assetAcct, m_lookAssetAcct, "txtAssetAcct", "btnLookAssetAcct", "固定资产科目：", 1, 0);
    account(m_deprAcct, m_lookDeprAcct, "txtDeprAcct", "btnLookDeprAcct", "累计折旧科目：", 1, 3);
    QLabel* devLabel = account(m_devalueAcct, m_lookDevalueAcct, "txtDevalueAcct", "btnLookDevalueAcct",
                               "固定资产减值准备科目：", 2, 0);
    // The label, the box and the button are kept together so that the impairment account can be
    // shown, hidden or enabled as one unit.
    m_devalueAcctWidgets = {devLabel, m_devalueAcct, m_lookDevalueAcct};

    m_model = named(new QLineEdit(page), QStringLiteral("txtModel"));
    m_use = named(new QLineEdit(page), QStringLiteral("txtUse"));
    m_location = named(new QLineEdit(page), QStringLiteral("txtLocation"));
    m_factory = named(new QLineEdit(page), QStringLiteral("txtProduceFactory"));
    m_produceDate = named(new DateBox(page), QStringLiteral("txtProduceDate"));
    // The production date is optional. The entry date m_date further down is not given this
    // permission.
    m_produceDate->setMayBeEmpty(true);
    m_remark = named(new QLineEdit(page), QStringLiteral("txtRemark"));
    label("规格型号：", 3, 0);
    g->addWidget(m_model, 3, 1, 1, 2);
    label("经济用途：", 3, 3);
    g->addWidget(m_use, 3, 4, 1, 2);
    label("存放地点：", 4, 0);
    g->addWidget(m_location, 4, 1, 1, 2);
    label("生产厂家：", 4, 3);
    g->addWidget(m_factory, 4, 4, 1, 2);
    label("出厂日期：", 5, 0);
    g->addWidget(m_produceDate, 5, 1, 1, 2);
    label("备注：", 5, 3);
    g->addWidget(m_remark, 5, 4, 1, 2);

    m_alterLabel = named(new QLabel(u("增加方式："), page), QStringLiteral("lblAlter"));
    m_alter = named(new QComboBox(page), QStringLiteral("lstAlter"));
    m_editAlter = button(page, QStringLiteral("btnEditAlter"), QStringLiteral("..."));
    m_dateLabel = named(new QLabel(u("入账日期："), page), QStringLiteral("lblDate"));
    m_date = named(new DateBox(page), QStringLiteral("txtDate"));
    g->addWidget(m_alterLabel, 6, 0);
    g->addWidget(m_alter, 6, 1);
    g->addWidget(m_editAlter, 6, 2);
    g->addWidget(m_dateLabel, 6, 3);
    g->addWidget(m_date, 6, 4);
    g->setRowStretch(7, 1);

    connect(m_id, &QLineEdit::textChanged, this, [this] {
        // m_loading is the window's guard: while code fills the controls it is on, and the
        // handlers that test it do not answer. A handler that reacts to edits needs the same test,
        // or showing a stored asset would count as typing. The list row and m_batch.current are
        // the same index, and a negative one means there is no current asset to rename.
        if (m_loading || m_batch.current < 0)
            return;
        m_assetList->setItemText(m_batch.current, m_id->text().trimmed());
    });
    connect(m_id, &QLineEdit::editingFinished, this, &dlgFAVch::assetCodeLeft);
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // Nothing is looked up for type 0, nor when both boxes are read-only. One editable box is
        // enough to go on, since the user can then still change which asset is meant.
        if (m_loading || m_type == 0 || (m_name->isReadOnly() && m_id->isReadOnly()))
            return;
        // A name that belongs to a known asset is handled as if the code box had been left. A name
        // that finds nothing is no error for the user, so the current error is cleared in either
        // case.
        if (!FindAssetId(m_db, m_name->text().trimmed()).isEmpty())
            assetCodeLeft();
        ClearCurrentError();
    });
    connect(m_lookAsset, &QPushButton::clicked, this, [this] {
        selectPage(1);
        m_id->setFocus();
        QString code = m_id->text().trimmed();
        // The flag is global and is set anew at each press, before the picker opens, so that a
        // value from an earlier press or another window does not carry over.
        AddingAssetDocument = m_type == 0 && m_mode == ChangeMode::New;
        // A new document picks from the assets of the current period, and a stored one from those
        // of its own period, which may be an earlier one.
        const bool picked = common::PickAsset(code, std::int16_t(m_mode == ChangeMode::New ? m_ctx.currPeriod
                                                                                           : m_key.FPeriod));
        // With a read-only code box the picker can still be opened to look, but the asset picked
        // there is not taken.
        if (!picked || m_id->isReadOnly())
            return;
        // setText raises textChanged, which renames the row in the asset list, but it does not
        // raise editingFinished. assetCodeLeft therefore has to be called here, or the picked
        // asset would not be handled like a typed one.
        m_id->setText(code);
        assetCodeLeft();
    });
    // The picker opens at the account given in start, not at what the box holds, and writes its
    // choice back into start, which is why start is a copy. The choice is dropped when the box is
    // disabled or read-only. The detail flag is needed for the call and is not looked at here.
    auto pickInto = [this](QLineEdit* box, QString start) {
        box->setFocus();
        bool detail = false;
        if (db::PickAccount(m_db, start, detail) && box->isEnabled() && !box->isReadOnly())
            box->setText(start);
        ClearCurrentError();
    };
    // m_ctx is read when the button is pressed, because the lambda captures the window and not the
    // account. A context loaded after build() is thus still respected.
    connect(m_lookAssetAcct, &QPushButton::clicked, this, [this, pickInto] { pickInto(m_assetAcct, m_ctx.assetAc); });
    connect(m_lookDeprAcct, &QPushButton::clicked, this, [this, pickInto] { pickInto(m_deprAcct, m_ctx.deprAc); });
    connect(m_lookDevalueAcct, &QPushButton::clicked, this,
            [this, pickInto] { pickInto(m_devalueAcct, m_ctx.devalueAc); });
    connect(m_editAlter, &QPushButton::clicked, this, [this] {
        dlgListAlter list(m_db, this);
        list.setMode(m_type == 10 ? 1 : 0);
        list.exec();
        // The methods may have been edited in the list, so the box is refilled before a choice is
        // made. If the chosen method is not among the refilled entries, findData gives -1 and the
        // box stays without a choice.
        fillAlterList();
        // A box without a choice takes the method chosen in the list.
        if (m_alter->currentIndex() < 0 && list.chosenId() > 0)
            m_alter->setCurrentIndex(m_alter->findData(list.chosenId()));
    });
    connect(m_alter, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The separator is never the choice: the entry below it is.
        if (i >= 0 && m_alter->itemData(i).toInt() == -1 && i + 1 < m_alter->count())
            m_alter->setCurrentIndex(i + 1);
    });
    connect(m_date, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        // The two limits are applied before the preview, so that the figures are worked out after
        // life and used periods have been fitted to the new date.
        limitLifeFromUseDate();
        limitUsedPeriods();
        showPreview();
    });
    return page;
}

// Builds the department group for one side: 0 is the asset as it stands, 1 the state after the
// change. The handlers keep the side number and go through m_dept, so the reference c is needed
// during building alone.
void dlgFAVch::buildDeptFrame(DeptControls& c, QWidget* parent, int side) {
    c.frame = named(new QGroupBox(u("使用部门"), parent), QStringLiteral("fmDept") + sfx(side));
    auto* d = new QHBoxLayout(c.frame);
    c.one = named(new QRadioButton(u("单一"), c.frame), QStringLiteral("optOneDept") + sfx(side));
    c.many = named(new QRadioButton(u("多个"), c.frame), QStringLiteral("optMoreDept") + sfx(side));
    c.list = named(new QComboBox(c.frame), QStringLiteral("lstDept") + sfx(side));
    c.edit = button(c.frame, QStringLiteral("btnEditDept") + sfx(side), QStringLiteral("..."));
    c.set = button(c.frame, QStringLiteral("btnSetDept") + sfx(side), QStringLiteral("..."));
    c.one->setChecked(true);
    d->addWidget(c.one);
    d->addWidget(c.list, 1);
    d->addWidget(c.edit);
    d->addWidget(c.many);
    d->addWidget(c.set);
    // The two radio buttons share the group box as parent, which makes them exclude each other and
    // leaves the account groups untouched. Listening to one of them is enough, since choosing the
    // other switches this one off.
    connect(c.many, &QRadioButton::toggled, this, [this, side](bool on) {
        if (!m_loading)
            setDeptMode(side, on);
    });
    connect(c.set, &QPushButton::clicked, this, [this, side] { editDepartments(side); });
    connect(c.edit, &QPushButton::clicked, this, [this] {
        // Both codes are read before anything is cleared, because the refill below empties the
        // lists and the selection would be lost. The two sides are handled together, as they show
        // the same departments.
        const QString codes[2] = {common::ListItemKey(m_dept[0].list).trimmed(),
                                  common::ListItemKey(m_dept[1].list).trimmed()};
        QString code;
        bool detail = false;
        (void)db::PickItemOfClass(m_db, 2, code, detail);
        ClearCurrentError();
        // The comparison relies on the order of the ChangeMode values: View and whatever follows
        // it count as not editable. A new editable mode has to be placed before View.
        const bool withDeleted = m_mode >= ChangeMode::View || m_type == 10;
        for (int s = 0; s < 2; ++s) {
            m_dept[size_t(s)].list->clear();
            basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, withDeleted, true, false);
            // m_loading is off here, so clearing and selecting also run the list's change handler
            // below. An expense item that follows the department is emptied for a moment and then
            // written again from the department reselected.
            common::SelectItemListByCode(m_dept[size_t(s)].list, codes[s]);
        }
        ClearCurrentError();
    });
    connect(c.list, &QComboBox::currentIndexChanged, this, [this, side] {
        if (m_loading)
            return;
        // An expense account of the department class takes the department.
        AcctControls& e = m_acct[size_t(side)][0];
        // Only the expense account, kind 0, follows the department; the impairment contra account
        // does not. With several accounts chosen the single item box does not count and is left
        // alone. Setting the text raises textChanged, which also renews the account name shown.
        if (e.cls == 2 && !e.many->isChecked())
            e.item->setText(common::ListItemKey(m_dept[size_t(side)].list).trimmed());
    });
}

// Builds one account group: kind 0 is the depreciation expense, kind 1 the contra account of the
// impairment provision. The layout and the handlers are the same for both, while the captions and
// some object names differ by kind and side without a common pattern. That is why those names are
// spelled out instead of being put together from the stem.
void dlgFAVch::buildAcctFrame(AcctControls& c, QWidget* parent, int side, int kind) {
    const bool contra = kind == 1;
    c.frame = named(new QGroupBox(contra ? u("减值准备对方科目") : u("折旧费用科目"), parent),
                    contra ? (side == 0 ? QStringLiteral("Frame9") : QStringLiteral("Frame1"))
                           : (side == 0 ? QStringLiteral("fraOneExpense") : QStringLiteral("FraOneExpenseAlter")));
    auto* f = new QGridLayout(c.frame);
    const QString stem = contra ? QStringLiteral("Devalue") : QStringLiteral("Expense");
    c.one = named(new QRadioButton(u("单一"), c.frame), QStringLiteral("optOne") + stem + sfx(side));
    c.many = named(new QRadioButton(u("多个"), c.frame), QStringLiteral("optMore") + stem + sfx(side));
    c.acct = named(new QLineEdit(c.frame), QStringLiteral("txt") + stem + QStringLiteral("AcctID") + sfx(side));
    c.acct->setMaxLength(kAccountCodeWidth);
    c.lookAcct = lookButton(c.frame, contra ? (side == 0 ? QStringLiteral("btnLookDevAcct")
                                                         : QStringLiteral("btnLookDevalueAcctAlter"))
                                            : QStringLiteral("btnLookExpenseAcct") + sfx(side));
    c.item = named(new QLineEdit(c.frame), QStringLiteral("txt") + stem + QStringLiteral("ObjID") + sfx(side));
    c.item->setMaxLength(kItemCodeWidth);
    c.lookItem = lookButton(c.frame, contra ? (side == 0 ? QStringLiteral("btnLookDevObj")
                                                         : QStringLiteral("btnLookDevalueObjAlter"))
                                            : QStringLiteral("btnLookExpenseObj") + sfx(side));
    c.set = button(c.frame, QStringLiteral("btnSet") + stem + sfx(side), QStringLiteral("..."));
    c.itemLabel = named(new QLabel(u("核算项目代码:"), c.frame), QStringLiteral("lbl") + stem + QStringLiteral("Obj") + sfx(side));
    c.acctLabel = named(new QLabel(u("科目代码:"), c.frame), QStringLiteral("lbl") + stem + QStringLiteral("Acct") + sfx(side));
    c.name = named(new QLabel(c.frame), QStringLiteral("lbl") + stem + QStringLiteral("AcctName") + sfx(side));
    c.name->setWordWrap(true);
    c.one->setChecked(true);
    f->addWidget(c.one, 0, 0);
    f->addWidget(c.many, 0, 1);
    f->addWidget(c.set, 0, 2);
    f->addWidget(c.acctLabel, 1, 0);
    f->addWidget(c.acct, 1, 1);
    f->addWidget(c.lookAcct, 1, 2);
    f->addWidget(c.itemLabel, 2, 0);
    f->addWidget(c.item, 2, 1);
    f->addWidget(c.lookItem, 2, 2);
    f->addWidget(c.name, 3, 0, 1, 3);
    c.acct->setProperty("lookup", QVariant::fromValue<QObject*>(c.lookAcct));
    c.item->setProperty("lookup", QVariant::fromValue<QObject*>(c.lookItem));
    connect(c.acct, &QLineEdit::textChanged, this, [this, side, kind] {
        // A new account can bring another item class, so it goes through acctChanged. A change of
        // the item, handled next, leaves the class as it is and only renews the name.
        if (!m_loading)
            acctChanged(side, kind);
    });
    connect(c.item, &QLineEdit::textChanged, this, [this, side, kind] {
        if (m_loading)
            return;
        AcctControls& a = m_acct[size_t(side)][size_t(kind)];
        // The name is built from the account, its item class and the item together. a.cls is read
        // at the time of the edit, so it has to match the account already when the item is typed.
        a.name->setText(db::AccountFullName(m_db, a.acct->text().trimmed(), a.cls, a.item->text().trimmed(), false,
                                            false));
        ClearCurrentError();
    });
    connect(c.lookAcct, &QPushButton::clicked, this, [this, side, kind] {
        AcctControls& a = m_acct[size_t(side)][size_t(kind)];
        a.acct->setFocus();
        // Here the picker starts at the code already in the box, unlike the account boxes on the
        // basic page, which start at the configured account.
        QString code = a.acct->text().trimmed();
        bool detail = false;
        if (db::PickAccount(m_db, code, detail) && a.acct->isEnabled() && !a.acct->isReadOnly())
            a.acct->setText(code);
        ClearCurrentError();
    });
    connect(c.lookItem, &QPushButton::clicked, this, [this, side, kind] {
        AcctControls& a = m_acct[size_t(side)][size_t(kind)];
        // selectPage counts from 1: side 0 is on m_page[1], hence 2, and side 1 on m_page[3],
        // hence 4. The page is brought forward first so that the focus goes to a box that can be
        // seen.
        selectPage(side == 0 ? 2 : 4);
        a.item->setFocus();
        QString code = a.item->text().trimmed();
        bool detail = false;
        // Class 0 means that the account takes no item, so the picker is not opened at all. The
        // class test has to stand first for that.
        if (a.cls != 0 && db::PickItemOfClass(m_db, a.cls, code, detail) && !a.item->isReadOnly())
            a.item->setText(code);
        ClearCurrentError();
    });
    connect(c.many, &QRadioButton::toggled, this, [this, side, kind](bool on) {
        if (!m_loading)
            setAcctMode(side, kind, on);
    });
    connect(c.set, &QPushButton::clicked, this, [this, side, kind] { editAccounts(side, kind); });
}

// The same builder makes the page for the present state, side 0, and the one for the state after
// the change, side 1. They differ in the captions, and in that a category chosen on side 0 passes
// its defaults on to the asset.
QWidget* dlgFAVch::buildSplitPage(int side) {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    m_group[size_t(side)] = named(new QComboBox(page), QStringLiteral("lstGroup") + sfx(side));
    m_editGroup[size_t(side)] = button(page, QStringLiteral("btnEditGroup") + sfx(side), QStringLiteral("..."));
    m_status[size_t(side)] = named(new QComboBox(page), QStringLiteral("lstStatus") + sfx(side));
    m_status[size_t(side)]->addItems(UseStatusNames());
    g->addWidget(new QLabel(side == 0 ? u("固定资产类别：") : u("调整后的类别："), page), 0, 0);
    g->addWidget(m_group[size_t(side)], 0, 1);
    g->addWidget(m_editGroup[size_t(side)], 0, 2);
    g->addWidget(new QLabel(side == 0 ? u("使用状态：") : u("调整后的使用状态："), page), 0, 3);
    g->addWidget(m_status[size_t(side)], 0, 4);
    buildDeptFrame(m_dept[size_t(side)], page, side);
    g->addWidget(m_dept[size_t(side)].frame, 1, 0, 1, 5);
    for (int k = 0; k < 2; ++k) {
        buildAcctFrame(m_acct[size_t(side)][size_t(k)], page, side, k);
        // The expense group takes columns 0 to 2 and the contra group columns 3 and 4, which fills
        // the five columns used by the category row above.
        g->addWidget(m_acct[size_t(side)][size_t(k)].frame, 2, k == 0 ? 0 : 3, 1, k == 0 ? 3 : 2);
    }
    g->setRowStretch(3, 1);
    // The activated signal leaves out changes made by code, so showing a stored asset does not
    // overwrite its figures with the defaults of its category. For the same reason the refill
    // below has to call categoryChosen itself.
    if (side == 0)
        connect(m_group[0], &QComboBox::activated, this, &dlgFAVch::categoryChosen);
    connect(m_editGroup[size_t(side)], &QPushButton::clicked, this, [this, side] {
        dlgListFAGroup list(m_db, this);
        list.exec();
        // A failed read counts as an empty list of categories, and its error is cleared with the
        // next line.
        const auto categories = ReadCategories(m_db).valueOr({});
        ClearCurrentError();
        // The category's defaults (method, salvage) come with a category
        // chosen; a list refilled on the same category keeps what the user
        // gave the asset.
        const QVariant before = m_group[0]->currentData();
        // Both boxes are refilled, since an edited category shows in either. The ids are kept and
        // not the rows, because an added or removed category shifts the rows.
        for (int s = 0; s < 2; ++s) {
            QComboBox* l = m_group[size_t(s)];
            QVariant id = l->currentData();
            // The box whose "..." was pressed takes the category chosen in
            // the list when it had none.
            if (!id.isValid() && s == side && list.chosenId() > 0)
                id = list.chosenId();
            l->clear();
            for (const Category& c : categories)
                l->addItem(c.name, c.id);
            // A category that was deleted in the list is not found, so findData gives -1 and the
            // box is left without a choice.
            l->setCurrentIndex(id.isValid() ? l->findData(id) : -1);
        }
        // Runs the defaults when side 0 really ends up with another category: an empty box that
        // took 7 from the list, or a category 5 that was deleted and left the box empty. Pressing
        // the button on side 1 does not bring this about by its own choice.
        if (m_group[0]->currentData() != before)
            categoryChosen();
    });
    return page;
}

// Builds the entry values on the left and the depreciation figures on the right. Edits on the left
// go through convertEntryValue or entryValueChanged, edits on the right mostly straight to
// showPreview.
QWidget* dlgFAVch::buildDepreciationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);

    auto* entry = named(new QGroupBox(u("入账信息"), page), QStringLiteral("fmEntry"));
    auto* e = new QGridLayout(entry);
    m_dateServiceLabel = named(new QLabel(u("入账日期："), entry), QStringLiteral("lblDateService"));
    m_dateService = named(new DateBox(entry), QStringLiteral("txtDateService"));
    m_dateService->setMayBeEmpty(true);
    m_dateService->setReadOnly(true);
    // m_cy[0] holds the currency controls of the entry value and m_cy[1], on the change page,
    // those of the change. The handlers pass that index to setCyMode, editCurrencies,
    // chooseCurrency and rateLeft. Conversion differs: this side uses convertEntryValue, the other
    // convertCurrencyValue(1).
    CyControls& cy = m_cy[0];
    cy.one = named(new QRadioButton(u("单一币种"), entry), QStringLiteral("optOneCyService"));
    cy.many = named(new QRadioButton(u("多币种"), entry), QStringLiteral("optMoreCyService"));
    cy.set = button(entry, QStringLiteral("btnSetMoreCyService"), QStringLiteral("..."));
    cy.list = named(new QComboBox(entry), QStringLiteral("lstCy"));
    cy.rate = named(new QLineEdit(entry), QStringLiteral("txtExchRate"));
    cy.amountFor = named(new AmountBox(entry), QStringLiteral("txtOrgValFor"));
    cy.rateLabel = named(new QLabel(u("汇率："), entry), QStringLiteral("lblExchRateService"));
    cy.forLabel = named(new QLabel(u("原币金额："), entry), QStringLiteral("lblOrgValForService"));
    cy.one->setChecked(true);
    m_orgValService = named(new AmountBox(entry), QStringLiteral("txtOrgValService"));
    m_deprService = named(new AmountBox(entry), QStringLiteral("txtDeprService"));
    m_devalueService = named(new AmountBox(entry), QStringLiteral("txtDevalueService"));
    m_netValService = named(new QLineEdit(entry), QStringLiteral("txtNetValService"));
    m_netValService->setReadOnly(true);
    // The net value is a result and not an input, so the tab key passes it by.
    m_netValService->setFocusPolicy(Qt::NoFocus);
    e->addWidget(m_dateServiceLabel, 0, 0);
    e->addWidget(m_dateService, 0, 1);
    e->addWidget(cy.one, 1, 0);
    e->addWidget(cy.many, 1, 1);
    e->addWidget(cy.set, 1, 2);
    cy.cyLabel = named(new QLabel(u("币别："), entry), QStringLiteral("lblCyService"));
    cy.valueLabel = named(new QLabel(u("原值："), entry), QStringLiteral("lblOrgValService"));
    e->addWidget(cy.cyLabel, 2, 0);
    e->addWidget(cy.list, 2, 1);
    e->addWidget(cy.rateLabel, 2, 2);
    e->addWidget(cy.rate, 2, 3);
    e->addWidget(cy.forLabel, 3, 0);
    e->addWidget(cy.amountFor, 3, 1);
    e->addWidget(cy.valueLabel, 3, 2);
    e->addWidget(m_orgValService, 3, 3);
    e->addWidget(named(new QLabel(u("累计折旧："), entry), QStringLiteral("lblDeprService")), 4, 0);
    e->addWidget(m_deprService, 4, 1);
    auto* devServiceLabel = named(new QLabel(u("减值准备："), entry), QStringLiteral("lblDevalueService"));
    e->addWidget(devServiceLabel, 4, 2);
    e->addWidget(m_devalueService, 4, 3);
    e->addWidget(new QLabel(u("净值："), entry), 5, 0);
    e->addWidget(m_netValService, 5, 1);
    e->setColumnStretch(1, 1);
    e->setColumnStretch(3, 1);
    // The list type is spelled out because plain line edits and amount boxes are mixed, and no
    // common pointer type could be deduced from them.
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{cy.rate, cy.amountFor, m_orgValService, m_deprService,
                                                            m_devalueService, m_netValService})
        fitLargestAmount(box);
    layout->addWidget(entry, 0, 0);

    auto* depr = named(new QGroupBox(u("折旧信息"), page), QStringLiteral("fmDepr"));
    auto* d = new QGridLayout(depr);
    m_method = named(new QComboBox(depr), QStringLiteral("lstDeprMethod"));
    // The row in this list is used as the method's number: elsewhere in this code index 2 is the
    // method whose life is not counted in periods. The order of DepreciationMethodNames must
    // therefore not change without those tests.
    m_method->addItems(DepreciationMethodNames());
    m_jobUnitLabel = named(new QLabel(u("工作量单位："), depr), QStringLiteral("lblJobUnit"));
    m_jobUnit = named(new QLineEdit(depr), QStringLiteral("txtJobUnit"));
    m_jobUnit->setMaxLength(10);
    m_lifeLabel = named(new QLabel(u("从入账日期起的预计使用期间数："), depr), QStringLiteral("lblLife"));
    m_life = named(new QLineEdit(depr), QStringLiteral("txtLife"));
    m_years = named(new QLabel(u("（年）"), depr), QStringLiteral("lblYears"));
    m_deprAll = named(new QCheckBox(u("在最后一期把折旧提完"), depr), QStringLiteral("chkDeprAll"));
    m_useBefore = named(new QCheckBox(u("入账以前已开始使用"), depr), QStringLiteral("chkUseBeforeService"));
    m_useDateLabel = named(new QLabel(u("开始使用日期："), depr), QStringLiteral("lblUseDate"));
    m_useDate = named(new DateBox(depr), QStringLiteral("txtUseDate"));
    m_useDate->setMayBeEmpty(true);
    // The sample date has two digits in both month and day, so the box is measured with a
    // full-length date.
    fitText(m_useDate, m_useDate->formatDate(QDate(2000, 12, 28)));
    m_periodsLabel = named(new QLabel(u("已提折旧期间数："), depr), QStringLiteral("lblPeriods"));
    m_periods = named(new QLineEdit(depr), QStringLiteral("txtPeriods"));
    m_byOrgVal = named(new QRadioButton(u("按原值和预计使用期间提折旧"), depr), QStringLiteral("optDeprByOrgVal"));
    m_byNetVal = named(new QRadioButton(u("按净值和剩余使用期间提折旧"), depr), QStringLiteral("optDeprByNetVal"));
    // The basis a new asset starts with.  Showing an asset whose card keeps
    // another basis (an opening card's net value at the opening) leaves the
    // options as they are, and the pages are read back with the basis they
    // show; so a stored document opened in a fresh window gives the figures
    // the same asset gave when the document was entered.
    m_byNetVal->setChecked(true);
    d->addWidget(new QLabel(u("折旧方法："), depr), 0, 0);
    d->addWidget(m_method, 0, 1);
    d->addWidget(m_jobUnitLabel, 0, 2);
    d->addWidget(m_jobUnit, 0, 3);
    d->addWidget(m_lifeLabel, 1, 0);
    d->addWidget(m_life, 1, 1);
    d->addWidget(m_years, 1, 2);
    d->addWidget(m_deprAll, 1, 3);
    d->addWidget(m_useBefore, 2, 0);
    d->addWidget(m_useDateLabel, 2, 1);
    d->addWidget(m_useDate, 2, 2);
    d->addWidget(m_periodsLabel, 3, 1);
    d->addWidget(m_periods, 3, 2);
    d->addWidget(m_byOrgVal, 4, 0, 1, 2);
    d->addWidget(m_byNetVal, 4, 2, 1, 2);

    auto* values = new QGridLayout;
    m_orgVal = named(new AmountBox(depr), QStringLiteral("txtOrgVal"));
    m_setMoreCy = button(depr, QStringLiteral("btnSetMoreCy"), QStringLiteral("..."));
    m_accumDepr = named(new AmountBox(depr), QStringLiteral("txtAccumDepr"));
    m_devalue = named(new AmountBox(depr), QStringLiteral("txtDevalue"));
    m_salvage = named(new AmountBox(depr), QStringLiteral("txtSalvage"));
    m_netVal = named(new QLineEdit(depr), QStringLiteral("txtNetVal"));
    m_netVal->setReadOnly(true);
    m_netVal->setFocusPolicy(Qt::NoFocus);
    auto* orgLabel = named(new QLabel(u("原值："), depr), QStringLiteral("lblOrgVal"));
    auto* deprLabel = named(new QLabel(u("累计折旧："), depr), QStringLiteral("lblDepr"));
    auto* devLabel = named(new QLabel(u("减值准备："), depr), QStringLiteral("lblDevalue"));
    auto* netLabel = named(new QLabel(u("净值："), depr), QStringLiteral("lblNetVal"));
    values->addWidget(orgLabel, 0, 0);
    values->addWidget(m_orgVal, 0, 1);
    values->addWidget(m_setMoreCy, 0, 2);
    values->addWidget(deprLabel, 1, 0);
    values->addWidget(m_accumDepr, 1, 1);
    values->addWidget(devLabel, 2, 0);
    values->addWidget(m_devalue, 2, 1);
    values->addWidget(new QLabel(u("预计净残值："), depr), 3, 0);
    values->addWidget(m_salvage, 3, 1);
    values->addWidget(netLabel, 4, 0);
    values->addWidget(m_netVal, 4, 1);
    d->addLayout(values, 5, 0, 1, 4);
    m_deprPerPeriod = named(new QLabel(u("预计每期折旧："), depr), QStringLiteral("lblDeprPerPeriod"));
    m_deprRate = named(new QLabel(u("折旧率："), depr), QStringLiteral("lblDeprRate"));
    d->addWidget(m_deprPerPeriod, 6, 0, 1, 2);
    d->addWidget(m_deprRate, 6, 2, 1, 2);
    layout->addWidget(depr, 0, 1);
    layout->setRowStretch(1, 1);

    // The impairment label and box belong to this group and to the next one. Code that shows or
    // hides both groups has to mind the order, as the later call decides for the shared widgets.
    // The next list is assigned here and extended by buildChangePage.
    m_currentValueWidgets = {m_dateService, m_dateServiceLabel, m_orgVal, m_setMoreCy, orgLabel, m_accumDepr,
                             deprLabel,     m_devalue,          devLabel, m_netVal,    netLabel};
    m_devalueWidgets = {devServiceLabel, m_devalueService, devLabel, m_devalue};

    connect(cy.many, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading)
            setCyMode(0, on);
    });
    connect(cy.set, &QPushButton::clicked, this, [this] { editCurrencies(0); });
    connect(m_setMoreCy, &QPushButton::clicked, this, [this] {
        // The asset's present currencies: shown, never edited.
        dlgListFACy list(m_db, m_currentCys, true, this);
        list.exec();
    });
    connect(cy.list, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            chooseCurrency(0);
    });
    connect(cy.rate, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            convertEntryValue();
    });
    // While the rate is being typed the value is merely converted; rateLeft runs when the box is
    // left, when the text is final and can be judged as a whole.
    connect(cy.rate, &QLineEdit::editingFinished, this, [this] { rateLeft(0); });
    connect(cy.amountFor, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            convertEntryValue();
    });
    connect(m_orgValService, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            entryValueChanged();
    });
    connect(m_deprService, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            entryValueChanged();
    });
    connect(m_devalueService, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            entryValueChanged();
    });
    connect(m_method, &QComboBox::activated, this, [this] {
        if (!m_loading)
            methodChosen();
    });
    connect(m_life, &QLineEdit::textChanged, this, [this] {
        // A life outside the range gets neither a text in years nor a preview.
        if (m_loading || !lifeInRange())
            return;
        // The years are shown when the life is counted in periods and fills at least one year:
        // with 12 periods in a year, 60 shows them and 6 does not. For method 2 the number is no
        // count of periods, so years would mean nothing.
        m_years->setVisible(m_method->currentIndex() != 2 && number(m_life) >= m_ctx.periodsInYear);
        m_years->setText(LifeInYearsText(number(m_life), m_ctx.periodsInYear));
        showPreview();
    });
    connect(m_useBefore, &QCheckBox::toggled, this, [this] {
        if (!m_loading)
            useBeforeChanged();
    });
    // The two options exclude each other, so one click toggles both and showPreview runs twice. It
    // has to stand being repeated.
    for (QRadioButton* o : {m_byOrgVal, m_byNetVal})
        connect(o, &QRadioButton::toggled, this, [this] {
            if (!m_loading)
                showPreview();
        });
    for (AmountBox* b : {m_orgVal, m_accumDepr, m_devalue, m_salvage})
        connect(b, &AmountBox::valueChanged, this, [this] {
            if (!m_loading)
                showPreview();
        });
    connect(m_periods, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            showPreview();
    });
    connect(m_useDate, &QLineEdit::textChanged, this, [this] {
        // The signal comes with every character, so a date typed halfway is ignored until it is
        // valid.
        if (m_loading || !m_useDate->date().isValid())
            return;
        const int p = db::PeriodOfDate(m_db, m_useDate->date());
        ClearCurrentError();
        // A period number of 10000 or more, in either direction, is taken as no usable period, and
        // the limits stay as they were.
        if (std::abs(p) >= 10000)
            return;
        limitLifeFromUseDate();
        limitUsedPeriods();
    });
    // The boxes keep to their bounds once a value is typed.
    connect(m_life, &QLineEdit::editingFinished, this, [this] {
        // The floor applies on leaving the box and not while typing, since the first digit of 120
        // would already be below a floor of 24. With that floor, a 12 left in the box becomes 24,
        // and setting the text brings the years and the preview up to date. Method 2 has no such
        // floor, nor has an asset whose use began with its entry.
        if (!m_loading && m_useBefore->isChecked() && m_method->currentIndex() != 2 && number(m_life) < m_lifeFloor)
            m_life->setText(QString::number(std::llround(m_lifeFloor)));
    });
    connect(m_periods, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading)
            limitUsedPeriods();
    });
    return page;
}

// Builds the page for the amounts of the change. Next to the boxes for the adjustments stand
// labels for the resulting figures, which showAlteredFigures is called to renew after edits.
QWidget* dlgFAVch::buildChangePage() {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    auto* cyFrame = named(new QGroupBox(u("原值变动"), page), QStringLiteral("fmOrgValAlter"));
    auto* c = new QGridLayout(cyFrame);
    CyControls& cy = m_cy[1];
    cy.one = named(new QRadioButton(u("单一币种"), cyFrame), QStringLiteral("optOneCyAlter"));
    cy.many = named(new QRadioButton(u("多币种"), cyFrame), QStringLiteral("optMoreCyAlter"));
    cy.set = button(cyFrame, QStringLiteral("btnSetMoreCyAlter"), QStringLiteral("..."));
    cy.list = named(new QComboBox(cyFrame), QStringLiteral("lstCyAlter"));
    cy.rate = named(new QLineEdit(cyFrame), QStringLiteral("txtExchRateAlter"));
    cy.amountFor = named(new AmountBox(cyFrame), QStringLiteral("txtOrgValForAlter"));
    cy.rateLabel = named(new QLabel(u("汇率："), cyFrame), QStringLiteral("lblExchRateAlter"));
    cy.forLabel = named(new QLabel(u("原币金额："), cyFrame), QStringLiteral("lblOrgValForAlter"));
    cy.one->setChecked(true);
    m_orgValAlter = named(new AmountBox(cyFrame), QStringLiteral("txtOrgValAlter"));
    c->addWidget(cy.one, 0, 0);
    c->addWidget(cy.many, 0, 1);
    c->addWidget(cy.set, 0, 2);
    cy.cyLabel = new QLabel(u("币别："), cyFrame);
    cy.valueLabel = named(new QLabel(u("原值调整："), cyFrame), QStringLiteral("lblOrgValAlter"));
    c->addWidget(cy.cyLabel, 1, 0);
    c->addWidget(cy.list, 1, 1);
    c->addWidget(cy.rateLabel, 1, 2);
    c->addWidget(cy.rate, 1, 3);
    c->addWidget(cy.forLabel, 2, 0);
    c->addWidget(cy.amountFor, 2, 1);
    c->addWidget(cy.valueLabel, 2, 2);
    c->addWidget(m_orgValAlter, 2, 3);
    g->addWidget(cyFrame, 0, 0, 1, 4);
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{cy.rate, cy.amountFor, m_orgValAlter})
        fitLargestAmount(box);

    int row = 1;
    // Adds one line, with the caption and box in columns 0 and 1 and the resulting figure in 2 and
    // 3, and moves row on. After a call the finished line is therefore row - 1, which the code
    // below relies on twice. The figure's label goes back through the reference.
    auto line = [&](const char* text, QWidget* box, QLabel*& after, const char* afterName, const char* afterText) {
        g->addWidget(new QLabel(u(text), page), row, 0);
        g->addWidget(box, row, 1);
        g->addWidget(new QLabel(u(afterText), page), row, 2);
        after = named(new QLabel(page), QString::fromLatin1(afterName));
        g->addWidget(after, row, 3);
        ++row;
    };
    m_accumDeprAlter = named(new AmountBox(page), QStringLiteral("txtAccumDeprAlter"));
    m_accumDevalueAlter = named(new AmountBox(page), QStringLiteral("txtAccumDevalueAlter"));
    m_salvageAlter = named(new AmountBox(page), QStringLiteral("txtSalvageAlter"));
    m_methodAlter = named(new QComboBox(page), QStringLiteral("lstDeprMethodAlter"));
    m_methodAlter->addItems(DepreciationMethodNames());
    m_lifeAlter = named(new QLineEdit(page), QStringLiteral("txtLifeAlter"));
    g->addWidget(new QLabel(u("调整后原值："), page), row, 2);
    m_alteredOrgVal = named(new QLabel(page), QStringLiteral("lblAlteredOrgVal"));
    g->addWidget(m_alteredOrgVal, row++, 3);
    line("累计折旧调整：", m_accumDeprAlter, m_alteredAccumDepr, "lblAlteredAccumDepr", "调整后累计折旧：");
    line("累计减值准备调整：", m_accumDevalueAlter, m_alteredAccumDevalue, "lblAlteredAccumDevalue",
         "累计减值准备：");
    // The impairment line just added: row starts at 1, the altered original value takes 1,
    // accumulated depreciation 2 and impairment 3, so row is 4 and devRow 3. It must be taken
    // before the next line is added.
    const int devRow = row - 1;
    line("预计净残值调整：", m_salvageAlter, m_alteredSalvage, "lblAlteredSalvage", "调整后预计净残值：");
    g->addWidget(new QLabel(u("调整后净值："), page), row, 2);
    m_alteredNetVal = named(new QLabel(page), QStringLiteral("lblAlteredNetVal"));
    g->addWidget(m_alteredNetVal, row++, 3);
    g->addWidget(new QLabel(u("调整后折旧方法："), page), row, 0);
    g->addWidget(m_methodAlter, row++, 1);
    line("预计使用期间数调整：", m_lifeAlter, m_alteredLife, "lblAlteredLife", "调整后预计使用期间数：");
    // The caption is fetched back from the grid because the helper does not return it. This works
    // only directly after the call: the life line is in row 7 and row is already 8.
    m_lifeAlterLabel = qobject_cast<QLabel*>(g->itemAtPosition(row - 1, 0)->widget());
    m_lifeAlterLabel->setObjectName(QStringLiteral("lblLifeAlter"));
    m_yearsAlter = named(new QLabel(u("（年）"), page), QStringLiteral("lblYearsAlter"));
    m_alteredYears = named(new QLabel(u("（年）"), page), QStringLiteral("lblAlteredYears"));
    g->addWidget(m_yearsAlter, row, 1);
    g->addWidget(m_alteredYears, row++, 3);
    m_deprPerPeriodAlter = named(new QLabel(u("调整后每期折旧："), page), QStringLiteral("lblDeprPerPeriodAlter"));
    m_deprRateAlter = named(new QLabel(u("折旧率："), page), QStringLiteral("lblDeprRateAlter"));
    g->addWidget(m_deprPerPeriodAlter, row, 0, 1, 2);
    g->addWidget(m_deprRateAlter, row++, 2, 1, 2);
    m_adjustAc = named(new QLineEdit(page), QStringLiteral("txtAdjustAc"));
    m_adjustAc->setMaxLength(kAccountCodeWidth);
    m_lookAdjustAc = lookButton(page, QStringLiteral("btnLookAdjustAc"));
    m_adjustAc->setProperty("lookup", QVariant::fromValue<QObject*>(m_lookAdjustAc));
    g->addWidget(new QLabel(u("以前年度损益调整科目："), page), row, 0);
    g->addWidget(m_adjustAc, row, 1);
    g->addWidget(m_lookAdjustAc, row++, 2);
    g->setRowStretch(row, 1);
    // Adds the four widgets of the impairment line to the group begun on the depreciation page, so
    // that the provision is treated alike on both pages.
    for (int col = 0; col < 4; ++col)
        if (auto* item = g->itemAtPosition(devRow, col); item && item->widget())
            m_devalueWidgets.push_back(item->widget());

    connect(cy.many, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading)
            setCyMode(1, on);
    });
    connect(cy.set, &QPushButton::clicked, this, [this] { editCurrencies(1); });
    connect(cy.list, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            chooseCurrency(1);
    });
    connect(cy.rate, &QLineEdit::editingFinished, this, [this] { rateLeft(1); });
    connect(cy.rate, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            convertCurrencyValue(1);
    });
    connect(cy.amountFor, &AmountBox::valueChanged, this, [this] {
        if (!m_loading)
            convertCurrencyValue(1);
    });
    connect(m_orgValAlter, &AmountBox::valueChanged, this, [this] {
        // With several currencies the amounts come from their list, so the single
        // original-currency box is not touched.
        if (m_loading || m_cy[1].many->isChecked())
            return;
        // In the base currency the original-currency amount is the value itself.
        const QString code = common::ComboItemCode(m_cy[1].list).trimmed();
        // No currency chosen counts as the base currency.
        if (code.isEmpty() || sameCode(code, m_ctx.baseCy)) {
            // The guard keeps the amount box from answering with convertCurrencyValue(1), which
            // would start a conversion in the middle of this edit. It can be set straight back to
            // false, because this handler has already returned if it was on.
            m_loading = true;
            m_cy[1].amountFor->setValue(m_orgValAlter->value());
            m_loading = false;
        }
    });
    connect(m_lookAdjustAc, &QPushButton::clicked, this, [this] {
        m_adjustAc->setFocus();
        QString code = m_adjustAc->text().trimmed();
        bool detail = false;
        if (db::PickAccount(m_db, code, detail) && m_adjustAc->isEnabled() && !m_adjustAc->isReadOnly())
            m_adjustAc->setText(code);
        ClearCurrentError();
    });
    // The original value has a second handler here. Qt calls handlers in the order they were
    // connected, so the original-currency amount is already in step when the figures are worked
    // out.
    for (AmountBox* b : {m_orgValAlter, m_accumDeprAlter, m_accumDevalueAlter, m_salvageAlter})
        connect(b, &AmountBox::valueChanged, this, [this] {
            if (!m_loading)
                showAlteredFigures();
        });
    connect(m_lifeAlter, &QLineEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        // The life after the change is never negative; a period method keeps
        // it below 10000 periods.
        const long long lower = -std::llround(number(m_life));
        const double change = number(m_lifeAlter);
        if (change < double(lower) || (m_methodAlter->currentIndex() != 2 && change >= 10000)) {
            common::ShowInfo(u("期间数超过限制。"));
            // Setting the text inside its own handler would run it again, hence the guard. The
            // text is then selected, so that the next key replaces it. The years label is reset by
            // hand because the early return skips showAlteredFigures.
            m_loading = true;
            m_lifeAlter->setText(QString::number(lower));
            m_loading = false;
            m_lifeAlter->selectAll();
            m_alteredYears->setText(u("（年）"));
            return;
        }
        showAlteredFigures();
    });
    connect(m_methodAlter, &QComboBox::activated, this, [this] {
        if (!m_loading)
            showAlteredFigures();
    });
    return page;
}

// Builds the policy options: how the changed factors enter the depreciation, and whether past
// depreciation is worked out anew. The two sets of radio buttons sit in separate group boxes, so a
// choice in one does not undo the other.
QWidget* dlgFAVch::buildPolicyPage() {
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto note = [page](const char* name, const char* text) {
        auto* l = named(new QLabel(u(text), page), QString::fromLatin1(name));
        l->setWordWrap(true);
        return l;
    };
    auto* kinds = named(new QGroupBox(u("用于计算折旧的要素如何变化？"), page), QStringLiteral("fmAdjType"));
    auto* k = new QVBoxLayout(kinds);
    k->addWidget(note("Label14", "固定资产在使用过程中，如果发生折旧要素（原值、预计使用年限、预计工作量、预计净残值等，"
                                 "不含折旧方法）变动。在改变账面原值、预计使用期间数(预计工作总量)后，"));
    const char* texts[] = {"按调整值改变用于折旧计算的要素", "以固定资产账面净值为原值，剩余使用期间数为预计使用期间",
                           "不改变用于折旧计算的要素(每期计提折旧保持不变)"};
    for (int i = 0; i < 3; ++i) {
        m_adjType[size_t(i)] = named(new QRadioButton(u(texts[i]), kinds), QStringLiteral("optAdjType%1").arg(i));
        k->addWidget(m_adjType[size_t(i)]);
    }
    auto* past = named(new QGroupBox(u("如果没有直接输入累计折旧调整值，是否调整以前折旧？"), page),
                       QStringLiteral("fmAdjAccumDepr"));
    auto* p = new QVBoxLayout(past);
    m_adjAccumDepr = named(new QRadioButton(u("以调整后的折旧要素重新计算累计折旧，并调整以前的累计折旧"), past),
                           QStringLiteral("optAdjAccumDepr"));
    m_notAdjAccumDepr = named(new QRadioButton(u("不调整以前累计折旧"), past), QStringLiteral("optNotAdjAccumDepr"));
    p->addWidget(m_adjAccumDepr);
    p->addWidget(m_notAdjAccumDepr);
    p->addWidget(note("Label3", "注意：调整累计折旧的范围是上一次引起折旧要素变化的变动(包括入账)至本次变动所提的折旧。"
                                "如果用户在变动信息中输入的折旧变动值不为零，则折旧变动值以用户输入值为准。"));
    m_factorSave = button(page, QStringLiteral("cmdSave"), u("保存折旧要素"));
    // The button starts hidden; arrangeFactorSave is called below whenever the policy changes.
    m_factorSave->setVisible(false);
    connect(m_factorSave, &QPushButton::clicked, this,
            [this] { SaveFactorBasis(m_db, m_ctx.currPeriod, m_id->text().trimmed()); });
    v->addWidget(kinds);
    v->addWidget(past);
    v->addWidget(m_factorSave, 0, Qt::AlignLeft);
    v->addStretch(1);
    for (int i = 0; i < 3; ++i)
        connect(m_adjType[size_t(i)], &QRadioButton::toggled, this, [this](bool) {
            if (m_loading)
                return;
            // Kept factors leave the past as it was.
            const bool kept = m_adjType[2]->isChecked();
            m_adjAccumDepr->setEnabled(!kept && m_mode < ChangeMode::View);
            m_notAdjAccumDepr->setEnabled(!kept && m_mode < ChangeMode::View);
            // The choice about past depreciation is forced before the figures are renewed, so that
            // they are worked out with it. Leaving the third option enables the buttons again but
            // does not bring back the earlier choice.
            if (kept)
                m_notAdjAccumDepr->setChecked(true);
            arrangeFactorSave();
            showAlteredFigures();
        });
    for (QRadioButton* o : {m_adjAccumDepr, m_notAdjAccumDepr})
        connect(o, &QRadioButton::toggled, this, [this] {
            if (!m_loading)
                showAlteredFigures();
        });
    return page;
}

}  // namespace qb::assets
