/*
 * Fills Qt combo and list boxes with coded texts and finds items again by code or by numeric data.
 * The adding functions put name and code into the item text and the optional number into the
 * item's data. Readers first settle the index through resolve, then cut the text at the 40-byte or
 * 60-byte column. An item must therefore be read with the width it was added with.
 */
#include "common/coded_list_widgets.h"

#include "common/coded_list.h"

#include <QComboBox>
#include <QListWidget>
#include <limits>

namespace qb::common {
namespace {

QVariant dataOf(std::optional<std::int32_t> itemData) {
    return itemData ? QVariant(*itemData) : QVariant();
}

// A negative index becomes the current one, which Qt reports as -1 when nothing is current.
// resolve(-1, 2, 5) gives 2, resolve(7, 2, 5) gives -1.
int resolve(int index, int current, int count) {
    const int i = index < 0 ? current : index;
    return i >= 0 && i < count ? i : -1;
}

QString comboText(const QComboBox* combo, int index) {
    if (!combo) return QString();
    const int i = resolve(index, combo->currentIndex(), combo->count());
    return i < 0 ? QString() : combo->itemText(i);
}

QString listText(const QListWidget* list, int index) {
    if (!list) return QString();
    const int i = resolve(index, list->currentRow(), list->count());
    return i < 0 ? QString() : list->item(i)->text();
}

bool sameCode(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Compares in 64 bits, so a larger stored number is not cut down to match id. An item without data
// matches no id, not even 0.
bool dataEquals(const QVariant& v, std::int32_t id) {
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return v.isValid() && ok && n == id;
}

bool isSeparator(const QString& text) { return text.startsWith(QLatin1Char('-')); }

}  // namespace

void AddComboItem(QComboBox* combo, const QString& name, const QString& code,
                  std::optional<std::int32_t> itemData) {
    // addItem stores its data argument under Qt::UserRole, the role the readers ask for through
    // kItemDataRole.
    if (combo) combo->addItem(ComboItemText(name, code), dataOf(itemData));
}

void AddItemListEntry(QComboBox* combo, const QString& name, const QString& key,
                      std::optional<std::int32_t> itemData) {
    if (combo) combo->addItem(ItemListText(name, key), dataOf(itemData));
}

void AddItemListEntry(QListWidget* list, const QString& name, const QString& key,
                      std::optional<std::int32_t> itemData) {
    if (!list) return;
    // Passing the list to the constructor inserts the item and makes the list its owner.
    auto* item = new QListWidgetItem(ItemListText(name, key), list);
    if (itemData) item->setData(kItemDataRole, *itemData);
}

QString ComboItemCode(const QComboBox* combo, int index) {
    return ComboTextCode(comboText(combo, index));
}

QString ComboItemName(const QComboBox* combo, int index) {
    return ComboTextName(comboText(combo, index));
}

void SelectComboByCode(QComboBox* combo, const QString& code) {
    if (!combo) return;
    for (int i = 0; i < combo->count(); ++i) {
        // A text of 40 bytes or fewer has an empty code, so an empty `code` selects the first such
        // item.
        if (sameCode(ComboTextCode(combo->itemText(i)), code)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

std::int16_t GetComboItemData(const QComboBox* combo, int index) {
    if (!combo) return 0;
    const int i = resolve(index, combo->currentIndex(), combo->count());
    if (i < 0) return 0;
    bool ok = false;
    const qlonglong n = combo->itemData(i, kItemDataRole).toLongLong(&ok);
    // Checked before narrowing: 40000 gives 0 instead of wrapping to -25536.
    if (!ok || n < std::numeric_limits<std::int16_t>::min() ||
        n > std::numeric_limits<std::int16_t>::max())
        return 0;
    return std::int16_t(n);
}

QString ListItemKey(const QComboBox* combo, int index) {
    return ItemListTextKey(comboText(combo, index));
}

QString ListItemKey(const QListWidget* list, int index) {
    return ItemListTextKey(listText(list, index));
}

void SelectItemListByCode(QComboBox* combo, const QString& key) {
    if (!combo) return;
    for (int i = 0; i < combo->count(); ++i) {
        // Expects entries from AddItemListEntry; on texts from AddComboItem this would lose the
        // first 20 bytes of the code.
        if (sameCode(ItemListTextKey(combo->itemText(i)), key)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void SelectItemListByCode(QListWidget* list, const QString& key) {
    if (!list) return;
    for (int i = 0; i < list->count(); ++i) {
        if (sameCode(ItemListTextKey(list->item(i)->text()), key)) {
            list->setCurrentRow(i);
            return;
        }
    }
}

void SelectByItemData(QComboBox* combo, std::int32_t id) {
    if (!combo) return;
    for (int i = 0; i < combo->count(); ++i) {
        if (!isSeparator(combo->itemText(i)) && dataEquals(combo->itemData(i, kItemDataRole), id)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}

void SelectByItemData(QListWidget* list, std::int32_t id) {
    if (!list) return;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (!isSeparator(item->text()) && dataEquals(item->data(kItemDataRole), id)) {
            list->setCurrentRow(i);
            return;
        }
    }
    // Current row and selection are separate states in a QListWidget, so the highlight is cleared
    // as well.
    list->setCurrentRow(-1);
    list->clearSelection();
}

}  // namespace qb::common
