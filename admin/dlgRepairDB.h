#pragma once
// dlgRepairDB: repairs a damaged account-set file.

#include "admin/dlgAisTool.h"

namespace qb::admin {

class dlgRepairDB : public dlgAisTool {
    Q_OBJECT
public:
    explicit dlgRepairDB(QWidget* parent = nullptr);

protected:
    bool run(const QString& path) override;
};

}  // namespace qb::admin
