#pragma once
// The voucher entry window ("记账凭证"): one voucher at a time, modal.
// Every road to a single voucher goes through ShowVoucher after the caller
// has filled VoucherToOpen (mode and key); when the window closes,
// VoucherToOpen holds the mode and key of the voucher last shown or saved.
//
// The window keeps its own copy of the voucher (VchHeader, VchEntries).
// The grid rows (five, and as many more as the window's height holds) show
// the entries from the scroll bar's value on; the row
// that holds the focus edits CurEntry, a working copy of its entry that is
// checked and written back when the focus leaves the row (decided from the
// old and the new focus widget).  A check code that stands keeps the focus
// in the row.  Every message goes through the user-interface service.

#include "platform/qt_fwd.h"
#include "voucher/store/voucher_record.h"
#include "voucher/voucher_handover.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <optional>
#include <vector>

namespace qb {
class AmountBox;
class CommandBar;
class DateBox;
class Db;
class IntegerBox;
}  // namespace qb

namespace qb::basedata {
class dlgListAcctByHelperCode;
}

namespace qb::voucher {

struct EntryCheckContext;

// The voucher moves of the navigation tools, by number: 0 first, 1
// previous, 2 next, 3 last.
inline constexpr const char* kVoucherMoves[] = {"First", "Prev", "Next", "Last"};
// The move of a navigation key (Home, Page Up, Page Down, End); -1 for any
// other key.
int VoucherMoveOfKey(int key);

// Opens the window on the open account set as VoucherToOpen says and waits
// until it closes.
// `callerNav` is the caller's navigation button (CallerVoucherNav), if any.
void ShowVoucher(QPushButton* callerNav = nullptr);

// The navigator's "凭证录入(&E)": the right to add vouchers, log F001009,
// a new voucher; VoucherToOpen is given back afterwards.
void EnterNewVoucher();
// The navigator's "单张审核(&S)": the walk over the unchecked vouchers of
// the current period (needs the right to view vouchers).
void OpenVoucherAudit();

// Texts of the window's check codes (positive errors, negative warnings);
// "" for a code without a text of its own.  Codes 32 to 35 need the group
// and its type name, code 16 the voucher date, 6 the class name.
struct EntryErrorContext {
    QString group;
    int groupType = -1;
    QDate date;
    QString className;
    QString pendingWarning;  // PendingWarningText
};
QString EntryErrorText(int code, const VoucherEntry& entry, const EntryErrorContext& context);

class frmVoucher : public QDialog {
    Q_OBJECT
public:
    // The grid shows at least kRows rows and as many more as its height
    // holds (visibleRows()); rows are built as the window first grows to
    // need them, at most kMaxRows.
    static constexpr int kRows = 5;
    static constexpr int kMaxRows = 60;
    int visibleRows() const { return m_rowCount; }
    static constexpr int kDeclined = 10000;  // the user answered No to an error question

    explicit frmVoucher(Db& db, QWidget* parent = nullptr);
    ~frmVoucher() override;

    // Reads VoucherToOpen and shows the voucher (the load trigger).  False
    // when there is nothing to show (an empty audit walk, the message shown).
    bool loadVoucherWindow();

    // --- the voucher and the working state --------------------------------
    VoucherHeader VchHeader;
    std::vector<VoucherEntry> VchEntries;
    int CurRow = 0;
    VoucherEntry CurEntry;
    QString CurEntryMessage;  // prepared message of CurEntry's code
    bool NewEntryPending = false;
    bool FillingControls = false;
    bool SettingScroll = false;
    bool SkipNextCommit = false;
    bool CommitRunning = false;
    bool HoldEntryCommit = false;
    bool JournalStale = false;
    bool OffBalanceVoucher = false;
    int LastScrollValue = 0;
    int FocusRow = 0;
    QString PendingWarningText;
    // The account warning the user answered No to, and its entry: the same
    // figure is not asked about again until it changes.
    QString DeclinedWarningText;
    int DeclinedWarningEntry = -1;
    bool BalanceCheckRunning = false;

    int mode() const { return VoucherToOpen.mode; }
    bool IsVoucherEditable() const;
    bool MayUserEditVoucher() const;
    bool IsFAHandOver() const { return FAChangeMode != 0; }
    bool HasFixedAssetEntry() const;
    void SetModified(bool on);
    bool IsModified() const { return m_modified; }
    // Modified, or an edit still open: the current entry changed in its
    // cells, or a header box typed in, and not yet taken into the voucher.
    bool HasUnsavedChanges() const;

    // --- loading and drawing ---------------------------------------------
    void LoadVoucherIntoWindow();
    // Takes its arguments by value: callers pass fields of VchHeader, which
    // it clears first.
    void StartNewVoucher(QString group, QDate date);
    void ApplyReadOnlyCells();
    void ShowVoucherInWindow(bool withHeader);
    void SelectVoucherGroup(const QString& group);
    void BuildContractVoucher();
    void UpdateEntryScrollRange();
    void SetToolStates();

    // --- grid ------------------------------------------------------------
    int EntryOfRow(int row) const;
    int RowOfEntry(int entry, bool clamp) const;
    void ShowEntryRow(int entry);
    void SelectCurrentEntry(int entry);
    void CommitCurrentEntry(QWidget* leaving, int entry, bool force);
    void BeginEntryEdit(QWidget* changed);
    bool MoveCurrentEntry(int delta);
    void UpdateVoucherTotals();
    void BalanceEntryAmount(int row);
    // Runs the entry check on `entry` (index i) and leaves its code.
    void RunEntryCheck(int i, VoucherEntry& entry, QString& message, bool withQuantity);

    // --- errors ----------------------------------------------------------
    // 0 when nothing stands (accepted or no code), -1 when the code stands.
    int ReportEntryError(int code, int entryIndex, VoucherEntry& entry, QString* message = nullptr);
    QWidget* ErrorFocusTarget(int row, int code);

    // --- item and business-number cells, the multi-item panel, the
    //     helper-code prompt and the Enter advance (entry_cells/) ---------
    std::vector<QLineEdit*> txtObjID;
    std::vector<QLineEdit*> txtTransID;
    QLabel* lblObjID = nullptr;
    QLabel* lblTransID = nullptr;
    QFrame* PicObjs = nullptr;
    QLabel* lblCls = nullptr;
    QLineEdit* txtCustID = nullptr;
    QLineEdit* txtDeptID = nullptr;
    QLineEdit* txtEmplID = nullptr;
    QLineEdit* txtMObjID = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    bool PanelOpening = false;
    bool AccountPickerOpen = false;
    bool SettingAmounts = false;
    bool HelperCodePrompt = false;  // GLPref FChkHelperCode
    std::int64_t DetailEntryId = 0;
    basedata::dlgListAcctByHelperCode* helperCodeList() const { return m_helperList; }
    void BuildHelperCodePrompt();
    void ShowHelperCodePrompt(int row);
    // Code, "-" and item code when there is one, " ", the account's full
    // name with the item, " ", the business number.
    QString EntryAccountLabel(const QString& account, std::int32_t itemClass, const QString& item,
                              const QString& businessNumber) const;
    void ShowItemPanel();
    bool MultiItemCodesValid(const VoucherEntry& entry);
    void AdvanceOnEnter();
    void AdvanceOnEnterReadOnly();
    void OpenAccountPicker(int row);
    void OpenOpenItemList(int row);
    void PickSummaryDescription(int row);

    // --- header ----------------------------------------------------------
    int CheckVoucherPeriodOpen(const QDate& date, bool withMessage);
    void RenumberVoucher();
    bool commitDateBox();
    bool commitGroupList();
    bool commitNumberBox();
    bool commitAttachmentBox();
    bool commitSerialBox();

    // --- saving, checking, leaving ----------------------------------------
    bool SaveVoucherFromWindow();
    bool CheckVoucherInWindow();
    void CheckVoucherToggle();
    bool CanLeaveVoucher();
    bool HasAcctVchBefore(int period, const QString& account, std::int32_t itemClass, const QString& item,
                          const QString& currency, const QString& group, int number);
    bool Continue(QString& warningText);

    // --- currency, rate and foreign amount (frmVoucher_currency.cpp) -------
    bool CurrencyLayout = false;          // the currency columns are shown
    bool ConvertingToForeign = false;     // ForeignFromAmount is writing
    bool ConvertingFromForeign = false;   // ConvertRowAmount is writing
    void ToggleCurrencyLayout();
    // Shows the currency columns exactly when the voucher needs them.
    void ChooseCurrencyLayout();
    // fromForeign: `target` (an amount cell) gets CurEntry's foreign amount
    // converted, `other` (or none) is emptied; otherwise the foreign-amount
    // cell gets the converted debit + credit.
    void ConvertRowAmount(int row, AmountBox* target, AmountBox* other, bool fromForeign);
    void ForeignFromAmount(int row);
    // The Enter key's checks of the currency and the rate cell of a row:
    // true when the focus may move on (a refusal has been shown).
    bool CheckCurrencyCellOnEnter(int row);
    bool CheckRateCellOnEnter(int row);

    // --- quantity, unit price, settlement (frmVoucher_quantity.cpp) ---------
    int QtyDecimals = 2;          // option GL_QtyNum
    bool WarnNegativePrice = false;
    int PrintFormatChoice = 2;    // decimals of a unit price
    void ReadQuantitySettings();
    void ShowEntryDetailStrip();
    QString FormatUnitPrice(const Value& price) const;
    void AmountFromQtyPrice(int row, bool keepExisting);
    // The unit price follows a changed amount (debit or credit side).
    void PriceFromAmount(int row, bool debitChanged);

    // --- navigation, go-to, undo, entry tools (frmVoucher_navigation.cpp) ---
    // The caller's navigation button (the journal's btnNav), or none.
    QPointer<QPushButton> CallerVoucherNav;
    bool VchGotoMode = false;  // this window was opened by the go-to command
    VoucherEntry CopiedEntry;
    int EntryCopied = 0;       // row (from 1) of the entry copied last; 0 none
    // Directions 0 "First", 1 "Prev", 2 "Next", 3 "Last".
    void NavigateVoucher(int direction);
    void GotoVoucher();
    void RestoreVoucher();
    void UndoFocusedField();
    void InsertEntry();
    void DeleteEntry();
    void CopyEntry();
    void PasteEntry();

    // --- templates (frmVoucher_templates.cpp) ------------------------------
    // The template applied again after each save of a new voucher; 0 none.
    std::int64_t KeptTemplateId = 0;
    // "保持模式凭证": on whenever the window loads, stored nowhere.
    bool KeepTemplate = true;
    // Fills the voucher from the template; false (voucher kept, message
    // shown) when it is gone.
    bool LoadTemplateIntoWindow(std::int64_t id);
    // "调入模式凭证": a new voucher that may be edited picks a template.
    void LoadTemplateTool();
    // "保存为模式凭证": the voucher on screen, the entry being edited included.
    void SaveAsTemplateTool();
    // After a save started the next new voucher.
    void ApplyKeptTemplate();

    // --- controls (named as the window's code and the tests address them) -
    DateBox* txtDate = nullptr;
    QComboBox* lstVchGroup = nullptr;
    QLabel* lblVchGroup = nullptr;
    IntegerBox* txtVchNum = nullptr;
    IntegerBox* txtAttachment = nullptr;
    IntegerBox* txtSerialNum = nullptr;
    QLabel* lblPeriod = nullptr;
    QLabel* lblPreparer = nullptr;
    QLabel* lblChecker = nullptr;
    QLabel* lblPoster = nullptr;
    QLabel* imgDeleted = nullptr;
    std::vector<QLineEdit*> txtExp;
    std::vector<QLineEdit*> txtAcctID;
    std::vector<QLineEdit*> txtAcctName;
    std::vector<AmountBox*> txtDebit;
    std::vector<AmountBox*> txtCredit;
    AmountBox* txtTotalDebit = nullptr;
    AmountBox* txtTotalCredit = nullptr;
    QScrollBar* sbEntry = nullptr;
    std::vector<QLineEdit*> txtCyID;
    std::vector<QLineEdit*> txtExchRate;
    std::vector<AmountBox*> txtFcyAmt;
    QLabel* lblCy = nullptr;
    QLabel* lblExchRate = nullptr;
    QLabel* lblFcyAmt = nullptr;
    QLabel* lblQty = nullptr;
    QLineEdit* txtQty = nullptr;
    QLabel* lblPrice = nullptr;
    QLineEdit* txtPrice = nullptr;
    QLabel* lblSettleCode = nullptr;
    QComboBox* lstSettleCode = nullptr;
    QLabel* lblSettleNo = nullptr;
    QLineEdit* txtSettleNo = nullptr;
    QLabel* lblSettledate = nullptr;
    DateBox* txtSettleDate = nullptr;
    QPushButton* btnTab = nullptr;
    QPushButton* btnUndo = nullptr;
    CommandBar* bar() const { return m_bar; }

    // Runs a tool of the window's bar as a click would.
    void runTool(const QString& name);

    // --- tool bar, printing, receipts, account balance ---------------------
    // The pre-printed document type: "002" in the currency layout, else "001".
    QString GetNoteType() const;
    // The File menu's refresh: 使用套打 enabled when the type has a layout,
    // checked when it is also in use.
    void RefreshNotePrintTool();
    void ToggleNotePrint();
    // 打印 / 打印预览: the voucher on screen, checked first when it is new or
    // modified (never saved by printing).
    void PrintFromTool(bool toPrinter);
    bool PrintVoucherFromWindow(int action);
    // 打印设置: the pre-printed setup of the type in use, else the print
    // format editor.
    void SetupPrintFormat();
    // 收据 / 通知单 over the voucher as shown, the entry being edited included.
    void ShowReceiptView(bool asReceipt);
    // 科目余额 of the current entry.
    void ShowEntryAccountBalance();
    int CheckEntryForBalance(int entryIndex, VoucherEntry& entry);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // F1's page follows the mode: entering (500310), changing (500312),
    // viewing (500314) or checking (500316) a voucher; the reversing and
    // audit-walk modes keep the page the window had.  Set at every
    // activation and whenever the tools follow a change of mode.
    void updateHelpTopic();
    // The header's answer to both editability questions (posted, new,
    // checked, voided); nullopt when the entries decide.
    std::optional<bool> headerDecidesEdit() const;
    // An entry of a source module that only that module changes (unless the
    // option ICModifyBillVch lets the voucher change).
    bool hasLockedSourceEntry() const;
    void buildControls();
    QWidget* buildCurrencyCells(int row);
    void showCurrencyCells(int row, int entry, bool enabled, bool locked);
    void applyDefaultCurrency(QWidget* changed);
    // The current entry put into the one currency its account keeps
    // (MoveEntryToCurrency), its currency cells shown again; true when the
    // entry was in another currency.
    bool applyAccountCurrency(int row, const QString& currency);
    // The voucher's period (of the date in its box) and the current period.
    int voucherPeriodShown() const;
    void detailStripLeft(QWidget* control);
    // Leaving the settlement method: a blank one or one of the list (in
    // the list's spelling) is taken; another gets its message and the
    // focus goes back to the list.
    bool acceptSettlementCode();
    QWidget* buildDetailStrip();
    bool currencyKeyDown(QWidget* cell, QKeyEvent* event);
    bool detailStripKey(QWidget* box, QKeyEvent* event);
    void onCurrencyChanged(int row);
    void onRateChanged(int row);
    void onRateLeft(int row);
    void onForeignAmountChanged(int row);
    void onForeignAmountKeyDown(int row, int& key, Qt::KeyboardModifiers modifiers);
    void onQtyPriceChanged(bool quantity);
    void onQtyLeft();
    void onPriceLeft();
    void onSettlementChanged(QWidget* control);
    void reloadAfterMove();
    bool runEntryTool(const QString& name);
    void setEntryToolStates();
    bool navigationKey(int key);
    bool entryToolsAllowed() const;
    bool entryErrorStands();
    void buildBar();
    void buildToolStrip(QVBoxLayout* top);
    // The entry check's view of this window (voucher, totals, switches).
    EntryCheckContext entryCheckContext();
    void setPrintToolStates();
    void setLookupState(QWidget* now);
    void StartNewVoucherFromTool();
    void onFocusChanged(QWidget* old, QWidget* now);
    void onTool(const QString& band, const QString& name);
    void onScroll(int value);
    void onTabFocus();
    void onTabClick();
    void onExpChanged(int row);
    void buildEntryCells(int row, QGridLayout* grid);
    // Builds grid row r (0-based) with all its cells, hidden until shown.
    void addEntryRow(int r);
    // Shows as many rows as the grid's height holds (at least kRows).
    void fitRowsToHeight();
    int entryRowHeight() const;
    int gridHeightFor(int rows) const;
    // The box of the grid and its totals: its size hints are those of the
    // default rows, whatever rows it shows.
    class EntryGridBox : public QWidget {
    public:
        using QWidget::QWidget;
        QSize sizeHint() const override;
        QSize minimumSizeHint() const override;
    };
    // Tab: group, number, serial number, date, attachments, then the cells
    // row by row and the detail strip.
    void applyTabOrder();
    void buildItemPanel();
    void showEntryItemCells(int entry, int row);
    // The account cell's text of the current entry, in the row and the status bar.
    void showAccountName(int row);
    void applyAccountToRow(int row);
    // The item and business-number headings of the code column, for the
    // account of the current entry.
    void showItemHeadings();
    bool applySummaryShortcut(int row);
    void onObjChanged(int row);
    void onTransChanged(int row);
    bool onEntryCellKey(QWidget* cell, int key, Qt::KeyboardModifiers modifiers);
    void advance();
    void placeItemPanel(int row, bool above);
    void confirmItemPanel();
    void clearItemPanel();
    bool enterOnAccount(int row);
    void enterOnItem(int row);
    void enterOnBusinessNumber(int row);
    void enterOnPanelField(QLineEdit* box);
    void moveInPanel(QLineEdit* box, bool down);
    void itemNameSearch(QLineEdit* box, std::int32_t itemClass);
    void pickItemInto(QLineEdit* box, std::int32_t itemClass);
    void onAcctChanged(int row);
    void onAmountChanged(int row, bool debit);
    void onAmountKeyPress(int row, bool debit, int& key);
    void onAmountKeyDown(int row, bool debit, int& key, Qt::KeyboardModifiers modifiers);
    void onCellKeyDown(int row, int& key);
    void onHeaderChanged(QWidget* box);
    bool headerBoxMayChange(QWidget* box) const;
    void undoHeaderBox(QWidget* box);
    bool commitHeaderBox(QWidget* box);
    void fillGroupList();
    void unloadWindow();
    // Gives back the serial number reserved for a new voucher of this
    // window unless a voucher now carries it (ReleaseSerialNumber).
    void releaseReservedSerial();
    bool focusOn(QWidget* w);
    bool isRowCell(const QWidget* w) const;
    bool isHeaderControl(const QWidget* w) const;
    int rowOf(const QWidget* w) const;
    QString tagOf(const QWidget* w) const;
    EntryErrorContext errorContext(const VoucherEntry& entry) const;
    bool isVoided() const;
    QString accountText(const VoucherEntry& entry) const;
    void refreshPeriodLabel();

    Db& m_db;
    CommandBar* m_bar = nullptr;
    QWidget* m_gridBox = nullptr;   // the grid with the totals; grows with the window
    QGridLayout* m_grid = nullptr;
    QLabel* m_totalLabel = nullptr;
    int m_rowCount = kRows;         // rows shown
    bool m_fitPending = false;
    bool m_modified = false;
    bool m_voided = false;
    bool m_useDetailItems = false;  // option GL_VchUseDetailObj
    bool m_entryWarningsOn = false; // "启用科目预警功能" of VxwinStd.ini
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_closing = false;
    QDate m_rememberedDate;
    std::int32_t m_reservedSerial = 0;  // reserved for the new voucher shown, 0 none
    std::vector<std::pair<QString, int>> m_auditList;  // group, number
    int m_auditPos = 0;
    QMetaObject::Connection m_focusConnection;
    basedata::dlgListAcctByHelperCode* m_helperList = nullptr;
    int m_helperRows = 0;
    QLineEdit* m_helperAttached = nullptr;
    // The entry's currency when its currency cell took the focus, then
    // after each code typed there that the currency list holds.
    QString m_currencyBeforeEdit;
};

}  // namespace qb::voucher
