// The change-document window: opening, modes, the record shown, the batch
// and the keys.  Its pages are built in dlgFAVch_build.cpp, the splits and
// depreciation figures react in dlgFAVch_rules.cpp, and the checks, the
// voucher, the save and the copies run in dlgFAVch_commands.cpp.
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

// The caller must set FAChangeMode, FAChangeType and FAChangeToOpen before constructing the
// window, because the document to open is taken from these globals and not from arguments. Nothing
// of the document is read here: the first show event reaches activate(), which does it. m_loading
// stays on while the controls are built and filled, so that handlers such as switchAsset() do not
// take these changes for the user's.
dlgFAVch::dlgFAVch(Db& db, bool drift, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(drift ? QStringLiteral("dlgFAVchDrift") : QStringLiteral("dlgFAVch"));
    m_ctx = ReadChangeContext(db, drift, common::CurrentSession.depreciationOn != 0);
    m_ctx.user = common::CurrentSession.userName;
    // A blank currency code on a record is later treated as the base currency, and foreign amounts
    // are told apart by comparing with this code, so the session's currency stands in when the
    // context brings none.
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
    // The builder keeps references to the context and to the shared header and entries, so it
    // books straight into the voucher that the rest of the program sees. m_ctx has to live as long
    // as the builder, and the shared pair must be refilled in place, as resetVoucherBuffer() and
    // loadStored() do.
    m_builder = std::make_unique<AssetVoucherBuilder>(db, m_ctx, voucher::SharedVoucherHeader,
                                                      voucher::SharedVoucherEntries);
    // addAsset() and switchAsset() run this hook before they leave the shown asset, and both test
    // that it is set, so an empty hook simply means no check.
    validateShown = [this] { return validateAssetDocument(); };
    m_loading = false;
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Covers a window destroyed without passing through done(). Once done() has run the globals may
// already name the next document to open, so m_closed keeps the destructor from wiping them.
dlgFAVch::~dlgFAVch() {
    if (!m_closed) {
        voucher::FAChangeMode = 0;
        FAChangeToOpen = FAChangeKey{};
    }
}

// In QDialog both accept() and reject() end here, so one place gives the globals back. They are
// cleared before QDialog::done(), because that call emits finished() and whatever listens to it
// should already find no document open.
void dlgFAVch::done(int r) {
    // The contract goes back to "no document open".
    m_closed = true;
    voucher::FAChangeMode = 0;
    FAChangeToOpen = FAChangeKey{};
    m_batch.clear();
    QDialog::done(r);
}

// Show events can come more than once in a window's life; activate() itself makes sure that only
// the first one loads anything.
void dlgFAVch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    activate();
}

// ---- lists, opening and modes ----------------------------------------------------------

void dlgFAVch::fillLists() {
    // Only the lists that do not depend on the document are filled here. The change methods depend
    // on the type and the departments on type and mode, so activate() and loadStored() fill those.
    // A failed read gives an empty list, and its error is dropped at the end.
    const auto categories = ReadCategories(m_db).valueOr({});
    for (int s = 0; s < 2; ++s) {
        for (const Category& c : categories)
            m_group[size_t(s)]->addItem(c.name, c.id);
        // Adding the first item to a combo selects it, so the selection is taken back. Index -1
        // means no category chosen, which storeAssetRecord() writes as group 0.
        m_group[size_t(s)]->setCurrentIndex(-1);
        m_status[size_t(s)]->setCurrentIndex(0);
        basedata::FillCurrencyCombo(m_cy[size_t(s)].list, m_db, false, false);
    }
    m_method->setCurrentIndex(0);
    m_methodAlter->setCurrentIndex(0);
    ClearCurrentError();
}

// Refills the change methods for the current type and keeps the user's choice by its id, since the
// same method can stand at another row afterwards. The previous m_loading is restored rather than
// set to false, so the function can also be called in the middle of a load.
void dlgFAVch::fillAlterList() {
    const QVariant kept = m_alter->currentData();
    const bool loading = m_loading;
    m_loading = true;
    m_alter->clear();
    const auto additions = ReadChangeMethods(m_db, 0).valueOr({});
    const auto reductions = ReadChangeMethods(m_db, 1).valueOr({});
    ClearCurrentError();
    if (!additions.empty() || !reductions.empty()) {
        // Type 0 gets the addition methods, type 10 the reduction methods and type 2 both, with a
        // separator between them. The separator carries the data -1: the Up key handling
        // recognises it by that, and storeAssetRecord() writes the same -1 as for no choice.
        if (m_type != 10)
            for (const ChangeMethod& m : additions)
                m_alter->addItem(m.name, m.id);
        if (m_type == 2)
            m_alter->addItem(QStringLiteral("--------------"), -1);
        if (m_type != 0)
            for (const ChangeMethod& m : reductions)
                m_alter->addItem(m.name, m.id);
    }
    // A kept id that the new list does not hold makes findData() return -1, which clears the
    // selection instead of leaving some other method chosen.
    m_alter->setCurrentIndex(kept.isValid() ? m_alter->findData(kept) : -1);
    m_loading = loading;
}

void dlgFAVch::setHelpContext(const QString& context) {
    m_helpContext = context;
    // The key word follows the caption and the variant.
    const QString title = windowTitle();
    // The key word is worked out from the caption, so the caption has to be set before this is
    // called. A caption that matches none of the four, such as that of a viewed addition, keeps
    // the default set here: "View" in the plain window, blank in the Drift one.
    QString word = m_ctx.drift ? QString() : QStringLiteral("View");
    if (title == u("固定资产增加"))
        word = m_ctx.drift ? QStringLiteral("FAadd") : QStringLiteral("Add");
    else if (title == u("固定资产减少"))
        word = m_ctx.drift ? QStringLiteral("FADelete") : QStringLiteral("Reduce");
    else if (title == u("固定资产修改"))
        word = m_ctx.drift ? QStringLiteral("FAModify") : QStringLiteral("View");
    else if (title == u("固定资产其他变动"))
        word = m_ctx.drift ? QStringLiteral("FAOther") : QStringLiteral("ALter");
    common::SetFormHelpTopic(this, context, word);
}

void dlgFAVch::selectPage(int tab) {
    // Tabs are numbered from 1, so tab 1 is m_page[0]. The position is looked up by page widget
    // because applyModeAndType() removes pages and the later ones move up; a removed page gives -1
    // and the call does nothing.
    const int i = m_tabs->indexOf(m_page[size_t(tab - 1)]);
    if (i >= 0)
        m_tabs->setCurrentIndex(i);
}

namespace {

// Empties the shared voucher by assigning into it, never by replacing it, as the builder holds
// references to both objects. The period is derived from the same default date, so that the two
// agree. An error from these reads is dropped.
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
    // Cleared before anything is loaded, so a further show event during the load or after it
    // cannot load the document a second time over the user's input.
    m_firstActivation = false;
    if (m_mode == ChangeMode::New) {
        // A reduction shows the departments of the assets it takes off,
        // deleted ones included.
        const bool withDeleted = m_type == 10;
        resetVoucherBuffer(m_db, m_ctx.user);
        // The method and department lists must be full before addAsset(), which ends in
        // showCurrentAsset(); that selects entries in these lists and finds nothing in empty ones.
        fillAlterList();
        for (int s = 0; s < 2; ++s)
            basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, withDeleted, true, false);
        m_add->setEnabled(true);
        // No check here: there is no earlier asset on the pages that could be refused, and a
        // refusal would leave the window without a record.
        addAsset(false);
        setHelpContext(QStringLiteral("9010"));
        m_preparer->setText(m_ctx.user);
    } else {
        loadStored();
    }
    // Comes last because loadStored() can change both m_mode and m_type, for instance to a new
    // addition when the document is gone, and the locks and pages must follow the final values.
    applyModeAndType();
}

// Loads the document named by m_key into the batch, the shared voucher and the pages. It appends
// to m_batch and m_assetList without emptying them, so a caller that replaces a document already
// shown, as assetCodeLeft() does, has to clear both first.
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
    // The type in the key wins over the one the window was opened with, and the global is brought
    // in line, so that the lists and locks chosen below fit the document really loaded.
    m_type = m_key.type;
    FAChangeType = m_type;
    // The table holds a row for each asset of the document. Only the first row by asset code is
    // read: its voucher group, number and three names stand for the whole document.
    auto q = m_db.prepare("SELECT FGroup, FNum, FChecker, FPoster, FPreparer FROM FAVch WHERE FPeriod = ? AND FType = ? "
                          "AND FTypeNum = ? ORDER BY FAssetID");
    if (q) {
        q->bindAll({m_key.FPeriod, m_key.type, m_key.number});
        if (q->next().valueOr(false)) {
            voucher::SharedVoucherHeader = voucher::VoucherHeader{};
            voucher::SharedVoucherEntries.clear();
            // Period, group and number are all that is filled in before LoadVoucher(), as they
            // tell it which voucher to fetch. When that fails the buffer becomes a blank new
            // voucher, while checker, poster and preparer are still shown from the change row.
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
    // The combo gets one entry per record in the same order, because m_batch.current serves as the
    // index into both. A record that comes back without a code is listed under the id it was asked
    // for.
    for (const QString& id : ids) {
        AssetChangeRecord r;
        ReadStoredAssetChange(m_db, m_ctx, kind(), m_key, id, r);
        m_batch.addLoaded(r, id);
        m_assetList->addItem(r.FAssetID.isEmpty() ? id : r.FAssetID);
    }
    // Filled only now that m_type is known, and before showCurrentAsset() looks up the stored
    // method id in it.
    fillAlterList();
    // Departments deleted since are needed to show documents that may still name them: viewed and
    // checked ones, and reductions. A modified addition or other change offers only the present
    // departments.
    const bool withDeleted = m_mode >= ChangeMode::View || m_type == 10;
    for (int s = 0; s < 2; ++s)
        basedata::FillItemList(m_dept[size_t(s)].list, m_db, 2, false, withDeleted, true, false);
    m_add->setEnabled(m_mode < ChangeMode::View);
    m_batch.current = 0;
    if (m_mode == ChangeMode::Modify) {
        // The stored voucher's counter and expense lines are the builds'
        // own: a change of the amounts books them afresh.
        ChangeBatch stored;
        // Entries of m_batch.loaded are optional, so empty ones are skipped. A separate batch is
        // handed over because the builder must book the document as it was stored to recognise its
        // own lines, and this has to happen before an edit leads to a rebuild.
        for (const std::optional<AssetChangeRecord>& r : m_batch.loaded)
            if (r)
                stored.addLoaded(*r, r->FAssetID);
        m_builder->adoptStoredLines(stored, m_type);
    }
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
}

void dlgFAVch::readOnly(QLineEdit* box, bool on) {
    box->setReadOnly(on);
}

void dlgFAVch::applyModeAndType() {
    // Covers the check mode as well as the view mode, since modes are compared by order: new and
    // modify lie below View. Most locks and the page removal below have no counterpart that undoes
    // them, so the method expects the controls as build() left them.
    const bool viewing = m_mode >= ChangeMode::View;
    // Type texts.
    if (m_type == 10) {
        // For types 10 and 2 this replaces the modify or view caption that loadStored() set; an
        // addition keeps that one. The help key word is read from the caption, so setHelpContext()
        // follows it.
        setWindowTitle(u("固定资产减少"));
        m_dateLabel->setText(u("减少日期："));
        m_alterLabel->setText(u("减少方式："));
        setHelpContext(QStringLiteral("9012"));
    } else if (m_type == 2) {
        setWindowTitle(u("固定资产其他变动"));
        m_dateLabel->setText(u("变动日期："));
        m_alterLabel->setText(u("变动方式："));
        setHelpContext(QStringLiteral("9014"));
    } else {
        setHelpContext(m_helpContext);  // the key word follows the caption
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
    // Side 0 holds what the asset is like before the change, and only an addition types it.
    // m_method is disabled here with the rest but decided again further down, by the mode and then
    // by the depreciation switch, so the order of these blocks matters: the last one wins.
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
    // The figures at entry are typed in an addition only. For the other types showCurrentAsset()
    // fills them from the asset's card.
    if (!viewing) {
        for (AmountBox* b : {m_orgValService, m_deprService, m_devalueService})
            b->setReadOnly(m_type != 0);
    }
    // Side 1 and the choices of the change itself are locked too, which leaves the document as a
    // display. The accessories button and the asset lookup are switched on again below, as they
    // serve for looking as well.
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
    // The confirm button is hidden only in pure view mode. In check mode it stays, relabelled, as
    // the way to check the document.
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
    // The loop above shows the present values without regard to the variant, so the plain window
    // has to hide the devalue widgets once more after it.
    if (!m_ctx.drift)
        for (QWidget* w : m_devalueWidgets)
            w->setVisible(false);
    m_byOrgVal->setVisible(m_type == 0);
    m_byNetVal->setVisible(m_type == 0);
    // Pages.
    const bool policy = !(m_ctx.drift && !m_ctx.depreciationOn);
    // Pages 4 to 6 belong to other changes; page 6 also goes when the Drift variant runs without
    // depreciation. An other change there keeps pages 4 and 5, while an addition or reduction
    // loses all three. removeTab() does not delete the page, so its controls still exist and can
    // be read and filled by the record methods.
    for (int tab = 6; tab >= 4; --tab) {
        const bool keep = m_type == 2 && (tab != 6 || policy);
        if (!keep) {
            const int i = m_tabs->indexOf(m_page[size_t(tab - 1)]);
            if (i >= 0)
                m_tabs->removeTab(i);
        }
    }
    // Without depreciation both methods are fixed at index 0 and the depreciation fields are
    // locked. This must stay behind the block that enables m_method for new documents, or that
    // would open it again.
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
    // Copies the pages into the record. A field whose control does not apply or has nothing chosen
    // keeps its earlier value, so the record should be the one last shown and not a fresh one.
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
    // An empty date box is stored as an invalid date, which showCurrentAsset() turns back into an
    // empty box.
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

    // Writes the category, status, department and account splits from one side of the pages. An
    // addition uses side 0 and an other change side 1. A reduction writes none, since its side 0
    // only displays the asset's present state and the record keeps what was read for it.
    auto splits = [&](int side) {
        r.FGroupID = m_group[size_t(side)]->currentIndex() >= 0 ? m_group[size_t(side)]->currentData().toInt() : 0;
        // Statuses count from 1 and combo rows from 0: row 0 is stored as 1, and
        // showCurrentAsset() subtracts 1 again.
        r.FStatus = m_status[size_t(side)]->currentIndex() + 1;
        const DeptControls& d = m_dept[size_t(side)];
        r.FMoreDept = d.many->isChecked();
        if (!r.FMoreDept)
            r.FDeptObjID = common::ListItemKey(d.list).trimmed();
        // The split rows are stored even when a single department is chosen, so the split is still
        // there if the user goes back to it. FMoreDept alone tells which of the two counts.
        r.depts = d.rows;
        // Slot 0 is the expense account, slot 1 the contra account that only the Drift variant
        // has. With one account chosen it takes the whole amount, hence the rate of 100, and its
        // item is kept only when the account has an item class (cls not 0).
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

    // No selection gives index -1 and is stored as method 0. The method after the change is stored
    // as it is further down, because there -1 has a use: showCurrentAsset() then falls back to the
    // method before the change.
    r.FDeprMethod = std::max(0, m_method->currentIndex());
    // Has to run before m_life is read on the next line, so that the life stored is the one it
    // leaves in the box.
    arrangeFactorSave();
    r.FLife = number(m_life);

    // An other change records the currency of its change pages; additions and reductions record
    // that of the first side.
    const int side = m_type == 2 ? 1 : 0;
    const CyControls& c = m_cy[size_t(side)];
    r.FMoreCy = c.many->isChecked();
    // With a single foreign currency the typed rate and amount are stored. In the base currency,
    // or with none chosen, the rate becomes 1 and the amount is the value itself: an addition of
    // 12000 is stored with rate "1" and FOrgValFor 12000, while an other change takes its changed
    // value instead.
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
    // An empty batch, or a current index outside it, has no record that could take the pages, so
    // nothing is stored.
    if (m_batch.current >= 0 && m_batch.current < m_batch.count())
        storeAssetRecord(m_batch.records[size_t(m_batch.current)]);
}

// The counterpart of storeAssetRecord(). It first fills the controls with m_loading on, then
// switches it off and works out what depends on them: enabling, captions, net values and the
// preview. m_loading ends as false whatever it was before, so a caller with a loading section of
// its own must not rely on it after this call.
void dlgFAVch::showCurrentAsset() {
    if (m_batch.current < 0 || m_batch.current >= m_batch.count())
        return;
    const AssetChangeRecord& r = m_batch.records[size_t(m_batch.current)];
    m_loading = true;
    m_assetList->setCurrentIndex(m_batch.current);
    m_id->setText(r.FAssetID);
    // Remembered so that assetCodeLeft() can tell the shown asset being read again from a
    // different code typed over it.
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
    // The net value comes from the record's amounts, not from the boxes above, which may show them
    // converted. With 10000, 2500 and 500 the Drift window shows 7000; the plain one ignores the
    // last and shows 7500.
    const Money net = r.FOrgVal - r.FAccumDepr - (m_ctx.drift ? r.FAccumDevalue : Money());
    m_netVal->setText(plain(ShownAmount(m_ctx, net)));
    if (r.FChangeDate.isValid())
        m_date->setDate(r.FChangeDate);
    else
        m_date->clear();
    // Ids start above 0. No choice is stored as -1, so that and 0 both clear the combo.
    if (r.FAlterID > 0) {
        const int i = m_alter->findData(r.FAlterID);
        if (i >= 0)
            m_alter->setCurrentIndex(i);
    } else {
        m_alter->setCurrentIndex(-1);
    }
    m_extra->setRows(r.accessories);

    // Fills one account slot. With several accounts the single fields are blanked, as the rows
    // then hold the truth. The memos are cleared so that nothing remembered from the asset shown
    // before reappears under this one.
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
    // A blank currency counts as the base currency. For several currencies the single fields are
    // emptied, and the return leaves only this helper, not the method.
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
            // The foreign amount box is not touched for the base currency. The callers write the
            // base amount into it afterwards, so it shows the same figure as the value.
            c.rate->clear();
        }
    };

    if (m_type != 0) {
        // For reductions and other changes side 0 is read from the books each time, not from the
        // record. The period is that of the change date, or the current one while no date is set,
        // so a changed date can bring up another state.
        const int period = r.FChangeDate.isValid() ? db::PeriodOfDate(m_db, r.FChangeDate) : m_ctx.currPeriod;
        const AssetCurrentState s = ReadAssetCurrentState(m_db, m_ctx, period, r.FAssetID);
        if (s.hasBalance) {
            common::SelectByItemData(m_group[0], s.group);
            m_status[0]->setCurrentIndex(s.status - 1);
        }
        // More than one row switches the department to split mode: one row of 100 is shown as a
        // single department, two of 60 and 40 as a split. No row at all gives a blank single one.
        // The accounts below follow the same rule.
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
        // A new asset enters the books with the very figures of its addition, so the entry figures
        // are copied from the record instead of being read from a card.
        m_orgValService->setValue(r.FOrgVal);
        m_deprService->setValue(ShownAmount(m_ctx, r.FAccumDepr));
        if (m_ctx.drift)
            m_devalueService->setValue(r.FAccumDevalue);
    }

    if (m_type == 2) {
        if (m_mode == ChangeMode::New && r.FAssetID.trimmed().isEmpty()) {
            // No asset yet: the change starts as the pages show the asset.
            // Once an asset is loaded its record holds the change (first
            // the asset's present state, then what the user chose), and
            // every return to the asset shows that.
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
            // A stored method below 0 means that none was chosen for the time after the change, so
            // the present method is shown as continuing.
            m_methodAlter->setCurrentIndex(r.FDeprMethodAlter >= 0 ? r.FDeprMethodAlter : m_method->currentIndex());
        }
        m_lifeAlter->setText(numberText(r.FLifeAlter));
        showCurrency(m_cy[1], r.FMoreCy, r.FCyID, r.FExchrate, r.FOrgValFor, r.cys);
        // In the base currency the amount of the change is its own.
        if (!r.FMoreCy && (r.FCyID.isEmpty() || sameCode(r.FCyID, m_ctx.baseCy)))
            m_cy[1].amountFor->setValue(r.FOrgValAlter);
        m_orgValAlter->setValue(ShownAmount(m_ctx, r.FOrgValAlter));
        m_accumDeprAlter->setValue(ShownAmount(m_ctx, r.FAccumDeprAlter));
        if (m_ctx.drift)
            m_accumDevalueAlter->setValue(ShownAmount(m_ctx, r.FAccumDevalueAlter));
        m_salvageAlter->setValue(ShownAmount(m_ctx, r.FSalVageAlter));
        // The type is used as an index into the three option buttons, so a value outside 0 to 2
        // leaves them as they are.
        if (r.FAdjType >= 0 && r.FAdjType <= 2)
            m_adjType[size_t(r.FAdjType)]->setChecked(true);
        (r.FAdjAccumDepr ? m_adjAccumDepr : m_notAdjAccumDepr)->setChecked(true);
    }
    m_loading = false;

    // Gives the list the code now on the page; the entry that addAsset() made was blank until
    // then.
    m_assetList->setItemText(m_batch.current, m_id->text().trimmed());
    const bool used = m_useBefore->isChecked();
    m_useDateLabel->setEnabled(used);
    m_periodsLabel->setEnabled(used);
    // Start of use and periods used can be typed only in an addition that is being made or
    // modified, and only when the asset was used before it entered the books.
    m_useDate->setEnabled(used && m_type == 0 && m_mode < ChangeMode::View);
    m_periods->setEnabled(used && m_type == 0 && m_mode < ChangeMode::View);
    // The smallest life: the periods from the start of use to the entry.
    m_lifeFloor = 0;
    if (r.FBeginUseDate.isValid() && r.FChangeDate.isValid()) {
        // The difference of two period numbers: start of use in period 27 and entry in period 33
        // give a floor of 6. Without both dates it stays 0, which sets no lower limit.
        m_lifeFloor = db::PeriodOfDate(m_db, r.FChangeDate) - db::PeriodOfDate(m_db, r.FBeginUseDate);
        ClearCurrentError();
    }
    // The entry figures of an addition are typed; those of the other types
    // are the card's and stay as read.
    if (m_type == 0)
        limitUsedPeriods();
    // Calculated from the boxes as they now stand, after limitUsedPeriods() has run for an
    // addition, and not from the record.
    const Money netService = m_orgValService->value() - m_deprService->value() -
                             (m_ctx.drift ? m_devalueService->value() : Money());
    m_netValService->setText(m_ctx.keepDecimals ? StandardText(netService)
                                                : plain(common::RoundToWhole(netService)));
    // Method 2 depreciates by work done, so the same boxes change their meaning: the life is the
    // total work expected and the periods are the work already depreciated. The captions follow,
    // the unit appears and the rates per period are hidden.
    const bool workload = m_method->currentIndex() == 2;
    m_jobUnitLabel->setVisible(workload);
    m_jobUnit->setVisible(workload);
    m_deprRate->setVisible(!workload);
    m_deprRateAlter->setVisible(!workload);
    m_deprAll->setVisible(m_method->currentIndex() == 1);
    m_lifeLabel->setText(workload ? (used ? u("从开始使用日期起的预计工作总量：") : u("从入账日期起的预计工作总量："))
                                  : (used ? u("从开始使用日期起的预计使用期间：") : u("从入账日期起的预计使用期间数：")));
    m_periodsLabel->setText(workload ? u("已提折旧工作量：") : u("已提折旧期间数："));
    // The life in years is shown only from one full year on: with 12 periods a year a life of 11
    // hides it and 12 shows it. An amount of work cannot be turned into years at all.
    m_years->setVisible(!workload && number(m_life) >= m_ctx.periodsInYear);
    m_years->setText(LifeInYearsText(number(m_life), m_ctx.periodsInYear));

    // The modes are applied here explicitly, because Qt emits no toggled signal when a button that
    // is already checked is checked again. Two assets in a row with the same mode would otherwise
    // not refresh their fields.
    setDeptMode(0, m_dept[0].many->isChecked());
    for (int k = 0; k < (m_ctx.drift ? 2 : 1); ++k)
        setAcctMode(0, k, m_acct[0][size_t(k)].many->isChecked());
    setCyMode(0, m_cy[0].many->isChecked());
    // The present state or the record may just have filled in an expense account; without
    // depreciation it has no use and is emptied again.
    if (m_ctx.drift && !m_ctx.depreciationOn) {
        m_acct[0][0].acct->clear();
        m_acct[0][0].item->clear();
    }
    if (m_type == 2) {
        setDeptMode(1, m_dept[1].many->isChecked());
        for (int k = 0; k < (m_ctx.drift ? 2 : 1); ++k)
            setAcctMode(1, k, m_acct[1][size_t(k)].many->isChecked());
        // An other change in the Drift variant cannot alter the accounts of the card itself.
        // assetCodeLeft() also looks at whether m_assetAcct is enabled, so this lock affects when
        // the pages are shown again.
        if (m_ctx.drift)
            for (QWidget* w : {static_cast<QWidget*>(m_assetAcct), static_cast<QWidget*>(m_deprAcct),
                               static_cast<QWidget*>(m_devalueAcct), static_cast<QWidget*>(m_lookAssetAcct),
                               static_cast<QWidget*>(m_lookDeprAcct), static_cast<QWidget*>(m_lookDevalueAcct)})
                w->setEnabled(false);
        setCyMode(1, m_cy[1].many->isChecked());
        // The third adjustment type leaves no choice about the accumulated depreciation: "not
        // adjusted" is checked and both buttons are locked. The other types leave the choice open
        // outside view and check mode.
        const bool kept = m_adjType[2]->isChecked();
        m_adjAccumDepr->setEnabled(!kept && m_mode < ChangeMode::View);
        m_notAdjAccumDepr->setEnabled(!kept && m_mode < ChangeMode::View);
        if (kept)
            m_notAdjAccumDepr->setChecked(true);
        showAlteredFigures();
    }
    // Last, when all the boxes it can draw on hold their final values.
    showPreview();
}

// ---- the batch ------------------------------------------------------------------------

void dlgFAVch::addAsset(bool validate) {
    // When the check refuses the shown asset nothing has changed yet, so the user stays on it with
    // the input intact.
    if (validate && validateShown && !validateShown())
        return;
    // The pages must be saved before the batch gets its new record; afterwards m_batch.current
    // would point at the new one and the old asset's input would be written into it. The reference
    // r points into the batch, so it should not be kept across another add.
    storeCurrent();
    AssetChangeRecord& r = m_batch.add(voucher::DefaultVoucherDate(m_db), m_ctx.baseCy);
    ClearCurrentError();
    r.accessories.assign(100, Accessory{});
    // Batch and combo have to be of equal length before showCurrentAsset() selects the new entry
    // by its index.
    m_assetList->addItem(QString());
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
    m_id->setFocus();
}

// The last asset cannot be deleted, so a document always keeps one record to show. The pages are
// deliberately not stored first, as they belong to the asset that goes.
void dlgFAVch::deleteAsset() {
    if (m_batch.count() <= 1)
        return;
    // Taken before the removal, since removeCurrent() may move the current index and the combo
    // entry to drop is the old one.
    const int gone = m_batch.current;
    m_batch.removeCurrent();
    // Removing a combo entry can change its index and signal that. With m_loading on,
    // switchAsset() ignores it; otherwise the deleted asset's input would be stored into a
    // neighbour's record.
    m_loading = true;
    m_assetList->removeItem(gone);
    m_loading = false;
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
    m_id->setFocus();
}

void dlgFAVch::switchAsset(int index) {
    // The index is also set by the program, and those calls end here: either a load is running or
    // the index is the current one already.
    if (m_loading || index == m_batch.current || index < 0 || index >= m_batch.count())
        return;
    if (validateShown && !validateShown()) {
        // The combo has moved already and is put back. The signal this causes returns at the first
        // test, as the index equals the current one again.
        m_assetList->setCurrentIndex(m_batch.current);
        return;
    }
    // Stored while m_batch.current still names the asset on the pages; the other way round its
    // input would overwrite the asset being switched to.
    storeCurrent();
    m_batch.current = index;
    showCurrentAsset();
}

// Reacts to a code typed or confirmed. A code without a card is a new asset and loads nothing. A
// known one is refused with a notice, leads to the document that holds it, or has its balance read
// into the current record.
void dlgFAVch::assetCodeLeft() {
    if (m_loading || m_batch.current < 0)
        return;
    // The user left the box to close the window, so no notice or reload should get in the way.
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
            // The flag alternates. The first time the code is left the notice appears; the next
            // time only the focus goes back to the code, and the time after that the notice
            // appears again.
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
        // Only additions of the current period are searched. The key built from the row keeps the
        // window's own mode, and the comparison leaves the mode out: same period, type and number
        // mean the code belongs to the document already shown.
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
                // loadStored() appends, so batch and list are emptied first. The combo is cleared
                // under m_loading because clearing signals an index change; the flag is off again
                // before the load.
                m_batch.clear();
                m_loading = true;
                m_assetList->clear();
                m_loading = false;
                loadStored();
                setWindowTitle(m_mode == ChangeMode::Modify ? u("固定资产修改") : u("固定资产查看"));
                // loadStored() shows the first asset of the document, so the one whose code was
                // typed is looked up and shown instead.
                for (int i = 0; i < m_batch.count(); ++i)
                    if (sameCode(m_batch.records[size_t(i)].FAssetID, code)) {
                        m_batch.current = i;
                        showCurrentAsset();
                    }
                return;
            }
        }
        ClearCurrentError();
        // An asset the books hold already (an opening asset, the addition
        // of an earlier period) is another asset than the document's: an
        // addition being modified loads nothing of it, and the check of
        // the batch refuses the code.
        if (m_mode == ChangeMode::Modify)
            return;
    }
    // An addition's stored code is the one its document holds: a typed code
    // never becomes it.
    if (m_type != 0)
        m_batch.originalIds[size_t(m_batch.current)] = code;
    AssetChangeRecord& r = m_batch.records[size_t(m_batch.current)];
    // The pages go into the record before the balance is read into the same record, so when that
    // read fails the method can simply return and the pages stay as they are.
    storeAssetRecord(r);
    // The asset shown read again: its present state is refreshed, the
    // change chosen on the change pages stays.
    const bool shownAgain = m_type == 2 && sameCode(code, m_shownAssetId);
    // A copy, not a reference: ReadAssetBalance() writes into r itself, and the user's choices are
    // needed afterwards.
    const AssetChangeRecord typed = r;
    if (!ReadAssetBalance(m_db, m_ctx, kind(), m_ctx.currPeriod, code, r))
        return;
    // Only for the same asset read again. With another code the choices belonged to the previous
    // asset and must not carry over to the new one.
    if (shownAgain)
        KeepChosenChange(r, typed);
    // Showing again is skipped only when the account box is locked, already filled and the code is
    // the one shown, in other words when the pages show this asset and were set up for it.
    if (m_assetAcct->isEnabled() || m_assetAcct->text().trimmed().isEmpty() || code != m_shownAssetId)
        showCurrentAsset();
}

// ---- keys --------------------------------------------------------------------------------

bool dlgFAVch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F7) {
            // The code box has a fixed lookup button; other boxes carry theirs in the "lookup"
            // property. A box without one gives a null pointer, which qobject_cast passes on as
            // null, so F7 then goes on to the normal handling, as it does when the button is
            // disabled.
            QObject* look = watched == m_id ? m_lookAsset : watched->property("lookup").value<QObject*>();
            if (auto* b = qobject_cast<QPushButton*>(look); b && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        if (watched == m_alter && key->key() == Qt::Key_Up &&
            (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
            // Up from the entry below the separator passes over it.
            const int i = m_alter->currentIndex();
            // With three additions in rows 0 to 2 and the separator in row 3, Up from row 4 goes
            // to row 2. If the separator is the first row there is nothing above it: the key is
            // swallowed and the choice stays.
            if (i >= 1 && m_alter->itemData(i - 1).toInt() == -1) {
                if (i >= 2)
                    m_alter->setCurrentIndex(i - 2);
                return true;
            }
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on the number pad arrives with the keypad modifier, so it counts as plain
            // Enter and moves to the next field. With Ctrl, Shift or Alt, Enter confirms the
            // document instead.
            if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) {
                if (m_ok->isVisible() && m_ok->isEnabled())
                    m_ok->click();
                // Consumed even when the confirm button is hidden or disabled; passed on, the key
                // could trigger the dialog's default button.
                return true;
            }
            auto* combo = qobject_cast<QComboBox*>(watched);
            // While a combo's list is open Enter has to reach it to pick the entry, so the focus
            // does not move on.
            if (!(combo && combo->view()->isVisible())) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the window modally and returns once it is closed. The mode, type and key globals must be
// set before the call; the mode and key are cleared again when it returns, so each opening needs
// them set anew.
void ShowAssetChangeDocument(Db& db, QWidget* parent) {
    dlgFAVch window(db, admin::DriftRegime, parent);
    window.exec();
}

}  // namespace qb::assets
