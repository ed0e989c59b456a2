#include "assets/changedoc/dlgFAVch.h"

#include "admin/admin_globals.h"
#include "assets/asset_documents.h"
#include "assets/code_tables.h"
#include "assets/changedoc/change_preview.h"
#include "assets/changedoc/change_save.h"
#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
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

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

QPushButton* lookButton(QWidget* parent, const QString& name) {
    auto* b = button(parent, name, QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QString numberText(double v) {
    return QString::number(v, 'g', 15);
}

double number(const QLineEdit* box) {
    return box->text().trimmed().toDouble();
}

bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString plain(Money m) {
    return QString::number(m.toDouble(), 'f', 2);
}

// A box at least wide enough to show `longest` uncut.
void fitText(QLineEdit* box, const QString& longest) {
    const QMargins text = box->textMargins(), contents = box->contentsMargins();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.state |= QStyle::State_Sunken;
    // 2 + 2: the line edit's own margin either side of its text, and one
    // pixel for the caret.
    const int inner = box->fontMetrics().horizontalAdvance(longest) + 4 + 1 + text.left() + text.right() +
                      contents.left() + contents.right();
    const QSize outer =
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box->sizeHint().height()), box);
    box->setMinimumWidth(outer.width());
}

// A box of amounts (or of a rate beside them) wide enough to show the
// longest amount an amount box takes uncut, also with its thousands
// separators as the net value shows it.
void fitLargestAmount(QLineEdit* box) {
    fitText(box, QStringLiteral("-9,999,999,999,999.99"));
}

// Suffixes of the change side's control names.
QString sfx(int side) {
    return side == 0 ? QString() : QStringLiteral("Alter");
}

}  // namespace

dlgFAVch::dlgFAVch(Db& db, bool drift, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(drift ? QStringLiteral("dlgFAVchDrift") : QStringLiteral("dlgFAVch"));
    m_ctx = ReadChangeContext(db, drift, common::CurrentSession.depreciationOn != 0);
    m_ctx.user = common::CurrentSession.userName;
    if (m_ctx.baseCy.isEmpty())
        m_ctx.baseCy = common::CurrentSession.baseCurrency;
    m_mode = voucher::FAChangeMode;
    m_type = FAChangeType;
    m_key = FAChangeToOpen;
    setWindowTitle(u("固定资产增加"));
    m_loading = true;
    build();
    fillLists();
    m_extra = new dlgFAExtra(this);
    m_adjustAc->setText(m_ctx.plAdjAc);
    m_builder = std::make_unique<AssetVoucherBuilder>(db, m_ctx, voucher::SharedVoucherHeader,
                                                      voucher::SharedVoucherEntries);
    validateShown = [this] { return validateAssetDocument(); };
    m_loading = false;
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgFAVch::~dlgFAVch() {
    if (!m_closed) {
        voucher::FAChangeMode = 0;
        FAChangeToOpen = FAChangeKey{};
    }
}

void dlgFAVch::done(int r) {
    // The contract goes back to "no document open".
    m_closed = true;
    voucher::FAChangeMode = 0;
    FAChangeToOpen = FAChangeKey{};
    m_batch.clear();
    QDialog::done(r);
}

void dlgFAVch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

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
    auto* copies = new QMenu(m_copy);
    copies->setObjectName(QStringLiteral("CopyAssets"));
    QAction* whole = copies->addAction(u("整批复制"));
    whole->setObjectName(QStringLiteral("mnuCopyAllAsset"));
    QAction* inBatch = copies->addAction(u("批内复制"));
    inBatch->setObjectName(QStringLiteral("mnuCopyInAsset"));
    m_copy->setMenu(copies);
    auto askTimes = [this](const QString& caption, bool required) {
        const std::optional<QString> answer =
            common::InputText(u("复制次数："), caption, 30, required, Value(QStringLiteral("1")));
        bool numeric = false;
        const int n = answer ? answer->trimmed().toInt(&numeric) : 0;
        return numeric ? std::optional<int>(n) : std::nullopt;
    };
    connect(inBatch, &QAction::triggered, this, [this, askTimes] {
        if (const auto n = askTimes(u("输入批内复制次数"), true))
            copyInBatch(*n);
    });
    connect(whole, &QAction::triggered, this, [this, askTimes] {
        if (m_mode == ChangeMode::New) {
            common::ShowInfo(u("对不起，必须先保存卡片后才能进行整批复制！"));
            return;
        }
        if (const auto n = askTimes(u("输入整批复制次数"), false))
            copyWholeBatch(*n);
    });

    m_tabs = named(new QTabWidget(this), QStringLiteral("TabStrip1"));
    m_page[0] = buildBasicPage();
    m_page[1] = buildSplitPage(0);
    m_page[2] = buildDepreciationPage();
    m_page[3] = buildSplitPage(1);
    m_page[4] = buildChangePage();
    m_page[5] = buildPolicyPage();
    const char* captions[] = {"基本信息", "折旧信息1", "折旧信息2", "变动信息1", "变动信息2", "变动政策"};
    for (int i = 0; i < 6; ++i) {
        m_page[size_t(i)]->setObjectName(QStringLiteral("Page%1").arg(i));
        m_tabs->addTab(m_page[size_t(i)], u(captions[i]));
    }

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
    connect(m_assetList, &QComboBox::activated, this, &dlgFAVch::switchAsset);
    connect(m_cancel, &QPushButton::clicked, this, &dlgFAVch::reject);
    connect(m_extraButton, &QPushButton::clicked, this, [this] { m_extra->exec(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { (void)ok(); });
    connect(m_voucher, &QPushButton::clicked, this, &dlgFAVch::showDocumentVoucher);

    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w) ||
            qobject_cast<QCheckBox*>(w))
            w->installEventFilter(this);
}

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

    auto account = [&](QLineEdit*& box, QPushButton*& look, const char* boxName, const char* lookName,
                       const char* text, int row, int col) {
        box = named(new QLineEdit(page), QString::fromLatin1(boxName));
        box->setMaxLength(kAccountCodeWidth);
        look = lookButton(page, QString::fromLatin1(lookName));
        QLabel* l = label(text, row, col);
        g->addWidget(box, row, col + 1);
        g->addWidget(look, row, col + 2);
        box->setProperty("lookup", QVariant::fromValue<QObject*>(look));
        return l;
    };
    account(m_assetAcct, m_lookAssetAcct, "txtAssetAcct", "btnLookAssetAcct", "固定资产科目：", 1, 0);
    account(m_deprAcct, m_lookDeprAcct, "txtDeprAcct", "btnLookDeprAcct", "累计折旧科目：", 1, 3);
    QLabel* devLabel = account(m_devalueAcct, m_lookDevalueAcct, "txtDevalueAcct", "btnLookDevalueAcct",
                               "固定资产减值准备科目：", 2, 0);
    m_devalueAcctWidgets = {devLabel, m_devalueAcct, m_lookDevalueAcct};

    m_model = named(new QLineEdit(page), QStringLiteral("txtModel"));
    m_use = named(new QLineEdit(page), QStringLiteral("txtUse"));
    m_location = named(new QLineEdit(page), QStringLiteral("txtLocation"));
    m_factory = named(new QLineEdit(page), QStringLiteral("txtProduceFactory"));
    m_produceDate = named(new DateBox(page), QStringLiteral("txtProduceDate"));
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
        if (m_loading || m_batch.current < 0)
            return;
        m_assetList->setItemText(m_batch.current, m_id->text().trimmed());
    });
    connect(m_id, &QLineEdit::editingFinished, this, &dlgFAVch::assetCodeLeft);
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_loading || m_type == 0 || (m_name->isReadOnly() && m_id->isReadOnly()))
            return;
        if (!FindAssetId(m_db, m_name->text().trimmed()).isEmpty())
            assetCodeLeft();
        ClearCurrentError();
    });
    connect(m_lookAsset, &QPushButton::clicked, this, [this] {
        selectPage(1);
        m_id->setFocus();
        QString code = m_id->text().trimmed();
        AddingAssetDocument = m_type == 0 && m_mode == ChangeMode::New;
        const bool picked = common::PickAsset(code, std::int16_t(m_mode == ChangeMode::New ? m_ctx.currPeriod
                                                                                           : m_key.FPeriod));
        if (!picked || m_id->isReadOnly())
            return;
        m_id->setText(code);
        assetCodeLeft();
    });
    auto pickInto = [this](QLineEdit* box, QString start) {
        box->setFocus();
        bool detail = false;
        if (db::PickAccount(m_db, start, detail) && box->isEnabled() && !box->isReadOnly())
            box->setText(start);
        ClearCurrentError();
    };
    connect(m_lookAssetAcct, &QPushButton::clicked, this, [this, pickInto] { pickInto(m_assetAcct, m_ctx.assetAc); });
    connect(m_lookDeprAcct, &QPushButton::clicked, this, [this, pickInto] { pickInto(m_deprAcct, m_ctx.deprAc); });
    connect(m_lookDevalueAcct, &QPushButton::clicked, this,
            [this, pickInto] { pickInto(m_devalueAcct, m_ctx.devalueAc); });
    connect(m_editAlter, &QPushButton::clicked, this, [this] {
        dlgListAlter list(m_db, this);
        list.setMode(m_type == 10 ? 1 : 0);
        list.exec();
        fillAlterList();
    });
    connect(m_alter, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The separator is never the choice: the entry below it is.
        if (i >= 0 && m_alter->itemData(i).toInt() == -1 && i + 1 < m_alter->count())
            m_alter->setCurrentIndex(i + 1);
    });
    connect(m_date, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            showPreview();
    });
    return page;
}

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
    connect(c.many, &QRadioButton::toggled, this, [this, side](bool on) {
        if (!m_loading)
            setDeptMode(side, on);
    });
    connect(c.set, &QPushButton::clicked, this, [this, side] { editDepartments(side); });
    connect(c.edit, &QPushButton::clicked, this, [this] {
        const QString codes[2] = {common::ListItemKey(m_dept[0].list).trimmed(),
                                  common::ListItemKey(m_dept[1].list).trimmed()};
        QString code;
        bool detail = false;
        (void)db::PickItemOfClass(m_db, 2, code, detail);
        ClearCurrentError();
        const bool withDeleted = m_mode >= ChangeMode::View || m_type == 10;
        for (int s = 0; s < 2; ++s) {
            m_dept[size_t(s)].list->clear();
            basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, withDeleted, true, false);
            common::SelectItemListByCode(m_dept[size_t(s)].list, codes[s]);
        }
        ClearCurrentError();
    });
    connect(c.list, &QComboBox::currentIndexChanged, this, [this, side] {
        if (m_loading)
            return;
        // An expense account of the department class takes the department.
        AcctControls& e = m_acct[size_t(side)][0];
        if (e.cls == 2 && !e.many->isChecked())
            e.item->setText(common::ListItemKey(m_dept[size_t(side)].list).trimmed());
    });
}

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
    c.name = named(new QLabel(c.frame), QStringLiteral("lbl") + stem + QStringLiteral("AcctName") + sfx(side));
    c.name->setWordWrap(true);
    c.one->setChecked(true);
    f->addWidget(c.one, 0, 0);
    f->addWidget(c.many, 0, 1);
    f->addWidget(c.set, 0, 2);
    f->addWidget(new QLabel(u("科目代码:"), c.frame), 1, 0);
    f->addWidget(c.acct, 1, 1);
    f->addWidget(c.lookAcct, 1, 2);
    f->addWidget(c.itemLabel, 2, 0);
    f->addWidget(c.item, 2, 1);
    f->addWidget(c.lookItem, 2, 2);
    f->addWidget(c.name, 3, 0, 1, 3);
    c.acct->setProperty("lookup", QVariant::fromValue<QObject*>(c.lookAcct));
    c.item->setProperty("lookup", QVariant::fromValue<QObject*>(c.lookItem));
    connect(c.acct, &QLineEdit::textChanged, this, [this, side, kind] {
        if (!m_loading)
            acctChanged(side, kind);
    });
    connect(c.item, &QLineEdit::textChanged, this, [this, side, kind] {
        if (m_loading)
            return;
        AcctControls& a = m_acct[size_t(side)][size_t(kind)];
        a.name->setText(db::AccountFullName(m_db, a.acct->text().trimmed(), a.cls, a.item->text().trimmed(), false,
                                            false));
        ClearCurrentError();
    });
    connect(c.lookAcct, &QPushButton::clicked, this, [this, side, kind] {
        AcctControls& a = m_acct[size_t(side)][size_t(kind)];
        a.acct->setFocus();
        QString code = a.acct->text().trimmed();
        bool detail = false;
        if (db::PickAccount(m_db, code, detail) && a.acct->isEnabled() && !a.acct->isReadOnly())
            a.acct->setText(code);
        ClearCurrentError();
    });
    connect(c.lookItem, &QPushButton::clicked, this, [this, side, kind] {
        AcctControls& a = m_acct[size_t(side)][size_t(kind)];
        selectPage(side == 0 ? 2 : 4);
        a.item->setFocus();
        QString code = a.item->text().trimmed();
        bool detail = false;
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

QWidget* dlgFAVch::buildSplitPage(int side) {
    auto* page = new QWidget(this);
    auto* g = new QGridLayout(page);
    m_group[size_t(side)] = named(new QComboBox(page), QStringLiteral("lstGroup") + sfx(side));
    m_editGroup[size_t(side)] = button(page, QStringLiteral("btnEditGroup") + sfx(side), QStringLiteral("..."));
    m_status[size_t(side)] = named(new QComboBox(page), QStringLiteral("lstStatus") + sfx(side));
    m_status[size_t(side)]->addItems({u("使用中"), u("未使用"), u("不需用"), u("经营性租出")});
    g->addWidget(new QLabel(side == 0 ? u("固定资产类别：") : u("调整后的类别："), page), 0, 0);
    g->addWidget(m_group[size_t(side)], 0, 1);
    g->addWidget(m_editGroup[size_t(side)], 0, 2);
    g->addWidget(new QLabel(side == 0 ? u("使用状态：") : u("调整后的使用状态："), page), 0, 3);
    g->addWidget(m_status[size_t(side)], 0, 4);
    buildDeptFrame(m_dept[size_t(side)], page, side);
    g->addWidget(m_dept[size_t(side)].frame, 1, 0, 1, 5);
    for (int k = 0; k < 2; ++k) {
        buildAcctFrame(m_acct[size_t(side)][size_t(k)], page, side, k);
        g->addWidget(m_acct[size_t(side)][size_t(k)].frame, 2, k == 0 ? 0 : 3, 1, k == 0 ? 3 : 2);
    }
    g->setRowStretch(3, 1);
    if (side == 0)
        connect(m_group[0], &QComboBox::activated, this, &dlgFAVch::categoryChosen);
    connect(m_editGroup[size_t(side)], &QPushButton::clicked, this, [this] {
        dlgListFAGroup list(m_db, this);
        list.exec();
        const auto categories = ReadCategories(m_db).valueOr({});
        ClearCurrentError();
        for (int s = 0; s < 2; ++s) {
            QComboBox* l = m_group[size_t(s)];
            const QVariant id = l->currentData();
            l->clear();
            for (const Category& c : categories)
                l->addItem(c.name, c.id);
            l->setCurrentIndex(id.isValid() ? l->findData(id) : -1);
        }
        categoryChosen();
    });
    return page;
}

QWidget* dlgFAVch::buildDepreciationPage() {
    auto* page = new QWidget(this);
    auto* layout = new QGridLayout(page);

    auto* entry = named(new QGroupBox(u("入账信息"), page), QStringLiteral("fmEntry"));
    auto* e = new QGridLayout(entry);
    m_dateServiceLabel = named(new QLabel(u("入账日期："), entry), QStringLiteral("lblDateService"));
    m_dateService = named(new DateBox(entry), QStringLiteral("txtDateService"));
    m_dateService->setMayBeEmpty(true);
    m_dateService->setReadOnly(true);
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
    m_netValService->setFocusPolicy(Qt::NoFocus);
    e->addWidget(m_dateServiceLabel, 0, 0);
    e->addWidget(m_dateService, 0, 1);
    e->addWidget(cy.one, 1, 0);
    e->addWidget(cy.many, 1, 1);
    e->addWidget(cy.set, 1, 2);
    e->addWidget(named(new QLabel(u("币别："), entry), QStringLiteral("lblCyService")), 2, 0);
    e->addWidget(cy.list, 2, 1);
    e->addWidget(cy.rateLabel, 2, 2);
    e->addWidget(cy.rate, 2, 3);
    e->addWidget(cy.forLabel, 3, 0);
    e->addWidget(cy.amountFor, 3, 1);
    e->addWidget(named(new QLabel(u("原值："), entry), QStringLiteral("lblOrgValService")), 3, 2);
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
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{cy.rate, cy.amountFor, m_orgValService, m_deprService,
                                                            m_devalueService, m_netValService})
        fitLargestAmount(box);
    layout->addWidget(entry, 0, 0);

    auto* depr = named(new QGroupBox(u("折旧信息"), page), QStringLiteral("fmDepr"));
    auto* d = new QGridLayout(depr);
    m_method = named(new QComboBox(depr), QStringLiteral("lstDeprMethod"));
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
    fitText(m_useDate, m_useDate->formatDate(QDate(2000, 12, 28)));
    m_periodsLabel = named(new QLabel(u("已提折旧期间数："), depr), QStringLiteral("lblPeriods"));
    m_periods = named(new QLineEdit(depr), QStringLiteral("txtPeriods"));
    m_byOrgVal = named(new QRadioButton(u("按原值和预计使用期间提折旧"), depr), QStringLiteral("optDeprByOrgVal"));
    m_byNetVal = named(new QRadioButton(u("按净值和剩余使用期间提折旧"), depr), QStringLiteral("optDeprByNetVal"));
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
            refreshCyBoxes(0);
    });
    connect(cy.rate, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            convertEntryValue();
    });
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
        if (m_loading || !lifeInRange())
            return;
        m_years->setVisible(m_method->currentIndex() != 2 && number(m_life) >= m_ctx.periodsInYear);
        m_years->setText(LifeInYearsText(number(m_life), m_ctx.periodsInYear));
        showPreview();
    });
    connect(m_useBefore, &QCheckBox::toggled, this, [this] {
        if (!m_loading)
            useBeforeChanged();
    });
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
    return page;
}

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
    c->addWidget(new QLabel(u("币别："), cyFrame), 1, 0);
    c->addWidget(cy.list, 1, 1);
    c->addWidget(cy.rateLabel, 1, 2);
    c->addWidget(cy.rate, 1, 3);
    c->addWidget(cy.forLabel, 2, 0);
    c->addWidget(cy.amountFor, 2, 1);
    c->addWidget(new QLabel(u("原值调整："), cyFrame), 2, 2);
    c->addWidget(m_orgValAlter, 2, 3);
    g->addWidget(cyFrame, 0, 0, 1, 4);
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{cy.rate, cy.amountFor, m_orgValAlter})
        fitLargestAmount(box);

    int row = 1;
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
    const int devRow = row - 1;
    line("预计净残值调整：", m_salvageAlter, m_alteredSalvage, "lblAlteredSalvage", "调整后预计净残值：");
    g->addWidget(new QLabel(u("调整后净值："), page), row, 2);
    m_alteredNetVal = named(new QLabel(page), QStringLiteral("lblAlteredNetVal"));
    g->addWidget(m_alteredNetVal, row++, 3);
    g->addWidget(new QLabel(u("调整后折旧方法："), page), row, 0);
    g->addWidget(m_methodAlter, row++, 1);
    line("预计使用期间数调整：", m_lifeAlter, m_alteredLife, "lblAlteredLife", "调整后预计使用期间数：");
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
            refreshCyBoxes(1);
    });
    connect(cy.rate, &QLineEdit::editingFinished, this, [this] { rateLeft(1); });
    connect(m_lookAdjustAc, &QPushButton::clicked, this, [this] {
        m_adjustAc->setFocus();
        QString code = m_adjustAc->text().trimmed();
        bool detail = false;
        if (db::PickAccount(m_db, code, detail) && m_adjustAc->isEnabled() && !m_adjustAc->isReadOnly())
            m_adjustAc->setText(code);
        ClearCurrentError();
    });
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

// ---- lists, opening and modes ----------------------------------------------------------

void dlgFAVch::fillLists() {
    const auto categories = ReadCategories(m_db).valueOr({});
    for (int s = 0; s < 2; ++s) {
        for (const Category& c : categories)
            m_group[size_t(s)]->addItem(c.name, c.id);
        m_group[size_t(s)]->setCurrentIndex(-1);
        m_status[size_t(s)]->setCurrentIndex(0);
        basedata::FillCurrencyCombo(m_cy[size_t(s)].list, m_db, false, false);
    }
    m_method->setCurrentIndex(0);
    m_methodAlter->setCurrentIndex(0);
    ClearCurrentError();
}

void dlgFAVch::fillAlterList() {
    const QVariant kept = m_alter->currentData();
    const bool loading = m_loading;
    m_loading = true;
    m_alter->clear();
    const auto additions = ReadChangeMethods(m_db, 0).valueOr({});
    const auto reductions = ReadChangeMethods(m_db, 1).valueOr({});
    ClearCurrentError();
    if (!additions.empty() || !reductions.empty()) {
        if (m_type != 10)
            for (const ChangeMethod& m : additions)
                m_alter->addItem(m.name, m.id);
        if (m_type == 2)
            m_alter->addItem(QStringLiteral("--------------"), -1);
        if (m_type != 0)
            for (const ChangeMethod& m : reductions)
                m_alter->addItem(m.name, m.id);
    }
    m_alter->setCurrentIndex(kept.isValid() ? m_alter->findData(kept) : -1);
    m_loading = loading;
}

void dlgFAVch::selectPage(int tab) {
    const int i = m_tabs->indexOf(m_page[size_t(tab - 1)]);
    if (i >= 0)
        m_tabs->setCurrentIndex(i);
}

namespace {

void resetVoucherBuffer(Db& db, const QString& user) {
    voucher::SharedVoucherHeader = voucher::VoucherHeader{};
    voucher::SharedVoucherEntries.clear();
    const QDate date = voucher::DefaultVoucherDate(db);
    voucher::SharedVoucherHeader.FDate = date;
    voucher::SharedVoucherHeader.FPeriod = db::PeriodOfDate(db, date);
    voucher::SharedVoucherHeader.FAttachment = Value::null();
    voucher::SharedVoucherHeader.FPreparer = user;
    ClearCurrentError();
}

}  // namespace

void dlgFAVch::activate() {
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    const bool withDeleted = m_mode >= ChangeMode::View || m_type == 10;
    if (m_mode == ChangeMode::New) {
        resetVoucherBuffer(m_db, m_ctx.user);
        fillAlterList();
        for (int s = 0; s < 2; ++s)
            basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, false, true, false);
        m_add->setEnabled(true);
        addAsset(false);
        m_preparer->setText(m_ctx.user);
    } else {
        loadStored();
    }
    (void)withDeleted;
    applyModeAndType();
}

void dlgFAVch::loadStored() {
    setWindowTitle(m_mode == ChangeMode::Modify ? u("固定资产修改") : u("固定资产查看"));
    const std::vector<QString> ids = StoredDocumentAssets(m_db, m_key);
    if (ids.empty()) {
        // The document is gone: the window holds an empty new addition.
        m_mode = ChangeMode::New;
        m_type = 0;
        voucher::FAChangeMode = std::int16_t(m_mode);
        FAChangeType = m_type;
        resetVoucherBuffer(m_db, m_ctx.user);
        fillAlterList();
        for (int s = 0; s < 2; ++s)
            basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, false, true, false);
        return;
    }
    m_type = m_key.type;
    FAChangeType = m_type;
    auto q = m_db.prepare("SELECT FGroup, FNum, FChecker, FPoster, FPreparer FROM FAVch WHERE FPeriod = ? AND FType = ? "
                          "AND FTypeNum = ? ORDER BY FAssetID");
    if (q) {
        q->bindAll({m_key.FPeriod, m_key.type, m_key.number});
        if (q->next().valueOr(false)) {
            voucher::SharedVoucherHeader = voucher::VoucherHeader{};
            voucher::SharedVoucherEntries.clear();
            voucher::SharedVoucherHeader.FPeriod = m_key.FPeriod;
            voucher::SharedVoucherHeader.FGroup = q->value(0).toText();
            voucher::SharedVoucherHeader.FNum = int(q->value(1).toInt());
            if (!voucher::LoadVoucher(m_db, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries))
                resetVoucherBuffer(m_db, m_ctx.user);
            m_checker->setText(q->value(2).toText());
            m_poster->setText(q->value(3).toText());
            m_preparer->setText(q->value(4).toText());
        }
    }
    ClearCurrentError();
    for (const QString& id : ids) {
        AssetChangeRecord r;
        ReadStoredAssetChange(m_db, m_ctx, kind(), m_key, id, r);
        m_batch.addLoaded(r, id);
        m_assetList->addItem(r.FAssetID.isEmpty() ? id : r.FAssetID);
    }
    fillAlterList();
    const bool withDeleted = m_mode >= ChangeMode::View || m_type == 10;
    for (int s = 0; s < 2; ++s)
        basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, withDeleted, true, false);
    m_add->setEnabled(m_mode < ChangeMode::View);
    m_batch.current = 0;
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
}

void dlgFAVch::readOnly(QLineEdit* box, bool on) {
    box->setReadOnly(on);
}

void dlgFAVch::applyModeAndType() {
    const bool viewing = m_mode >= ChangeMode::View;
    // Type texts.
    if (m_type == 10) {
        setWindowTitle(u("固定资产减少"));
        m_dateLabel->setText(u("减少日期："));
        m_alterLabel->setText(u("减少方式："));
    } else if (m_type == 2) {
        setWindowTitle(u("固定资产其他变动"));
        m_dateLabel->setText(u("变动日期："));
        m_alterLabel->setText(u("变动方式："));
    }
    // The variant.
    if (!m_ctx.drift) {
        for (QWidget* w : m_devalueAcctWidgets)
            w->setVisible(false);
        for (QWidget* w : m_devalueWidgets)
            w->setVisible(false);
        for (int s = 0; s < 2; ++s)
            m_acct[size_t(s)][1].frame->setVisible(false);
    }
    // Locks.
    auto lockBox = [](QLineEdit* b) { b->setReadOnly(true); };
    if (viewing) {
        lockBox(m_id);
        lockBox(m_adjustAc);
        m_lookAdjustAc->setEnabled(false);
    }
    if (viewing || m_type == 10) {
        for (QLineEdit* b : {m_name, m_model, m_use, m_location, m_factory, m_remark, m_jobUnit})
            lockBox(b);
        m_produceDate->setReadOnly(true);
        m_deprAll->setEnabled(false);
    }
    if (viewing || m_type != 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_group[0], m_editGroup[0], m_dept[0].edit, m_status[0],
                                                          m_dept[0].one, m_dept[0].many, m_dept[0].list,
                                                          m_acct[0][0].one, m_acct[0][0].many, m_acct[0][1].one,
                                                          m_acct[0][1].many, m_useBefore, m_method, m_cy[0].one,
                                                          m_cy[0].many, m_cy[0].list, m_cy[0].rate})
            w->setEnabled(false);
        for (QLineEdit* b : std::initializer_list<QLineEdit*>{m_acct[0][0].acct, m_acct[0][0].item, m_acct[0][1].acct, m_acct[0][1].item, m_cy[0].rate,
                             m_useDate, m_periods, m_life, static_cast<QLineEdit*>(m_cy[0].amountFor),
                             static_cast<QLineEdit*>(m_orgVal), static_cast<QLineEdit*>(m_accumDepr),
                             static_cast<QLineEdit*>(m_devalue), static_cast<QLineEdit*>(m_salvage)})
            lockBox(b);
    }
    if (!viewing) {
        for (AmountBox* b : {m_orgValService, m_deprService, m_devalueService})
            b->setReadOnly(m_type != 0);
    }
    if (viewing) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_group[1], m_editGroup[1], m_dept[1].edit, m_status[1], m_dept[1].one, m_dept[1].many,
                 m_dept[1].list, m_acct[1][0].one, m_acct[1][0].many, m_acct[1][1].one, m_acct[1][1].many,
                 m_byOrgVal, m_byNetVal, m_methodAlter, m_cy[1].one, m_cy[1].many, m_cy[1].list, m_alter,
                 m_editAlter, m_adjType[0], m_adjType[1], m_adjType[2], m_adjAccumDepr, m_notAdjAccumDepr,
                 m_deprAll})
            w->setEnabled(false);
        for (QLineEdit* b : std::initializer_list<QLineEdit*>
             {m_acct[1][0].acct, m_acct[1][0].item, m_acct[1][1].acct, m_acct[1][1].item, m_lifeAlter, m_cy[1].rate,
              static_cast<QLineEdit*>(m_cy[1].amountFor), static_cast<QLineEdit*>(m_orgValAlter),
              static_cast<QLineEdit*>(m_accumDeprAlter), static_cast<QLineEdit*>(m_accumDevalueAlter),
              static_cast<QLineEdit*>(m_salvageAlter), static_cast<QLineEdit*>(m_date),
              static_cast<QLineEdit*>(m_orgValService), static_cast<QLineEdit*>(m_deprService),
              static_cast<QLineEdit*>(m_devalueService)})
            lockBox(b);
        m_cancel->setText(u("关闭"));
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
        m_extraButton->setEnabled(true);
        m_lookAsset->setEnabled(true);
    }
    if (m_mode == ChangeMode::Check)
        m_ok->setText(u("审核"));
    m_ok->setVisible(m_mode != ChangeMode::View);
    m_copy->setVisible(m_type == 0);
    m_copy->setEnabled(m_type == 0 && m_mode < ChangeMode::View);
    // The method before the change: new documents always, modified ones
    // only with the right to change a stored document's method.
    if (m_mode == ChangeMode::New)
        m_method->setEnabled(true);
    else
        m_method->setEnabled(m_mode == ChangeMode::Modify && admin::HasAccess(2, 0, 16384, false));
    // Present values only for reductions and other changes, the basis only
    // for additions.
    for (QWidget* w : m_currentValueWidgets)
        w->setVisible(m_type != 0);
    if (!m_ctx.drift)
        for (QWidget* w : m_devalueWidgets)
            w->setVisible(false);
    m_byOrgVal->setVisible(m_type == 0);
    m_byNetVal->setVisible(m_type == 0);
    // Pages.
    const bool policy = !(m_ctx.drift && !m_ctx.depreciationOn);
    for (int tab = 6; tab >= 4; --tab) {
        const bool keep = m_type == 2 && (tab != 6 || policy);
        if (!keep) {
            const int i = m_tabs->indexOf(m_page[size_t(tab - 1)]);
            if (i >= 0)
                m_tabs->removeTab(i);
        }
    }
    if (m_ctx.drift && !m_ctx.depreciationOn) {
        m_acct[0][0].frame->setEnabled(false);
        m_acct[1][0].frame->setEnabled(false);
        m_deprAcct->setEnabled(false);
        m_lookDeprAcct->setEnabled(false);
        m_method->setCurrentIndex(0);
        m_methodAlter->setCurrentIndex(0);
        m_method->setEnabled(false);
        m_methodAlter->setEnabled(false);
        for (QLineEdit* b : std::initializer_list<QLineEdit*>{static_cast<QLineEdit*>(m_deprService), static_cast<QLineEdit*>(m_accumDepr),
                             static_cast<QLineEdit*>(m_accumDeprAlter)})
            lockBox(b);
        m_byOrgVal->setEnabled(false);
        m_byNetVal->setEnabled(false);
        m_deprPerPeriod->setEnabled(false);
        m_deprRate->setEnabled(false);
    }
    selectPage(1);
    if (m_id->isEnabled())
        m_id->setFocus();
}

// ---- record and pages ----------------------------------------------------------------

void dlgFAVch::storeAssetRecord(AssetChangeRecord& r) {
    r.FAssetID = m_id->text().trimmed();
    r.FAssetName = m_name->text();
    r.FRemark = m_remark->text();
    r.FAssetAcID = m_assetAcct->text().trimmed();
    r.FDeprAcID = m_deprAcct->text().trimmed();
    if (m_ctx.drift)
        r.FDevalueAcID = m_devalueAcct->text().trimmed();
    r.FModel = m_model->text();
    r.FUse = m_use->text();
    r.FLocation = m_location->text();
    r.FProduceFactory = m_factory->text();
    r.FProduceDate = m_produceDate->text().trimmed().isEmpty() ? QDate() : m_produceDate->date();
    r.FJobUnit = m_jobUnit->text();
    r.FDeprAll = m_deprAll->isChecked();
    r.FUseBeforeService = m_useBefore->isChecked();
    if (r.FUseBeforeService) {
        r.FBeginUseDate = m_useDate->date();
        r.FPeriodsBeforeService = number(m_periods);
    }
    if (m_byOrgVal->isChecked())
        r.FFormularyType = 0;
    else if (m_byNetVal->isChecked())
        r.FFormularyType = 1;

    auto splits = [&](int side) {
        r.FGroupID = m_group[size_t(side)]->currentIndex() >= 0 ? m_group[size_t(side)]->currentData().toInt() : 0;
        r.FStatus = m_status[size_t(side)]->currentIndex() + 1;
        const DeptControls& d = m_dept[size_t(side)];
        r.FMoreDept = d.many->isChecked();
        if (!r.FMoreDept)
            r.FDeptObjID = common::ListItemKey(d.list).trimmed();
        r.depts = d.rows;
        for (int k = 0; k < (m_ctx.drift ? 2 : 1); ++k) {
            const AcctControls& a = m_acct[size_t(side)][size_t(k)];
            bool& more = k == 0 ? r.FMoreExpense : r.FMoreDevalue;
            AccountShare& single = k == 0 ? r.expense : r.contra;
            more = a.many->isChecked();
            if (!more) {
                single.account = a.acct->text().trimmed();
                single.cls = a.cls;
                single.item = a.cls == 0 ? QString() : a.item->text().trimmed();
                single.rate = 100;
            }
            (k == 0 ? r.expenses : r.contras) = a.rows;
        }
    };
    if (m_type == 0)
        splits(0);
    else if (m_type == 2)
        splits(1);

    r.FDeprMethod = std::max(0, m_method->currentIndex());
    arrangeFactorSave();
    r.FLife = number(m_life);

    const int side = m_type == 2 ? 1 : 0;
    const CyControls& c = m_cy[size_t(side)];
    r.FMoreCy = c.many->isChecked();
    if (!r.FMoreCy) {
        r.FCyID = common::ComboItemCode(c.list).trimmed();
        if (!r.FCyID.isEmpty() && !sameCode(r.FCyID, m_ctx.baseCy)) {
            r.FExchrate = c.rate->text().trimmed();
            r.FOrgValFor = c.amountFor->value();
        } else {
            if (r.FCyID.isEmpty())
                r.FCyID = m_ctx.baseCy;
            r.FExchrate = QStringLiteral("1");
            r.FOrgValFor = m_type == 2 ? m_orgValAlter->value() : m_orgVal->value();
        }
    }
    r.cys = c.rows;

    r.FOrgVal = m_orgVal->value();
    r.FAccumDepr = m_accumDepr->value();
    if (m_ctx.drift)
        r.FAccumDevalue = m_devalue->value();
    r.FSalVage = m_salvage->value();
    r.FDeprMethodAlter = m_methodAlter->currentIndex();
    r.FLifeAlter = number(m_lifeAlter);
    r.FOrgValAlter = m_orgValAlter->value();
    r.FAccumDeprAlter = m_accumDeprAlter->value();
    if (m_ctx.drift)
        r.FAccumDevalueAlter = m_accumDevalueAlter->value();
    r.FSalVageAlter = m_salvageAlter->value();
    for (int i = 0; i < 3; ++i)
        if (m_adjType[size_t(i)]->isChecked())
            r.FAdjType = i;
    r.FAdjAccumDepr = m_adjAccumDepr->isChecked();
    r.FAlterID = m_alter->currentIndex() >= 0 ? m_alter->currentData().toInt() : -1;
    r.FChangeDate = m_date->date();
    r.accessories = m_extra->rows();
}

void dlgFAVch::storeCurrent() {
    if (m_batch.current >= 0 && m_batch.current < m_batch.count())
        storeAssetRecord(m_batch.records[size_t(m_batch.current)]);
}

void dlgFAVch::showCurrentAsset() {
    if (m_batch.current < 0 || m_batch.current >= m_batch.count())
        return;
    const AssetChangeRecord& r = m_batch.records[size_t(m_batch.current)];
    m_loading = true;
    m_assetList->setCurrentIndex(m_batch.current);
    m_id->setText(r.FAssetID);
    m_shownAssetId = m_id->text();
    m_assetAcct->setText(r.FAssetAcID);
    m_deprAcct->setText(r.FDeprAcID);
    if (m_ctx.drift)
        m_devalueAcct->setText(r.FDevalueAcID);
    m_name->setText(r.FAssetName);
    m_model->setText(r.FModel);
    m_use->setText(r.FUse);
    m_location->setText(r.FLocation);
    m_factory->setText(r.FProduceFactory);
    if (r.FProduceDate.isValid())
        m_produceDate->setDate(r.FProduceDate);
    else
        m_produceDate->clear();
    m_jobUnit->setText(r.FJobUnit);
    m_remark->setText(r.FRemark);
    m_deprAll->setChecked(r.FDeprAll);
    m_useBefore->setChecked(r.FUseBeforeService);
    if (r.FUseBeforeService && r.FBeginUseDate.isValid()) {
        m_useDate->setDate(r.FBeginUseDate);
        m_periods->setText(numberText(r.FPeriodsBeforeService));
    } else {
        m_useDate->clear();
        m_periods->setText(QStringLiteral("0"));
    }
    if (r.FFormularyType == 0)
        m_byOrgVal->setChecked(true);
    else if (r.FFormularyType == 1)
        m_byNetVal->setChecked(true);
    m_method->setCurrentIndex(r.FDeprMethod);
    m_life->setText(numberText(r.FLife));
    m_salvage->setValue(ShownAmount(m_ctx, r.FSalVage));
    m_orgVal->setValue(r.FOrgVal);
    m_accumDepr->setValue(ShownAmount(m_ctx, r.FAccumDepr));
    if (m_ctx.drift)
        m_devalue->setValue(ShownAmount(m_ctx, r.FAccumDevalue));
    const Money net = r.FOrgVal - r.FAccumDepr - (m_ctx.drift ? r.FAccumDevalue : Money());
    m_netVal->setText(plain(ShownAmount(m_ctx, net)));
    if (r.FChangeDate.isValid())
        m_date->setDate(r.FChangeDate);
    else
        m_date->clear();
    if (r.FAlterID > 0) {
        const int i = m_alter->findData(r.FAlterID);
        if (i >= 0)
            m_alter->setCurrentIndex(i);
    } else {
        m_alter->setCurrentIndex(-1);
    }
    m_extra->setRows(r.accessories);

    auto showAccount = [&](AcctControls& a, bool many, const AccountShare& single, const std::vector<AccountShare>& rows) {
        a.rows = rows;
        a.memoAcct.clear();
        a.memoItem.clear();
        (many ? a.many : a.one)->setChecked(true);
        a.acct->setText(many ? QString() : single.account);
        a.cls = many ? 0 : single.cls;
        a.item->setText(many ? QString() : single.item);
    };
    auto showDept = [&](DeptControls& d, bool many, const QString& single, const std::vector<DeptShare>& rows) {
        d.rows = rows;
        d.memo.clear();
        (many ? d.many : d.one)->setChecked(true);
        if (many)
            d.list->setCurrentIndex(-1);
        else
            common::SelectItemListByCode(d.list, single);
    };
    auto showCurrency = [&](CyControls& c, bool many, const QString& cy, const QString& rate, Money amountFor,
                            const std::vector<CurrencyShare>& rows) {
        c.rows = rows;
        (many ? c.many : c.one)->setChecked(true);
        if (many) {
            c.list->setCurrentIndex(-1);
            c.rate->clear();
            c.amountFor->setValue(Money());
            return;
        }
        common::SelectComboByCode(c.list, cy.isEmpty() ? m_ctx.baseCy : cy);
        if (!cy.isEmpty() && !sameCode(cy, m_ctx.baseCy)) {
            c.rate->setText(rate);
            c.amountFor->setValue(amountFor);
        } else {
            c.rate->clear();
        }
    };

    if (m_type != 0) {
        const int period = r.FChangeDate.isValid() ? db::PeriodOfDate(m_db, r.FChangeDate) : m_ctx.currPeriod;
        const AssetCurrentState s = ReadAssetCurrentState(m_db, m_ctx, period, r.FAssetID);
        if (s.hasBalance) {
            common::SelectByItemData(m_group[0], s.group);
            m_status[0]->setCurrentIndex(s.status - 1);
        }
        showDept(m_dept[0], s.depts.size() > 1, s.depts.empty() ? QString() : s.depts.front().dept, s.depts);
        AccountShare first = s.expenses.empty() ? AccountShare{} : s.expenses.front();
        showAccount(m_acct[0][0], s.expenses.size() > 1, first, s.expenses);
        if (m_ctx.drift) {
            first = s.contras.empty() ? AccountShare{} : s.contras.front();
            showAccount(m_acct[0][1], s.contras.size() > 1, first, s.contras);
        }
        if (s.hasCard) {
            if (s.serviceDate.isValid())
                m_dateService->setDate(s.serviceDate);
            m_orgValService->setValue(s.orgValService);
            m_deprService->setValue(ShownAmount(m_ctx, s.deprService));
            if (m_ctx.drift)
                m_devalueService->setValue(s.devalueService);
        }
        if (!s.entryCys.empty()) {
            const CurrencyShare& c = s.entryCys.front();
            showCurrency(m_cy[0], s.entryCys.size() > 1, c.cy, numberText(c.rate),
                         sameCode(c.cy, m_ctx.baseCy) ? c.amount : c.amountFor, s.entryCys);
            if (sameCode(c.cy, m_ctx.baseCy))
                m_cy[0].amountFor->setValue(c.amount);
        } else {
            m_cy[0].rows.clear();
        }
        m_currentCys = s.currentCys;
    } else {
        common::SelectByItemData(m_group[0], r.FGroupID);
        m_status[0]->setCurrentIndex(r.FStatus - 1);
        showDept(m_dept[0], r.FMoreDept, r.FDeptObjID, r.depts);
        showAccount(m_acct[0][0], r.FMoreExpense, r.expense, r.expenses);
        if (m_ctx.drift)
            showAccount(m_acct[0][1], r.FMoreDevalue, r.contra, r.contras);
        showCurrency(m_cy[0], r.FMoreCy, r.FCyID, r.FExchrate, r.FOrgValFor, r.cys);
        if (!r.FMoreCy && (r.FCyID.isEmpty() || sameCode(r.FCyID, m_ctx.baseCy)))
            m_cy[0].amountFor->setValue(r.FOrgVal);
        m_orgValService->setValue(r.FOrgVal);
        m_deprService->setValue(ShownAmount(m_ctx, r.FAccumDepr));
        if (m_ctx.drift)
            m_devalueService->setValue(r.FAccumDevalue);
    }

    if (m_type == 2) {
        if (m_mode == ChangeMode::New) {
            // The change starts as the asset is.
            m_methodAlter->setCurrentIndex(m_method->currentIndex());
            m_group[1]->setCurrentIndex(m_group[0]->currentIndex());
            m_status[1]->setCurrentIndex(m_status[0]->currentIndex());
            m_dept[1].rows = m_dept[0].rows;
            (m_dept[0].many->isChecked() ? m_dept[1].many : m_dept[1].one)->setChecked(true);
            m_dept[1].list->setCurrentIndex(m_dept[0].list->currentIndex());
            for (int k = 0; k < 2; ++k) {
                AcctControls& from = m_acct[0][size_t(k)];
                AcctControls& to = m_acct[1][size_t(k)];
                to.rows = from.rows;
                (from.many->isChecked() ? to.many : to.one)->setChecked(true);
                to.acct->setText(from.acct->text());
                to.item->setText(from.item->text());
                to.cls = from.cls;
            }
        } else {
            common::SelectByItemData(m_group[1], r.FGroupID);
            m_status[1]->setCurrentIndex(r.FStatus - 1);
            showDept(m_dept[1], r.FMoreDept, r.FDeptObjID, r.depts);
            showAccount(m_acct[1][0], r.FMoreExpense, r.expense, r.expenses);
            if (m_ctx.drift)
                showAccount(m_acct[1][1], r.FMoreDevalue, r.contra, r.contras);
            m_methodAlter->setCurrentIndex(r.FDeprMethodAlter >= 0 ? r.FDeprMethodAlter : m_method->currentIndex());
        }
        m_lifeAlter->setText(numberText(r.FLifeAlter));
        showCurrency(m_cy[1], r.FMoreCy, r.FCyID, r.FExchrate, r.FOrgValFor, r.cys);
        m_orgValAlter->setValue(ShownAmount(m_ctx, r.FOrgValAlter));
        m_accumDeprAlter->setValue(ShownAmount(m_ctx, r.FAccumDeprAlter));
        if (m_ctx.drift)
            m_accumDevalueAlter->setValue(ShownAmount(m_ctx, r.FAccumDevalueAlter));
        m_salvageAlter->setValue(ShownAmount(m_ctx, r.FSalVageAlter));
        if (r.FAdjType >= 0 && r.FAdjType <= 2)
            m_adjType[size_t(r.FAdjType)]->setChecked(true);
        (r.FAdjAccumDepr ? m_adjAccumDepr : m_notAdjAccumDepr)->setChecked(true);
    }
    m_loading = false;

    m_assetList->setItemText(m_batch.current, m_id->text().trimmed());
    const bool used = m_useBefore->isChecked();
    m_useDateLabel->setEnabled(used);
    m_periodsLabel->setEnabled(used);
    m_useDate->setEnabled(used && m_type == 0 && m_mode < ChangeMode::View);
    m_periods->setEnabled(used && m_type == 0 && m_mode < ChangeMode::View);
    const Money netService = m_orgValService->value() - m_deprService->value() -
                             (m_ctx.drift ? m_devalueService->value() : Money());
    m_netValService->setText(m_ctx.keepDecimals ? StandardText(netService)
                                                : plain(common::RoundToWhole(netService)));
    const bool workload = m_method->currentIndex() == 2;
    m_jobUnitLabel->setVisible(workload);
    m_jobUnit->setVisible(workload);
    m_deprRate->setVisible(!workload);
    m_deprRateAlter->setVisible(!workload);
    m_deprAll->setVisible(m_method->currentIndex() == 1);
    m_lifeLabel->setText(workload ? (used ? u("从开始使用日期起的预计工作总量：") : u("从入账日期起的预计工作总量："))
                                  : (used ? u("从开始使用日期起的预计使用期间：") : u("从入账日期起的预计使用期间数：")));
    m_periodsLabel->setText(workload ? u("已提折旧工作量：") : u("已提折旧期间数："));
    m_years->setVisible(!workload && number(m_life) >= m_ctx.periodsInYear);
    m_years->setText(LifeInYearsText(number(m_life), m_ctx.periodsInYear));

    setDeptMode(0, m_dept[0].many->isChecked());
    for (int k = 0; k < (m_ctx.drift ? 2 : 1); ++k)
        setAcctMode(0, k, m_acct[0][size_t(k)].many->isChecked());
    setCyMode(0, m_cy[0].many->isChecked());
    if (m_ctx.drift && !m_ctx.depreciationOn) {
        m_acct[0][0].acct->clear();
        m_acct[0][0].item->clear();
    }
    if (m_type == 2) {
        setDeptMode(1, m_dept[1].many->isChecked());
        for (int k = 0; k < (m_ctx.drift ? 2 : 1); ++k)
            setAcctMode(1, k, m_acct[1][size_t(k)].many->isChecked());
        if (m_ctx.drift)
            for (QWidget* w : {static_cast<QWidget*>(m_assetAcct), static_cast<QWidget*>(m_deprAcct),
                               static_cast<QWidget*>(m_devalueAcct), static_cast<QWidget*>(m_lookAssetAcct),
                               static_cast<QWidget*>(m_lookDeprAcct), static_cast<QWidget*>(m_lookDevalueAcct)})
                w->setEnabled(false);
        setCyMode(1, m_cy[1].many->isChecked());
        const bool kept = m_adjType[2]->isChecked();
        m_adjAccumDepr->setEnabled(!kept && m_mode < ChangeMode::View);
        m_notAdjAccumDepr->setEnabled(!kept && m_mode < ChangeMode::View);
        if (kept)
            m_notAdjAccumDepr->setChecked(true);
        showAlteredFigures();
    }
    showPreview();
}

// ---- the batch ------------------------------------------------------------------------

void dlgFAVch::addAsset(bool validate) {
    if (validate && validateShown && !validateShown())
        return;
    storeCurrent();
    AssetChangeRecord& r = m_batch.add(voucher::DefaultVoucherDate(m_db), m_ctx.baseCy);
    ClearCurrentError();
    r.accessories.assign(100, Accessory{});
    m_assetList->addItem(QString());
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
    m_id->setFocus();
}

void dlgFAVch::deleteAsset() {
    if (m_batch.count() <= 1)
        return;
    const int gone = m_batch.current;
    m_batch.removeCurrent();
    m_loading = true;
    m_assetList->removeItem(gone);
    m_loading = false;
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
    m_id->setFocus();
}

void dlgFAVch::switchAsset(int index) {
    if (m_loading || index == m_batch.current || index < 0 || index >= m_batch.count())
        return;
    if (validateShown && !validateShown()) {
        m_assetList->setCurrentIndex(m_batch.current);
        return;
    }
    storeCurrent();
    m_batch.current = index;
    showCurrentAsset();
}

void dlgFAVch::assetCodeLeft() {
    if (m_loading || m_batch.current < 0)
        return;
    if (QApplication::focusWidget() == m_cancel)
        return;
    const QString code = m_id->text().trimmed();
    if (code.isEmpty())
        return;
    auto card = m_db.scalar("SELECT FAssetID FROM FACard WHERE FAssetID = ?", {code});
    ClearCurrentError();
    if (!card || card->isEmpty())
        return;
    if (m_mode == ChangeMode::New && m_type == 2) {
        if (const int number = OtherChangeOfPeriod(m_db, m_ctx.currPeriod, code); number > 0) {
            if (m_changeNoticeShown) {
                m_changeNoticeShown = false;
            } else {
                common::ShowInfo(u("本期该固定资产已经做了其它变动，") + u("每期每个固定资产只能其它变动一次。") +
                                 u("如果该固定资产还需做其它变动，请修改该其它变动资料“") + u("第") +
                                 QString::number(number) + u("号”。"));
                m_changeNoticeShown = true;
            }
            selectPage(1);
            m_id->setFocus();
            return;
        }
    } else if (m_type == 0 && (m_mode == ChangeMode::Modify || m_mode == ChangeMode::View ||
                               (m_mode == ChangeMode::Check && !m_ctx.drift))) {
        auto q = m_db.prepare("SELECT FPeriod, FType, FTypeNum FROM FAVch WHERE FPeriod = ? AND FType = 0 AND "
                              "FAssetID = ?");
        if (q) {
            q->bindAll({m_ctx.currPeriod, code});
            if (q->next().valueOr(false)) {
                const FAChangeKey found{m_key.mode, int(q->value(0).toInt()), int(q->value(1).toInt()),
                                        int(q->value(2).toInt())};
                if (found.FPeriod == m_key.FPeriod && found.type == m_key.type && found.number == m_key.number)
                    return;
                // Another addition document holds the code: the window takes
                // that document over whole.
                m_key = found;
                FAChangeToOpen = found;
                m_batch.clear();
                m_loading = true;
                m_assetList->clear();
                m_loading = false;
                loadStored();
                setWindowTitle(m_mode == ChangeMode::Modify ? u("固定资产修改") : u("固定资产查看"));
                for (int i = 0; i < m_batch.count(); ++i)
                    if (sameCode(m_batch.records[size_t(i)].FAssetID, code)) {
                        m_batch.current = i;
                        showCurrentAsset();
                    }
                return;
            }
        }
        ClearCurrentError();
    }
    m_batch.originalIds[size_t(m_batch.current)] = code;
    AssetChangeRecord& r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    if (!ReadAssetBalance(m_db, m_ctx, kind(), m_ctx.currPeriod, code, r))
        return;
    if (m_assetAcct->isEnabled() || m_assetAcct->text().trimmed().isEmpty() || code != m_shownAssetId)
        showCurrentAsset();
}

// ---- splits -------------------------------------------------------------------------------

bool dlgFAVch::splitReadOnly(int side) const {
    return m_mode >= ChangeMode::View || (side == 0 && m_type != 0);
}

void dlgFAVch::setDeptMode(int side, bool many) {
    DeptControls& d = m_dept[size_t(side)];
    if (!m_loading && many && d.rows.empty()) {
        const QString one = common::ListItemKey(d.list).trimmed();
        if (!one.isEmpty())
            d.rows = {{one, 100, 100}};
    }
    d.set->setEnabled(many);
    const bool editable = side == 1 ? m_mode < ChangeMode::View : (m_type == 0 && m_mode < ChangeMode::View);
    d.list->setEnabled(editable && !many);
    if (many) {
        if (!m_loading)
            d.memo = common::ListItemKey(d.list).trimmed();
        d.list->setCurrentIndex(-1);
    } else if (!m_loading && d.list->currentIndex() < 0) {
        common::SelectItemListByCode(d.list, !d.memo.isEmpty() ? d.memo : d.rows.empty() ? QString() : d.rows.front().dept);
    }
}

void dlgFAVch::setAcctMode(int side, int k, bool many) {
    AcctControls& a = m_acct[size_t(side)][size_t(k)];
    if (!m_loading && many && a.rows.empty() && !a.acct->text().trimmed().isEmpty())
        a.rows = {{a.acct->text().trimmed(), a.cls, a.item->text().trimmed(), 100}};
    a.set->setEnabled(many);
    const bool editable = a.one->isEnabled();
    a.acct->setEnabled(editable && !many);
    a.lookAcct->setEnabled(editable && !many);
    if (many) {
        a.itemLabel->setEnabled(false);
        a.item->setEnabled(false);
        a.lookItem->setEnabled(false);
        if (!m_loading) {
            a.memoAcct = a.acct->text().trimmed();
            a.memoItem = a.item->text().trimmed();
            a.acct->clear();
            a.item->clear();
        }
    } else {
        if (!m_loading && a.acct->text().trimmed().isEmpty()) {
            a.acct->setText(a.memoAcct);
            acctChanged(side, k);
            a.item->setText(a.memoItem);
        }
        acctChanged(side, k);
    }
}

void dlgFAVch::acctChanged(int side, int k) {
    AcctControls& a = m_acct[size_t(side)][size_t(k)];
    const QString acct = a.acct->text().trimmed();
    int cls = 0;
    if (db::IsDetailAccount(m_db, acct)) {
        auto v = m_db.scalar("SELECT IFNULL(FClsID, 0) FROM GLAcct WHERE FAcctID = ?", {acct});
        cls = v && !v->isEmpty() ? int(v->toInt()) : 0;
    }
    ClearCurrentError();
    a.cls = cls;
    const bool editable = a.one->isEnabled() && !a.many->isChecked();
    if (cls != 0) {
        auto name = m_db.scalar("SELECT FClsName FROM GLCls WHERE FClsID = ?", {cls});
        ClearCurrentError();
        a.itemLabel->setText((name && !name->isEmpty() ? name->toText().trimmed() : QString()) + u("代码:"));
        a.itemLabel->setEnabled(true);
        a.item->setEnabled(editable || (k == 1 && !a.many->isChecked()));
        a.lookItem->setEnabled(a.item->isEnabled());
        if (cls == 2 && k == 0 && !m_loading && m_dept[size_t(side)].list->currentIndex() >= 0 &&
            a.item->text().trimmed().isEmpty())
            a.item->setText(common::ListItemKey(m_dept[size_t(side)].list).trimmed());
    } else {
        a.itemLabel->setText(u("核算项目代码:"));
        a.itemLabel->setEnabled(false);
        if (!m_loading)
            a.item->clear();
        a.item->setEnabled(false);
        a.lookItem->setEnabled(false);
    }
    a.name->setText(db::AccountFullName(m_db, acct, cls, a.item->text().trimmed(), false, false));
    ClearCurrentError();
}

void dlgFAVch::setCyMode(int side, bool many) {
    CyControls& c = m_cy[size_t(side)];
    if (!m_loading && many && c.rows.empty()) {
        QString cy = common::ComboItemCode(c.list).trimmed();
        if (cy.isEmpty())
            cy = m_ctx.baseCy;
        const bool base = sameCode(cy, m_ctx.baseCy);
        const Money value = side == 0 ? m_orgValService->value() : m_orgValAlter->value();
        c.rows = {{cy, base ? 0 : c.rate->text().trimmed().toDouble(), base ? value : c.amountFor->value(), value}};
    }
    c.set->setEnabled(many);
    if (side == 0 && (m_mode >= ChangeMode::View || m_type != 0))
        return;
    if (side == 1 && m_mode >= ChangeMode::View)
        return;
    c.list->setEnabled(!many);
    (side == 0 ? m_orgValService : m_orgValAlter)->setEnabled(!many);
    if (many) {
        c.rateLabel->setEnabled(false);
        c.forLabel->setEnabled(false);
        c.rate->setEnabled(false);
        c.amountFor->setEnabled(false);
        if (!m_loading) {
            // The value is the sum of the currencies' base amounts.
            Money sum;
            for (const CurrencyShare& s : c.rows)
                sum += s.amount;
            (side == 0 ? m_orgValService : m_orgValAlter)->setValue(sum);
        }
    } else {
        refreshCyBoxes(side);
    }
}

void dlgFAVch::refreshCyBoxes(int side) {
    CyControls& c = m_cy[size_t(side)];
    const QString cy = common::ComboItemCode(c.list).trimmed();
    const bool fixed = (side == 0 && (m_mode >= ChangeMode::View || m_type != 0)) ||
                       (side == 1 && m_mode >= ChangeMode::View) || c.many->isChecked();
    if (cy.isEmpty() || sameCode(cy, m_ctx.baseCy)) {
        c.rate->clear();
        c.rate->setEnabled(false);
        c.rateLabel->setEnabled(false);
        if (!fixed)
            c.amountFor->setValue(side == 0 ? m_orgValService->value() : m_orgValAlter->value());
        c.amountFor->setEnabled(false);
        c.forLabel->setEnabled(false);
    } else {
        c.rate->setEnabled(!fixed);
        c.amountFor->setEnabled(!fixed);
        c.rateLabel->setEnabled(!fixed);
        c.forLabel->setEnabled(!fixed);
    }
}

void dlgFAVch::rateLeft(int side) {
    CyControls& c = m_cy[size_t(side)];
    if (m_loading || !c.rate->isEnabled() || c.rate->isReadOnly() || c.rate->text().trimmed().isEmpty())
        return;
    bool numeric = false;
    const double rate = c.rate->text().trimmed().toDouble(&numeric);
    if (numeric && rate > 0)
        return;
    common::ShowInfo(numeric ? u("请输入一个正数。") : u("请输入一个数值。"));
    selectPage(side == 0 ? 3 : 5);
    c.rate->setFocus();
}

void dlgFAVch::editDepartments(int side) {
    DeptControls& d = m_dept[size_t(side)];
    dlgListFADept list(m_db, d.rows, splitReadOnly(side), m_ctx.depreciationOn, this);
    list.exec();
    if (splitReadOnly(side))
        return;
    d.rows = list.rows();
}

void dlgFAVch::editAccounts(int side, int k) {
    AcctControls& a = m_acct[size_t(side)][size_t(k)];
    dlgListFAExpense list(m_db, a.rows, splitReadOnly(side), k == 1, this);
    list.exec();
    if (!splitReadOnly(side))
        a.rows = list.rows();
}

void dlgFAVch::editCurrencies(int side) {
    CyControls& c = m_cy[size_t(side)];
    const bool readOnly = splitReadOnly(side);
    dlgListFACy list(m_db, c.rows, readOnly, this);
    list.exec();
    if (readOnly)
        return;
    c.rows = list.rows();
    Money sum;
    for (const CurrencyShare& s : c.rows)
        sum += s.amount;
    (side == 0 ? m_orgValService : m_orgValAlter)->setValue(sum);
}

// ---- depreciation page ----------------------------------------------------------------

void dlgFAVch::convertEntryValue() {
    CyControls& c = m_cy[0];
    bool numeric = false;
    const double rate = c.rate->text().trimmed().toDouble(&numeric);
    if (!numeric || rate <= 0)
        return;
    const QString cy = common::ComboItemCode(c.list).trimmed();
    if (cy.isEmpty() || sameCode(cy, m_ctx.baseCy))
        return;
    auto oper = m_db.scalar("SELECT FOper FROM GLCy WHERE FCyID = ?", {cy});
    ClearCurrentError();
    const bool divide = oper && !oper->isMissing() && oper->toText().trimmed() != QLatin1String("*");
    const double base = divide ? c.amountFor->value().toDouble() / rate : c.amountFor->value().toDouble() * rate;
    m_orgValService->setValue(Money::fromDouble(base, 2).value_or(Money()));
}

void dlgFAVch::entryValueChanged() {
    const Money org = m_orgValService->value();
    const Money net = org - m_deprService->value() - (m_ctx.drift ? m_devalueService->value() : Money());
    m_netValService->setText(m_ctx.keepDecimals ? StandardText(net) : plain(common::RoundToWhole(net)));
    const QString cy = common::ComboItemCode(m_cy[0].list).trimmed();
    if (!m_cy[0].many->isChecked() && (cy.isEmpty() || sameCode(cy, m_ctx.baseCy))) {
        m_loading = true;
        m_cy[0].amountFor->setValue(org);
        m_loading = false;
    }
    if (m_type == 0) {
        m_loading = true;
        m_orgVal->setValue(org);
        m_accumDepr->setValue(m_deprService->value());
        if (m_ctx.drift)
            m_devalue->setValue(m_devalueService->value());
        m_netVal->setText(m_netValService->text());
        m_loading = false;
        if (m_group[0]->currentIndex() >= 0) {
            const int id = m_group[0]->currentData().toInt();
            for (const Category& c : ReadCategories(m_db).valueOr({}))
                if (c.id == id)
                    m_salvage->setValue(SalvageFromRate(org, c.salvageRate));
            ClearCurrentError();
        }
    }
    showPreview();
}

void dlgFAVch::categoryChosen() {
    if (m_loading || m_type != 0 || m_group[0]->currentIndex() < 0)
        return;
    const int id = m_group[0]->currentData().toInt();
    for (const Category& c : ReadCategories(m_db).valueOr({})) {
        if (c.id != id)
            continue;
        m_method->setCurrentIndex(m_ctx.drift && !m_ctx.depreciationOn ? 0 : c.method);
        methodChosen();
        if (!m_netVal->text().trimmed().isEmpty())
            m_salvage->setValue(SalvageFromRate(m_orgVal->value(), c.salvageRate));
    }
    ClearCurrentError();
}

void dlgFAVch::methodChosen() {
    const int m = m_method->currentIndex();
    const bool workload = m == 2;
    const bool used = m_useBefore->isChecked();
    m_jobUnitLabel->setVisible(workload);
    m_jobUnit->setVisible(workload);
    m_deprRate->setVisible(!workload);
    m_deprRateAlter->setVisible(!workload);
    m_deprAll->setVisible(m == 1);
    if (m != 1)
        m_deprAll->setChecked(true);
    if (!workload)
        m_life->setText(QString::number(std::llround(number(m_life))));
    m_lifeLabel->setText(workload ? (used ? u("从开始使用日期起的预计工作总量：") : u("从入账日期起的预计工作总量："))
                                  : (used ? u("从开始使用日期起的预计使用期间：") : u("从入账日期起的预计使用期间数：")));
    m_periodsLabel->setText(workload ? u("已提折旧工作量：") : u("已提折旧期间数："));
    m_years->setVisible(!workload && number(m_life) >= m_ctx.periodsInYear);
    m_years->setText(LifeInYearsText(number(m_life), m_ctx.periodsInYear));
    showPreview();
}

bool dlgFAVch::lifeInRange() {
    const double life = number(m_life);
    const bool workload = m_method->currentIndex() == 2;
    if (life >= 0 && (workload || !m_ctx.drift || life < 10000))
        return true;
    common::ShowInfo(u("期间数超过限制。"));
    m_loading = true;
    m_life->setText(QStringLiteral("0"));
    m_loading = false;
    m_life->selectAll();
    return false;
}

void dlgFAVch::useBeforeChanged() {
    const bool used = m_useBefore->isChecked();
    m_useDate->setEnabled(used);
    m_periods->setEnabled(used);
    m_useDateLabel->setEnabled(used);
    m_periodsLabel->setEnabled(used);
    if (used) {
        // The latest start of use: the end of the period before the entry.
        const int p = db::PeriodOfDate(m_db, m_date->date());
        const QDate latest = db::PeriodDate(m_db, m_ctx.currYear, p - 1, 2);
        ClearCurrentError();
        if (latest.isValid()) {
            m_useDate->setMaximum(latest);
            if (m_useDate->text().trimmed().isEmpty() || m_useDate->date() > latest)
                m_useDate->setDate(latest);
        }
    } else {
        m_useDate->clear();
        m_periods->setText(QStringLiteral("0"));
    }
    methodChosen();
}

void dlgFAVch::showPreview() {
    if (m_loading || m_batch.current < 0)
        return;
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const int period = m_mode >= ChangeMode::View ? m_key.FPeriod : m_ctx.currPeriod;
    const DepreciationPreview p = PreviewForAsset(m_db, r, m_ctx, period, m_type);
    m_deprPerPeriod->setText(p.perPeriod);
    m_deprRate->setText(p.rate);
}

void dlgFAVch::showAlteredFigures() {
    if (m_loading || m_type != 2 || m_batch.current < 0)
        return;
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const Money adjustment = ComputeDeprAdjustment(m_db, m_ctx, r, true);
    const Money org = m_orgVal->value() + m_orgValAlter->value();
    m_alteredOrgVal->setText(StandardText(org));
    m_alteredAccumDepr->setText(StandardText(m_accumDepr->value() + adjustment));
    m_alteredNetVal->setText(StandardText(
        org - (m_accumDepr->value() + (m_ctx.drift ? m_devalue->value() : Money()) + adjustment)));
    if (m_ctx.drift)
        m_alteredAccumDevalue->setText(StandardText(m_devalue->value()));
    m_alteredSalvage->setText(StandardText(m_salvage->value() + m_salvageAlter->value()));
    m_alteredLife->setText(numberText(LifeAfterChange(r, r.FLife)));
    showChangeYears();
    showChangePreview();
}

void dlgFAVch::showChangeYears() {
    if (m_type != 2 || m_batch.current < 0)
        return;
    const int n = m_ctx.periodsInYear;
    const bool workloadAfter = m_methodAlter->currentIndex() == 2;
    // Under the workload method the box changes the total workload.
    m_lifeAlterLabel->setText(workloadAfter ? u("预计工作总量调整：") : u("预计使用期间数调整："));
    // The change itself: its years when it is a year or more.
    const double change = number(m_lifeAlter);
    m_yearsAlter->setVisible(!workloadAfter && change >= n);
    if (change >= n)
        m_yearsAlter->setText(LifeInYearsText(change, n));
    // The life after the change.
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    r.FDeprMethod = m_method->currentIndex();
    r.FDeprMethodAlter = m_methodAlter->currentIndex();
    r.FLifeAlter = change;
    const double after = LifeAfterChange(r, number(m_life));
    m_alteredYears->setText(after >= n ? LifeInYearsText(after, n) : u("（期）"));
    m_alteredYears->setVisible(!workloadAfter);
}

void dlgFAVch::showChangePreview() {
    if (m_loading || m_type != 2 || m_batch.current < 0)
        return;
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const int period = m_mode >= ChangeMode::View ? m_key.FPeriod : m_ctx.currPeriod;
    const Money altered = m_orgVal->value() + m_orgValAlter->value();
    const DepreciationPreview p = ChangeDepreciationPreview(m_db, m_ctx, r, period, altered);
    m_deprPerPeriodAlter->setText(p.perPeriod);
    m_deprRateAlter->setText(p.rate);
}

// ---- keys --------------------------------------------------------------------------------

bool dlgFAVch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F7) {
            QObject* look = watched == m_id ? m_lookAsset : watched->property("lookup").value<QObject*>();
            if (auto* b = qobject_cast<QPushButton*>(look); b && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) {
                if (m_ok->isVisible() && m_ok->isEnabled())
                    m_ok->click();
                return true;
            }
            auto* combo = qobject_cast<QComboBox*>(watched);
            if (!(combo && combo->view()->isVisible())) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAssetChangeDocument(Db& db, QWidget* parent) {
    dlgFAVch window(db, admin::DriftRegime, parent);
    window.exec();
}

}  // namespace qb::assets

namespace qb::assets {

// ---- checks, voucher and save ------------------------------------------------------------

void dlgFAVch::applyCheck(const ChangeCheck& c) {
    if (c.asset >= 0 && c.asset < m_batch.count() && c.asset != m_batch.current) {
        m_batch.current = c.asset;
        showCurrentAsset();
    }
    if (c.page > 0)
        selectPage(c.page);
    if (c.focus.isEmpty())
        return;
    auto* w = findChild<QWidget*>(c.focus);
    if (!w || !w->isEnabled())
        return;
    w->setFocus();
    if (c.editor) {
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->click();
    } else if (c.list) {
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && isVisible())
            combo->showPopup();
    }
}

bool dlgFAVch::validateAssetDocument() {
    if (m_batch.current < 0)
        return true;
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const ChangeCheck c = ValidateAssetDocument(m_db, m_ctx, kind(), m_key, r);
    if (!c.ok)
        applyCheck(c);
    return c.ok;
}

bool dlgFAVch::checkBatchCodes() {
    const ChangeCheck c = CheckBatchAssetCodes(m_db, kind(), m_batch);
    // The codes may have been trimmed or renamed.
    m_loading = true;
    for (int i = 0; i < m_batch.count(); ++i)
        m_assetList->setItemText(i, m_batch.records[size_t(i)].FAssetID);
    if (m_batch.current >= 0)
        m_id->setText(m_batch.records[size_t(m_batch.current)].FAssetID);
    m_loading = false;
    if (!c.ok)
        applyCheck(c);
    return c.ok;
}

void dlgFAVch::arrangeFactorSave() {
    if (m_id->text().trimmed().isEmpty())
        return;
    const bool offered = FactorSaveOffered(m_db, m_ctx.currPeriod, m_id->text(), m_type, m_adjType[1]->isChecked() ? 1 : 0);
    m_factorSave->setVisible(offered);
    m_factorSave->setEnabled(offered);
}

bool dlgFAVch::saveDocument() {
    ChangeSave save{m_batch, m_mode, m_type, m_key, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries,
                    m_adjustAc->text()};
    if (!SaveAssetDocument(m_db, m_ctx, save))
        return false;
    if (save.voucherSaved || m_mode == ChangeMode::Modify)
        common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    common::RefreshWindowByTag(QStringLiteral("FAEntry"));
    // The user is told which voucher the document booked (the passes of a
    // whole-batch copy say nothing: one box per copy would bury the list).
    if (save.voucherSaved && !voucher::SharedVoucherEntries.empty() && !m_copyingWhole)
        common::ShowMessageBox(voucher::VoucherMadeText(voucher::SharedVoucherHeader.FGroup,
                                                        voucher::SharedVoucherHeader.FNum),
                               common::MsgStyle::Information, u("信息提示"));
    return true;
}

bool dlgFAVch::ok() {
    if (m_mode == ChangeMode::View || m_batch.empty())
        return false;
    if (m_mode == ChangeMode::Check) {
        if (!admin::HasAccess(0, 1, 32, true))
            return false;
        if (m_ctx.user == m_preparer->text()) {
            common::ShowInfo(u("制单与审核不能是同一个人。"));
            return false;
        }
        const QString checker = m_checker->text().trimmed().isEmpty() ? m_ctx.user : QString();
        const int written = SetDocumentChecker(m_db, m_key, checker);
        if (written < 0)
            return false;
        m_checker->setText(checker);
        common::RefreshWindowByTag(QStringLiteral("FAEntry"));
        if (written > 0)
            common::RefreshWindowByTag(QStringLiteral("VchEntry"));
        return true;
    }
    if (!validateAssetDocument())
        return false;
    storeCurrent();
    if (!checkBatchCodes())
        return false;
    m_builder->setDocument(&m_batch, m_mode, m_type);
    m_builder->rebuild();
    // A builder that stopped at a check leaves its asset out of the voucher:
    // nothing is saved until that is mended.
    if (m_builder->stopped())
        return false;
    if (!HasValidateAcctRight(voucher::SharedVoucherEntries, m_ctx.drift)) {
        common::ShowInfo(u("对不起！您目前没有相应科目的操作权限，所以记账凭证无法生成，这将导致本次变动无效。"));
        return false;
    }
    if (!CheckVoucherNumberFree(m_db, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, m_key)) {
        if (common::AskYesNo(u("记账凭证中含有错误，是否现在修改记账凭证？"), -1))
            showDocumentVoucher();
        return false;
    }
    if (!saveDocument())
        return false;
    if (!m_copyingWhole)
        accept();
    return true;
}

void dlgFAVch::showDocumentVoucher() {
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    if (!validateAssetDocument())
        return;
    storeCurrent();
    if (!checkBatchCodes())
        return;
    m_builder->setDocument(&m_batch, m_mode, m_type);
    std::vector<voucher::VoucherEntry> kept;
    auto& entries = voucher::SharedVoucherEntries;
    if (!entries.empty()) {
        const bool fresh =
            m_mode == ChangeMode::New ||
            (m_mode == ChangeMode::Modify && m_batch.loaded[size_t(m_batch.current)] &&
             AssetAmountsChanged(*m_batch.loaded[size_t(m_batch.current)], m_batch.records[size_t(m_batch.current)],
                                 m_ctx.drift));
        if (fresh) {
            voucher::VoucherToOpen.FNum = 0;
            voucher::VoucherToOpen.FGroup.clear();
            m_builder->dropGenerated();
            kept = KeepManualVoucherLines(entries);
            entries.clear();
        }
    }
    m_builder->rebuild();
    for (const voucher::VoucherEntry& e : kept)
        entries.push_back(e);
    if (entries.empty()) {
        common::ShowInfo(u("原值或累计折旧没有变动，不需要编制凭证。"));
        return;
    }
    voucher::VoucherToOpen.mode = voucher::VoucherMode::Edit;
    voucher::VoucherToOpen.FPeriod = voucher::SharedVoucherHeader.FPeriod;
    voucher::VoucherToOpen.FGroup = voucher::SharedVoucherHeader.FGroup;
    voucher::VoucherToOpen.FNum = voucher::SharedVoucherHeader.FNum;
    voucher::ShowVoucher();
}

// ---- copies ---------------------------------------------------------------------------------

bool dlgFAVch::copyOneAsset() {
    if (!validateAssetDocument())
        return false;
    storeCurrent();
    const AssetChangeRecord source = m_batch.records[size_t(m_batch.current)];
    const QString head = GetCopyAssetParam(source.FAssetID, QStringLiteral("Asset"));
    int i = GetCopyAssetParam(source.FAssetID, QStringLiteral("Num")).toInt() + 1;
    auto taken = [this](const QString& code) {
        auto v = m_db.scalar("SELECT 1 FROM FACard WHERE FAssetID = ?", {code});
        ClearCurrentError();
        return v && !v->isEmpty();
    };
    while (taken(head + QLatin1Char('_') + QString::number(i)))
        ++i;
    AssetChangeRecord copy = source;
    copy.FAssetID = head + QLatin1Char('_') + QString::number(i);
    copy.FAssetName = GetCopyAssetParam(source.FAssetName, QStringLiteral("Asset")) + QLatin1Char('_') + QString::number(i);
    copy.FProduceFactory.clear();
    copy.FProduceDate = QDate();
    copy.FAccumDevalueAlter = Money();
    copy.accessories.resize(source.accessories.size());
    for (size_t k = 12; k < copy.accessories.size(); ++k)
        copy.accessories[k] = Accessory{};
    m_batch.records.push_back(copy);
    m_batch.originalIds.emplace_back();
    m_batch.loaded.emplace_back();
    m_batch.current = m_batch.count() - 1;
    m_assetList->addItem(copy.FAssetID);
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
    m_id->setFocus();
    if (validateAssetDocument()) {
        storeCurrent();
        if (checkBatchCodes()) {
            m_builder->setDocument(&m_batch, m_mode, m_type);
            m_builder->rebuild();
        }
    }
    return true;
}

void dlgFAVch::copyInBatch(int times) {
    const common::WaitScope wait;
    common::BeginProgress(u("批内复制固定资产："), 0, times);
    for (int k = 1; k <= times; ++k) {
        common::SetProgress(k);
        if (!copyOneAsset())
            break;
    }
    common::EndProgress();
}

void dlgFAVch::copyWholeBatch(int times) {
    if (m_mode == ChangeMode::New) {
        common::ShowInfo(u("对不起，必须先保存卡片后才能进行整批复制！"));
        return;
    }
    const int width = int(QString::number(std::max(times, 1)).length());
    {
        const common::WaitScope wait;
        common::BeginProgress(u("整批复制固定资产："), 0, times);
        m_copyingWhole = true;
        for (int pass = 1; pass <= times; ++pass) {
            common::SetProgress(pass);
            if (!validateAssetDocument())
                continue;
            storeCurrent();
            auto taken = [this](const QString& code) {
                auto v = m_db.scalar("SELECT 1 FROM FACard WHERE FAssetID = ?", {code});
                ClearCurrentError();
                return v && !v->isEmpty();
            };
            for (int i = 0; i < m_batch.count(); ++i) {
                AssetChangeRecord& r = m_batch.records[size_t(i)];
                const QString head = GetCopyAssetParam(r.FAssetID, QStringLiteral("Asset"));
                int k = GetCopyAssetParam(r.FAssetID, QStringLiteral("Num")).toInt() + 1;
                auto code = [&] { return head + QLatin1Char('_') + QStringLiteral("%1").arg(k, width, 10, QLatin1Char('0')); };
                while (taken(code()))
                    ++k;
                r.FAssetID = code();
                r.FAssetName = GetCopyAssetParam(r.FAssetName, QStringLiteral("Asset")) + QLatin1Char('_') +
                               QStringLiteral("%1").arg(k, width, 10, QLatin1Char('0'));
                m_batch.originalIds[size_t(i)].clear();
                m_batch.loaded[size_t(i)].reset();
                m_assetList->setItemText(i, r.FAssetID);
            }
            showCurrentAsset();
            // From here on the window holds a new document.
            m_mode = ChangeMode::New;
            voucher::FAChangeMode = std::int16_t(m_mode);
            voucher::SharedVoucherHeader.FNum =
                voucher::NextVoucherNumber(m_db, voucher::SharedVoucherHeader.FPeriod, voucher::SharedVoucherHeader.FGroup,
                                           false)
                    .valueOr(1);
            ClearCurrentError();
            voucher::SharedVoucherEntries.clear();
            m_builder->generated().clear();
            if (!validateAssetDocument())
                continue;
            storeCurrent();
            if (!checkBatchCodes())
                continue;
            m_builder->setDocument(&m_batch, m_mode, m_type);
            m_builder->rebuild();
            if (m_builder->stopped())
                continue;
            if (CheckVoucherNumberFree(m_db, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, m_key))
                (void)saveDocument();
            else if (common::AskYesNo(u("记账凭证中含有错误，是否现在修改记账凭证？"), -1))
                showDocumentVoucher();
        }
        m_copyingWhole = false;
        common::EndProgress();
    }
    accept();
}

}  // namespace qb::assets
