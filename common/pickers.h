#pragma once
// The one road to the shared look-up windows of other modules: a currency,
// a standard voucher description, an account, a fixed asset.  Each picker
// loads the window, presets it, shows it modally, reads the choice back and
// drops it.  The windows live in modules above this one, which register them
// here when the program starts; an unregistered picker gives no choice.

#include "platform/qt_fwd.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace qb::common {

// The currency list as PickCurrency drives it.  A row's first three
// characters are the currency code.
class CurrencyListWindow {
public:
    virtual ~CurrencyListWindow() = default;
    virtual int rowCount() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual int selectedRow() const = 0;  // -1 when none
    virtual void setSelectedRow(int row) = 0;
    virtual QString selectedFirstColumn() const = 0;
    virtual void showModal() = 0;
    virtual QString tag() const = 0;  // "OK" when the user confirmed
};
using CurrencyListFactory = std::function<std::unique_ptr<CurrencyListWindow>()>;
void SetCurrencyListFactory(CurrencyListFactory factory);

// The account picker (detail-only flag), the standard-description picker
// (the chosen text; "" when cancelled) and the asset picker (code in and out,
// mode), as their modules register them.
using AccountPickerHook = std::function<bool(QString& code, bool detailOnly)>;
using DescriptionPickerHook = std::function<QString()>;
using AssetPickerHook = std::function<bool(QString& code, std::int16_t mode)>;
void SetAccountPickerHook(AccountPickerHook hook);
void SetDescriptionPickerHook(DescriptionPickerHook hook);
void SetAssetPickerHook(AssetPickerHook hook);

// True and the chosen code when the user confirms a currency; the list opens
// on the row whose code equals the given code in upper case.
bool PickCurrency(QString& code);
// The chosen description; "" when cancelled.
QString PickStandardDescription();
// True and the chosen asset code when confirmed.
bool PickAsset(QString& code, std::int16_t mode);

// For a look-up button beside an account box that stays pressed when
// clicked: acts only while the button is checked, releases it, focuses the
// box and opens the account picker on its text; a confirmed code is written
// into the box only while the box is enabled and not read-only.
void LookUpAccountIntoBox(QLineEdit* box, QAbstractButton* button);

}  // namespace qb::common
