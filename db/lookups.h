#pragma once
// Lookups over the base data of an account set (item classes, items,
// currencies) and the two modal pickers that let the user choose an account
// from the account tree or an item from the item list.
//
// The pickers' windows belong to the base-data module, which sits above this
// one: it registers them here as factories of the small interfaces below, so
// the rules of the pickers stay free of widgets and tests can drive them with
// fakes.

#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qb {
class Db;
}

namespace qb::db {

// FClsName of the class, trimmed; "" when the class does not exist.
QString GetItemClassName(Db& db, std::int32_t classId);
// FObjName of the item; "" when the item does not exist.
QString GetItemName(Db& db, std::int32_t classId, const QString& itemCode);
// Whether a typed item code may be used: "*" gives acceptStar; a blank or
// missing code false; a deleted item false unless allowDeleted; with
// detailOnly an item that has sub-items false.
bool GetItemStatus(Db& db, std::int32_t classId, const QString& itemCode, bool allowDeleted,
                   bool acceptStar, bool detailOnly);

// One entry of a coded list or combo: shown as the name padded to the
// list's width followed by the code (common/coded_list.h).
struct CodedEntry {
    QString name;
    QString code;
    std::int32_t data = 0;
};

inline constexpr char kAllItemsText[] = "(全部)";
inline constexpr char kCompositeBaseText[] = "(综合本位币)";
inline constexpr char kAllCurrenciesText[] = "(所有币别)";

// Currency combo item data.
enum CurrencyEntryKind : std::int32_t {
    kBaseCurrencyEntry = 0,
    kOtherCurrencyEntry = 1,
    kCompositeEntry = 2,      // every currency converted to the base currency
    kAllCurrenciesEntry = 3,
};

// What a list shows when its rows could not be read (another workstation's
// lock that outlasted the retries, a damaged file): the error, never a list
// cut short.
inline constexpr char kListReadFailedText[] = "读取数据时发生错误，列表未能完整显示，请稍后重试。";

// The list readers below give the read's error instead of the rows read up
// to it.
//
// The items of a class in code order (the class's "*" row never), for the
// 60-byte item lists: with addAll first "(全部)" with the code "*".  Class 0
// gives nothing.
Result<std::vector<CodedEntry>> ItemListEntries(Db& db, std::int32_t classId, bool addAll,
                                                bool includeDeleted, bool detailOnly,
                                                bool firstLevelOnly);
// The currencies for the 40-byte currency combo: the base currency first
// (data 0), every other currency in table order (data 1), then, while there
// is more than one currency, "(综合本位币)" (data 2) and "(所有币别)" (data 3)
// when asked for.  The row "*" never shows.
Result<std::vector<CodedEntry>> CurrencyEntries(Db& db, const QString& baseCurrency,
                                                bool addComposite, bool addAllCurrencies);
// The item classes by id (name, data = id), class 0 only when asked for.
Result<std::vector<CodedEntry>> ItemClassEntries(Db& db, bool includeClass0);

// ---- Pickers --------------------------------------------------------------

// Busy flags of the pickers: a picker already open refuses a nested call.
struct PickerBusyFlags {
    bool accountPicker = false;
    bool itemOfClassPicker = false;
    bool itemPicker = false;       // the item picker of the budget windows
    QString lastAccountCode;      // the last account chosen in the account picker
};
extern PickerBusyFlags PickerState;

// The text typed when the account picker was called; the helper-code list
// reads it.
extern QString AccountPickerTypedText;
// Set by the account and item lists when they load: 1 means the picker's
// window is dropped after each use, 0 (large charts and classes) that it is
// kept for the next use.
extern std::int16_t UnloadAccountPicker;
extern std::int16_t UnloadItemPicker;
// Set by the voucher entry window: -1 in PickerFromVoucher makes the item
// picker open its add-item editor at once (with PickerTypedCode as the new
// item's code); PickerPattern ("*text*") limits the items of PickerClassId
// to those whose name matches; PickerFilterChanged forces a kept item list
// to be built anew.
extern std::int16_t PickerFromVoucher;
extern QString PickerTypedCode;
extern QString PickerPattern;
extern std::int32_t PickerClassId;
extern bool PickerFilterChanged;

// The chart-of-accounts list as the account picker drives it.
class AccountListWindow {
public:
    virtual ~AccountListWindow() = default;
    // The code the tree opens positioned on (the tree's tag).
    virtual void setTreeTag(const QString& code) = 0;
    virtual void showModal() = 0;
    // "OK" after the user confirmed a choice.
    virtual QString tag() const = 0;
    // The code of the selected node; "" when no node is selected.
    virtual QString selectedNodeTag() const = 0;
};

// The item list as the item picker drives it.
class ItemListWindow {
public:
    virtual ~ItemListWindow() = default;
    virtual void setClassID(std::int32_t classId) = 0;   // the tab it opens on
    virtual std::int32_t currClassID() const = 0;        // the class of the selected tab
    virtual void setObjectID(const QString& code) = 0;   // the code to stand on
    virtual QString objectID() const = 0;                // the chosen code
    virtual void setNeedDetailObj(bool detailOnly) = 0;
    virtual void setTag(const QString& tag) = 0;         // "SEL" before showing
    virtual QString tag() const = 0;                     // "OK" after a choice
    virtual void setOkCaption(const QString& caption) = 0;
    // Adds an item of the current class through its editor and refreshes.
    virtual void addObject() = 0;
    virtual void repaintNow() = 0;
    virtual void showModal() = 0;
};

using AccountListWindowFactory = std::function<std::unique_ptr<AccountListWindow>(Db&)>;
using ItemListWindowFactory = std::function<std::unique_ptr<ItemListWindow>(Db&)>;
// Installed by the base-data module at start; each call drops a kept window.
void SetAccountListWindowFactory(AccountListWindowFactory factory);
void SetItemListWindowFactory(ItemListWindowFactory factory);
// Drops the windows kept between uses; call before the account set closes.
void ReleasePickerWindows();

// Lets the user choose an account.  With detailOnly a non-blank code first
// moves to the nearest detail account at or after it (before it when none
// follows).  The list opens on that code, on the account whose helper code it
// is, or on the last account chosen.  True and the chosen code when the user
// confirms; false otherwise (code as proposed), and at once when the picker
// is already open or no list window is installed.
bool PickAccount(Db& db, QString& code, bool& detailOnly);

// Lets the user choose an item of a class.  The code first moves to the
// nearest item code of the class at or after it (before it when none
// follows).  True and the chosen code when the user confirms.
bool PickItemOfClass(Db& db, std::int32_t classId, QString& code, bool& needDetailItem);

}  // namespace qb::db
