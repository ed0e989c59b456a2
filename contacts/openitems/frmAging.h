#pragma once
// frmAging (账龄分析表): the aging analysis of one open-item account on the
// book-window shell.  The analysis (AgingReport) is built from the filter
// dialog dlgAgingFilter, which stays loaded while the window is open; the
// grid shows one row per item key, then the total and share rows.  Printing
// and export need the right (113, 1, 256).
//
// Only one aging window exists: OpenAgingAnalysis brings it forward.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "contacts/openitems/aging.h"
#include "platform/qt_fwd.h"

#include <optional>

namespace qb::contacts {

class dlgAgingFilter;
class frmAging;
// The filter dialog (AgingLauncher::filter()) is unloaded with the window.
using AgingLauncher = books::BookLauncher<frmAging, dlgAgingFilter>;

inline constexpr char kAgingCaption[] = "账龄分析表";

// The navigator's 账龄分析表: the right (113, 1, 2); an open window is brought
// forward; else log "F004006" 1, the filter, the window (3) or nothing (2).
void OpenAgingAnalysis();

class frmAging : public books::BookWindow {
    Q_OBJECT
public:
    // `temp` is the scratch database.
    frmAging(Db& db, Db& temp, QWidget* parent = nullptr);
    ~frmAging() override;
    static dlgAgingFilter* makeFilterDialog();

    // Builds from the filter dialog, whose settings become the confirmed
    // ones; false when it ended before changing anything (a blank days box)
    // or failed (the message was shown).  Called once the dialog was left
    // with OK.
    bool build();
    // 刷新: builds again from the settings last confirmed, never from what
    // the dialog holds now (a run of it that was cancelled).
    bool refresh();
    const AgingReport& report() const { return m_report; }
    std::int32_t scratchKey() const { return m_key; }
    QLabel* accountLabel() const { return lblAcct; }
    // The text of grid row `row` (from 1), cells separated by NUL.
    QString rowText(int row, QColor* back = nullptr) const;
    // 引出: 1 written, 0 cancelled, -1 failed.
    int exportAging();

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("Aging"); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool buildFrom(const AgingFilter& filter, const QString& cutoffText);
    void shapeGrid(LedgerGrid& grid, bool applyLayout);
    void setDefaultWidths(LedgerGrid& grid);
    void filterCommand();
    void unload();

    Db& m_temp;
    AgingReport m_report;
    std::int32_t m_key = 0;
    QLabel* lblAcct = nullptr;
    std::optional<AgingFilter> m_confirmed;
    QString m_cutoffText;  // the closing date as the dialog showed it
    bool m_built = false;
    bool m_unloaded = false;
};

}  // namespace qb::contacts
