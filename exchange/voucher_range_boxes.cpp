#include "exchange/voucher_range_boxes.h"

#include "common/messages.h"

#include <QDateEdit>
#include <QLineEdit>

namespace qb::exchange {

namespace {

bool dateAccepted(QDateEdit* box, const char* invalidText, const std::function<bool(QDateEdit*)>& refusedDate) {
    if (!box->date().isValid()) {
        common::ShowInfo(QString::fromUtf8(invalidText));
        box->setFocus();
        return false;
    }
    return !refusedDate(box);
}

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
    return dateAccepted(start, "请输入正确的起始日期。", refusedDate) &&
           dateAccepted(end, "请输入正确的截止日期。", refusedDate) &&
           numberAccepted(first, "起始凭证号必须是一个正整数。") && numberAccepted(last, "截止凭证号必须是一个正整数。");
}

}  // namespace qb::exchange
