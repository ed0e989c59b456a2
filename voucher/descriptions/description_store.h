#pragma once
// The library of standard descriptions (摘要) in GLExp, kept in groups
// (摘要类别) in GLExpGroup.  Every outside text is bound; each change is one
// short write of its own, made when the user confirms it.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

struct DescriptionGroup {
    std::int32_t id = 0;
    QString name;
};
struct Description {
    std::int32_t id = 0;
    QString text;
    std::int32_t groupId = 0;
};

inline constexpr std::int32_t kAllDescriptionGroups = -1;  // "(所有类别)"
inline constexpr int kDescriptionBytes = 40;               // 20 Chinese characters
inline constexpr int kDescriptionGroupBytes = 10;          // 5 Chinese characters

// Groups in id order.
Result<std::vector<DescriptionGroup>> ReadDescriptionGroups(Db& db);
// The descriptions of a group, or of every group (kAllDescriptionGroups,
// deleted groups' descriptions included), in id order.
Result<std::vector<Description>> ReadDescriptions(Db& db, std::int32_t groupId);
Result<Description> ReadDescription(Db& db, std::int32_t id);

// The refusal of a trimmed text, or "" when it may be stored.
QString DescriptionTextProblem(const QString& text);
QString DescriptionGroupNameProblem(const QString& name);

// New id.
Result<std::int32_t> AddDescription(Db& db, std::int32_t groupId, const QString& text);
Result<void> ChangeDescription(Db& db, std::int32_t id, std::int32_t groupId, const QString& text);
Result<void> DeleteDescription(Db& db, std::int32_t id);

// Whether any group bears the name (a read error counts as taken).
bool DescriptionGroupNameTaken(Db& db, const QString& name);
Result<std::int32_t> AddDescriptionGroup(Db& db, const QString& name);
Result<void> RenameDescriptionGroup(Db& db, std::int32_t id, const QString& name);
// The group goes; its descriptions stay under their old id.
Result<void> DeleteDescriptionGroup(Db& db, std::int32_t id);
Result<bool> DescriptionGroupHasDescriptions(Db& db, std::int32_t id);

}  // namespace qb::voucher
