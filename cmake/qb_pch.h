// Prefix header shared by every target: the Qt core headers that nearly
// every file includes.  Widgets headers stay out so logic files do not
// silently depend on them.
#pragma once
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QVariant>
#include <QList>
#include <QHash>
#include <QMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
