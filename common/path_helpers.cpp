/*
 * Splits paths purely as text, at the last separator that one backward scan finds, and cuts
 * extensions at dots; only FileExists asks the file system. FolderOfPath and FileNameOfPath cut at
 * the same index, so folder plus name gives back the whole path.
 */
#include "common/path_helpers.h"

#include "common/text_helpers.h"

#include <QFileInfo>

namespace qb::common {
namespace {

qsizetype lastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')) return i;
    }
    return -1;
}

}  // namespace

QString FolderOfPath(const QString& path) {
    const qsizetype sep = lastSeparator(path);
    return sep < 0 ? QString() : path.left(sep + 1);
}

QString FileNameOfPath(const QString& path) {
    const qsizetype sep = lastSeparator(path);
    return sep < 0 ? path : path.mid(sep + 1);
}

QString StripFileExtension(const QString& path) {
    QString trimmed = path;
    while (!trimmed.isEmpty() && trimmed.back() == QLatin1Char(' ')) trimmed.chop(1);
    if (IsBlank(trimmed)) return QString();
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    // In "C:\a.b\file" the last dot (index 4) lies before the last separator (index 6), so nothing
    // is cut.
    if (dot < 0 || dot < lastSeparator(trimmed)) return trimmed;
    return trimmed.left(dot);
}

QString TextBeforeLastDot(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

QString TextBeforeFirstDot(const QString& text) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

bool FileExists(const QString& path) {
    // A name with a wildcard counts as a pattern and is refused before the disk is asked, even
    // where the file system allows such names.
    if (path.isEmpty() || path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

}  // namespace qb::common
