#pragma once
// GLOptions: the open-ended list of named, typed options of an account set.
// One row per option: the name (compared without regard to case), a type
// code, one value column per type and a description.  A release adds
// switches here without changing the schema: the upgrade registers every
// option the release knows with its default (RegisterDefaultOptions), which
// never touches an option that is already there.
//
// A file not yet upgraded to the release that knows an option has no row for
// it: GetOption gives Empty, which callers treat as false, 0 or "".

#include "platform/value.h"

#include <QString>
#include <span>

namespace qb {
class Db;
}

namespace qb::db {

// Type codes of ValType, each with its value column.
namespace OptionType {
constexpr int Long = 1;      // LongNumVal
constexpr int Double = 2;    // DoubleVal
constexpr int YesNo = 3;     // YesNoVal
constexpr int Currency = 4;  // CurrencyVal
constexpr int DateTime = 5;  // DateTimeVal
constexpr int Text = 6;      // TextVal
}  // namespace OptionType

// The value of the named option of the current account set, from the value
// column of its type (Int, Double, Bool, Money, DateTime or Text; a stored
// null is Null).  Empty for an empty name, no open set, no GLOptions table or
// no such option; Null when the row's type code is not 1 to 6.
Value GetOption(const QString& name);

// Stores the value in the value column of the option's type and returns
// true.  False without a message when no row has the name; true and nothing
// written when the type code is not 1 to 6.  A failure (no open set, a value
// the column cannot hold, a refused write) shows "设置系统配置参数时发生错误。"
// through ReportError and gives false; the stored value stays as it was.
bool SetOption(const QString& name, const Value& value);

// Adds the option to GLOptions of `db` when no row has the name; an existing
// row keeps its type, value and description.  A Null or blank default stores
// 0 for types 1 to 4 and "" for type 6 (type 5 then stays Null); a default
// the value column cannot hold leaves the column Null and still adds the row.
// Failures are ignored: an upgrade step goes on.
void AddOption(qb::Db& db, const QString& name, int type, const Value& defaultValue,
               const QString& describe);

// One registered option and the value a newly added row receives.
struct OptionDef {
    const char* name;
    int type;
    const char* defaultText;  // "0"/"1" for yes/no, digits for numbers, the text for texts
    const char* describe;     // nullptr: no description

    Value defaultValue() const;
};

// Every option this release registers, in the order of registration.
std::span<const OptionDef> DefaultOptions();

// Registers every option of DefaultOptions() that `db` lacks (AddOption).
void RegisterDefaultOptions(qb::Db& db);

// A typed handle on one option, declared once where it is used:
//   const Option<bool> autoPost{"GL_AutoPost"};
//   if (autoPost.get()) ...
// get() reads as GetOption does and gives T{} (false, 0, "") for a missing
// option or a stored null; set() is SetOption.
template <typename T>
struct Option {
    const char* name;

    T get() const {
        const Value v = GetOption(QString::fromLatin1(name));
        if constexpr (std::is_same_v<T, bool>) return v.toBool();
        else if constexpr (std::is_integral_v<T>) return T(v.toInt());
        else if constexpr (std::is_floating_point_v<T>) return T(v.toDouble());
        else if constexpr (std::is_same_v<T, qb::Money>) return v.toMoney();
        else if constexpr (std::is_same_v<T, QDateTime>) return v.toDateTime();
        else return v.toText();
    }
    bool set(const T& value) const { return SetOption(QString::fromLatin1(name), Value(value)); }
};

inline constexpr char kSetOptionErrorText[] = "设置系统配置参数时发生错误。";

}  // namespace qb::db
