/*
 * Turns placeholder names into the texts printed for one voucher. FillVoucherNoteField tries the
 * header names first and then the rules for the chosen entry, which draw on the account, item and
 * currency lookups. Receipt and payment vouchers need ExtractCashEntry beforehand: it splits off
 * the cash entry and leaves its description in the shared CashEntryText, which the DEBITACCT and
 * CREDITACCT placeholders read. Lookup errors are mostly cleared on the way out, so that a failed
 * name lookup costs a text and not the print.
 */
#include "voucher/print/note_voucher_fields.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/note_print_setup.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "platform/text/vb_format.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

namespace qb::voucher {

// Shared by the whole process and replaced only when ExtractCashEntry succeeds; after a false
// return it still holds the previous voucher's text.
QString CashEntryText;

namespace {

// The second section formats negative amounts: 1234.5 becomes 1,234.50 and -1234.5 becomes
// -1,234.50.
const QString kAmountMask = QStringLiteral("#,###,##0.00;-#,###,##0.00");

bool PrintCodes() {
    return db::GetOption(QStringLiteral("GL_PrintAcctIdInVch")).toBool();
}

QString ItemOrder() {
    return db::GetOption(QStringLiteral("GL_MtlObjSortInAcctName")).toText();
}

// An amount as plain text without separators or trailing zeros: 1234.5.
QString PlainAmount(Money m) {
    QString s = m.toString(Money::Decimals);
    // Zeros may go only behind a decimal point; without this test a plain 100 would shrink to 1.
    // With it, 100.00 loses its zeros and then the point, and ends as 100.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

// Zero prints as nothing, whether it is stored as a number or as a text like "0.00". Text that is
// no number is kept, trimmed.
QString NumberText(const Value& v) {
    if (v.isMissing())
        return QString();
    if (v.type() == Value::Type::Text) {
        const QString t = v.toText().trimmed();
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d == 0 ? QString() : t;
    }
    const double d = v.toDouble();
    // Fifteen significant digits hide binary rounding noise: a stored 0.1 + 0.2 prints as 0.3.
    return d == 0 ? QString() : QString::number(d, 'g', 15);
}

// Class 0 stands for an entry without an item class; callers test for it before they look up class
// names.
std::int32_t ClassOf(const VoucherEntry& e) {
    if (e.FClsID.isMissing())
        return 0;
    return std::int32_t(e.FClsID.toInt());
}

// An entry without a currency counts as base currency, so it gets no currency name, rate or
// foreign amount.
bool IsBaseCurrency(const VoucherEntry& e) {
    return e.FCyID.trimmed().isEmpty() ||
           e.FCyID.trimmed().compare(common::CurrentSession.baseCurrency.trimmed(), Qt::CaseInsensitive) == 0;
}

// The length is counted in bytes. With a first level of 4, "100201" gives "1002"; with no length
// configured the whole code is taken as first level.
QString FirstLevelCode(const QString& account) {
    const int len = common::CurrentSession.codeLengths[0];
    return len > 0 ? LeftBytes(account.trimmed(), len) : account.trimmed();
}

// IsMultiClassAccount answers -1 for yes. Such accounts can carry several items, so the full name
// is composed from all of them in the configured order; other accounts use only the item class and
// item.
QString VchAcctText(Db& db, const VoucherEntry& e) {
    if (db::IsMultiClassAccount(db, e.FAcctID) == -1)
        return EntryAccountFullName(db, e.FAcctID, e.FCustID, e.FDeptID, e.FEmplID, ClassOf(e), e.FObjID,
                                    e.FTransID, ItemOrder(), true);
    QString text = db::AccountFullName(db, e.FAcctID, ClassOf(e), e.FObjID, false, false);
    if (PrintCodes())
        text = e.FAcctID + e.FObjID + u' ' + text;
    if (!e.FTransID.trimmed().isEmpty())
        text += QStringLiteral(" - ") + e.FTransID;
    return text;
}

QString EntryText(Db& db, const VoucherEntry& e, bool nameOnly) {
    return NoteEntryAccountText(db, e.FAcctID, e.FCustID, e.FDeptID, e.FEmplID, ClassOf(e), e.FObjID, nameOnly);
}

// Header placeholders; false when the name is not one of them.
bool FillHeaderField(Db& db, const QString& key, QString& value, const VoucherHeader& h,
                     const std::vector<VoucherEntry>& entries) {
    // A header date that is missing or unreadable makes this invalid, and year, month and day then
    // print empty.
    const QDate date = h.FDate.toDate();
    if (key == QLatin1String("PERIOD"))
        value = QString::number(h.FPeriod);
    else if (key == QLatin1String("VCHGROUP"))
        value = h.FGroup;
    else if (key == QLatin1String("VCHNUMBER"))
        value = QString::number(h.FNum);
    else if (key == QLatin1String("VCHNO"))
        value = h.FGroup + QString::fromUtf8("字 第") + QString::number(h.FNum) + QString::fromUtf8("号");
    else if (key == QLatin1String("VCHDATE"))
        value = common::FormatDate(h.FDate);
    else if (key == QLatin1String("VCHYEAR"))
        value = date.isValid() ? QString::number(date.year()) : QString();
    else if (key == QLatin1String("VCHMONTH"))
        value = date.isValid() ? QString::number(date.month()) : QString();
    else if (key == QLatin1String("VCHDAY"))
        value = date.isValid() ? QString::number(date.day()) : QString();
    else if (key == QLatin1String("ATTACHMENT"))
        value = h.FAttachment.isMissing() || h.FAttachment.toText().trimmed().isEmpty() ? QStringLiteral("0")
                                                                                      : h.FAttachment.toText();
    else if (key == QLatin1String("PREPARER"))
        value = h.FPreparer;
    else if (key == QLatin1String("CHECKER"))
        value = h.FChecker.trimmed().isEmpty() ? QString() : h.FChecker;
    else if (key == QLatin1String("POSTER"))
        value = h.FPoster;
    else if (key == QLatin1String("TOTALDEBIT"))
        value = VbFormat(h.debitTotal, kAmountMask);
    else if (key == QLatin1String("TOTALCREDIT") || key == QLatin1String("TOTAL"))
        value = VbFormat(h.creditTotal, kAmountMask);
    else if (key == QLatin1String("DELETEDFLAG")) {
        // For a voucher that is not voided the value stays as it came, yet the function still
        // returns true. Returning false would send the name on to the last entry rule, which
        // prints the name itself.
        if (IsVoucherVoided(db, h.FPeriod, h.FGroup, h.FNum))
            value = QString::fromUtf8("作 废");
    } else if (key == QLatin1String("DEBITACCT") || key == QLatin1String("CREDITACCT"))
        value = CashEntryText;
    else if (key == QLatin1String("TRANSEXP")) {
        if (!entries.empty())
            value = entries.front().FExp;
    } else if (key == QLatin1String("SETTLE")) {
        // Entries lacking either the settlement code or the number are skipped. Each pair is
        // appended with a trailing separator, so T1 88 and T2 89 first give "T1 88 , T2 89 , ".
        for (const VoucherEntry& e : entries) {
            if (!e.FSettleCode.trimmed().isEmpty() && !e.FSettleNo.trimmed().isEmpty())
                value += e.FSettleCode + u' ' + e.FSettleNo + QStringLiteral(" , ");
        }
        // Removes the last separator, which is three characters long; the length test makes sure
        // that something stands before it.
        if (ByteLen(value) >= 4 && value.endsWith(QStringLiteral(" , ")))
            value.chop(3);
    } else if (key == QLatin1String("CASHNO") || key == QLatin1String("COMPANY")) {
        // left as they came
    } else {
        // Tells the caller to go on with the entry rules.
        return false;
    }
    return true;
}

}  // namespace

void FillVoucherNoteField(Db& db, int entryIndex, const QString& name, QString& value, const VoucherHeader& header,
                          const std::vector<VoucherEntry>& entries) {
    const QString key = name.trimmed().toUpper();
    // The head of a voucher prints even when the entry asked for is gone.
    if (FillHeaderField(db, key, value, header, entries)) {
        ClearCurrentError();
        return;
    }
    if (entryIndex < 0 || entryIndex >= int(entries.size()))
        return;
    const VoucherEntry& e = entries[size_t(entryIndex)];
    // A side counts as used when its amount is not zero, so a negative debit is still a debit.
    // AMOUNT and FDC ask only for the debit side and treat anything else as credit, including an
    // entry with zero on both sides.
    const bool debitSide = !e.FDebit.isZero();
    const bool creditSide = !e.FCredit.isZero();
    if (key == QLatin1String("EXP"))
        value = e.FExp;
    else if (key == QLatin1String("TRANID"))
        value = e.FTransID;
    else if (key == QLatin1String("SETTLECODE"))
        value = e.FSettleCode;
    else if (key == QLatin1String("SETTLENO"))
        value = e.FSettleNo;
    else if (key == QLatin1String("QUANTITY"))
        value = NumberText(e.FQty);
    else if (key == QLatin1String("UNITPRICE"))
        value = NumberText(e.FPrice);
    else if (key == QLatin1String("UNITNAME"))
        value = AccountUnitOf(db, e.FAcctID);
    else if (key == QLatin1String("DEBIT")) {
        // A zero side leaves the value untouched, so that the unused column does not show 0.00.
        if (debitSide)
            value = VbFormat(e.FDebit, kAmountMask);
    } else if (key == QLatin1String("CREDIT")) {
        if (creditSide)
            value = VbFormat(e.FCredit, kAmountMask);
    } else if (key == QLatin1String("AMOUNT") || key == QLatin1String("EAMOUNT") || key == QLatin1String("TRANSAMOUNT"))
        value = PlainAmount(debitSide ? e.FDebit : e.FCredit);
    else if (key == QLatin1String("FDC"))
        value = debitSide ? QString::fromUtf8("借") : QString::fromUtf8("贷");
    else if (key == QLatin1String("VCHCY")) {
        if (!IsBaseCurrency(e))
            value = common::CurrencyNameOf(db, e.FCyID);
    } else if (key == QLatin1String("VCHRATE")) {
        // A summed line whose foreign amount nets to nothing has no rate.
        if (!IsBaseCurrency(e) && e.FExchRate > 0)
            value = QString::number(e.FExchRate, 'g', 15);
    } else if (key == QLatin1String("VCHFORCYNUM")) {
        if (!IsBaseCurrency(e) && !e.FFcyAmt.isZero())
            value = VbFormat(e.FFcyAmt, kAmountMask);
    } else if (key == QLatin1String("CUSTNAME"))
        value = db::GetItemName(db, 1, e.FCustID);
    else if (key == QLatin1String("DEPTNAME"))
        value = db::GetItemName(db, 2, e.FDeptID);
    else if (key == QLatin1String("EMPLNAME"))
        value = db::GetItemName(db, 3, e.FEmplID);
    else if (key == QLatin1String("CLSNAME")) {
        if (ClassOf(e) != 0)
            value = db::GetItemClassName(db, ClassOf(e));
    } else if (key == QLatin1String("OBJNAME"))
        value = db::GetItemName(db, ClassOf(e), e.FObjID);
    else if (key == QLatin1String("OBJID"))
        value = e.FObjID;
    else if (key == QLatin1String("ALLOBJNAME"))
        value = EntryText(db, e, true);
    else if (key == QLatin1String("GENACC")) {
        const QString first = FirstLevelCode(e.FAcctID);
        value = PrintCodes() ? first + u' ' + db::AccountNamePath(db, first) : db::AccountNamePath(db, first);
    } else if (key == QLatin1String("CORACC")) {
        // Text below the first level exists only for an entry with an item class or an account
        // deeper than level 1; for others the value stays as it came.
        if (ClassOf(e) != 0 || db::AccountLevelOfCode(e.FAcctID.trimmed()) != 1)
            value = EntryText(db, e, false);
    } else if (key == QLatin1String("TRANSDGENACCT") || key == QLatin1String("TRANSCGENACCT")) {
        // Both names share one branch, and each answers only for entries on its own side. The code
        // is printed in any case here, while GENACC makes it depend on GL_PrintAcctIdInVch.
        if (key == QLatin1String("TRANSDGENACCT") ? debitSide : creditSide) {
            const QString first = FirstLevelCode(e.FAcctID);
            value = first + u' ' + db::AccountNamePath(db, first);
        }
    } else if (key == QLatin1String("TRANSDDTLACCT") || key == QLatin1String("TRANSCDTLACCT")) {
        if (key == QLatin1String("TRANSDDTLACCT") ? debitSide : creditSide)
            value = EntryText(db, e, false);
    } else if (key == QLatin1String("VCHACCT"))
        value = VchAcctText(db, e);
    else
        value = name;
    // Clears whatever the lookups above left behind, so the caller does not take a missing name
    // for a failed print.
    ClearCurrentError();
}

QString NoteEntryAccountText(Db& db, const QString& account, const QString& customer, const QString& department,
                             const QString& employee, std::int32_t itemClass, const QString& item, bool nameOnly) {
    const bool codes = PrintCodes();
    const QString order = ItemOrder();
    const QString code = account.trimmed();
    // An unknown account ends here with an empty text, and so does a failed query; otherwise the
    // walk below would print question marks for its levels.
    auto exists = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {Value(code)});
    if (!exists || exists->isEmpty()) {
        ClearCurrentError();
        return QString();
    }
    // The path below the first level, from the higher level to the account.
    const int firstLen = common::CurrentSession.codeLengths[0];
    QStringList levels;
    // Walks from the account towards its parent and stops at the first level. With a first level
    // of 4 bytes and further levels of 2, "10020103" contributes the names of 10020103 and 100201
    // but not of 1002. A first-level account leaves the path empty.
    for (QString c = code; !c.isEmpty() && ByteLen(c) > firstLen; c = db::ParentAccountCode(c)) {
        const QString name = common::AccountNameOf(db, c);
        levels.prepend(name.isEmpty() ? QStringLiteral("?") : name);
    }
    const QString path = levels.join(QStringLiteral(" - "));

    // Each name brings its own leading dash and a missing one brings nothing, so names can be
    // joined without checking for gaps. Where no text stands in front, the first dash is cut off
    // again.
    auto dashed = [](const QString& name) { return name.isEmpty() ? QString() : u'-' + name; };
    const QString names[4] = {dashed(db::GetItemName(db, 1, customer)), dashed(db::GetItemName(db, 2, department)),
                              dashed(db::GetItemName(db, 3, employee)),
                              itemClass != 0 ? dashed(db::GetItemName(db, itemClass, item)) : QString()};
    // Same order as the names above: digit 1 of the order option is the customer, 2 the
    // department, 3 the employee and 4 the item, each at index digit minus one.
    const QString itemCodes[4] = {customer, department, employee, item};

    QString result;
    if (db::IsMultiClassAccount(db, code) == -1) {
        QString head;
        if (codes) {
            head = code;
            // With order "21" the codes read account, department, customer. Items without a name
            // are skipped, and only the first four characters of the option count.
            for (int i = 0; i < qMin(4, int(order.size())); ++i) {
                const int d = order[i].digitValue();
                if (d >= 1 && d <= 4 && !names[d - 1].isEmpty())
                    head += QStringLiteral(" - ") + itemCodes[d - 1];
            }
            head += QStringLiteral(" - ") + path;
        } else {
            head = path;
        }
        QString joined;
        for (int i = 0; i < qMin(4, int(order.size())); ++i) {
            const int d = order[i].digitValue();
            // A character outside 1 to 4 names no item; it is signalled with a beep and skipped,
            // and the remaining ones still count.
            if (d < 1 || d > 4) {
                common::Ui().beep();
                continue;
            }
            joined += names[d - 1];
        }
        if (nameOnly)
            result = joined.startsWith(u'-') ? joined.mid(1) : joined;
        else if (head.trimmed().isEmpty())
            result = joined.startsWith(u'-') ? joined.mid(1) : joined;
        else
            result = head + joined;
    } else {
        // Here only the item of the entry's class is used; customer, department and employee play
        // no part in this branch.
        const QString itemName = names[3];
        if (nameOnly) {
            result = codes ? item + itemName : itemName.mid(itemName.isEmpty() ? 0 : 1);
        } else if (codes) {
            // Account 113101 with item C01, path Trade and item name Lee gives
            // "113101-C01-Trade-Lee". Without a path the account code is dropped as well, leaving
            // "C01-Lee".
            if (!path.trimmed().isEmpty())
                result += code + u'-';
            if (!item.trimmed().isEmpty())
                result += item;
            if (!path.trimmed().isEmpty())
                result += u'-' + path;
            result += itemName;
        } else {
            result = path.trimmed().isEmpty() ? itemName.mid(itemName.isEmpty() ? 0 : 1) : path + itemName;
        }
    }
    ClearCurrentError();
    return result;
}

QString CashAccountText(Db& db, const QString& account, std::int32_t itemClass, const QString& item,
                        const QString& businessNumber) {
    QString text = account;
    if (!item.trimmed().isEmpty())
        text += u'-' + item;
    text += u' ' + db::AccountFullName(db, account, itemClass, item, false, false) + u' ' + businessNumber;
    ClearCurrentError();
    return text;
}

QString AccountUnitOf(Db& db, const QString& account) {
    auto v = db.scalar(QStringLiteral("SELECT FQtyUnit FROM GLAcct WHERE FAcctID = ?"), {Value(account.trimmed())});
    // A failed query ends as an empty unit with the error cleared, since a missing unit should not
    // stop the voucher from printing.
    if (!v) {
        ClearCurrentError();
        return QString();
    }
    return v->isMissing() ? QString() : v->toText();
}

void CopyEntryRecord(VoucherEntry& target, const VoucherEntry& source) {
    // The assignment copies the two status words too, so they have to be reset after it.
    target = source;
    target.changed = 0;
    target.checkCode = 0;
}

bool ExtractCashEntry(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                      std::vector<VoucherEntry>& others) {
    // Cleared before the first check, and filled only after the last one, so each false return
    // leaves it empty.
    others.clear();
    const int type = GetVoucherGroupType(db, header.FGroup);
    if ((type != 0 && type != 1) || entries.empty())
        return false;
    const bool receipt = type == 0;
    int cash = -1;
    for (int i = 0; i < int(entries.size()); ++i) {
        const Money side = receipt ? entries[size_t(i)].FDebit : entries[size_t(i)].FCredit;
        if (side.isZero())
            continue;
        if (cash >= 0)
            return false;  // a second entry on the cash side
        cash = i;
    }
    // If no entry has an amount on the cash side, the first entry is taken as candidate; it still
    // has to pass the cash or bank test below.
    if (cash < 0)
        cash = 0;
    const VoucherEntry& c = entries[size_t(cash)];
    const QString code = c.FAcctID.trimmed();
    const QString cashAccount = db::GetPref(20).toText().trimmed();
    // Sub-accounts count as cash too, because only the first level is compared: with cash account
    // 1001, an entry on 100102 matches. An empty preference is ruled out first, so that it cannot
    // match an empty code.
    const bool isCash = !cashAccount.isEmpty() && FirstLevelCode(code) == cashAccount;
    if (!isCash && !IsBankAccount(db, code)) {
        ClearCurrentError();
        return false;
    }
    for (int i = 0; i < int(entries.size()); ++i) {
        if (i == cash)
            continue;
        // Works on copies, because the first explanation may be changed below while the voucher's
        // own entries must stay as they are.
        VoucherEntry copy;
        CopyEntryRecord(copy, entries[size_t(i)]);
        others.push_back(std::move(copy));
    }
    CashEntryText = CashAccountText(db, c.FAcctID, ClassOf(c), c.FObjID, c.FTransID);
    // When the cash entry came first, its explanation leaves the table along with it. If the next
    // entry has none of its own it takes over that text, so the printed table still opens with an
    // explanation.
    if (!others.empty() && others.front().FExp.trimmed().isEmpty())
        others.front().FExp = entries.front().FExp;
    return true;
}

}  // namespace qb::voucher
