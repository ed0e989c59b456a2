#pragma once
// Saved query schemes: a query dialog (voucher query, contract query) keeps
// the state of its filter controls under a name, per user, in GLQueryScheme:
// one row per control, keyed by the user number (GLRight.FID), the scheme
// type, the scheme name, the filter flag, the control's name and its index in
// its control array.
//
//   QuerySchemeStore store(db, QString::fromUtf8(kVoucherQuerySchemeType));
//   store.save(name, controls);            // delete-and-insert, one transaction
//   if (auto rows = store.load(name))      // the controls to restore
//       for (const SchemeControl& c : *rows) ...
//
// A dialog restores a control from FindSchemeControl(rows, name, index):
// visible and enabled always, the value only when both are on
// (SchemeControl::restoresValue).

#include "platform/sql/db.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb::db {

inline constexpr char kVoucherQuerySchemeType[] = "凭证查询";
inline constexpr char kContractQuerySchemeType[] = "合同查询";
// The scheme a dialog saves from its current controls when the user has none.
inline constexpr char kDefaultQuerySchemeName[] = "（缺省方案）";
inline constexpr char kSchemeSaveFailedText[] = "方案保存失败";
inline constexpr char kSchemeDeleteFailedText[] = "删除方案失败";

// One filter control of a scheme.
struct SchemeControl {
    QString objectName;    // "lstField", "lstCompare", "txtValue", "optUnPosted", ...
    int objectIndex = 0;   // index in its control array; 0 for a single control
    QString objectType;    // "ComboBox", "TextBox" or "OptionButton"
    QString valueType;     // "Text" for texts, "Boolean" for option buttons
    QString value;         // the control's text, or "1"/"0" for an option button
    bool visible = true;
    bool enabled = true;

    bool restoresValue() const { return visible && enabled; }
    bool operator==(const SchemeControl&) const = default;
};
using QueryScheme = std::vector<SchemeControl>;

// The control of that name and index, or nullptr when the scheme has none.
const SchemeControl* FindSchemeControl(const QueryScheme& scheme, const QString& objectName,
                                       int objectIndex);

class QuerySchemeStore {
public:
    // `userNumber`: the logged-on user's number (AppSession::userNumber).
    QuerySchemeStore(Db& db, QString schemeType, std::int32_t userNumber);

    // The user's scheme names of this type, in name order.
    QStringList names() const;
    // The names; when the user has none, `current` is first saved as
    // "（缺省方案）" and the names are read again.
    QStringList namesOrDefault(const QueryScheme& current);

    // Replaces the scheme of that name (trimmed) by `controls`: its rows are
    // deleted and the new ones inserted in one transaction.  On failure
    // nothing changes and "方案保存失败" is shown as a warning or, with
    // `errorIcon`, as an error titled "信息提示".
    bool save(const QString& name, const QueryScheme& controls, bool errorIcon = false);
    // The scheme's filter rows; nullopt when reading fails.  A name without
    // rows gives an empty scheme.
    std::optional<QueryScheme> load(const QString& name) const;
    // Deletes every row of the scheme in one transaction; on failure nothing
    // changes and "删除方案失败" is shown as an error.
    bool remove(const QString& name);

private:
    Db& m_db;
    QString m_type;
    std::int32_t m_user;
};

}  // namespace qb::db
