#pragma once
// The impairment panel of the advanced options: which controls the two
// account boxes unlock, and the upgrade that gives every card without an
// impairment account that account, its counter account and the impairment
// rows its periods lack.

#include "platform/result.h"

#include <QDate>
#include <QString>

namespace qb {
class Db;
}

namespace qb::app {

// A card counts as lacking its impairment account when FACard.FDevalueAcID
// is Null or blank: the upgrade that added the column gave the cards of the
// time an empty text.
struct ImpairmentPanel {
    bool counterShown = false;      // "默认减值准备对方科目：", its box and picker
    bool autoUpgradeShown = false;  // "自动升级固定资产卡片"
};
ImpairmentPanel CheckImpairmentAccounts(Db& db, const QString& impairmentAccount,
                                        const QString& counterAccount);

// The upgrade itself, in one transaction: each card that lacks its
// impairment account gets it; its department splits take the impairment
// rate from the depreciation rate; each period (and each change document)
// with expense splits but no impairment split gets one on the counter account
// at 100 %; blank formula types of its balance rows are filled from the card.
// Progress "正在升级固定资产卡片..." counts the cards.  Any failure rolls
// everything back.  Returns the number of cards upgraded.
Result<int> UpgradeCardsForImpairment(Db& db, const QString& impairmentAccount,
                                      const QString& counterAccount);

// The OK of the dialog with "自动升级固定资产卡片" ticked: asks (No preset),
// goes on only when the account is GLPref FDevalueAc, runs the upgrade under
// the wait cursor and reports "升级固定资产卡片成功！" or the failure.
void RunCardUpgrade(Db& db, const QString& impairmentAccount, const QString& counterAccount);

inline constexpr char kCardUpgradeDoneText[] = "升级固定资产卡片成功！";
inline constexpr char kCardUpgradeFailedText[] = "对不起，固定资产卡片升级错误，您必须手工自己变动卡片！";
inline constexpr char kCardUpgradeProgressText[] = "正在升级固定资产卡片...";

}  // namespace qb::app
