#include "common/app_session.h"

namespace qb::common {

AppSession CurrentSession;

QString DateFormatFor(int order, const QString& separator) {
    switch (order) {
    case 1: return QStringLiteral("dd") + separator + QStringLiteral("mm") + separator + QStringLiteral("yyyy");
    case 2: return QStringLiteral("mm") + separator + QStringLiteral("dd") + separator + QStringLiteral("yyyy");
    default: return QStringLiteral("yyyy") + separator + QStringLiteral("mm") + separator + QStringLiteral("dd");
    }
}

void InitDateSettings(AppSession& session, const QLocale& given) {
    // The C locale is no user's regional setting (a bare machine, a
    // container): it would give day-month-year with a blank between.  The
    // program's own Chinese convention stands in for it.
    const QLocale locale = given.language() == QLocale::C ? QLocale(QLocale::Chinese, QLocale::China) : given;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype y = format.indexOf(QLatin1Char('y'));

    int order = 3;
    if (d >= 0 && m >= 0 && y >= 0) {
        if (d < m && m < y)
            order = 1;
        else if (m < d && d < y)
            order = 2;
    }

    // The separator is what stands between the first field and the second.
    QString separator;
    const qsizetype first = std::min({d < 0 ? format.size() : d, m < 0 ? format.size() : m,
                                      y < 0 ? format.size() : y});
    qsizetype i = first;
    while (i < format.size() && format.at(i) == format.at(first)) ++i;
    while (i < format.size() && !QStringLiteral("dMy").contains(format.at(i))) separator += format.at(i++);
    separator.remove(QLatin1Char('\''));  // quoted literals in Qt formats
    if (separator.size() != 1) separator = QStringLiteral("/");

    session.dateOrder = order;
    session.dateSeparator = separator;
    session.dateFormat = DateFormatFor(order, separator);
}

}  // namespace qb::common
