#pragma once
// "核算项目": the item breakdown (GLVchDetail) of one voucher entry, read
// only.  The caller names the entry (GLVch FID) before showing it.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::voucher {

class dlgVchDetail : public QDialog {
    Q_OBJECT
public:
    // Reads the rows at once; a failed read shows
    // "凭证信息可能遭到破坏，请删除这张凭证。" and failed() is true.
    dlgVchDetail(Db& db, std::int64_t entryId, QWidget* parent = nullptr);
    bool failed() const { return m_failed; }
    QTableWidget* grdDetail = nullptr;

private:
    bool m_failed = false;
};

}  // namespace qb::voucher
