/*
 * Tests the entries of a voucher that is being imported against the same check the entry window
 * uses, and reports what would be refused or left out. refusal() runs the entries in order through
 * voucher::CheckEntry and then applies a quantity rule of its own; droppedItems() lists item codes
 * on accounts that keep none. Both rely on account(), which reads an account once and caches it,
 * so one object is meant to serve a whole import.
 */
#include "exchange/imported_entries.h"

#include "db/gloptions.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/entry_check.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_settings.h"

namespace qb::exchange {

// The settings are read once here, so a change made to them later is not seen by this object.
ImportedEntryCheck::ImportedEntryCheck(Db& db) : m_db(db) {
    const voucher::VoucherSettings s = voucher::ReadVoucherSettings(db);
    m_needDecimal = s.vchNeedDecimal;
    m_baseCurrency = s.baseCurrency;
    // Option GL_VchUseDetailObj of the open set, as the window reads it.
    const Value detail = db::GetOption(QStringLiteral("GL_VchUseDetailObj"));
    m_useDetailItems = !detail.isMissing() && detail.toInt() != 0;
}

// The returned reference points into the hash and may become invalid at the next call that inserts
// an account, so use it before asking for another. Unknown codes are cached too, with `found`
// false, and are not queried again.
const ImportedEntryCheck::Account& ImportedEntryCheck::account(const QString& code) {
    const QString key = code.trimmed().toUpper();
    auto it = m_accounts.constFind(key);
    if (it != m_accounts.constEnd())
        return *it;
    Account a;
    // A column the set lacks is selected as NULL, which keeps the positions read below fixed.
    auto column = [&](const char* name) {
        return m_db.columnExists(QStringLiteral("GLAcct"), QString::fromLatin1(name)) ? QString::fromLatin1(name)
                                                                                       : QStringLiteral("NULL");
    };
    auto q = m_db.prepare(QStringLiteral("SELECT FClsID, %1, %2, %3, %4, %5 FROM GLAcct WHERE FAcctID = ?")
                              .arg(column("FMutiCls"), column("FCustomer"), column("FDepartment"), column("FEmployee"),
                                   column("FQtyAux")));
    if (q) {
        q->bind(1, key);
        if (q->next().valueOr(false)) {
            a.found = true;
            a.items = !q->isNull(0) || q->getBool(1) || q->getBool(2) || q->getBool(3) || q->getBool(4);
            a.quantities = q->getBool(5);
            // An item class whose items carry quantities: the check asks
            // for quantities on the account, so it may have them.
            if (!q->isNull(0) && m_db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux"))) {
                auto cls = m_db.scalar(QStringLiteral("SELECT coalesce(FQtyAux, 0) FROM GLCls WHERE FClsID = ?"),
                                       {q->getInt(0)});
                a.quantities = a.quantities || (cls && !cls->isMissing() && cls->toBool());
            }
        }
    }
    // A failed lookup counts as "no such flag" here, so its error must not linger as the current
    // one.
    ClearCurrentError();
    return *m_accounts.insert(key, a);
}

QString ImportedEntryCheck::className(const Value& cls) {
    if (cls.isMissing())
        return QString();
    auto v = m_db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"), {cls});
    ClearCurrentError();
    return v && !v->isMissing() ? v->toText().trimmed() : QString();
}

QString ImportedEntryCheck::refusal(const voucher::VoucherHeader& header,
                                    const std::vector<voucher::VoucherEntry>& entries) {
    // The check receives the totals of the whole voucher with each entry, so they are summed
    // before the first one is tested.
    Money debit, credit;
    for (const voucher::VoucherEntry& e : entries) {
        debit += e.FDebit;
        credit += e.FCredit;
    }
    // Shared by all calls through the context's pointer: what the first entry sets here is what
    // the later ones are tested against.
    bool offBalance = false;
    voucher::EntryCheckContext context;
    context.db = &m_db;
    context.debitTotal = debit;
    context.creditTotal = credit;
    context.offBalanceVoucher = &offBalance;
    context.useDetailItems = m_useDetailItems;
    context.needDecimal = m_needDecimal;
    context.baseCurrency = m_baseCurrency;
    context.voucher.mode = voucher::VoucherMode::New;
    context.header = &header;
    context.entries = &entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first entry sets whether the voucher is an off-balance one,
        // as it does when it is typed as the voucher's only entry.
        context.entryCount = i == 0 ? 1 : int(entries.size());
        // The check gets a copy, so the caller's entries stay as they are, and the error text is
        // built from the checked copy.
        voucher::VoucherEntry e = entries[i];
        const voucher::EntryCheckResult r = voucher::CheckEntry(context, int(i), e);
        QString why;
        // Codes above 0 refuse the voucher. Any other result lets the entry go on to the quantity
        // test.
        if (r.code > 0) {
            voucher::EntryErrorContext text;
            text.group = header.FGroup;
            text.date = header.FDate.toDate();
            text.className = className(e.FClsID);
            why = voucher::EntryErrorText(r.code, e, text);
        } else if (!e.FQty.isMissing() && e.FQty.toDouble() != 0 && !account(e.FAcctID).quantities) {
            why = QStringLiteral("科目 %1 不核算数量，不能有数量。").arg(e.FAcctID);
        }
        if (!why.isEmpty())
            return QStringLiteral("第%1条分录：%2").arg(i + 1).arg(why);
    }
    return QString();
}

QStringList ImportedEntryCheck::droppedItems(const QString& group, qint64 number,
                                             const std::vector<voucher::VoucherEntry>& entries) {
    QStringList out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const voucher::VoucherEntry& e = entries[i];
        // An account that was not found is passed over, since nothing is known about what it
        // keeps.
        const Account& a = account(e.FAcctID);
        if (!a.found || a.items)
            continue;
        for (const QString& item : {e.FObjID, e.FCustID, e.FDeptID, e.FEmplID}) {
            const QString code = item.trimmed();
            if (code.isEmpty() || code == QLatin1String("*"))
                continue;
            out << QStringLiteral("凭证“%1字%2”第%3条分录的科目 %4 不核算项目，核算项目 %5 没有引入。")
                       .arg(group)
                       .arg(number)
                       .arg(i + 1)
                       .arg(e.FAcctID.trimmed(), code);
            // One line per entry is enough. With FObjID "*", FCustID "C01" and FDeptID "D2", the
            // line names C01 and D2 is not mentioned.
            break;
        }
    }
    return out;
}

}  // namespace qb::exchange
