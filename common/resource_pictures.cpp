/*
 * Tries the two file endings of a picture kind in order and returns the first resource that exists
 * and loads, or a null pixmap.
 */
#include "common/resource_pictures.h"

#include <QFile>

namespace qb::common {

QPixmap LoadResourcePicture(const QString& name, std::int32_t kind) {
    static const char* const bitmapEndings[] = {".png", ".bmp"};
    static const char* const iconEndings[] = {".ico", ".png"};
    static const char* const cursorEndings[] = {".cur", ".png"};
    const char* const* endings = nullptr;
    switch (kind) {
    case PictureKind::Bitmap: endings = bitmapEndings; break;
    case PictureKind::Icon: endings = iconEndings; break;
    case PictureKind::Cursor: endings = cursorEndings; break;
    default: return {};
    }
    if (name.isEmpty())
        return {};
    for (int i = 0; i < 2; ++i) {
        const QString path = QStringLiteral(":/pictures/") + name + QLatin1String(endings[i]);
        if (QFile::exists(path)) {
            QPixmap picture;
            // A file that exists but fails to load does not end the search, so a .png can still
            // stand in for an .ico.
            if (picture.load(path))
                return picture;
        }
    }
    return {};
}

}  // namespace qb::common
