/*
 * Gives the book windows their shared work on the chart of accounts, grid headings, page titles
 * and stepping through vouchers. The functions are independent of each other, except that
 * CurrencyColumnsHeading joins the two heading parts, which must agree column by column. Grid text
 * is passed as cells ended by '|', and grid rows and columns count from 1. Most database reads
 * here fall back to an empty or default answer on failure; RebuildAcctIDList returns its error
 * instead. StepToVoucherRow hands its result on through the global voucher::VoucherToOpen.
 */
#include "books/shell/ledger_helpers.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "books/subledger/subledger_tables.h"
#include "common/app_session.h"
#include "common/coded_list.h"
#include "common/date_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_record.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <optional>

namespace qb::books {

// Creates the list on first use, then empties and refills it, so it can be called again whenever
// the chart has changed. If the insert fails, its error is returned and the list has already been
// emptied.
Result<void> RebuildAcctIDList(Db& db) {
    if (auto r = db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS GLAcctIDList (FAcctID TEXT(15) COLLATE "
                                        "NOCASE PRIMARY KEY, FDetail YESNO)"));
        !r)
        return r.error();
    // The table is this connection's own: no write transaction, which would
    // take the write lock of the account-set file for nothing.
    if (auto r = db.exec(QStringLiteral("DELETE FROM temp.GLAcctIDList")); !r)
        return r.error();
    // In code order an account's sub-accounts follow it directly, so looking at the next code is
    // enough. With 1001, 100101 and 1002, the first four characters after 1001 are "1001", so its
    // FDetail is 0; 100101 is followed by 1002, which differs, so it gets 1. The last account has
    // no next code, and COALESCE makes the NULL a 1.
    auto r = db.exec(QStringLiteral(
        "INSERT INTO temp.GLAcctIDList (FAcctID, FDetail) SELECT FAcctID, "
        "COALESCE(substr(lead(FAcctID) OVER (ORDER BY FAcctID), 1, length(FAcctID)) <> FAcctID COLLATE NOCASE, 1) "
        "FROM main.GLAcct WHERE FAcctID IS NOT NULL"));
    if (!r)
        return r.error();
    return {};
}

void LayoutLedgerCoverPage(const QString& bookName, LedgerGrid& grid, QWidget* window) {
    grid.setBackColor(QColor(255, 255, 255));
    if (window)
        grid.setGeometry(0, grid.y(), window->width(), std::max(0, window->height() - grid.y()));
    // A grid that reports no page size gets these fallbacks. The margins take a tenth of the width
    // and the four columns four fifths, so the table fits: at 11906 the margins are 793 and 396
    // and each column is 2381.
    const int pw = grid.pageWidth() > 0 ? grid.pageWidth() : 11906;
    const int ph = grid.pageHeight() > 0 ? grid.pageHeight() : 16838;
    grid.setLeftMargin(pw / 15);
    grid.setRightMargin(pw / 30);
    grid.setTopMargin(ph / 16);
    QFont title = grid.textLineFont(1);
    title.setUnderline(true);
    grid.setTextLineFont(1, title);
    grid.setTextLineText(1, QStringLiteral("账簿启用表及经管本账簿人员一览表"));
    grid.setTextLineText(2, QString(20, QLatin1Char(' ')));
    grid.setRows(10);
    grid.setCols(4);
    for (int c = 1; c <= 4; ++c) {
        grid.setColWidth(c, pw / 5);
        grid.setColAlignment(c, 2);
    }
    grid.setDefaultRowHeight(300);
    grid.setDefaultRowHeight(ph / 16);
    // The grid shows what its row request answers: the cover's cells.
    const QString name = bookName;
    grid.setRowRequest([name](int row, QString& text, QColor&) {
        static const char* const left[] = {" 用 户 名 称", " 账 簿 名 称", " 账 簿 号 码",
                                           " 账 簿 页 数", " 启 用 日 期", " 经 管 人 员"};
        static const char* const third[] = {" 负 责 人 职 别", " 负 责 人 姓 名", " 主办会计人员职别",
                                            " 主办会计人员姓名"};
        QStringList cells(4);
        // The row tests also keep the table indexes in range: `left` serves rows 1 to 6 and
        // `third` rows 2 to 5. Row 2 pairs the book's name with its caption, row 6 heads the
        // columns below it, and rows 7 to 10 come out as four empty cells.
        if (row >= 1 && row <= 6)
            cells[0] = QString::fromUtf8(left[row - 1]);
        if (row == 2)
            cells[1] = name;
        if (row >= 2 && row <= 5)
            cells[2] = QString::fromUtf8(third[row - 2]);
        if (row == 6) {
            cells[1] = QStringLiteral(" 接 管 日 期");
            cells[2] = QStringLiteral(" 移 交 日 期");
            cells[3] = QStringLiteral(" 附        注");
        }
        text = cells.join(QLatin1Char('|')) + QLatin1Char('|');
    });
    // Reloading comes last, so that the rows are asked from the request just set.
    grid.reloadRows();
}

QString QtyLedgerPageTitle(Db& db, const QString& account, const QString& item1, const QString& item2,
                           const QString& item3, std::int32_t clsId, const QString& item, const QString& suffix,
                           const QString& order) {
    // Tells two cases apart: no value when the account is not found or the read fails, and an
    // empty text when the account exists without a name.
    auto nameOf = [&](const QString& code) -> std::optional<QString> {
        auto v = db.scalar(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"), {code});
        if (!v || v->isEmpty())
            return std::nullopt;
        return v->isMissing() ? QString() : v->toText();
    };
    const auto own = nameOf(account);
    if (!own)
        return QString();
    QString full = *own;
    // Climbs from the account to its root, putting each parent's name in front, until there is no
    // further parent code. A parent that is not found shows as "?" and the climb goes on.
    for (QString code = db::ParentAccountCode(account); !code.isEmpty(); code = db::ParentAccountCode(code)) {
        const auto parent = nameOf(code);
        full = (parent ? *parent : QStringLiteral("?")) + QStringLiteral(" - ") + full;
    }
    // Such an account gets the name path alone; the items, the order and the suffix are not used.
    if (db::IsMultiClassAccount(db, account) == 0)
        return full;
    // Class 0 or an item that is not found gives an empty part, without a dangling " - " in the
    // title.
    auto itemPart = [&](std::int32_t cls, const QString& code) -> QString {
        if (cls == 0)
            return QString();
        auto v = db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                           {Value(cls), code});
        if (!v || v->isEmpty())
            return QString();
        return QStringLiteral(" - ") + v->toText();
    };
    const QString parts[] = {itemPart(1, item1), itemPart(2, item2), itemPart(3, item3), itemPart(clsId, item)};
    // At most four characters count, and they set the sequence: "31" adds the third item and then
    // the first. A character outside 1 to 4 beeps and adds nothing.
    const QString picks = order.trimmed().left(4);
    for (QChar ch : picks) {
        if (ch >= QLatin1Char('1') && ch <= QLatin1Char('4'))
            full += parts[ch.unicode() - '1'];
        else
            common::Ui().beep();
    }
    return full + QLatin1Char(' ') + suffix;
}

void SetDateEditValue(QLineEdit* box, int displayOrder, const QDate& date) {
    const QString text = common::DateEditText(date, displayOrder);
    if (box && !text.isEmpty())
        box->setText(text);
}

QStringList FirstColumnTexts(Db& db, const QString& sql) {
    QStringList out;
    if (auto q = db.prepare(sql)) {
        // A read error ends the loop like the end of the rows, so the caller gets the rows read up
        // to then.
        while (q->next().valueOr(false))
            out << q->getText(0);
    }
    return out;
}

int LedgerAccountKind(Db& db, const QString& account) {
    int kind = 3;
    const QString cash = db::GetPrefOfDatabase(db, 20).toText();
    // Cash is tested before bank, so an account that meets both tests is kind 1. An empty cash
    // setting is skipped and not used as a prefix.
    if (!cash.isEmpty() && db::IsUnderAccount(account, cash))
        kind = 1;
    else if (voucher::IsBankAccount(db, account))
        kind = 2;
    if (auto q = db.prepare(QStringLiteral("SELECT FTrans FROM GLAcct WHERE FAcctID = ?"))) {
        q->bind(1, account);
        // The addition keeps the base kind readable: 4, 5 and 6 are cash, bank and other with
        // business numbers. If the account cannot be read, the kind stays 1 to 3.
        if (q->next().valueOr(false) && q->getBool(0))
            kind += 3;
    }
    return kind;
}

QColor RowColor(int row) {
    // The color is packed as 0xRRGGBB: 0xFFF0E0 splits into 255, 240 and 224.
    const unsigned rgb = common::RowBackColor(row);
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QString LedgerNumberText(const Value& v) {
    if (v.isMissing())
        return QString();
    if (v.type() == Value::Type::Money)
        return v.toMoney().toString(4);
    // Fifteen significant digits drop binary rounding noise, so 0.1 + 0.2 shows as 0.3 and not
    // 0.30000000000000004.
    return QString::number(v.toDouble(), 'g', 15);
}

double LedgerWidthUnit(const LedgerGrid& grid) {
    // A font sized in pixels reports -1 points, hence the fallback: 12 * 9 = 108.
    const double points = grid.bodyFont().pointSizeF();
    return 12 * (points > 0 ? points : 9);
}

// `first` must supply the cells of the 11 leading columns itself, because row 2 skips exactly 11.
// `names` leaves out the base currency, so it holds n - 1 entries.
QString CurrencyColumnsHeading(int row, int n, const QString& first, const QStringList& names) {
    if (row == 1)
        return first + CurrencyBlocksHeading(n, QString::fromUtf8("借方金额"), QString::fromUtf8("贷方金额"));
    return QStringLiteral("|").repeated(11) + CurrencyNamesUnderBlocks(names);
}

// For n = 3 the debit text is "+|" after the caption, one more "+|" and a closing "|", which makes
// three cells; credit is the same. The balance block gets one "+|" more and so has four cells,
// matching the extra empty cell in CurrencyNamesUnderBlocks.
QString CurrencyBlocksHeading(int n, const QString& debit, const QString& credit) {
    QString t = debit + QStringLiteral("+|") + QStringLiteral("+|").repeated(qMax(0, n - 2)) + u'|';
    t += credit + QStringLiteral("+|") + QStringLiteral("+|").repeated(qMax(0, n - 2)) + u'|';
    t += QString::fromUtf8("余额+|") + QStringLiteral("+|").repeated(qMax(0, n - 1)) + u'|';
    return t;
}

QString CurrencyNamesUnderBlocks(const QStringList& names) {
    QString list;
    for (const QString& name : names)
        list += name + u'|';
    list += QString::fromUtf8("本位币|");
    // The lone '|' is an empty cell before the balance currencies. With two names the row has 3 +
    // 3 + 1 + 3 = 10 cells, as many as row 1 has for n = 3.
    return list + list + u'|' + list;
}

// The step is turned into a start, an end and a direction, and one loop serves all four. With 2
// fixed rows and the current row 5, "Prev" looks at rows 4 and 3.
QString StepToVoucherRow(Db& db, LedgerGrid& grid, const QString& step) {
    const int fixed = grid.fixedRows();
    const int last = grid.rows();
    const int cur = grid.currentRow();
    int from = 0, to = 0, by = 1;
    if (step == QLatin1String("First")) {
        from = fixed + 1, to = last, by = 1;
    } else if (step == QLatin1String("Prev")) {
        from = cur - 1, to = fixed + 1, by = -1;
    } else if (step == QLatin1String("Next")) {
        from = cur + 1, to = last, by = 1;
    } else if (step == QLatin1String("Last")) {
        from = last, to = fixed + 1, by = -1;
    } else {
        return step;  // not a step: left unanswered
    }
    for (int r = from; by > 0 ? r <= to : r >= to; r += by) {
        // The bounds matter when the current row lies outside the body: from row 0, "Next" starts
        // at 1 and must pass over the fixed rows.
        if (r <= fixed || r > last || grid.cellText(r, 3).trimmed().isEmpty())
            continue;
        const int period = grid.cellText(r, 1).toInt();
        const QString group = grid.cellText(r, 2);
        const int num = grid.cellText(r, 3).toInt();
        // The check comes before the global or the current row is changed. A refusal ends the
        // step; the loop does not go on to the next voucher.
        if (const QString refused = voucher::ForbiddenVoucherText(db, period, group, num); !refused.isEmpty()) {
            common::ShowInfo(refused);
            return QStringLiteral("Refused");
        }
        voucher::VoucherToOpen.FPeriod = period;
        voucher::VoucherToOpen.FGroup = group;
        voucher::VoucherToOpen.FNum = num;
        grid.setCurrentRow(r);
        return QStringLiteral("OK");
    }
    // The answer follows the direction of the search, so "Last" on a page without vouchers gives
    // "BOF".
    return step == QLatin1String("First") || step == QLatin1String("Next") ? QStringLiteral("EOF")
                                                                           : QStringLiteral("BOF");
}

// Tries at least once, as the time is tested after the delete. It stops on success, on an error
// that is not a lock, or when over 3000 ms have passed, and the caller is not told which. The
// calling thread is blocked meanwhile.
void DeleteScratchLinesPatiently(Db& scratch, std::int32_t key) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        auto r = DeleteSubLedgerRows(scratch, key);
        if (r || timer.elapsed() > 3000 || !DbErrc::isLock(r.error().code))
            break;
        common::Ui().beep();
        QThread::msleep(100);
    }
}

void ShowQueryRowCount(std::int64_t rows) {
    common::SetStatusText(QString::fromUtf8("查询完毕，共") + QString::number(rows) + QString::fromUtf8("条记录"));
}

}  // namespace qb::books
