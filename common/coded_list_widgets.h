#pragma once
// Coded items in Qt list widgets (QComboBox, QListWidget): adding them in the
// byte layout of coded_list.h and reading them back.  An item's numeric data
// (the old ItemData: a class id, an account id) is kept in kItemDataRole.
//
// Index arguments below 0 mean the current item.  Readers give "" or 0 when
// there is no such item; nothing here throws or asserts on a bad index.

#include "platform/qt_fwd.h"

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>

namespace qb::common {

inline constexpr int kItemDataRole = Qt::UserRole;

// Appends name + blanks + code (40-byte combo layout), with optional data.
void AddComboItem(QComboBox* combo, const QString& name, const QString& code,
                  std::optional<std::int32_t> itemData = std::nullopt);
// Appends name + blanks + key (60-byte item-list layout).
void AddItemListEntry(QComboBox* combo, const QString& name, const QString& key,
                      std::optional<std::int32_t> itemData = std::nullopt);
void AddItemListEntry(QListWidget* list, const QString& name, const QString& key,
                      std::optional<std::int32_t> itemData = std::nullopt);

// The code of a combo item (text from byte 41 on) and its name (first 40
// bytes, trimmed).
QString ComboItemCode(const QComboBox* combo, int index = -1);
QString ComboItemName(const QComboBox* combo, int index = -1);
// Makes current the first item whose code equals `code` without regard to
// case; leaves the current item alone when none does.
void SelectComboByCode(QComboBox* combo, const QString& code);
// The item's data as a 16-bit value; 0 when missing, not a number or outside
// the 16-bit range.
std::int16_t GetComboItemData(const QComboBox* combo, int index = -1);

// The key of an item-list entry (text from byte 61 on).
QString ListItemKey(const QComboBox* combo, int index = -1);
QString ListItemKey(const QListWidget* list, int index = -1);
// As SelectComboByCode, on the 60-byte key.
void SelectItemListByCode(QComboBox* combo, const QString& key);
void SelectItemListByCode(QListWidget* list, const QString& key);

// Makes current the first item whose data equals id and whose text does not
// begin with "-" (separator lines carry their group's id); when none does,
// nothing is current afterwards.
void SelectByItemData(QComboBox* combo, std::int32_t id);
void SelectByItemData(QListWidget* list, std::int32_t id);

}  // namespace qb::common
