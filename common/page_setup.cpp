/*
 * Runs the page set-up dialog for a ledger grid and carries the settings into it and back.
 * ShowPageSetup fills the dialog from the page settings and the grid, adds the column captions,
 * lets the user or an installed answer work on it, and applies the result only when the dialog's
 * tag is "OK". The grid measures in twips, the dialog in centimetres or inches, and m_cm holds the
 * unit that cells, limits and conversions share. Footer and row height come from the settings
 * store instead: showEvent reads them and onOk writes them. Hidden columns are left out
 * throughout, so table rows match columns by their order among the visible ones.
 */
#include "common/page_setup.h"

#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/profile/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

namespace qb::common {

// onOk sets it from the title box; cancelling leaves it as it was.
QString PrintTitle;

namespace {

PageSetupAnswer& Answer() {
    // Empty unless InstallPageSetupAnswer has put in a function that works the dialog in the
    // user's place.
    static PageSetupAnswer answer;
    return answer;
}

QString Setting(const char* key, const QString& fallback = QString()) {
    return GetSetting(QString::fromUtf8(kPrintSettingsApp), QString::fromUtf8(kPrintSettingsSection),
                      QString::fromUtf8(key), fallback);
}

void Store(const char* key, const QString& value) {
    SaveSetting(QString::fromUtf8(kPrintSettingsApp), QString::fromUtf8(kPrintSettingsSection),
                QString::fromUtf8(key), value);
}

QString FormatUnit(double value, bool cm) { return QString::number(value, 'f', cm ? 2 : 3); }

// The largest margin or width in the unit: 32767 twips, rounded.
double UnitLimit(bool cm) { return cm ? 58.0 : 23.0; }

// The width cells are edited in a number box that holds the unit's limits
// and decimals, as the margin boxes do.
class WidthCellDelegate : public QStyledItemDelegate {
public:
    WidthCellDelegate(const bool& cm, QObject* parent) : QStyledItemDelegate(parent), m_cm(cm) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QDoubleSpinBox(parent);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setDecimals(m_cm ? 2 : 3);
        box->setRange(0, UnitLimit(m_cm));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QDoubleSpinBox*>(editor);
        box->setValue(index.data().toString().toDouble());
        box->selectAll();
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = static_cast<QDoubleSpinBox*>(editor);
        // Takes over text still being typed, so that value() below doesn't return the number from
        // before the edit.
        box->interpretText();
        model->setData(index, FormatUnit(box->value(), m_cm));
    }

private:
    // A reference to the dialog's own flag, not a copy: an editor opened after a unit change gets
    // the new unit's limits and decimals without a new delegate.
    const bool& m_cm;
};

// The title and footer boxes show their whole text selected when they get
// the focus, so that typing replaces it.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                // After the mouse press that gave the focus has placed the caret.
                QTimer::singleShot(0, box, [box] {
                    // The focus may have moved on before the timer fires; selecting then would
                    // mark text in a box the user has left.
                    if (box->hasFocus())
                        box->selectAll();
                });
        // The event is only watched, so it still reaches the box.
        return false;
    }
};

}  // namespace

int VisibleColumnCount(const LedgerGrid& ledger) {
    int n = ledger.cols();
    for (int c = 1; c <= ledger.cols(); ++c)
        if (ledger.colHidden(c))
            --n;
    return n;
}

// Turns the grid's count, which includes hidden columns, into the number the user sees: 4 frozen
// columns with column 2 hidden give 3. A `which` of -1 asks for the frozen columns, any other
// value for the fixed ones.
int VisibleFrozenColumnCount(const LedgerGrid& ledger, int which) {
    const int count = which == -1 ? ledger.frozenCols() : ledger.fixedCols();
    int n = count;
    for (int c = 1; c <= qMin(count, ledger.cols()); ++c)
        if (ledger.colHidden(c))
            --n;
    return n;
}

// The way back from VisibleFrozenColumnCount: n counts visible columns, the grid wants hidden ones
// included.
void SetFrozenOrFixedCols(LedgerGrid& ledger, int n, bool frozen) {
    int count = n;
    // The bound grows while the loop runs, so hidden columns met later are counted too. With n = 2
    // and column 2 hidden, count becomes 3 and columns 1 and 3 are the visible pair. A hidden
    // column just after the last counted one stays outside.
    for (int c = 1; c <= count && c <= ledger.cols(); ++c)
        if (ledger.colHidden(c))
            ++count;
    count = qBound(0, count, ledger.cols());
    if (frozen)
        ledger.setFrozenCols(count);
    else
        ledger.setFixedCols(count);
}

dlgPageSetup::dlgPageSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPageSetup"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* top = new QGridLayout(this);
    txtLdgName = new QLineEdit(this);
    top->addWidget(new QLabel(QStringLiteral("表格名称："), this), 0, 0);
    top->addWidget(txtLdgName, 0, 1, 1, 3);

    auto* frameTable = new QGroupBox(QStringLiteral("表格设置"), this);
    frameTable->setObjectName(QStringLiteral("frameTable"));
    auto* ft = new QGridLayout(frameTable);
    grid = new QTableWidget(0, 2, frameTable);
    grid->setCornerButtonEnabled(false);
    grid->setHorizontalHeaderLabels({QStringLiteral("列名"), QStringLiteral("列宽")});
    ft->addWidget(new QLabel(QStringLiteral("表格列宽："), frameTable), 0, 0);
    ft->addWidget(grid, 1, 0, 6, 1);
    ft->addWidget(new QLabel(QStringLiteral("页边界宽度："), frameTable), 0, 1, 1, 2);
    const char* marginLabels[] = {"左：", "右：", "上：", "下："};
    // Left, right, top, bottom: margins() and the twips list in FillPageSetup use the same order,
    // and the values are matched by index.
    QDoubleSpinBox** boxes[] = {&txtLeftMargin, &txtRightMargin, &txtTopMargin, &txtBottomMargin};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new QDoubleSpinBox(frameTable);
        ft->addWidget(new QLabel(QString::fromUtf8(marginLabels[i]), frameTable), 1 + i, 1);
        ft->addWidget(*boxes[i], 1 + i, 2);
    }
    // Sharing one parent makes the two radio buttons exclusive, so checking one clears the other.
    optUnitCM = new QRadioButton(QStringLiteral("厘米"), frameTable);
    optUnitInch = new QRadioButton(QStringLiteral("英寸"), frameTable);
    ft->addWidget(new QLabel(QStringLiteral("单位："), frameTable), 5, 1);
    auto* units = new QHBoxLayout;
    units->addWidget(optUnitCM);
    units->addWidget(optUnitInch);
    ft->addLayout(units, 5, 2);
    txtRowHeight = new QLineEdit(QStringLiteral("1.00"), frameTable);
    ft->addWidget(new QLabel(QStringLiteral("行高："), frameTable), 6, 1);
    auto* rh = new QHBoxLayout;
    rh->addWidget(txtRowHeight);
    rh->addWidget(new QLabel(QStringLiteral("*基准行高"), frameTable));
    ft->addLayout(rh, 6, 2);
    txtFreezenCols = new QSpinBox(frameTable);
    txtFixedCols = new QSpinBox(frameTable);
    ft->addWidget(new QLabel(QStringLiteral("冻结列："), frameTable), 7, 1);
    ft->addWidget(txtFreezenCols, 7, 2);
    ft->addWidget(new QLabel(QStringLiteral("固定列："), frameTable), 8, 1);
    ft->addWidget(txtFixedCols, 8, 2);
    top->addWidget(frameTable, 1, 0, 1, 4);

    lstPageMode = new QComboBox(this);
    lstPageMode->addItems({QStringLiteral("打印全部页"), QStringLiteral("打印奇数页"), QStringLiteral("打印偶数页")});
    lstPageMode->setCurrentIndex(0);
    chkPrintPageNo = new QCheckBox(QStringLiteral("打印页号"), this);
    chkForcePage = new QCheckBox(QStringLiteral("按汇总项目分页"), this);
    chkRerangePageNo = new QCheckBox(QStringLiteral("按汇总项目重排页号"), this);
    chkColorPrint = new QCheckBox(QStringLiteral("彩色打印"), this);
    chkWholeTextLineOnPage = new QCheckBox(QStringLiteral("横向分多页打印时，每页"), this);
    optTabExtBottom = new QCheckBox(QStringLiteral("表格打印延伸到页脚"), this);
    Chkbw = new QCheckBox(QStringLiteral("自定义表尾"), this);
    Txtbw = new QLineEdit(this);
    ChkPrintCover = new QCheckBox(QStringLiteral("打印账簿封面"), this);
    top->addWidget(lstPageMode, 2, 0);
    top->addWidget(chkPrintPageNo, 2, 1);
    top->addWidget(chkForcePage, 2, 2);
    top->addWidget(chkRerangePageNo, 2, 3);
    top->addWidget(chkColorPrint, 3, 0);
    top->addWidget(chkWholeTextLineOnPage, 3, 1);
    top->addWidget(new QLabel(QStringLiteral("打印完整的表头及表尾"), this), 3, 2);
    top->addWidget(optTabExtBottom, 3, 3);
    top->addWidget(Chkbw, 4, 0);
    top->addWidget(Txtbw, 4, 1, 1, 2);
    top->addWidget(ChkPrintCover, 4, 3);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    top->addWidget(btnOK, 5, 2);
    top->addWidget(btnCancel, 5, 3);

    // Load: centimetres, without converting the (still empty) values.
    PrepareForm(this, 818);
    optUnitCM->setChecked(true);
    applyLimits(true);
    m_loading = false;

    // A unit change toggles both buttons; reacting only to the one switched on gives a single
    // conversion. Connecting after the first setChecked above keeps construction from triggering
    // one.
    connect(optUnitCM, &QRadioButton::toggled, this, [this](bool on) { if (on) onUnitChanged(true); });
    connect(optUnitInch, &QRadioButton::toggled, this, [this](bool on) { if (on) onUnitChanged(false); });
    connect(chkForcePage, &QCheckBox::toggled, this, [this] { updateRerange(); });
    connect(chkPrintPageNo, &QCheckBox::toggled, this, [this] { updateRerange(); });
    connect(Chkbw, &QCheckBox::toggled, this, [this](bool on) {
        // Enabled before the focus moves, because a disabled box is skipped in the tab order.
        Txtbw->setEnabled(on);
        focusNextChild();
    });
    grid->setItemDelegateForColumn(1, new WidthCellDelegate(m_cm, grid));
    // A width put in by any other road (a paste) is held to the limits too.
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Column 0 holds the captions, which have no limits.
        if (item->column() != 1)
            return;
        // Text that isn't a number reads as 0; in centimetres "60" becomes "58.00".
        const QString held = FormatUnit(qBound(0.0, item->text().trimmed().toDouble(), UnitLimit(m_cm)), m_cm);
        // setText raises itemChanged again. The second pass finds the text already in its held
        // form and stops there, which ends the recursion.
        if (item->text() != held)
            item->setText(held);
    });
    auto* selectOnFocus = new SelectOnFocus(this);
    txtLdgName->installEventFilter(selectOnFocus);
    Txtbw->installEventFilter(selectOnFocus);
    connect(btnOK, &QPushButton::clicked, this, [this] { onOk(); });
    // The tag stays unset, so ShowPageSetup takes this as a cancel.
    connect(btnCancel, &QPushButton::clicked, this, [this] { hide(); reject(); });
}

std::array<QDoubleSpinBox*, 4> dlgPageSetup::margins() const {
    return {txtLeftMargin, txtRightMargin, txtTopMargin, txtBottomMargin};
}

double dlgPageSetup::widthCell(int i) const {
    const QTableWidgetItem* item = grid->item(i, 1);
    // A row without a width item counts as 0.
    return item ? item->text().toDouble() : 0.0;
}

void dlgPageSetup::setWidthCell(int i, double value) {
    if (!grid->item(i, 1))
        grid->setItem(i, 1, new QTableWidgetItem);
    // Limits and decimals follow m_cm, so the value must already be in that unit.
    grid->item(i, 1)->setText(FormatUnit(qBound(0.0, value, UnitLimit(m_cm)), m_cm));
}

// Sets decimals and range without converting: a number in the boxes keeps its figure unless the
// new limits round or cut it.
void dlgPageSetup::applyLimits(bool cm) {
    for (QDoubleSpinBox* box : margins()) {
        box->setDecimals(cm ? 2 : 3);
        box->setRange(0, UnitLimit(cm));
    }
}

void dlgPageSetup::onUnitChanged(bool toCm) {
    // While FillPageSetup checks a radio button, m_loading holds this off, since the boxes don't
    // yet contain values of the old unit to convert.
    if (m_loading || toCm == m_cm)
        return;
    // The second factor is 1 / 2.54.
    const double factor = toCm ? 2.54 : 0.39370078740157477;
    // Values convert from what the boxes show, then take the new limits.
    for (QDoubleSpinBox* box : margins()) {
        const double v = box->text().toDouble() * factor;
        box->setDecimals(toCm ? 2 : 3);
        // The range must change before the value: 20 inches become 50.80 cm, which the old limit
        // of 23 would cut.
        box->setRange(0, UnitLimit(toCm));
        box->setValue(FormatUnit(v, toCm).toDouble());
    }
    // Must come before the cells are rewritten, as setWidthCell and the itemChanged handler format
    // by m_cm: 10.00 cm becomes "3.937", but would be rounded to "3.94" under the old unit.
    m_cm = toCm;
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 1))
            setWidthCell(i, grid->item(i, 1)->text().toDouble() * factor);
}

void dlgPageSetup::updateRerange() {
    // Restarting page numbers needs both page breaks by item and printed numbers. Disabling the
    // box keeps its tick, and ApplyPageSetup still reads it.
    chkRerangePageNo->setEnabled(chkForcePage->isChecked() && chkPrintPageNo->isChecked());
}

// Runs after FillPageSetup in ShowPageSetup, so stored footer and row height replace what the
// boxes held before. Each further show reads them again and drops unsaved edits to them.
void dlgPageSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    updateRerange();
    if (m_cm)
        applyLimits(true);
    // A missing setting is an empty text, which reads as 0 and leaves the box unticked.
    Chkbw->setChecked(Setting("自定义表尾").toDouble() != 0);
    Txtbw->setText(Setting("表尾"));
    // Set directly because toggled isn't emitted when the tick stays as it was.
    Txtbw->setEnabled(Chkbw->isChecked());
    txtRowHeight->setText(Setting("行高"));
}

void dlgPageSetup::keyPressEvent(QKeyEvent* event) {
    // The calculator keys are tried only if the help check didn't take the key; what neither takes
    // goes to QDialog, including Esc to close.
    if (HelpOnF1(event->key(), objectName(), QString()) || HandleCalculatorKeys(this, event->key()))
        return;
    QDialog::keyPressEvent(event);
}

void dlgPageSetup::onOk() {
    PrintTitle = txtLdgName->text();
    Store("表格名称", PrintTitle);
    Store("自定义表尾", Chkbw->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // With the custom footer switched off the stored text is left alone, so it is there again when
    // the user switches it back on.
    if (Chkbw->isChecked())
        Store("表尾", Txtbw->text().trimmed());
    bool isNumber = false;
    txtRowHeight->text().trimmed().toDouble(&isNumber);
    // Text that isn't a number leaves the stored row height unchanged.
    if (isNumber)
        Store("行高", txtRowHeight->text().trimmed());
    // ShowPageSetup tests this tag and not the dialog's result code, because an installed answer
    // works on a dialog that was shown without exec().
    m_tag = QStringLiteral("OK");
    hide();
    accept();
}

// Loads the dialog from the page settings and the grid; a unit of 1 means centimetres, any other
// value inches. The captions in column 0 are left to the caller.
void dlgPageSetup::FillPageSetup(const LedgerPageSettings& page, const LedgerGrid& ledger, int unit) {
    const bool cm = unit == 1;
    // Checking a radio button below emits toggled, which would otherwise convert the old contents.
    m_loading = true;
    (cm ? optUnitCM : optUnitInch)->setChecked(true);
    m_cm = cm;
    applyLimits(cm);
    m_loading = false;
    // Twips per unit: the grid's values are divided by it here and multiplied by it in
    // ApplyPageSetup. At 1440 twips to the inch, 720 shows as 0.500.
    const double factor = cm ? kTwipsPerCm : kTwipsPerInch;

    // Keeps a page mode outside the list's three entries from leaving the list without a
    // selection.
    lstPageMode->setCurrentIndex(qBound(0, ledger.pageMode(), 2));
    txtLdgName->setText(ledger.ledgerName());
    chkWholeTextLineOnPage->setChecked(ledger.wholeTextLineOnPage());
    optTabExtBottom->setChecked(ledger.tabExtBottom());
    const int visible = VisibleColumnCount(ledger);
    // Ranges come before values, as a spin box cuts a value to its current range.
    txtFreezenCols->setRange(0, visible);
    txtFixedCols->setRange(0, visible);
    txtFreezenCols->setValue(VisibleFrozenColumnCount(ledger, -1));
    txtFixedCols->setValue(VisibleFrozenColumnCount(ledger, 0));
    chkColorPrint->setChecked(page.colorPrint);
    chkPrintPageNo->setChecked(page.printPageNo);
    chkForcePage->setChecked(page.forcePage);
    chkRerangePageNo->setChecked(page.rerangePageNo);
    const int twips[] = {ledger.leftMargin(), ledger.rightMargin(), ledger.topMargin(), ledger.bottomMargin()};
    for (int i = 0; i < 4; ++i)
        margins()[std::size_t(i)]->setValue(FormatUnit(twips[i] / factor, cm).toDouble());

    // Drops the rows of an earlier fill; the loop below appends one for each visible column.
    grid->setRowCount(0);
    grid->setColumnWidth(0, 13 * 8);
    grid->setColumnWidth(1, 6 * 8);
    grid->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    QStringList numbers;
    for (int c = 1; c <= ledger.cols(); ++c) {
        if (ledger.colHidden(c))
            continue;
        const int row = grid->rowCount();
        grid->setRowCount(row + 1);
        numbers << QString::number(row + 1);
        setWidthCell(row, ledger.colWidth(c) / factor);
    }
    grid->setVerticalHeaderLabels(numbers);
    grid->setProperty("cornerCaption", QStringLiteral("列号"));
}

// Writes the dialog back to the page settings and the grid. It expects FillPageSetup to have run
// for the same grid with the same hidden columns, since widths are matched by row order.
void dlgPageSetup::ApplyPageSetup(LedgerPageSettings& page, LedgerGrid& ledger) const {
    ledger.setLedgerName(txtLdgName->text());
    ledger.setWholeTextLineOnPage(chkWholeTextLineOnPage->isChecked());
    ledger.setTabExtBottom(optTabExtBottom->isChecked());
    // The boxes hold visible counts, so they go through the helper that adds the hidden columns
    // again.
    SetFrozenOrFixedCols(ledger, txtFreezenCols->value(), true);
    SetFrozenOrFixedCols(ledger, txtFixedCols->value(), false);
    page.colorPrint = chkColorPrint->isChecked();
    ledger.setColorPrint(page.colorPrint);
    page.printPageNo = chkPrintPageNo->isChecked();
    page.forcePage = chkForcePage->isChecked();
    page.rerangePageNo = chkRerangePageNo->isChecked();
    page.pageMode = std::int16_t(lstPageMode->currentIndex());
    ledger.setPageMode(page.pageMode);
    const double factor = optUnitCM->isChecked() ? kTwipsPerCm : kTwipsPerInch;
    // Adding 0.5 rounds to the nearest twip, which works because the boxes can't go below 0: 719.9
    // becomes 720, where a bare int() would give 719.
    ledger.setLeftMargin(int(txtLeftMargin->value() * factor + 0.5));
    ledger.setRightMargin(int(txtRightMargin->value() * factor + 0.5));
    ledger.setTopMargin(int(txtTopMargin->value() * factor + 0.5));
    ledger.setBottomMargin(int(txtBottomMargin->value() * factor + 0.5));
    // The box holds a multiple of the base height, so 1.5 gives rows half as high again.
    ledger.setDefaultRowHeight(int(txtRowHeight->text().trimmed().toDouble() * kBaseRowHeight + 0.5));
    int row = 0;
    for (int c = 1; c <= ledger.cols(); ++c) {
        if (ledger.colHidden(c))
            continue;
        // The row advances for visible columns only, the same walk that filled the table; a hidden
        // column keeps its width.
        ledger.setColWidth(c, int(widthCell(row++) * factor + 0.5));
    }
    ledger.setTextLineText(1, ledger.ledgerName());
    // Comes last because it is handed the page settings that were filled in above.
    ApplyPageNumbering(page, ledger);
}

// Returns false on cancel, with the page settings and the grid untouched.
bool ShowPageSetup(LedgerPageSettings& page, LedgerGrid& ledger) {
    dlgPageSetup dialog(&ledger);
    dialog.FillPageSetup(page, ledger, 1);
    int row = 0;
    for (int c = 1; c <= ledger.cols(); ++c) {
        if (ledger.colHidden(c))
            continue;
        // Captions must follow FillPageSetup, which empties the table and fills only the width
        // column.
        dialog.grid->setItem(row++, 0, new QTableWidgetItem(GetColumnCaption(ledger, c)));
    }
    if (Answer()) {
        // Shown first so that showEvent has loaded the stored values before the answer changes
        // anything; the answer has to go through OK for its changes to be applied.
        dialog.show();
        Answer()(dialog);
    } else {
        dialog.exec();
    }
    if (dialog.tag() != QLatin1String("OK"))
        return false;
    dialog.ApplyPageSetup(page, ledger);
    return true;
}

// Returns the previous answer so that the caller can put it back; installing an empty one brings
// back the modal dialog.
PageSetupAnswer InstallPageSetupAnswer(PageSetupAnswer answer) {
    PageSetupAnswer previous = std::move(Answer());
    Answer() = std::move(answer);
    return previous;
}

}  // namespace qb::common
