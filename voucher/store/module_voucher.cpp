/*
 * Builds a voucher from single amounts supplied for a module and stores it. ModuleVoucherLines
 * gathers the amounts into merged lines and then turns these into entries, debits before credits.
 * SaveModuleVoucher numbers and writes the result; the header's period and group must be set by
 * then, because the number depends on them.
 */
#include "voucher/store/module_voucher.h"

#include "common/text_helpers.h"
#include "voucher/store/voucher_numbering.h"

#include <algorithm>

namespace qb::voucher {

ModuleVoucherLines::ModuleVoucherLines(QString module) : m_module(std::move(module)) {}

void ModuleVoucherLines::add(const QString& account, const QString& currency, int itemClass, const QString& item,
                             Money debit, Money credit) {
    bool isDebit = !debit.isZero();
    // The credit is used only when the debit is zero, so a call carries one amount.
    Money amount = isDebit ? debit : credit;
    if (amount.isZero())
        return;
    // A negative amount changes sides: a debit of -50 becomes a credit of 50.
    if (amount.isNegative()) {
        isDebit = !isDebit;
        amount = -amount;
    }
    const QString obj = itemClass == 0 ? QStringLiteral("*") : item;
    // The side is part of the key, so debits and credits of one account are not netted.
    // Upper-casing merges codes that differ in case only; the line keeps the first spelling.
    const QString key = (isDebit ? QStringLiteral("D|") : QStringLiteral("C|")) + account.toUpper() + QLatin1Char('|') +
                        currency.toUpper() + QLatin1Char('|') + QString::number(itemClass) + QLatin1Char('|') +
                        obj.toUpper();
    const auto at = m_at.constFind(key);
    if (at != m_at.constEnd()) {
        m_lines[*at].amount += amount;
        return;
    }
    // The size before push_back is the index of the new line, so these two steps must keep their
    // order.
    m_at.insert(key, m_lines.size());
    m_lines.push_back({account, currency, obj, itemClass, isDebit, amount});
}

std::vector<VoucherEntry> ModuleVoucherLines::entries(const QString& summary) const {
    std::vector<VoucherEntry> out;
    out.reserve(m_lines.size());
    for (const bool debit : {true, false}) {
        for (const Line& l : m_lines) {
            if (l.debit != debit)
                continue;
            VoucherEntry e = BlankVoucherEntry;
            e.FExp = summary;
            e.FAcctID = l.account;
            e.FCyID = l.currency;
            e.FExchRate = 1;
            e.FClsID = l.cls == 0 ? Value::null() : Value(l.cls);
            e.FObjID = l.item;
            e.FModule = m_module;
            e.FDebit = debit ? l.amount : Money();
            e.FCredit = debit ? Money() : l.amount;
            e.FFcyAmt = l.amount;
            out.push_back(std::move(e));
        }
    }
    return out;
}

void RepeatSummary(std::vector<VoucherEntry>& entries) {
    // Going forward lets a summary run through several blanks: "A", "", "" becomes "A" three
    // times. A blank first entry stays blank.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].FExp.trimmed().isEmpty())
            entries[i].FExp = entries[i - 1].FExp;
}

QString ModuleVoucherGroup(Db& db, const QString& chosen, bool groupVch, const QString& preferred) {
    if (!groupVch)
        return kNoGroup;
    // The cut comes before the trim, so leading blanks use up part of the four characters.
    const QString word = chosen.left(4).trimmed();
    if (!word.isEmpty())
        return word;
    return DefaultGeneratedGroup(db, preferred);
}

Result<SaveOutcome> SaveModuleVoucher(Db& db, VoucherHeader& header, std::vector<VoucherEntry>& entries) {
    auto number = NextFreeVoucherNumber(db, header.FPeriod, header.FGroup);
    if (!number)
        return number.error();
    header.FNum = *number;
    VoucherWriter writer(db);
    SaveOutcome saved = writer.save({VoucherMode::New, 0, QString(), 0}, header, entries);
    if (!saved.saved())
        return saved;
    auto highest = NextVoucherNumber(db, header.FPeriod, header.FGroup, false);
    if (!highest)
        return highest.error();
    // The larger number is stored, so a voucher numbered below the highest does not lower the
    // maximum: with 13 as the next number and 5 given here, 12 is stored.
    if (auto r = StoreVoucherMaxNumber(db, header.FPeriod, header.FGroup, std::max(*highest - 1, header.FNum)); !r)
        return r.error();
    return saved;
}

QString VoucherMadeText(const QString& group, int number, const QString& kind) {
    const QString word = group.trimmed().isEmpty() ? QString() : group + QStringLiteral("字");
    return common::WrapText(QStringLiteral("已生成了一张") + kind + QStringLiteral("，凭证字号为：") + word +
                                QStringLiteral("第") + QString::number(number) + QStringLiteral("号。"),
                            34);
}

}  // namespace qb::voucher
