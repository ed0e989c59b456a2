/*
 * Holds one process-wide callback for each kind of look-up and sends each picker through its own.
 * Registering again replaces the callback. An empty std::function stands for "not registered", so
 * it is tested before each call; calling an empty one would throw.
 */
#include "common/pickers.h"

#include "common/form_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace qb::common {

namespace {

// The static inside the function is built on first use, so registration works even during the
// start-up of other static objects.
CurrencyListFactory& currencyFactory() {
    static CurrencyListFactory f;
    return f;
}
AccountPickerHook& accountHook() {
    static AccountPickerHook h;
    return h;
}
DescriptionPickerHook& descriptionHook() {
    static DescriptionPickerHook h;
    return h;
}
AssetPickerHook& assetHook() {
    static AssetPickerHook h;
    return h;
}

}  // namespace

void SetCurrencyListFactory(CurrencyListFactory factory) { currencyFactory() = std::move(factory); }
void SetAccountPickerHook(AccountPickerHook hook) { accountHook() = std::move(hook); }
void SetDescriptionPickerHook(DescriptionPickerHook hook) { descriptionHook() = std::move(hook); }
void SetAssetPickerHook(AssetPickerHook hook) { assetHook() = std::move(hook); }

bool PickCurrency(QString& code) {
    if (!currencyFactory()) return false;
    std::unique_ptr<CurrencyListWindow> list = currencyFactory()();
    if (!list) return false;
    const QString wanted = code.toUpper();
    for (int row = 0; row < list->rowCount(); ++row) {
        // Only the wanted code is upper-cased, so a row has to hold its code in capitals to match;
        // without a match the list keeps its own selection.
        if (list->rowText(row).left(3).trimmed() == wanted) {
            list->setSelectedRow(row);
            break;
        }
    }
    list->showModal();
    if (list->tag() != QLatin1String("OK") || list->selectedRow() < 0) return false;
    code = list->selectedFirstColumn();
    return true;
}

QString PickStandardDescription() {
    return descriptionHook() ? descriptionHook()() : QString();
}

bool PickAsset(QString& code, std::int16_t mode) {
    return assetHook() ? assetHook()(code, mode) : false;
}

void LookUpAccountIntoBox(QLineEdit* box, QAbstractButton* button) {
    if (!box || !button || !button->isChecked()) return;
    // Released before the picker opens, so the button is up again on every later way out, a
    // cancelled choice included.
    button->setChecked(false);
    box->setFocus();
    QString code = box->text();
    if (!accountHook()) return;
    if (!accountHook()(code, false)) return;
    if (box->isEnabled() && !IsReadOnlyTextBox(box)) box->setText(code);
}

}  // namespace qb::common
