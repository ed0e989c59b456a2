#pragma once
// The two code tables of the fixed assets: the categories (FAGroup, with a
// usual depreciation method and salvage rate) and the change methods
// (FAAlter, the ways an asset enters or leaves the books, with the counter
// account, voucher word and summary of the change's voucher).  The rules of
// saving and deleting; the list and editor windows call them.

#include "platform/result.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// The change type in progress (0 addition, 10 reduction, 2 other change);
// 0 until the change documents set it.  The change-method list opens on
// the reduction methods for 10, else on the addition methods.
extern int FAChangeType;

// While the change journal enters an addition document, the asset picker
// keeps its category list fixed and lists the assets added this period.
extern bool AddingAssetDocument;

// The names of the depreciation methods, by their code.
QStringList DepreciationMethodNames();
// The use statuses of an asset in the order of their codes, 1 使用中 to
// 4 经营性租出.
QStringList UseStatusNames();

struct Category {
    int id = 0;
    QString name;
    int method = 1;       // FDeprMethod
    int salvageRate = 0;  // hundredths of a percent
};

Result<std::vector<Category>> ReadCategories(Db& db);

// What a save came to: refused with the message (and the field to correct),
// or stored under `id`.
struct CodeSave {
    bool saved = false;
    QString message;
    QString field;  // the object name of the box to focus
    int id = 0;
};

// Stores the category `editing` (0, or a category no longer there: a new
// one).  The rate is typed in percent and kept in hundredths (a half to the
// even neighbour).  Refused: a name over 20 bytes, a blank name, a name
// another category has.
Result<CodeSave> SaveCategory(Db& db, int editing, const QString& name, int method, double ratePercent);

enum class DeleteEnd { Deleted, Missing, InUse };

// Deletes the category unless an asset card, a balance row or a change
// document (posted or not) still names it.
Result<DeleteEnd> DeleteCategory(Db& db, int id);

struct ChangeMethod {
    int id = 0;
    QString name;
    int mode = 0;  // 0 addition, 1 reduction
    QString account;
    QString group;
    QString summary;
};

// The methods of the mode, in table order.
Result<std::vector<ChangeMethod>> ReadChangeMethods(Db& db, int mode);
Result<std::optional<ChangeMethod>> ReadChangeMethod(Db& db, int id);

// The account proposed to "接受捐赠": the code of the account named
// "待转资产价值" when it is a positive number; "" otherwise.
QString DonationDefaultAccount(Db& db);

// Stores the method `editing` (0 or gone: a new one of `mode`; an edited
// method keeps its mode).  Refused, in this order: no name; no voucher word
// in a set with voucher words (without them a blank word becomes four
// blanks); a word of five characters or more; no summary; a name another
// method has; an account that does not exist or is not a detail account.
Result<CodeSave> SaveChangeMethod(Db& db, int editing, int mode, const QString& name, const QString& account,
                                  const QString& group, const QString& summary);

// Deletes the method unless an asset card or a change document names it.
Result<DeleteEnd> DeleteChangeMethod(Db& db, int id);

}  // namespace qb::assets
