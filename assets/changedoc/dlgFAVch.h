#pragma once
// The fixed-asset change document window (dlgFAVch; under the
// small-enterprise regime dlgFAVchDrift, the same window with the
// impairment fields).  The change journal opens it modally after setting
// the contract: voucher::FAChangeMode (1 new, 2 modify, 3 view, 4 check),
// assets::FAChangeType (0 addition, 10 reduction, 2 other change; for a new
// document) and FAChangeToOpen (the stored document).  The first activation
// loads the document: one new asset, or the stored document's assets.
//
// Pages: 基本信息, 折旧信息1, 折旧信息2, and for an other change 变动信息1,
// 变动信息2, 变动政策.  The window moves values between the batch record of
// the asset shown and its controls only: showCurrentAsset() is the one road
// from the record to the controls, storeAssetRecord() the one road back.

#include "assets/changedoc/change_check.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_voucher.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

namespace qb {
class AmountBox;
class DateBox;
}  // namespace qb

namespace qb::assets {

class dlgFAExtra;

class dlgFAVch : public QDialog {
public:
    dlgFAVch(Db& db, bool drift, QWidget* parent = nullptr);
    ~dlgFAVch() override;

    bool drift() const { return m_ctx.drift; }
    const ChangeContext& context() const { return m_ctx; }
    const ChangeBatch& batch() const { return m_batch; }
    ChangeKind kind() const { return {m_mode, m_type}; }
    QTabWidget* pages() const { return m_tabs; }
    // The page widget that a tab of the full six shows (1-based).
    QWidget* page(int tab) const { return m_page[size_t(tab - 1)]; }
    void selectPage(int tab);

    // The first activation: loads the document (showEvent runs it once).
    void activate();
    // The pages into the record of the current asset.
    void storeAssetRecord(AssetChangeRecord& r);
    void storeCurrent();
    // The record of the current asset onto the pages.
    void showCurrentAsset();

    // The batch operations of the buttons and the list.
    void addAsset(bool validate = true);
    void deleteAsset();
    void switchAsset(int index);
    // The code box was left: checks the code and loads the asset.
    void assetCodeLeft();

    // The check of the asset shown (ValidateAssetDocument); true when valid.
    // Tests may put their own in its place.
    std::function<bool()> validateShown;

    // OK: in check mode the checker's mark; otherwise the checks, the
    // voucher lines and the save.  True when the document was saved.
    bool ok();
    // "记账凭证...": the voucher rebuilt and shown in the entry window,
    // which hands it back.
    void showDocumentVoucher();
    // The copies of an addition: `times` copies of the asset shown; the
    // whole stored document saved again `times` times under new codes.
    void copyInBatch(int times);
    void copyWholeBatch(int times);
    AssetVoucherBuilder& voucherBuilder() { return *m_builder; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct DeptControls {
        QGroupBox* frame = nullptr;
        QRadioButton *one = nullptr, *many = nullptr;
        QComboBox* list = nullptr;
        QPushButton *edit = nullptr, *set = nullptr;
        std::vector<DeptShare> rows;
        QString memo;  // the single department while several are chosen
    };
    struct AcctControls {
        QGroupBox* frame = nullptr;
        QRadioButton *one = nullptr, *many = nullptr;
        QLineEdit *acct = nullptr, *item = nullptr;
        QPushButton *lookAcct = nullptr, *lookItem = nullptr, *set = nullptr;
        QLabel *acctLabel = nullptr, *itemLabel = nullptr, *name = nullptr;
        int cls = 0;
        std::vector<AccountShare> rows;
        QString memoAcct, memoItem;  // the single value while several are chosen
    };
    struct CyControls {
        QRadioButton *one = nullptr, *many = nullptr;
        QComboBox* list = nullptr;
        QLineEdit* rate = nullptr;
        AmountBox* amountFor = nullptr;
        QPushButton* set = nullptr;
        QLabel *rateLabel = nullptr, *forLabel = nullptr;
        QLabel *cyLabel = nullptr, *valueLabel = nullptr;  // the captions of the list and of the value
        std::vector<CurrencyShare> rows;
    };

    void build();
    QWidget* buildBasicPage();
    QWidget* buildSplitPage(int side);
    QWidget* buildDepreciationPage();
    QWidget* buildChangePage();
    QWidget* buildPolicyPage();
    void buildDeptFrame(DeptControls& c, QWidget* parent, int side);
    void buildAcctFrame(AcctControls& c, QWidget* parent, int side, int kind);
    void fillLists();
    void fillAlterList();
    void applyModeAndType();
    void loadStored();
    void readOnly(QLineEdit* box, bool on);

    void setDeptMode(int side, bool many);
    void setAcctMode(int side, int kind, bool many);
    void acctChanged(int side, int kind);
    void setCyMode(int side, bool many);
    void refreshCyBoxes(int side);
    // A currency chosen in the page's list: a foreign one brings its rate
    // at the start of the year; then the base value is worked out again.
    void chooseCurrency(int side);
    void editDepartments(int side);
    void editAccounts(int side, int kind);
    void editCurrencies(int side);
    void rateLeft(int side);
    void methodChosen();
    bool lifeInRange();
    void categoryChosen();
    void entryValueChanged();
    void convertEntryValue();
    // The base value of the page (0 the entry, 1 the change) from its
    // original-currency amount and rate.
    void convertCurrencyValue(int side);
    void showPreview();
    void showAlteredFigures();
    // The change page's life texts and its preview after the change.
    void showChangeYears();
    void showChangePreview();
    void useBeforeChanged();
    // The bounds that the entry date and the start of use put on the life
    // (at least the periods already elapsed) and on the periods depreciated
    // before entry (fewer than those).
    void limitLifeFromUseDate();
    void limitUsedPeriods();
    bool splitReadOnly(int side) const;
    bool validateAssetDocument();
    bool checkBatchCodes();
    // Before a rebuild of the small-enterprise voucher: blank impairment
    // accounts of the batch taken from the current asset.
    void fillImpairmentAccounts();
    // The window's help topic: the context of its type or page, with the
    // key word of its caption.
    void setHelpContext(const QString& context);
    void applyCheck(const ChangeCheck& c);
    void arrangeFactorSave();
    bool saveDocument();
    bool copyOneAsset();

    Db& m_db;
    ChangeContext m_ctx;
    int m_mode = ChangeMode::New;
    int m_type = 0;
    FAChangeKey m_key;
    ChangeBatch m_batch;
    QString m_shownAssetId;
    bool m_firstActivation = true;
    QString m_helpContext = QStringLiteral("9010");
    bool m_loading = false;
    bool m_changeNoticeShown = false;
    bool m_closed = false;

    QTabWidget* m_tabs = nullptr;
    std::array<QWidget*, 6> m_page{};
    QComboBox* m_assetList = nullptr;
    QPushButton *m_add = nullptr, *m_delete = nullptr, *m_copy = nullptr, *m_voucher = nullptr, *m_extraButton = nullptr,
                *m_ok = nullptr, *m_cancel = nullptr;
    QLabel *m_preparer = nullptr, *m_checker = nullptr, *m_poster = nullptr;

    // Page 1.
    QLineEdit *m_id = nullptr, *m_name = nullptr, *m_assetAcct = nullptr, *m_deprAcct = nullptr,
              *m_devalueAcct = nullptr, *m_model = nullptr, *m_use = nullptr, *m_location = nullptr,
              *m_factory = nullptr, *m_remark = nullptr;
    QPushButton *m_lookAsset = nullptr, *m_lookAssetAcct = nullptr, *m_lookDeprAcct = nullptr,
                *m_lookDevalueAcct = nullptr, *m_editAlter = nullptr;
    DateBox *m_produceDate = nullptr, *m_date = nullptr;
    QComboBox* m_alter = nullptr;
    QLabel *m_dateLabel = nullptr, *m_alterLabel = nullptr;
    std::vector<QWidget*> m_devalueAcctWidgets;

    // Pages 2 and 4: side 0 the asset as it is, side 1 after the change.
    std::array<QComboBox*, 2> m_group{}, m_status{};
    std::array<QPushButton*, 2> m_editGroup{};
    std::array<DeptControls, 2> m_dept;
    std::array<std::array<AcctControls, 2>, 2> m_acct;  // [side][0 expense, 1 contra]

    // Page 3.
    DateBox* m_dateService = nullptr;
    QLabel* m_dateServiceLabel = nullptr;
    std::array<CyControls, 2> m_cy;  // 0 the entry value, 1 the change of the value
    AmountBox *m_orgValService = nullptr, *m_deprService = nullptr, *m_devalueService = nullptr;
    QLineEdit* m_netValService = nullptr;
    QComboBox* m_method = nullptr;
    QLabel *m_jobUnitLabel = nullptr, *m_lifeLabel = nullptr, *m_years = nullptr, *m_useDateLabel = nullptr,
           *m_periodsLabel = nullptr;
    QLineEdit *m_jobUnit = nullptr, *m_life = nullptr, *m_periods = nullptr;
    double m_lifeFloor = 0;  // the smallest life the box takes
    QCheckBox *m_deprAll = nullptr, *m_useBefore = nullptr;
    DateBox* m_useDate = nullptr;
    QRadioButton *m_byOrgVal = nullptr, *m_byNetVal = nullptr;
    AmountBox *m_orgVal = nullptr, *m_accumDepr = nullptr, *m_devalue = nullptr, *m_salvage = nullptr;
    QPushButton* m_setMoreCy = nullptr;
    QLineEdit* m_netVal = nullptr;
    QLabel *m_deprPerPeriod = nullptr, *m_deprRate = nullptr;
    std::vector<QWidget*> m_currentValueWidgets, m_devalueWidgets;
    std::vector<CurrencyShare> m_currentCys;

    // Page 5.
    AmountBox *m_orgValAlter = nullptr, *m_accumDeprAlter = nullptr, *m_accumDevalueAlter = nullptr,
              *m_salvageAlter = nullptr;
    QComboBox* m_methodAlter = nullptr;
    QLineEdit *m_lifeAlter = nullptr, *m_adjustAc = nullptr;
    QPushButton* m_lookAdjustAc = nullptr;
    QLabel *m_alteredOrgVal = nullptr, *m_alteredAccumDepr = nullptr, *m_alteredNetVal = nullptr,
           *m_alteredSalvage = nullptr, *m_alteredLife = nullptr, *m_alteredAccumDevalue = nullptr;
    QLabel *m_yearsAlter = nullptr, *m_alteredYears = nullptr;
    QLabel* m_lifeAlterLabel = nullptr;  // lblLifeAlter
    QLabel *m_deprPerPeriodAlter = nullptr, *m_deprRateAlter = nullptr;

    // Page 6.
    std::array<QRadioButton*, 3> m_adjType{};
    QRadioButton *m_adjAccumDepr = nullptr, *m_notAdjAccumDepr = nullptr;
    QPushButton* m_factorSave = nullptr;

    dlgFAExtra* m_extra = nullptr;
    std::unique_ptr<AssetVoucherBuilder> m_builder;
    bool m_copyingWhole = false;  // the whole-batch copy saves without closing
};

// Opens the window by the contract (voucher::FAChangeMode, FAChangeType,
// FAChangeToOpen), modally, in the variant of the set.
void ShowAssetChangeDocument(Db& db, QWidget* parent = nullptr);

}  // namespace qb::assets
