/*
 * Edits voucher print formats as in-memory rows in m_copies, loaded when the dialog is built and
 * sent to the database when confirm commits them. The widgets show one format at a time:
 * loadFormat fills them from a row and storeFormat writes them back, so switching or adding stores
 * the outgoing format first. m_id and m_index name the shown format, and m_unit is the unit its
 * cells are written in. Rows hold lengths in twips, while the widgets show inches or centimetres.
 * m_busy keeps widget signals from starting a store or a conversion while the code itself changes
 * the widgets.
 */
#include "voucher/print/dlgPrintFormat.h"

#include "admin/admin_globals.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/ledger_layouts.h"
#include "common/messages.h"
#include "common/print_settings.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "platform/current_error.h"
#include "voucher/print/voucher_print_format.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace qb::voucher {

namespace {

QString U(const char* s) {
    return QString::fromUtf8(s);
}

const QString kApp = QStringLiteral("Quillbook");
// Stored lengths are twips, so a shown length is multiplied by one of these two factors on store
// and divided by it on load. One centimetre is 1440 / 2.54, about 566.93 twips.
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerCm = 1440.0 / 2.54;

// Standard widths given to a format first edited in receipt mode.
constexpr int kReceiptFillWidths[7] = {2393, 3120, 657, 1400, 624, 1296, 1400};

// The order is tied to the row columns: grid row r is stored in fw(r+1), so the names cannot be
// reordered without moving stored widths to other columns. The receipt names below pair with fww1
// to fww4 in the same way.
const char* const kStandardNames[7] = {"摘要", "科目", "单位或币别", "数量或原币金额", "单价或汇率", "借方金额", "贷方金额"};
const char* const kReceiptNames[4] = {"摘要", "借方科目", "贷方科目", "金额"};

// Centimetres get two decimals; inches, and the "no unit" value -1, get three because an inch is
// the coarser step.
int Decimals(int unit) {
    return unit == 1 ? 2 : 3;
}

// A unit other than 0 or 1 means no real page limit; onUnit passes -1 through setLengthUnit to get
// this wide bound during a conversion.
double Limit(int unit) {
    return unit == 1 ? kCmLimit : unit == 0 ? kInchLimit : 9999.999;
}

// Fixed decimals, so trailing zeros stay in the cells; a negative unit is formatted like inches.
QString Shown(double v, int unit) {
    return QString::number(v, 'f', Decimals(unit < 0 ? 0 : unit));
}

// A number as plain text: 6.944, 22.755, 57.8.
QString Plain(double v, int decimals) {
    // Rounds by scaling first, so that the 'g' format can then drop trailing zeros: 6.9444 with 3
    // decimals becomes 6944 / 1000 and shows as 6.944.
    const double p = std::pow(10.0, decimals);
    return QString::number(std::round(v * p) / p, 'g', 12);
}

}  // namespace

// receiptMode picks the width set being edited: the four fww columns when true, the seven fw
// columns otherwise. Margins, row height and the other settings are shared by both modes.
dlgPrintFormat::dlgPrintFormat(Db& db, bool receiptMode, QWidget* parent)
    : QDialog(parent), m_db(db), m_receiptMode(receiptMode) {
    setWindowTitle(U("单据打印格式"));
    auto* root = new QVBoxLayout(this);

    auto* saved = new QGroupBox(U("打印格式保存"));
    auto* savedRow = new QHBoxLayout(saved);
    savedRow->addWidget(new QLabel(U("当前格式名称：")));
    m_formats = new QComboBox;
    m_formats->setMinimumWidth(200);
    savedRow->addWidget(m_formats, 1);
    m_add = new QPushButton(U("新增(&A)..."));
    m_rename = new QPushButton(U("更名(&R)..."));
    m_remove = new QPushButton(U("删除"));
    savedRow->addWidget(m_add);
    savedRow->addWidget(m_rename);
    savedRow->addWidget(m_remove);
    root->addWidget(saved);

    auto* middle = new QHBoxLayout;
    auto* sizes = new QGroupBox(U("打印尺寸定义"));
    auto* sizesLayout = new QVBoxLayout(sizes);
    m_grid = new QTableWidget(7, 2);
    m_grid->setHorizontalHeaderLabels({U("栏目名称"), U("栏目宽度")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 150);
    sizesLayout->addWidget(m_grid);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(U("所有栏目总宽度：")));
    m_total = new QLabel;
    totalRow->addWidget(m_total);
    totalRow->addStretch();
    sizesLayout->addLayout(totalRow);
    m_margins = new QTableWidget(4, 1);
    m_margins->setHorizontalHeaderLabels({U("边界宽度")});
    m_margins->setVerticalHeaderLabels({U("左"), U("右"), U("上"), U("下")});
    m_margins->horizontalHeader()->setStretchLastSection(true);
    m_margins->setMaximumHeight(150);
    sizesLayout->addWidget(m_margins);
    auto* rowForm = new QFormLayout;
    m_hline = new QLineEdit;
    m_entryNum = new QLineEdit;
    // Zero entries is accepted; setLengthUnit then bounds the row height by the whole page limit
    // instead of dividing by the count.
    m_entryNum->setValidator(new QIntValidator(0, 999, m_entryNum));
    rowForm->addRow(U("行高："), m_hline);
    rowForm->addRow(U("每张单据打印条目数："), m_entryNum);
    sizesLayout->addLayout(rowForm);
    middle->addWidget(sizes, 3);

    auto* right = new QVBoxLayout;
    auto* unitBox = new QGroupBox(U("长度单位"));
    auto* unitRow = new QHBoxLayout(unitBox);
    m_inch = new QRadioButton(U("英寸"));
    m_cm = new QRadioButton(U("厘米"));
    unitRow->addWidget(m_inch);
    unitRow->addWidget(m_cm);
    right->addWidget(unitBox);
    const char* modes[3] = {"不打印", "自动", "打印"};
    // Each set of three sits in its own group box because radio buttons exclude one another within
    // one parent. The position in the array is also the value stored in fprintqty or fprintfcy: 0,
    // 1 or 2.
    for (int k = 0; k < 2; ++k) {
        auto* box = new QGroupBox(k == 0 ? U("是否打印数量") : U("是否打印外币"));
        auto* row = new QHBoxLayout(box);
        for (int m = 0; m < 3; ++m) {
            auto* opt = new QRadioButton(U(modes[m]));
            (k == 0 ? m_qty : m_fcy)[m] = opt;
            row->addWidget(opt);
        }
        right->addWidget(box);
    }
    auto* summary = new QGroupBox(U("凭证汇总"));
    auto* summaryForm = new QFormLayout(summary);
    m_level = new QComboBox;
    summaryForm->addRow(U("科目级次："), m_level);
    m_includeObj = new QCheckBox(U("按核算项目汇总"));
    summaryForm->addRow(m_includeObj);
    right->addWidget(summary);
    auto* other = new QFormLayout;
    m_qNumber = new QLineEdit;
    m_qNumber->setValidator(new QIntValidator(0, 10, m_qNumber));
    other->addRow(U("单价小数位："), m_qNumber);
    m_sortOrder = new QLineEdit;
    m_sortOrder->setMaxLength(4);
    other->addRow(U("多核算科目项目名排列顺序："), m_sortOrder);
    other->addRow(new QLabel(U("1往来单位2部门") + QStringLiteral("  ") + U("3职员4自定义核算项目")));
    other->addRow(new QLabel(U("例如：1234 → 应收账款-甲公司-销售部-张三-项目一")));
    right->addLayout(other);
    m_regional = new QCheckBox(U("使用深圳地区标准格式凭证"));
    right->addWidget(m_regional);
    m_fonts = new QGroupBox(U("英文字体"));
    auto* fontRow = new QHBoxLayout(m_fonts);
    auto* titleFont = new QPushButton(U("标题..."));
    auto* bodyFont = new QPushButton(U("正文..."));
    auto* marginFont = new QPushButton(U("左边缘..."));
    titleFont->setObjectName(QStringLiteral("btnTitleFont"));
    bodyFont->setObjectName(QStringLiteral("btnTxtFont"));
    marginFont->setObjectName(QStringLiteral("btnLeftWid"));
    fontRow->addWidget(titleFont);
    fontRow->addWidget(bodyFont);
    fontRow->addWidget(marginFont);
    right->addWidget(m_fonts);
    right->addStretch();
    middle->addLayout(right, 2);
    root->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    m_printSetup = new QPushButton(U("打印机设置..."));
    m_ok = new QPushButton(U("确认"));
    m_cancel = new QPushButton(U("取消"));
    buttons->addWidget(m_printSetup);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    root->addLayout(buttons);
    // Push buttons in a QDialog are auto-default unless told otherwise, so a focused one would
    // take Enter. With that off, Enter goes to the confirm button made default below.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    m_ok->setDefault(true);

    // Fill the fixed parts.
    m_level->addItem(U("(不汇总)"), -1);
    // The item data, not the position, is what storeFormat writes to fprnacctlevel: -1 for no
    // summary, 0 for the most detailed accounts, then the level number itself.
    m_level->addItem(U("(最明细科目)"), 0);
    const int levels = int(db::GetPref(12).toInt());
    for (int i = 1; i <= levels; ++i)
        m_level->addItem(QString::number(i), i);
    m_qNumber->setText(GetSetting(kApp, QStringLiteral("PrintFormat"), QStringLiteral("QNumber"), QStringLiteral("2")));
    m_sortOrder->setText(db::GetOption(QStringLiteral("GL_MtlObjSortInAcctName")).toText());
    // The global is refreshed from the stored option here and written back in confirm, so both
    // must agree on 1 meaning on.
    admin::RegionalVoucherPrint = std::int16_t(db::GetOption(QStringLiteral("GL_VchPntUseShenZhenFmt")).toInt());
    m_regional->setChecked(admin::RegionalVoucherPrint == 1);
    // Set by hand because the toggled connection that keeps the font box in step is made further
    // down, after the box has its first state.
    m_fonts->setEnabled(m_regional->isChecked());
    // Drops whatever error the option reads above may have left, so it does not linger into later
    // calls.
    ClearCurrentError();

    // Summing by accounting object makes sense only with a summary level, so choosing -1 both
    // disables and clears the box. loadFormat relies on this handler having run before it sets the
    // box.
    connect(m_level, &QComboBox::currentIndexChanged, this, [this] {
        const bool on = m_level->currentData().toInt() != -1;
        m_includeObj->setEnabled(on);
        if (!on)
            m_includeObj->setChecked(false);
    });
    m_level->setCurrentIndex(0);
    // The combo box already stood at index 0 after its first item was added, so the line above
    // emits no change and the handler does not run; the box is disabled directly.
    m_includeObj->setEnabled(false);
    connect(m_regional, &QCheckBox::toggled, m_fonts, &QWidget::setEnabled);
    connect(titleFont, &QPushButton::clicked, this, [this] { chooseFont("英文标题"); });
    connect(bodyFont, &QPushButton::clicked, this, [this] { chooseFont("英文正文"); });
    connect(marginFont, &QPushButton::clicked, this, [this] { chooseFont("深圳_左缘"); });
    connect(m_printSetup, &QPushButton::clicked, this, [this] { common::SaveFormPrintSettings(m_parentName); });
    // Switching units toggles both buttons, one off and one on. Reacting only to the one switched
    // on runs the conversion once.
    connect(m_inch, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onUnit(0);
    });
    connect(m_cm, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onUnit(1);
    });
    // textEdited fires for typing but not for setText, so loadFormat can fill this field without
    // triggering a new row height limit halfway through.
    connect(m_entryNum, &QLineEdit::textEdited, this, [this] { setLengthUnit(selectedUnit()); });
    connect(m_grid, &QTableWidget::cellChanged, this, [this] { showTotalWidth(); });
    connect(m_formats, &QComboBox::currentIndexChanged, this, &dlgPrintFormat::onSelect);
    connect(m_add, &QPushButton::clicked, this, &dlgPrintFormat::addFormat);
    connect(m_rename, &QPushButton::clicked, this, &dlgPrintFormat::renameFormat);
    connect(m_remove, &QPushButton::clicked, this, &dlgPrintFormat::removeFormat);
    connect(m_ok, &QPushButton::clicked, this, &dlgPrintFormat::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_grid->installEventFilter(this);
    m_margins->installEventFilter(this);

    common::PrepareForm(this, 768);
    // A failed load does not stop the dialog; buildList goes on with what m_copies holds and
    // creates a format if there is none.
    if (auto r = m_copies.load(m_db); !r)
        ClearCurrentError();

    // The grid rows of the layout being edited.
    const int rows = m_receiptMode ? 4 : 7;
    m_grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        auto* name = new QTableWidgetItem(U(m_receiptMode ? kReceiptNames[r] : kStandardNames[r]));
        // Enabled without the editable flag: the name column can be seen but not typed into.
        name->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, name);
    }
    // Must come last: it ends in loadFormat, which needs the grid's row count and the connected
    // handlers to be in place.
    buildList();
}

bool dlgPrintFormat::eventFilter(QObject* watched, QEvent* event) {
    // Enter moves down a row in the two grids (it stays on the last row).
    if (event->type() == QEvent::KeyPress && (watched == m_grid || watched == m_margins)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto* grid = static_cast<QTableWidget*>(watched);
            const int col = grid == m_grid ? 1 : 0;
            const int next = qMin(grid->currentRow() + 1, grid->rowCount() - 1);
            grid->setCurrentCell(next, col);
            // Swallowing the key keeps Enter from travelling on to the dialog, whose default
            // button would confirm and close it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int dlgPrintFormat::selectedUnit() const {
    return m_cm->isChecked() ? 1 : 0;
}

double dlgPrintFormat::factor() const {
    return selectedUnit() == 1 ? kTwipsPerCm : kTwipsPerInch;
}

// The value sits in column 1 of the width grid and column 0 of the margin grid. A missing item or
// text that is not a number counts as 0.
double dlgPrintFormat::cell(QTableWidget* grid, int row) const {
    const QTableWidgetItem* item = grid->item(row, grid == m_grid ? 1 : 0);
    return item ? item->text().toDouble() : 0;
}

// Formats with the decimals of m_unit, so callers must set m_unit to the unit of the value first.
// Creates the right-aligned item on first use.
void dlgPrintFormat::setCell(QTableWidget* grid, int row, double value) {
    const int col = grid == m_grid ? 1 : 0;
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, col, item);
    }
    item->setText(Shown(value, m_unit));
}

// Fills the combo box and picks the format to show: the default one, or the first row if the
// default has no row. Without rows it builds one from the built-in values.
void dlgPrintFormat::buildList() {
    m_copies.setDefault(kVoucherKind, kVoucherType, m_id);
    m_formats->blockSignals(true);
    m_formats->clear();
    m_formats->blockSignals(false);
    const auto rows = m_copies.pair(kVoucherKind, kVoucherType);
    if (rows.empty()) {
        m_id = -1;
        loadFormat(-1);
        // Adding the first item selects it and would call onSelect, so m_busy is held until
        // m_index is set; storeFormat needs m_index for the name.
        m_busy = true;
        m_formats->addItem(U("新增格式"));
        m_formats->setCurrentIndex(0);
        m_index = 0;
        m_busy = false;
        storeFormat();
        // The number is known only after storeFormat has replaced -1 with the next free one.
        m_formats->setItemData(0, m_id);
    } else {
        m_id = m_copies.defaultId(kVoucherKind, kVoucherType).value_or(-1);
        m_busy = true;
        for (const PrintFormatRow* row : rows) {
            const auto it = row->find(QStringLiteral("fname"));
            m_formats->addItem(it == row->end() ? QString() : it->second.toText(),
                               PrintFormatCopies::intOf(*row, "fid"));
        }
        m_busy = false;
        if (!m_copies.find(kVoucherKind, kVoucherType, m_id))
            m_id = PrintFormatCopies::intOf(*rows.front(), "fid");
        const int at = m_formats->findData(m_id);
        m_busy = true;
        // Selected silently and loaded explicitly below, because no signal would come anyway when
        // the index is already the right one.
        m_formats->setCurrentIndex(at);
        m_busy = false;
        m_index = at;
        loadFormat(m_id);
    }
    m_ready = true;
}

// By now the combo box points at the new item, while m_id and m_index still name the old one.
// Storing must therefore come before they are changed, or the old settings would land in the newly
// chosen row.
void dlgPrintFormat::onSelect(int index) {
    if (m_busy || index < 0)
        return;
    if (m_ready)
        storeFormat();
    m_id = m_formats->itemData(index).toInt();
    m_index = index;
    loadFormat(m_id);
}

// An id of -1, or one without a row, gives the built-in defaults in inches. With m_busy set and
// the grid's signals blocked, checking a unit button does not convert the cells being filled.
void dlgPrintFormat::loadFormat(int id) {
    const PrintFormatRow* row = id == -1 ? nullptr : m_copies.find(kVoucherKind, kVoucherType, id);
    m_grid->blockSignals(true);
    m_busy = true;
    if (!row) {
        m_inch->setChecked(true);
        m_unit = 0;
        if (m_receiptMode) {
            for (int r = 0; r < 4; ++r)
                setCell(m_grid, r, 0);
        } else {
            // The default widths are divided by 1440 like stored twips, whereas the default
            // margins and row height below are entered as they stand, as inches.
            for (int r = 0; r < 7; ++r)
                setCell(m_grid, r, kDefaultVoucherWidths[r] / kTwipsPerInch);
        }
        for (int r = 0; r < 4; ++r)
            setCell(m_margins, r, kDefaultVoucherMargins[r]);
        m_hline->setText(Shown(kDefaultVoucherRowHeight, 0));
        m_qty[2]->setChecked(true);
        m_fcy[2]->setChecked(true);
        m_entryNum->setText(QString::number(kDefaultVoucherEntryRows));
        m_level->setCurrentIndex(0);
    } else {
        const int unit = PrintFormatCopies::intOf(*row, "funit") == 1 ? 1 : 0;
        (unit == 1 ? m_cm : m_inch)->setChecked(true);
        // Set before the first setCell, which takes its number of decimals from m_unit.
        m_unit = unit;
        const double f = unit == 1 ? kTwipsPerCm : kTwipsPerInch;
        // Stored values outside 0 to 2 are pulled to the nearest end, since they index the button
        // array.
        m_qty[qBound(0, PrintFormatCopies::intOf(*row, "fprintqty"), 2)]->setChecked(true);
        m_fcy[qBound(0, PrintFormatCopies::intOf(*row, "fprintfcy"), 2)]->setChecked(true);
        const int level = m_level->findData(PrintFormatCopies::intOf(*row, "fprnacctlevel", -1));
        // A stored level that is no longer in the list falls back to the first entry, no summary.
        m_level->setCurrentIndex(level < 0 ? 0 : level);
        // The column is inverted: 0, or no value, means the box is checked. The level has to be
        // selected first because it decides whether the box is enabled.
        m_includeObj->setChecked(m_includeObj->isEnabled() && PrintFormatCopies::intOf(*row, "fincludeobj", 0) == 0);
        const int rows = m_receiptMode ? 4 : 7;
        for (int r = 0; r < rows; ++r) {
            const QByteArray column = (m_receiptMode ? QStringLiteral("fww%1") : QStringLiteral("fw%1")).arg(r + 1).toLatin1();
            setCell(m_grid, r, PrintFormatCopies::intOf(*row, column.constData()) / f);
        }
        const char* margins[4] = {"fleftmargin", "frightmargin", "ftopmargin", "fbottommargin"};
        for (int r = 0; r < 4; ++r)
            setCell(m_margins, r, PrintFormatCopies::intOf(*row, margins[r]) / f);
        m_hline->setText(Shown(PrintFormatCopies::intOf(*row, "fhline") / f, unit));
        m_entryNum->setText(QString::number(PrintFormatCopies::intOf(*row, "flinespernote")));
    }
    m_busy = false;
    m_grid->blockSignals(false);
    // Has to follow the reset of m_busy, since setLengthUnit returns at once while it is set. The
    // total is then refreshed by hand because the grid's signals were blocked.
    setLengthUnit(selectedUnit());
    showTotalWidth();
}

// Writes the widgets into the row numbered m_id, taking the next free number when it is -1.
// Nothing reaches the database here.
void dlgPrintFormat::storeFormat() {
    if (m_id == -1)
        m_id = m_copies.nextId(kVoucherKind, kVoucherType);
    PrintFormatRow& row = m_copies.ensure(kVoucherKind, kVoucherType, m_id);
    // Taken by m_index rather than as the current text, which during a switch already belongs to
    // the next format.
    row[QStringLiteral("fname")] = Value(m_formats->itemText(m_index));
    const int unit = selectedUnit();
    const double f = factor();
    row[QStringLiteral("funit")] = Value(unit);
    // Rounds to whole twips: 5 cm is 2834.6 and is stored as 2835; 1.662 inches is 2393.28 and is
    // stored as 2393.
    auto twips = [f](double shown) { return Value(std::int64_t(std::llround(shown * f))); };
    if (m_receiptMode) {
        for (int r = 0; r < 4; ++r)
            row[QStringLiteral("fww%1").arg(r + 1)] = twips(cell(m_grid, r));
        // The other mode's widths are filled only while they are empty, so widths once set there
        // survive edits made in this mode.
        if (PrintFormatCopies::isEmpty(row, "fw1")) {
            for (int r = 0; r < 7; ++r)
                row[QStringLiteral("fw%1").arg(r + 1)] = Value(kReceiptFillWidths[r]);
        }
    } else {
        std::int64_t sum = 0;
        for (int r = 0; r < 7; ++r) {
            const Value w = twips(cell(m_grid, r));
            sum += w.toInt();
            row[QStringLiteral("fw%1").arg(r + 1)] = w;
        }
        if (PrintFormatCopies::isEmpty(row, "fww1")) {
            // Receipt widths from the standard ones: one unit for the summary
            // and the amount, the rest shared by the two accounts.
            const double unitTwips = unit == 1 ? kTwipsPerCm : kTwipsPerInch;
            // Keeps the overall width: with a sum of 10890 twips in inches the outer columns take
            // 1440 each and the accounts (10890 - 2880) / 2 = 4005 each.
            const auto middle = std::int64_t(std::llround((double(sum) - 2 * unitTwips) / 2));
            row[QStringLiteral("fww1")] = Value(std::int64_t(std::llround(unitTwips)));
            row[QStringLiteral("fww2")] = Value(middle);
            row[QStringLiteral("fww3")] = Value(middle);
            row[QStringLiteral("fww4")] = Value(std::int64_t(std::llround(unitTwips)));
        }
    }
    const char* margins[4] = {"fleftmargin", "frightmargin", "ftopmargin", "fbottommargin"};
    for (int r = 0; r < 4; ++r)
        row[QString::fromLatin1(margins[r])] = twips(cell(m_margins, r));
    row[QStringLiteral("fhline")] = twips(m_hline->text().toDouble());
    row[QStringLiteral("flinespernote")] = Value(m_entryNum->text().toInt());
    // From here to fcataid the columns have no control in this dialog; each store resets them to
    // these constants whatever the row held.
    row[QStringLiteral("fentryborder")] = Value(50);
    row[QStringLiteral("fframeborder")] = Value(30);
    row[QStringLiteral("fh0")] = Value(360);
    row[QStringLiteral("fh1")] = Value(360);
    row[QStringLiteral("fh2")] = Value(720);
    row[QStringLiteral("fh3")] = Value(360);
    for (int i = 4; i <= 8; ++i)
        row[QStringLiteral("fh%1").arg(i)] = Value(0);
    row[QStringLiteral("fputdcentryonhead")] = Value(false);
    row[QStringLiteral("fprintcata")] = Value(false);
    row[QStringLiteral("fcataid")] = Value(-1);
    int qty = 0;
    int fcy = 0;
    for (int m = 0; m < 3; ++m) {
        if (m_qty[m]->isChecked())
            qty = m;
        if (m_fcy[m]->isChecked())
            fcy = m;
    }
    row[QStringLiteral("fprintqty")] = Value(qty);
    row[QStringLiteral("fprintfcy")] = Value(fcy);
    row[QStringLiteral("fprnacctlevel")] = Value(m_level->currentData().toInt());
    // Stored inverted, matching the test for 0 in loadFormat.
    row[QStringLiteral("fincludeobj")] = Value(!m_includeObj->isChecked());
    // The format stored last becomes the default, so the one on screen at confirm is the default
    // afterwards.
    m_copies.setDefault(kVoucherKind, kVoucherType, m_id);
}

// Checks the shown values in the selected unit and stops at the first failure, with a message and
// the focus on the field concerned.
bool dlgPrintFormat::validate() {
    const int unit = selectedUnit();
    double total = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        total += cell(m_grid, r);
    // Rounding to the shown decimals removes floating-point residue from the sum, so the
    // comparisons with zero and with the limit act on what the user sees.
    total = Plain(total, Decimals(unit)).toDouble();
    if (total == 0) {
        common::ShowInfo(U("至少应该有一个栏目的宽度不为零！"));
        m_grid->setFocus();
        return false;
    }
    if (total + cell(m_margins, 0) + cell(m_margins, 1) > Limit(unit) + 1e-9) {
        common::ShowInfo(U("栏目宽度与左右边界总和太大！(不能大于") + Plain(Limit(unit), Decimals(unit)) +
                         (unit == 1 ? U("厘米") : U("英寸")) + U(")。"));
        m_grid->setFocus();
        return false;
    }
    if (m_hline->text().toDouble() == 0) {
        common::ShowInfo(U("行高不能为零！"));
        m_hline->setFocus();
        return false;
    }
    return true;
}

// Cuts widths and margins down to the unit's limit and bounds the row height so that all entry
// rows fit: were the limit 20, 8 rows would allow at most 2.5 each.
void dlgPrintFormat::setLengthUnit(int unit) {
    if (m_busy)
        return;
    const double limit = Limit(unit);
    const int decimals = Decimals(unit < 0 ? 0 : unit);
    m_grid->blockSignals(true);
    for (QTableWidget* grid : {m_grid, m_margins}) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (cell(grid, r) >= limit)
                setCell(grid, r, limit);
        }
    }
    m_grid->blockSignals(false);
    const int rows = m_entryNum->text().toInt();
    const double rowMax = rows > 0 ? limit / rows : limit;
    auto* v = new QDoubleValidator(0, rowMax, decimals, m_hline);
    v->setNotation(QDoubleValidator::StandardNotation);
    // The validator belongs to the line edit and is rebuilt on each call; deleting the old one
    // keeps them from piling up.
    delete m_hline->validator();
    m_hline->setValidator(v);
    if (m_hline->text().toDouble() > rowMax)
        m_hline->setText(QString::number(rowMax, 'f', decimals));
}

// Reads all lengths in the old unit before writing any, because m_unit has to change before
// setCell formats the results. 6.944 inches becomes 17.63776 and is shown as 17.64.
void dlgPrintFormat::convertLengths(int newUnit, int oldUnit) {
    if (newUnit == oldUnit)
        return;
    const double f = newUnit == 1 ? 2.54 : 1 / 2.54;
    const double hline = m_hline->text().toDouble() * f;
    std::vector<double> widths, margins;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        widths.push_back(cell(m_grid, r) * f);
    for (int r = 0; r < 4; ++r)
        margins.push_back(cell(m_margins, r) * f);
    m_unit = newUnit;
    m_grid->blockSignals(true);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        setCell(m_grid, r, widths[size_t(r)]);
    for (int r = 0; r < 4; ++r)
        setCell(m_margins, r, margins[size_t(r)]);
    m_grid->blockSignals(false);
    m_hline->setText(Shown(hline, newUnit));
}

void dlgPrintFormat::onUnit(int unit) {
    if (m_busy)
        return;
    // Uses the wide bound first, so that old values are not cut to a page limit before they are
    // converted; the new unit's limit is applied afterwards.
    setLengthUnit(-1);
    convertLengths(unit, m_unit);
    setLengthUnit(unit);
    showTotalWidth();
}

void dlgPrintFormat::showTotalWidth() {
    double total = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (!m_grid->isRowHidden(r))
            total += cell(m_grid, r);
    }
    m_total->setText(Plain(total, Decimals(selectedUnit())));
}

void dlgPrintFormat::addFormat() {
    const auto name = common::InputText(U("格式名称："), U("增加单据打印格式"), 40, true, Value(U("新增格式")));
    if (!name)
        return;
    // Saves the outgoing format while m_id and m_index still name it. The widgets are left alone,
    // so the new format starts as a copy of the shown one.
    storeFormat();
    m_id = -1;
    m_busy = true;
    m_formats->addItem(*name);
    m_index = m_formats->count() - 1;
    m_formats->setCurrentIndex(m_index);
    m_busy = false;
    storeFormat();  // the shown settings under the next free number
    m_formats->setItemData(m_index, m_id);
}

// Changes the combo box text only; the name reaches the row's fname at the next storeFormat, on a
// switch, an addition or confirm.
void dlgPrintFormat::renameFormat() {
    const auto name = common::InputText(U("格式名称："), U("更改单据打印格式名称"), 40, true, Value(m_formats->currentText()));
    if (name && m_formats->currentIndex() >= 0)
        m_formats->setItemText(m_formats->currentIndex(), *name);
}

void dlgPrintFormat::removeFormat() {
    if (m_formats->count() <= 1) {
        common::ShowInfo(U("每种单据至少要保留一个打印格式。"));
        return;
    }
    const QString name = m_formats->currentText();
    if (!common::AskYesNo(U("是否确认删除单据打印格式“") + name + U("”？"), 0))
        return;
    m_copies.remove(kVoucherKind, kVoucherType, m_id);
    const int at = m_formats->currentIndex();
    // Removing the current item moves the selection, and onSelect would then store the widgets
    // under the number just deleted. m_busy prevents that, and the neighbour is loaded directly.
    m_busy = true;
    m_formats->removeItem(at);
    // Takes the format that moved up, or the new last one: deleting index 2 of three gives min(2,
    // 1) = 1.
    const int next = qMin(at, m_formats->count() - 1);
    m_formats->setCurrentIndex(next);
    m_busy = false;
    m_id = m_formats->itemData(next).toInt();
    m_index = next;
    loadFormat(m_id);
}

void dlgPrintFormat::confirm() {
    if (!validate())
        return;
    storeFormat();
    db::SetOption(QStringLiteral("GL_MtlObjSortInAcctName"), Value(m_sortOrder->text()));
    admin::RegionalVoucherPrint = m_regional->isChecked() ? 1 : 0;
    db::SetOption(QStringLiteral("GL_VchPntUseShenZhenFmt"), Value(int(admin::RegionalVoucherPrint)));
    // If the commit fails the dialog stays open with the edits still in m_copies; the decimal
    // places are saved and the dialog closed only after it succeeds.
    if (auto r = m_copies.commit(m_db); !r) {
        common::ReportError(U("保存打印格式出错！"));
        return;
    }
    SaveSetting(kApp, QStringLiteral("PrintFormat"), QStringLiteral("QNumber"), m_qNumber->text());
    accept();
}

// prefix starts the ini keys, so the title font's name goes under "英文标题字体名称". The keys are written
// as soon as a font is chosen, and cancelling the dialog afterwards does not take them back.
void dlgPrintFormat::chooseFont(const char* prefix) {
    const QString p = U(prefix);
    // The font dialog offers sizes up to 72 points; a larger size typed in
    // is taken as 72.  Tests install their own chooser.
    QFont font = this->font();
    // Reads the installed chooser by swapping in an empty one; the next line puts it back, so the
    // two calls must stay together.
    const common::FontChooser chooser = common::InstallFontChooser({});
    common::InstallFontChooser(chooser);
    bool ok = false;
    if (chooser) {
        ok = chooser(font);
    } else {
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok)
            font = chosen;
    }
    if (!ok)
        return;
    if (font.pointSizeF() > 72.0)
        font.setPointSizeF(72.0);
    const QString section = U("凭证设置");
    const QString file = QString::fromLatin1(db::kStdIniName);
    db::WriteIniValue(section, p + U("字体名称"), Value(font.family()), file);
    db::WriteIniValue(section, p + U("字体大小"), Value(QString::number(font.pointSizeF())), file);
    db::WriteIniValue(section, p + U("是否粗体"), Value(QString::fromLatin1(font.bold() ? "True" : "False")), file);
    db::WriteIniValue(section, p + U("是否斜体"), Value(QString::fromLatin1(font.italic() ? "True" : "False")), file);
}

}  // namespace qb::voucher
