#pragma once
// The end of a standard voucher file import that met problems: the run's
// figures, every problem found in one list, then the choice to import the
// vouchers without a problem (引入, the default button) or none (取消, Esc
// and the close box).

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QStringList>

namespace qb::exchange {

class dlgImportProblems : public QDialog {
    Q_OBJECT
public:
    // `summary`: the run's figures; `problems`: one line each; `anyGood`:
    // whether any voucher may be imported (else only 取消 is offered).
    dlgImportProblems(const QString& summary, const QStringList& problems, bool anyGood, QWidget* parent = nullptr);

    QLabel* lblSummary() const { return m_summary; }
    QListWidget* lstProblems() const { return m_list; }
    QPushButton* btnImport() const { return m_import; }
    QPushButton* btnCancel() const { return m_cancel; }

    // Shows the window modally; true for 引入.
    static bool Ask(const QString& summary, const QStringList& problems, bool anyGood);

private:
    QLabel* m_summary;
    QListWidget* m_list;
    QPushButton* m_import;
    QPushButton* m_cancel;
};

}  // namespace qb::exchange
