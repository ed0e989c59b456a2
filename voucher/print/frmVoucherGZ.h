#pragma once
// 收据/通知单: the voucher of the entry window shown read-only as a receipt
// or a notice, with a tick box before each entry.  With ticks, printing
// gives one receipt or notice page per ticked entry; without, the whole
// voucher.  The window writes nothing to the account set except the
// receipt widths a first receipt print fills in the print format.
#include "platform/qt_fwd.h"
#include "voucher/store/voucher_record.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <vector>

namespace qb {
class CommandBar;
class Db;
}

namespace qb::voucher {

class frmVoucherGZ : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 5;

    // asReceipt: opened by the entry window's 收据 tool (else 通知单).
    frmVoucherGZ(Db& db, bool asReceipt, QWidget* parent = nullptr);
    ~frmVoucherGZ() override;

    // Shows the voucher: the handed-over copy for a voucher new in the entry
    // window (VoucherToOpen's mode 1), else the stored voucher VoucherToOpen
    // names, read again.  A voucher that cannot be read shows empty.
    void loadVoucher(const VoucherHeader& handedHeader, const std::vector<VoucherEntry>& handedEntries);

    // "002" in the foreign-currency layout, else "001".
    QString GetNoteType() const { return m_currencyLayout ? QStringLiteral("002") : QStringLiteral("001"); }

    // The navigation button of the list that opened the entry window: the
    // window steps through that list with it.  None: stepping beeps.
    void setCallerNav(QPushButton* nav);
    // Steps to the first (0), previous, next or last (3) voucher of the
    // caller's list; the ticks stay with their positions.  A refused step
    // beeps and changes nothing.
    void NavigateVoucher(int direction);

    // Print (5) or preview (7); false when nothing printed.
    bool printVoucher(int action);
    // Tools by name: Print, print, PrintPreview, SetupFormat, UseNotePrint,
    // Close, First, Prev, Next, Last.
    void runTool(const QString& name);
    CommandBar* bar() const { return m_bar; }
    // Refreshes "使用套打" as the file menu does when it opens.
    void refreshNoteTool();

    const VoucherHeader& header() const { return m_header; }
    const std::vector<VoucherEntry>& entries() const { return m_entries; }
    const std::vector<bool>& ticks() const { return m_ticks; }
    // The entry whose details the strip below the rows shows (an index into
    // entries()): the entry of the row last given the focus; a scroll that
    // takes it out of view makes the row at the nearer edge current.
    int currentEntry() const { return m_current; }
    void setCurrentEntry(int index);

    std::array<QCheckBox*, kRows> Check{};
    std::array<QLineEdit*, kRows> txtExp{};
    std::array<QLineEdit*, kRows> txtAcctName{};
    std::array<QLineEdit*, kRows> txtCyID{};
    std::array<QLineEdit*, kRows> txtExchRate{};
    std::array<QLineEdit*, kRows> txtFcyAmt{};
    std::array<QLineEdit*, kRows> txtDebit{};
    std::array<QLineEdit*, kRows> txtCredit{};
    QLabel* Image_1 = nullptr;  // 收 据
    QLabel* Image_2 = nullptr;  // 通 知 单
    QLineEdit* lstVchGroup = nullptr;
    QLineEdit* txtVchNum = nullptr;
    QLineEdit* txtDate = nullptr;
    QLineEdit* txtAttachment = nullptr;
    QLineEdit* txtSerialNum = nullptr;
    QLineEdit* txtNum = nullptr;  // 单据号: typed, never read
    QLineEdit* txtTotalDebit = nullptr;
    QLineEdit* txtTotalCredit = nullptr;
    QLabel* lblPreparer = nullptr;
    QLabel* lblChecker = nullptr;
    QLabel* lblPoster = nullptr;
    QScrollBar* sbEntry = nullptr;
    // "期间：" and the period of the date, for calendars that are not months.
    QLabel* lblPeriod = nullptr;
    // The detail strip of the current entry.
    QLabel* lblObjID = nullptr;
    QLabel* lblTransID = nullptr;
    QLabel* lblSettleCode = nullptr;
    QComboBox* lstSettleCode = nullptr;
    QLabel* lblSettleNo = nullptr;
    QLineEdit* txtSettleNo = nullptr;
    QLabel* lblQty = nullptr;
    QLineEdit* txtQty = nullptr;
    QLabel* lblPrice = nullptr;
    QLineEdit* txtPrice = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Db& m_db;
    CommandBar* m_bar = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QPushButton> m_callerNav;
    VoucherHeader m_header;
    std::vector<VoucherEntry> m_entries;
    std::vector<bool> m_ticks;
    bool m_currencyLayout = false;
    bool m_guard = false;  // the window writes the tick boxes
    int m_current = 0;
    QString m_baseCurrency;
    std::array<QLabel*, 3> m_currencyLabels{};

    void buildTools();
    void buildControls();
    void readVoucher();
    void updateNavTools();
    bool navigationKey(int key);
    void setupFormat();
    void showVoucher();
    void showRows();
    void showDetail();
    void chooseCurrencyLayout();
    void onTick(int row, bool on);
};

// Opens the window modally over the entry window's voucher (its header and
// entries, the row being edited written in) as a receipt or a notice.
void ShowReceiptWindow(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries, bool asReceipt,
                       QWidget* parent);

}  // namespace qb::voucher
