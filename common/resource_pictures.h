#pragma once
// Pictures built into the program as Qt resources: window title pictures
// ("TITLEBAR", "PAY_SUMMARY", "CT_TRIAL_BAL"), arrows ("ARROW_FA_01") and the
// program icon ("ACorvane", an icon).  A resource named N of kind k lives at
// ":/pictures/N" with one of the kind's file endings.

#include <QPixmap>
#include <QString>
#include <cstdint>

namespace qb::common {

namespace PictureKind {
constexpr std::int32_t Bitmap = 0;
constexpr std::int32_t Icon = 1;
constexpr std::int32_t Cursor = 2;
}  // namespace PictureKind

// The picture of that resource; a null pixmap, without a message, when the
// program carries no such resource (or the kind is unknown).
QPixmap LoadResourcePicture(const QString& name, std::int32_t kind);

}  // namespace qb::common
