#pragma once
// frmContract (合同信息): the contract journal on the book-window shell.  It
// lists the contracts dlgFindVct selects, each followed by its execution
// entries with a running balance (36 columns under two joined heading
// rows, six frozen), and runs the commands on the register: delete a
// contract or an entry, batch check and uncheck, end the initialisation.
// The commands that open the contract document are there only while a
// document window is installed (SetContractDocumentHook).
//
// One journal exists: the initialisation and query commands share it.

#include "books/shell/book_launcher.h"
#include "books/shell/book_window.h"
#include "contacts/contracts/contract_rows.h"
#include "platform/qt_fwd.h"

#include <map>
#include <optional>

namespace qb::contacts {

class dlgFindVct;
class frmContract;
using ContractJournalLauncher = books::BookLauncher<frmContract, dlgFindVct>;

inline constexpr char kContractJournalCaption[] = "合同信息";

class frmContract : public books::BookWindow {
    Q_OBJECT
public:
    frmContract(Db& db, Db& temp, QWidget* parent = nullptr);
    ~frmContract() override;
    static dlgFindVct* makeFilterDialog();

    // Rebuilds the rows from the conditions last confirmed in the filter
    // dialog (the first time from the dialog as it is loaded, also when it
    // was never shown); a run of the dialog left with 取消 changes nothing.
    void RefreshLdg();
    // The filter dialog was left with 确定: its conditions become the
    // confirmed ones, and the rows are rebuilt.
    void RefreshFromFilter();
    void InitLdgColWidth(LedgerGrid& grid);
    // The initialisation state on the tools.
    void SetCloseInit();

    const std::vector<ContractShowRow>& rows() const { return m_rows; }
    int contractCount() const { return m_contracts; }
    std::int32_t scratchKey() const { return m_key; }
    QLabel* countLabel() const { return lblVctCount; }
    // The text of grid row `row` (from 1), cells separated by NUL.
    QString rowText(int row, QColor* back = nullptr) const;

    // The contract of a grid row (walking up from an entry row), and the
    // entry position when the row is an entry's.
    QString contractOfRow(int row, std::optional<int>* entry = nullptr) const;

    // Commands.
    void deleteSelected();
    void batchCheck(bool check);
    void endInit();
    void closeJournal();
    // Opens the selected contract in the document in `mode` (another
    // preparer's contract without (0, 1, 1024) is only viewed).
    void OpenSelectedContract(int mode, bool atEntries = false);
    // 出纳签字: the contract of the selected row itself, mode 7 (logged
    // "F001013"; an entry row or a contract gone: state 4).
    void cashierSignature();
    // The document's moves: "First", "Prev", "Next", "Last" → "OK", "BOF",
    // "EOF" (or the step unchanged); "OK" puts the contract in ContractToOpen.
    QString navigate(const QString& step);
    QPushButton* btnVctNav = nullptr;

protected:
    bool runContentCommand(const QString& tool) override;
    bool contentToolEnabled(const QString& tool) const override;
    QString layoutId() const override { return QStringLiteral("CT0001"); }
    void buildAllPages() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void shapeGrid(LedgerGrid& grid);
    // The tool band's buttons take the states of their tools.
    void updateToolBand();
    void filterCommand();
    int exportJournal();
    void unload();

    Db& m_temp;
    std::int32_t m_key = 0;
    std::vector<ContractShowRow> m_rows;
    std::map<int, QString> m_types;
    std::optional<ContractQuery> m_query;
    int m_contracts = 0;
    bool m_initClosed = false;
    // The mode the open document was asked for; each contract stepped to
    // gets it as the user may have it there.
    int m_requestedMode = 0;
    int modeFor(const QString& number, int requested, bool withMessage);
    bool m_unloaded = false;
    QLabel* lblVctCount = nullptr;
};

}  // namespace qb::contacts
