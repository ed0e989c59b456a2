#pragma once
// The checks of automatic transfer templates: each entry as it is typed
// (CheckTemplateEntry), the whole template before it is stored
// (ValidateTransferTemplate), the messages of their codes and where each
// puts the focus, and the refusals of Save.

#include "period/autotrans/transfer_template.h"

#include <QString>
#include <optional>

namespace qb {
class Db;
}

namespace qb::period {

// Sets the entry's check code (0 when it passes) and, for a failed formula,
// its check detail; an account given by its helper code becomes the
// account's code.
void CheckTemplateEntry(Db& db, TransferTemplateEntry& entry);

// The first problem of the whole template: code 0 when it may be stored.
struct TemplateProblem {
    int code = 0;
    int entry = 0;  // the entry it names (0-based)
};
// Every entry checked in order, then the template rules (two entries, a
// transfer-in entry, directions, the account pairs, an explanation, the
// name, the voucher word).
TemplateProblem ValidateTransferTemplate(Db& db, TransferTemplate& t, bool groupVch);

// The message of a code with the entry's values ("未知错误。" for an
// unknown code).
QString TemplateErrorText(int code, const TransferTemplateEntry& entry);
// Where a code puts the focus: a grid column 1 .. 11, or one of these.
inline constexpr int kFocusName = -1;
inline constexpr int kFocusGroup = -2;
int TemplateErrorFocus(int code);

// Why Save refuses a template that passed its checks (a name another
// template has; with detailRule, a formula entry on a parent account);
// nullopt when it may be written.  ownId: the template being changed, 0
// for a new one.
std::optional<QString> TemplateSaveRefusal(Db& db, const TransferTemplate& t, std::int32_t ownId, bool detailRule);

inline constexpr char kDuplicateTemplateName[] = "存在相同的自动转账凭证名称，自动转账凭证未保存。";
inline constexpr char kTemplateWriteFailed[] = "保存自动转账凭证时遇到错误，自动转账凭证没有保存。";

}  // namespace qb::period
