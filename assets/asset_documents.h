#pragma once
// Small services of the fixed-asset ledger: deleting a change document with
// what hangs on it, finding an asset by code or name, the card print layout.

#include <QString>
#include <array>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::assets {

// Change types of FAVch.
namespace ChangeType {
constexpr int Addition = 0;
constexpr int Other = 2;
constexpr int Reduction = 10;
}  // namespace ChangeType

// The document's name in messages: "固定资产" + the kind ("增加", "减少",
// "其它变动") + "第" + number + "号资料".
QString ChangeDocumentName(int type, int number);

// Whether a row of the document is posted (false when it cannot be read).
bool ChangeDocumentPosted(Db& db, int period, int type, int number);

// Deletes the change document (period, type, number) in one transaction
// under the key lock: its vouchers (DeleteVoucher, nested), its rows and
// those of its four split tables.  Deleting an other change also deletes
// the same asset's reduction of the period; deleting an addition also
// deletes the assets it added while they are new in the period (cards,
// balances, splits, accessories and their other documents with their
// vouchers).  A voucher that may not go
// (posted, checked) rolls everything back; false then, with its message.
// A document that does not exist deletes nothing and gives true.  A posted
// document is in the books and is refused, with its message (also one
// posted by another workstation since the journal listed it).
bool DeleteAssetChangeDocument(Db& db, int period, int type, int number);

// The code of the asset whose code or name is the text; "" when none.
QString FindAssetId(Db& db, const QString& text);

// The settings of the asset-card print layout (the 22nd is never read).
using CardPrintLayout = std::array<std::int16_t, 22>;
// The layout the card-print dialog starts from.
CardPrintLayout DefaultCardPrintLayout();
// Copies the 21 settings the card print uses.
void CopyCardPrintLayout(CardPrintLayout& destination, const CardPrintLayout& source);

}  // namespace qb::assets
