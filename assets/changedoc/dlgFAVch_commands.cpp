// The change-document window's commands: the checks, the voucher, the
// save and the copies.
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
#include "voucher/store/voucher_lookups.h"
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

// ---- checks, voucher and save ------------------------------------------------------------

void dlgFAVch::applyCheck(const ChangeCheck& c) {
    // A check that names no asset, an index out of range or the asset already on show leaves the
    // window where it is. Only a move to another asset of the batch refills the fields.
    if (c.asset >= 0 && c.asset < m_batch.count() && c.asset != m_batch.current) {
        m_batch.current = c.asset;
        showCurrentAsset();
    }
    // The page is chosen before the field is given the focus, so the field lies on the visible tab
    // by then. A page of 0 or less means no change of page.
    if (c.page > 0)
        selectPage(c.page);
    if (c.focus.isEmpty())
        return;
    // The field is looked up by its Qt object name, so renaming a widget breaks the link to its
    // check. An unknown or disabled field ends the jump quietly, with asset and page already
    // switched.
    auto* w = findChild<QWidget*>(c.focus);
    if (!w || !w->isEnabled())
        return;
    w->setFocus();
    if (c.editor) {
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->click();
    } else if (c.list) {
        // The list drops down only when the combo is one and the dialog itself is on screen.
        // Otherwise the field just keeps the focus.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && isVisible())
            combo->showPopup();
    }
}

// Checks what is typed in the window for the current asset, without writing it to the batch.
// Callers that go on must call storeCurrent() afterwards to take the fields over. With no current
// asset there is nothing to check and the answer is true.
bool dlgFAVch::validateAssetDocument() {
    if (m_batch.current < 0)
        return true;
    // A copy is filled from the window, so a failed check leaves the record in the batch as it
    // was.
    AssetChangeRecord r = m_batch.records[size_t(m_batch.current)];
    storeAssetRecord(r);
    const ChangeCheck c = ValidateAssetDocument(m_db, m_ctx, kind(), m_key, r);
    if (!c.ok)
        applyCheck(c);
    return c.ok;
}

// Changes the records of the batch, so callers run it before the builder's rebuild(). It does
// nothing without drift, or in View and the modes ordered after it.
void dlgFAVch::fillImpairmentAccounts() {
    if (m_ctx.drift && m_mode < ChangeMode::View)
        m_batch.fillImpairmentFromCurrent();
}

// Checks the codes of the whole batch together, where validateAssetDocument() sees only the asset
// in the window. List and code field are refreshed even if the check fails, so the window shows
// the codes the batch really holds.
bool dlgFAVch::checkBatchCodes() {
    const ChangeCheck c = CheckBatchAssetCodes(m_db, kind(), m_batch);
    // The codes may have been trimmed or renamed.
    m_loading = true;
    for (int i = 0; i < m_batch.count(); ++i)
        m_assetList->setItemText(i, m_batch.records[size_t(i)].FAssetID);
    if (m_batch.current >= 0)
        m_id->setText(m_batch.records[size_t(m_batch.current)].FAssetID);
    // The flag covers just the writes above, since setText() raises change signals. It is down
    // again before applyCheck(), which may bring up another asset.
    m_loading = false;
    if (!c.ok)
        applyCheck(c);
    return c.ok;
}

// With no asset code there is nothing to ask about, and the button stays as it was.
void dlgFAVch::arrangeFactorSave() {
    if (m_id->text().trimmed().isEmpty())
        return;
    const bool offered = FactorSaveOffered(m_db, m_ctx.currPeriod, m_id->text(), m_type, m_adjType[1]->isChecked() ? 1 : 0);
    m_factorSave->setVisible(offered);
    m_factorSave->setEnabled(offered);
}

// Writes batch and voucher as they stand. The callers have already checked the fields and codes,
// rebuilt the voucher and made sure that its number is free.
bool dlgFAVch::saveDocument() {
    ChangeSave save{m_batch, m_mode, m_type, m_key, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries,
                    m_adjustAc->text()};
    if (!SaveAssetDocument(m_db, m_ctx, save))
        return false;
    // A modified document refreshes the voucher windows even when this save wrote no voucher.
    if (save.voucherSaved || m_mode == ChangeMode::Modify)
        common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    common::RefreshWindowByTag(QStringLiteral("FAEntry"));
    // The user is told which voucher the document booked (the passes of a
    // whole-batch copy say nothing: one box per copy would bury the list).
    if (save.voucherSaved && !voucher::SharedVoucherEntries.empty() && !m_copyingWhole)
        common::ShowMessageBox(voucher::VoucherMadeText(voucher::SharedVoucherHeader.FGroup,
                                                        voucher::SharedVoucherHeader.FNum),
                               common::MsgStyle::Information, u("信息提示"));
    if (!m_copyingWhole)
        if (const QString notice = MissedDepreciationNotice(m_db, m_batch, m_type); !notice.isEmpty())
            common::ShowInfo(notice);
    return true;
}

bool dlgFAVch::ok() {
    // Nothing can be confirmed in View mode or with an empty batch, and the dialog stays open.
    if (m_mode == ChangeMode::View || m_batch.empty())
        return false;
    // Check mode touches only the checker and returns before any field is validated or the voucher
    // is rebuilt.
    if (m_mode == ChangeMode::Check) {
        if (!admin::HasAccess(0, 1, 32, true))
            return false;
        if (m_ctx.user == m_preparer->text()) {
            common::ShowInfo(u("制单与审核不能是同一个人。"));
            return false;
        }
        // The same command signs and unsigns. An empty checker field gets the current user's name,
        // while a filled one is cleared.
        const bool checking = m_checker->text().trimmed().isEmpty();
        const QString checker = checking ? m_ctx.user : QString();
        // A negative result is a failure and leaves the field unchanged. Zero refreshes only the
        // asset windows, and a positive result the voucher windows too.
        const int written = SetDocumentChecker(m_db, m_key, m_ctx.user, checking);
        if (written < 0)
            return false;
        m_checker->setText(checker);
        common::RefreshWindowByTag(QStringLiteral("FAEntry"));
        if (written > 0)
            common::RefreshWindowByTag(QStringLiteral("VchEntry"));
        return true;
    }
    // The order matters: the fields are checked, then stored, then the codes of the batch are
    // checked, and only then is the voucher built from the records.
    if (!validateAssetDocument())
        return false;
    storeCurrent();
    if (!checkBatchCodes())
        return false;
    m_builder->setDocument(&m_batch, m_mode, m_type);
    fillImpairmentAccounts();
    m_builder->rebuild();
    // A builder that stopped at a check leaves its asset out of the voucher:
    // nothing is saved until that is mended.
    if (m_builder->stopped())
        return false;
    // The rights are tested after the rebuild, because only then do the shared entries hold the
    // accounts that this document will book.
    if (!HasValidateAcctRight(voucher::SharedVoucherEntries, m_ctx.drift)) {
        common::ShowInfo(u("对不起！您目前没有相应科目的操作权限，所以记账凭证无法生成，这将导致本次变动无效。"));
        return false;
    }
    // Either answer ends without saving. After mending the voucher the user has to confirm the
    // document again, which runs all the checks anew.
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

// Brings the voucher up to date with the fields before showing it, and saves nothing itself. It
// serves the user directly as well as ok() and copyWholeBatch() when the voucher number is
// refused.
void dlgFAVch::showDocumentVoucher() {
    if (!admin::HasAccess(0, 1, 2, true))
        return;
    // A stored document's voucher is opened by its key: the account rights
    // hold here as on every road to a voucher.
    if (m_mode != ChangeMode::New && voucher::SharedVoucherHeader.FNum > 0) {
        const voucher::VoucherHeader& h = voucher::SharedVoucherHeader;
        if (const QString refused = voucher::ForbiddenVoucherText(m_db, h.FPeriod, h.FGroup, h.FNum);
            !refused.isEmpty()) {
            common::ShowInfo(refused);
            return;
        }
    }
    if (!validateAssetDocument())
        return;
    storeCurrent();
    if (!checkBatchCodes())
        return;
    m_builder->setDocument(&m_batch, m_mode, m_type);
    std::vector<voucher::VoucherEntry> kept;
    auto& entries = voucher::SharedVoucherEntries;
    if (!entries.empty()) {
        // A new document always has its entries built afresh. A modified one does so only if the
        // current asset's amounts differ from those loaded; otherwise the rebuild starts from the
        // entries already there.
        const bool fresh =
            m_mode == ChangeMode::New ||
            (m_mode == ChangeMode::Modify && m_batch.loaded[size_t(m_batch.current)] &&
             AssetAmountsChanged(*m_batch.loaded[size_t(m_batch.current)], m_batch.records[size_t(m_batch.current)],
                                 m_ctx.drift));
        if (fresh) {
            voucher::VoucherToOpen.FNum = 0;
            voucher::VoucherToOpen.FGroup.clear();
            m_builder->dropGenerated();
            // The manual lines are taken out before the entries are cleared and added again after
            // the rebuild, so they end up behind the generated ones. With two generated lines and
            // one manual line, the manual one comes third.
            kept = KeepManualVoucherLines(entries);
            entries.clear();
        }
    }
    fillImpairmentAccounts();
    m_builder->rebuild();
    for (const voucher::VoucherEntry& e : kept)
        entries.push_back(e);
    // Without any line, generated or kept, there is no voucher to show, so the user gets a message
    // instead of an empty window.
    if (entries.empty()) {
        common::ShowInfo(u("原值或累计折旧没有变动，不需要编制凭证。"));
        return;
    }
    // ShowVoucher() takes no arguments. What it is to open is handed over in VoucherToOpen, which
    // must be filled first.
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
    // Held by value, because push_back() below may move the records and would leave a reference
    // dangling.
    const AssetChangeRecord source = m_batch.records[size_t(m_batch.current)];
    const QString head = GetCopyAssetParam(source.FAssetID, QStringLiteral("Asset"));
    // Counting starts one above the number in the source code. With head A and number 3 the first
    // try is A_4, then A_5 if A_4 is stored. A part that is no number reads as 0, so the first try
    // is A_1.
    int i = GetCopyAssetParam(source.FAssetID, QStringLiteral("Num")).toInt() + 1;
    // Looks only at stored cards. A failed query counts as not taken and its error is cleared, so
    // the search for a code ends there.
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
    // The first twelve accessories go along with the copy, and those from index 12 on start blank.
    for (size_t k = 12; k < copy.accessories.size(); ++k)
        copy.accessories[k] = Accessory{};
    // Records, original codes, loaded records and the list widget share one index, so all four
    // must grow together. The empty entries mean that the copy has no stored original.
    m_batch.records.push_back(copy);
    m_batch.originalIds.emplace_back();
    m_batch.loaded.emplace_back();
    // The copy becomes the current asset and so the source of the next one. Repeated calls
    // therefore count up: A, A_1, A_2.
    m_batch.current = m_batch.count() - 1;
    m_assetList->addItem(copy.FAssetID);
    showCurrentAsset();
    m_delete->setEnabled(m_batch.count() > 1 && m_mode < ChangeMode::View);
    selectPage(1);
    m_id->setFocus();
    // The copy is already in the batch, so a failed check here still returns true. The voucher is
    // simply not rebuilt until the fields pass.
    if (validateAssetDocument()) {
        storeCurrent();
        if (checkBatchCodes()) {
            m_builder->setDocument(&m_batch, m_mode, m_type);
            fillImpairmentAccounts();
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
        // A refusal ends the run, but copies made so far stay in the batch and the progress
        // display is still closed below.
        if (!copyOneAsset())
            break;
    }
    common::EndProgress();
}

void dlgFAVch::copyWholeBatch(int times) {
    // The passes below overwrite the records in place, so the document must already be stored or
    // its own codes would be lost.
    if (m_mode == ChangeMode::New) {
        common::ShowInfo(u("对不起，必须先保存卡片后才能进行整批复制！"));
        return;
    }
    // Numbers are padded to the digits of the count. Twelve copies give _01, _02 and so on, while
    // a number that is longer than the width is written in full.
    const int width = int(QString::number(std::max(times, 1)).length());
    {
        const common::WaitScope wait;
        common::BeginProgress(u("整批复制固定资产："), 0, times);
        m_copyingWhole = true;
        for (int pass = 1; pass <= times; ++pass) {
            common::SetProgress(pass);
            // A pass that fails is skipped with continue, not return, so the flag and the progress
            // display are always reset after the loop.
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
                // From the second pass on, the record carries the code of the pass before. After
                // A_01 the number reads as 1 and the search goes on at A_02.
                int k = GetCopyAssetParam(r.FAssetID, QStringLiteral("Num")).toInt() + 1;
                // A QString, not a string builder that would outlive the
                // temporaries it refers to.
                auto code = [&]() -> QString {
                    return head + QLatin1Char('_') + QStringLiteral("%1").arg(k, width, 10, QLatin1Char('0'));
                };
                while (taken(code()))
                    ++k;
                r.FAssetID = code();
                r.FAssetName = GetCopyAssetParam(r.FAssetName, QStringLiteral("Asset")) + QLatin1Char('_') +
                               QStringLiteral("%1").arg(k, width, 10, QLatin1Char('0'));
                // Without original code and loaded record the asset counts as new, not as a change
                // to the stored card.
                m_batch.originalIds[size_t(i)].clear();
                m_batch.loaded[size_t(i)].reset();
                m_assetList->setItemText(i, r.FAssetID);
            }
            // The window must show the new codes before the check below, which reads its fields.
            // Otherwise storeCurrent() would write the old code back over the new one.
            showCurrentAsset();
            // From here on the window holds a new document.
            m_mode = ChangeMode::New;
            voucher::FAChangeMode = std::int16_t(m_mode);
            // Asked for in each pass, because the voucher saved by the pass before has used up its
            // number. If no number can be had, 1 is taken and the error is cleared.
            voucher::SharedVoucherHeader.FNum =
                voucher::NextVoucherNumber(m_db, voucher::SharedVoucherHeader.FPeriod, voucher::SharedVoucherHeader.FGroup,
                                           false)
                    .valueOr(1);
            ClearCurrentError();
            // The voucher of the document copied stays: its asset lines are
            // booked afresh for the new codes, its other lines are kept.
            m_builder->generated().clear();
            // The second check covers the document under its new codes. If it fails, the codes
            // stay changed and the next pass counts on from them.
            if (!validateAssetDocument())
                continue;
            storeCurrent();
            if (!checkBatchCodes())
                continue;
            m_builder->setDocument(&m_batch, m_mode, m_type);
            fillImpairmentAccounts();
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
    // The dialog closes once, after the last pass and outside the block, so the wait state has
    // ended by then.
    accept();
}

}  // namespace qb::assets
