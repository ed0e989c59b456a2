/*
 * Checks the boxes of a voucher range dialog one by one, showing a message and moving the focus at
 * the first that fails. The date rule comes from the dialog as a function; ImportDateRefused can
 * serve as that rule, comparing the date with the current period in GLPref.
 */
#include "exchange/voucher_range_boxes.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <QDateEdit>
#include <QLineEdit>

namespace qb::exchange {

namespace {

// The refusal function is called only with a valid date, so it need not test for one.
bool dateAccepted(QDateEdit* box, const char* invalidText, const std::function<bool(QDateEdit*)>& refusedDate) {
    if (!box->date().isValid()) {
        common::ShowInfo(QString::fromUtf8(invalidText));
        box->setFocus();
        return false;
    }
    return !refusedDate(box);
}

// A disabled box passes whatever it holds, and a blank one means no limit. "0", "-3", "12a" and a
// number too large for an int are refused.
bool numberAccepted(QLineEdit* box, const char* refusalText) {
    const QString text = box->text().trimmed();
    if (!box->isEnabled() || text.isEmpty())
        return true;
    bool ok = false;
    if (text.toInt(&ok) > 0 && ok)
        return true;
    common::ShowInfo(QString::fromUtf8(refusalText));
    box->setFocus();
    return false;
}

}  // namespace

bool VoucherRangeBoxesAccepted(QDateEdit* start, QDateEdit* end, QLineEdit* first, QLineEdit* last,
                               const std::function<bool(QDateEdit*)>& refusedDate) {
    // The && chain stops at the first failure, so the user sees one message at a time.
    return dateAccepted(start, "请输入正确的起始日期。", refusedDate) &&
           dateAccepted(end, "请输入正确的截止日期。", refusedDate) &&
           numberAccepted(first, "起始凭证号必须是一个正整数。") && numberAccepted(last, "截止凭证号必须是一个正整数。");
}

bool ImportDateRefused(Db& db, QDateEdit* box, bool wrap, bool byCalendar) {
    auto pref = [&](const char* column, int fallback) {
        // The column name is put into the SQL text because a name cannot be bound as a parameter;
        // pass literals only. The fallback serves when the query fails.
        return int(db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(QLatin1String(column))).valueOr(Value(fallback)).toInt());
    };
    const int year = pref("FCurrYear", 0), current = pref("FCurrPeriod", 1);
    // With period 5 current, a date in period 5 or 6 is accepted; one in period 4 goes on to the
    // choice of message.
    if (db::PeriodOfDate(db, box->date()) >= current)
        return false;
    const int startYear = pref("FStartYear", year), startPeriod = pref("FstartPeriod", 1);
    const QDate started = db::PeriodDate(db, startYear, startPeriod, 1);
    const QString open = QStringLiteral("请选择当前会计期间（%1年第%2期）及以后的日期。").arg(year).arg(current);
    // A set that starts later than the date never had that period: it is
    // not closed, it is before the set.
    const QString text = started.isValid() && box->date() < started
                             ? box->text() + QStringLiteral("早于账套的启用期间（%1年第%2期），不能引入凭证。")
                                                 .arg(startYear)
                                                 .arg(startPeriod) + open
                             : box->text() + (!byCalendar || pref("FPeriodByMonth", 0) != 0
                                                  ? QStringLiteral("已结账，不能引入凭证。")
                                                  : QStringLiteral("日期设置不当，不能引入凭证。")) +
                                   open;
    common::ShowInfo(wrap ? common::WrapText(text, 34) : text);
    box->setFocus();
    return true;
}

}  // namespace qb::exchange
