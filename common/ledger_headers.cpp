#include "common/ledger_headers.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/profile/settings_store.h"
#include "common/product.h"

#include <QDateTime>
#include <QVariant>
#include <functional>

namespace qb::common {

namespace {

QString Setting(const char* key) {
    return GetSetting(QString::fromUtf8(kPrintSettingsApp), QString::fromUtf8(kPrintSettingsSection),
                      QString::fromUtf8(key));
}

void SaveSettingText(const char* key, const QString& value) {
    SaveSetting(QString::fromUtf8(kPrintSettingsApp), QString::fromUtf8(kPrintSettingsSection),
                QString::fromUtf8(key), value);
}

}  // namespace

namespace {

// The walk both headers share: one caption after the other into the columns
// from 1, "+" runs merged across on `row` where they end; `spanDown` merges
// a caption down (its mark chopped) and tells whether it did.
QString FillHeader(LedgerGrid& ledger, int row, const QString& captions,
                   const std::function<bool(QString& caption, int col)>& spanDown) {
    if (captions.isEmpty())
        return captions;
    const QChar separator = captions.back();
    const QStringList list = captions.left(captions.size() - 1).split(separator);
    if (ledger.cols() < list.size())
        ledger.setCols(int(list.size()));

    QString result;
    int runStart = 0;
    int col = 1;
    for (QString caption : list) {
        if (spanDown(caption, col)) {
        } else if (caption.endsWith(QLatin1Char('+'))) {
            caption.chop(1);
            if (runStart == 0)
                runStart = col;
        } else if (runStart != 0) {
            ledger.merge(row, runStart, row, col);
            runStart = 0;
        }
        result += caption + separator;
        ++col;
    }
    return result;
}

}  // namespace

QString FillTwoRowHeader(LedgerGrid& ledger, int row, const QString& captions) {
    if (captions.isEmpty())
        return captions;
    ledger.unmergeAll();
    return FillHeader(ledger, row, captions, [&](QString& caption, int col) {
        if (!caption.endsWith(QLatin1Char('$')))
            return false;
        caption.chop(1);
        if (ledger.fixedRows() < row + 1)
            ledger.setFixedRows(row + 1);
        ledger.merge(row, col, row + 1, col);
        return true;
    });
}

QString FillThreeRowHeader(LedgerGrid& ledger, int row, const QString& captions) {
    return FillHeader(ledger, row, captions, [&](QString& caption, int col) {
        const int top = caption.endsWith(QLatin1Char('$')) ? 1 : caption.endsWith(QLatin1Char('%')) ? 2 : 0;
        if (top == 0)
            return false;
        caption.chop(1);
        ledger.merge(top, col, 3, col);
        return true;
    });
}

QString GetColumnCaption(LedgerGrid& ledger, int col) {
    const int fixed = ledger.fixedRows();
    if (fixed == 1) {
        ledger.setRow(1);
        ledger.setCol(col);
        return ledger.text();
    }
    if (fixed > 2)
        return QString();
    int c = col;
    ledger.setRow(1);
    ledger.setCol(c);
    QString upper = ledger.text().trimmed();
    while (upper.isEmpty() && c > 1) {
        ledger.setCol(--c);
        upper = ledger.text().trimmed();
    }
    ledger.setRow(2);
    ledger.setCol(col);
    return upper + ledger.text().trimmed();
}

void GroupRowLines(LedgerGrid& ledger, int first, int last, int n) {
    if (n < 1)
        n = 1;
    if (first < ledger.fixedRows())
        first = ledger.fixedRows() + 1;
    if (last < ledger.fixedRows())
        last = ledger.rows();
    for (int row = first; row < last; ++row)
        ledger.setRowHideHorzLine(row, (row - first) % n + 1 != n);
    ledger.setRowHideHorzLine(last, false);
}

void SetLedgerFooter(LedgerGrid& ledger, std::int16_t kind) {
    ledger.setBackColor(Qt::white);
    const QString user = CurrentSession.userName;
    const QString tail = QStringLiteral("        |【") + ProductName() + QStringLiteral("】");
    if (kind == 0)
        ledger.setTextLineText(6, QStringLiteral("||操作员：") + user + tail);
    else if (kind == 1)
        ledger.setTextLineText(6, QStringLiteral("批准：|审核：|操作员：") + user + tail);
    else
        ledger.setTextLineText(6, QString());
}

namespace {

// Each grid remembers its window's own footer and the footer it printed
// last: the user's footer is one text for every window, but the window's
// footer is the grid's own, so switching the user's footer off gives every
// window back its own.
constexpr char kOwnFooter[] = "qbOwnFooter";
constexpr char kPrintedFooter[] = "qbPrintedFooter";

}  // namespace

void ApplyPrintFooter(LedgerGrid& ledger) {
    const bool own = Setting("自定义表尾").toDouble() != 0;
    const QString stored = Setting("表尾");
    const QString current = ledger.textLineText(6);
    // Line 6 is the window's own footer unless it is the one printed last
    // (the window has not set its footer again since).
    const QVariant printed = ledger.property(kPrintedFooter);
    if (!printed.isValid() || printed.toString() != current) {
        ledger.setProperty(kOwnFooter, current);
        if (stored != current)
            SaveSettingText("原表尾", current);
    }
    const QString footer = own ? stored : ledger.property(kOwnFooter).toString();
    ledger.setTextLineText(6, footer);
    ledger.setProperty(kPrintedFooter, footer);
    const QDateTime now = QDateTime::currentDateTime();
    ledger.setTextLineText(7, QStringLiteral("|打印时间：") + FormatDate(now.date()) + QLatin1Char(' ') +
                                  now.time().toString(QStringLiteral("hh:mm:ss")));
}

}  // namespace qb::common
