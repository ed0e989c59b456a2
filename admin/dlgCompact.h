#pragma once
// dlgCompact: compacts an account-set file, and keeps the switch that
// compacts the set whenever it is closed ("AutoCompactDB2").

#include "admin/dlgAisTool.h"

namespace qb::admin {

class dlgCompact : public dlgAisTool {
    Q_OBJECT
public:
    explicit dlgCompact(QWidget* parent = nullptr);
    QCheckBox* chkCompactDB() const { return m_auto; }

protected:
    bool run(const QString& path) override;
    void done(int result) override;

private:
    QCheckBox* m_auto = nullptr;
};

}  // namespace qb::admin
