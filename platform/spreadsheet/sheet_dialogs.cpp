/*
 * Lets the user edit cell formats, page lines and margins, and row or column sizes of a sheet. The
 * two dialog classes load the sheet's state into widgets in their constructors and write it back
 * in accept, so cancelling leaves the sheet as it was. Change flags decide which of the cell
 * properties and line fonts are written, which keeps differing values in a block from being
 * flattened by an untouched control. Row and column sizes share one helper that runs its own modal
 * dialog. Each dialog is handed to an optional host hook once its widgets are built.
 */
#include "platform/spreadsheet/sheet_dialogs.h"

#include "platform/spreadsheet/cell_font.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/text/vb_format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::spreadsheet {

namespace {

// A twip is 1/1440 inch, so a millimetre is about 56.69 twips.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
// Page margins are kept in tenths of a millimetre.
constexpr double kMarginPerCm = 100.0;
// One inch and 2.54 cm both give 254, so the unit shown does not affect what is stored.
constexpr double kMarginPerInch = 254.0;

// The buttons reach accept as a virtual call, so the overrides below run and write to the sheet
// before the dialog closes.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// Colours are kept with red in the lowest byte: 0x0000FF gives rgb(255,0,0).
QString colorStyle(std::int32_t bgr) {
    return QStringLiteral("background-color: rgb(%1,%2,%3); border: 1px solid gray;")
        .arg(bgr & 0xff)
        .arg((bgr >> 8) & 0xff)
        .arg((bgr >> 16) & 0xff);
}

// Dialog alignment index (0 left, 1 right, 2 centre) and sheet codes.
int indexOfAlign(int align) {
    // Any other alignment code gives -1, which leaves all three buttons off.
    return align == Align::Left ? 0 : align == Align::Right ? 1 : align == Align::Centre ? 2 : -1;
}
// Everything except 0 and 1 becomes centre, so a caller has to sort out -1 first, as
// CellFormatDialog::accept does.
int alignOfIndex(int index) {
    return index == 0 ? Align::Left : index == 1 ? Align::Right : Align::Centre;
}

// With wholeSize the size is rounded to full points, 10.5 becoming 11; only the notation line asks
// for that.
CellFont cellFontOf(const QFont& f, bool wholeSize) {
    const double size = f.pointSizeF() > 0 ? f.pointSizeF() : double(f.pointSize());
    return CellFont{f.family(), wholeSize ? double(qRound(size)) : size, f.bold(), f.italic(), f.underline()};
}

// Called last, when all widgets exist, so the hook can reach the complete dialog.
void prepare(QDialog& dialog) {
    if (SheetDialogs().prepare)
        SheetDialogs().prepare(dialog);
}

}  // namespace

// One set of hooks for the whole program, created on first use. It is returned by reference so
// that the host can assign its functions.
SheetDialogHooks& SheetDialogs() {
    static SheetDialogHooks hooks;
    return hooks;
}

// The block is fixed here from the current selection, and accept writes to exactly these cells.
// Controls are filled before their signals are connected, so loading the present state does not
// count as a change by the user.
CellFormatDialog::CellFormatDialog(Sheet& sheet, int page, QWidget* parent) : QDialog(parent), m_sheet(sheet) {
    setWindowTitle(QStringLiteral("单元格式"));
    const MergeRange b = sheet.selection();
    m_r1 = b.row1, m_c1 = b.col1, m_r2 = b.row2, m_c2 = b.col2;
    // The preview formats the active cell's number, or 0 when it holds none.
    const auto active = sheet.cellValue(sheet.row(), sheet.col());
    m_sample = active.isNumber() ? active.number : 0;

    m_tabs = new QTabWidget(this);
    auto* number = new QWidget;
    auto* nl = new QFormLayout(number);
    m_list = new QListWidget;
    // The trailing space in two of the entries is a section of the format, and the exact match
    // used to find an entry again depends on it.
    m_list->addItems({QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("#,##0.00"),
                      QStringLiteral("#,###,###,##0.00;-#,###,###,##0.00; "), QStringLiteral("#,##0.00;(#,##0.00); "),
                      QStringLiteral("0%"), QStringLiteral("0.00%")});
    m_format = new QLineEdit;
    m_sampleLabel = new QLabel;
    nl->addRow(QStringLiteral("选项："), m_list);
    nl->addRow(QStringLiteral("自定义格式："), m_format);
    nl->addRow(QStringLiteral("示例："), m_sampleLabel);
    m_tabs->addTab(number, QStringLiteral("数字"));

    auto* alignPage = new QWidget;
    auto* al = new QVBoxLayout(alignPage);
    m_lock = new QCheckBox(QStringLiteral("锁定单元格"));
    al->addWidget(m_lock);
    auto* group = new QGroupBox(QStringLiteral("水平对齐"));
    auto* gl = new QHBoxLayout(group);
    m_align = new QButtonGroup(this);
    // All three buttons may be off, which stands for a block with differing alignments. The click
    // handler below keeps at most one on.
    m_align->setExclusive(false);
    const char* names[] = {"靠左", "靠右", "置中"};
    // The button ids must follow the order of indexOfAlign, because ids and indexes are used
    // interchangeably.
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(names[i]));
        m_align->addButton(option, i);
        gl->addWidget(option);
    }
    al->addWidget(group);
    al->addStretch();
    m_tabs->addTab(alignPage, QStringLiteral("对齐"));

    auto* colorPage = new QWidget;
    auto* cl = new QFormLayout(colorPage);
    auto* foreButton = new QPushButton(QStringLiteral("前景色"));
    auto* backButton = new QPushButton(QStringLiteral("背景色"));
    m_foreSample = new QLabel;
    m_backSample = new QLabel;
    m_foreSample->setFixedSize(40, 18);
    m_backSample->setFixedSize(40, 18);
    cl->addRow(foreButton, m_foreSample);
    cl->addRow(backButton, m_backSample);
    m_tabs->addTab(colorPage, QStringLiteral("颜色"));

    auto* slashPage = new QWidget;
    auto* sl = new QVBoxLayout(slashPage);
    m_down = new QCheckBox(QStringLiteral("左上至右下斜线"));
    m_up = new QCheckBox(QStringLiteral("左下至右上斜线"));
    sl->addWidget(m_down);
    sl->addWidget(m_up);
    sl->addStretch();
    m_tabs->addTab(slashPage, QStringLiteral("斜线"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(okCancel(this));

    // What the block holds: one value where every cell agrees.
    const int cells = (m_r2 - m_r1 + 1) * (m_c2 - m_c1 + 1);
    QString format;
    int align = -1;
    m_fore = sheet.cellForeColor(m_r1, m_c1);
    m_back = sheet.cellBackColor(m_r1, m_c1);
    bool foreSame = true, backSame = true, lockSame = true;
    const bool lock = sheet.cellLocked(m_r1, m_c1);
    const int slash = sheet.cellSlash(m_r1, m_c1);
    bool slashSame = true;
    // Format and alignment are compared only in blocks of up to 200 cells, such as 20 by 10.
    // Beyond that they show as empty and unset, as if the cells differed, and are written only if
    // the user changes them. Colours, locks and slashes are compared at any size.
    if (cells <= 200) {
        format = sheet.cellFormat(m_r1, m_c1);
        align = indexOfAlign(sheet.cellAlign(m_r1, m_c1));
    }
    for (int r = m_r1; r <= m_r2; ++r) {
        for (int c = m_c1; c <= m_c2; ++c) {
            foreSame = foreSame && sheet.cellForeColor(r, c) == m_fore;
            backSame = backSame && sheet.cellBackColor(r, c) == m_back;
            lockSame = lockSame && sheet.cellLocked(r, c) == lock;
            slashSame = slashSame && sheet.cellSlash(r, c) == slash;
            if (cells <= 200) {
                // Once cleared, the format stays empty: a later cell either has no format and
                // matches, or differs and clears it again. The alignment keeps its -1 in the same
                // way.
                if (sheet.cellFormat(r, c) != format)
                    format.clear();
                if (indexOfAlign(sheet.cellAlign(r, c)) != align)
                    align = -1;
            }
        }
    }
    // Differing or default colours are shown as black text on a white background.
    if (!foreSame || m_fore == kDefaultColor)
        m_fore = 0;
    if (!backSame || m_back == kDefaultColor)
        m_back = 0xFFFFFF;
    m_format->setText(format);
    if (align >= 0)
        m_align->button(align)->setChecked(true);
    // The third state exists only when the locks differ. It means that each cell keeps its own
    // lock, and accept skips the property while it is shown.
    m_lock->setTristate(!lockSame);
    m_lock->setCheckState(lockSame ? (lock ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked);
    // A cell may carry both lines, as separate bits. If the cells differ, both boxes start off.
    m_down->setChecked(slashSame && (slash & SlashLine::Down));
    m_up->setChecked(slashSame && (slash & SlashLine::Up));
    m_foreSample->setStyleSheet(colorStyle(m_fore));
    m_backSample->setStyleSheet(colorStyle(m_back));
    showSample();

    // List and edit line update each other. The loop ends because setting an equal text or the
    // item already current emits no signal: choosing "0.00" sets the text, which finds "0.00"
    // already selected.
    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& t) { m_format->setText(t); });
    connect(m_format, &QLineEdit::textChanged, this, [this] {
        m_formatChanged = true;
        showSample();
        // A format that is not in the list leaves the list selection where it was.
        const auto found = m_list->findItems(m_format->text(), Qt::MatchExactly);
        if (!found.isEmpty())
            m_list->setCurrentItem(found.first());
    });
    // The group does not enforce a single choice, so the other buttons are cleared here. The
    // clicked one is set again because a second click on it would have switched it off.
    connect(m_align, &QButtonGroup::idClicked, this, [this](int id) {
        for (QAbstractButton* b : m_align->buttons())
            b->setChecked(m_align->id(b) == id);
        m_alignChanged = true;
    });
    // Connected after the boxes were filled, so only the user's clicks raise the flag.
    connect(m_down, &QCheckBox::toggled, this, [this] { m_slashChanged = true; });
    connect(m_up, &QCheckBox::toggled, this, [this] { m_slashChanged = true; });
    // The buttons' lambdas hold copies of this function object, since the local one is gone when
    // the constructor returns.
    auto pick = [this](bool fore) {
        const std::int32_t now = fore ? m_fore : m_back;
        const QColor chosen = QColorDialog::getColor(QColor(now & 0xff, (now >> 8) & 0xff, (now >> 16) & 0xff), this,
                                                     fore ? QStringLiteral("单元前景色") : QStringLiteral("单元背景色"));
        // An invalid colour means the colour dialog was cancelled.
        if (!chosen.isValid())
            return;
        // Packed with red lowest, as colorStyle reads it: red 255, green 128, blue 0 gives 33023.
        const std::int32_t bgr = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
        (fore ? m_fore : m_back) = bgr;
        (fore ? m_foreSample : m_backSample)->setStyleSheet(colorStyle(bgr));
        m_colorChanged = true;
    };
    connect(foreButton, &QPushButton::clicked, this, [pick] { pick(true); });
    connect(backButton, &QPushButton::clicked, this, [pick] { pick(false); });
    m_formatChanged = false;
    // Pages 3 and 4 open the slash tab; any other number opens the number tab.
    m_tabs->setCurrentIndex(page == 4 || page == 3 ? 3 : 0);
    prepare(*this);
}

QString CellFormatDialog::format() const {
    return m_format->text();
}

// Gives -1 when no button is on, which accept takes as no alignment to write.
int CellFormatDialog::alignment() const {
    const int id = m_align->checkedId();
    return id;
}

// Without a format the sample is the plain number text, not the result of an empty format.
void CellFormatDialog::showSample() {
    m_sampleLabel->setText(m_format->text().isEmpty() ? formula::NumberText(m_sample)
                                                      : VbFormat(m_sample, m_format->text()));
}

// Writes only what was changed, cell by cell. The lock has no flag of its own: it is written
// unless its box is in the third state.
void CellFormatDialog::accept() {
    for (int r = m_r1; r <= m_r2; ++r) {
        for (int c = m_c1; c <= m_c2; ++c) {
            // One flag covers both colours, so they are written as a pair.
            if (m_colorChanged) {
                m_sheet.setCellForeColor(r, c, m_fore);
                m_sheet.setCellBackColor(r, c, m_back);
            }
            if (m_lock->checkState() != Qt::PartiallyChecked)
                m_sheet.setCellLocked(r, c, m_lock->isChecked());
            if (m_formatChanged)
                m_sheet.setCellFormat(r, c, m_format->text());
            if (m_alignChanged && alignment() >= 0)
                m_sheet.setCellAlign(r, c, alignOfIndex(alignment()));
            // The two lines are written as one value: down on and up off stores SlashLine::Down
            // alone.
            if (m_slashChanged)
                m_sheet.setCellSlash(r, c, (m_down->isChecked() ? SlashLine::Down : 0) |
                                               (m_up->isChecked() ? SlashLine::Up : 0));
        }
    }
    QDialog::accept();
}

SheetFormatDialog::SheetFormatDialog(Sheet& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {
    setWindowTitle(QStringLiteral("报表格式"));
    m_tabs = new QTabWidget(this);
    auto makeGrid = [](int rows, int first) {
        auto* grid = new QTableWidget(rows, 3);
        grid->setHorizontalHeaderLabels({QStringLiteral("左边"), QStringLiteral("中间"), QStringLiteral("右边")});
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        QStringList labels;
        for (int i = 0; i < rows; ++i)
            labels << QString::number(first + i);
        grid->setVerticalHeaderLabels(labels);
        return grid;
    };
    m_header = makeGrid(5, 1);
    m_footer = makeGrid(2, 6);
    auto fill = [&sheet](QTableWidget* grid, int line, int row) {
        const QString text = sheet.headerFooterText(line);
        // Up to the first "|" the left, then the centre, the rest the right;
        // a text without "|" is all right part, one "|" gives left and right.
        const QStringList parts = text.split(u'|');
        // For "a|b|c|d" the left is a, the centre b and the right "c|d", so further bars stay in
        // the right part.
        QString left, centre, right;
        if (parts.size() == 1)
            right = parts[0];
        else if (parts.size() == 2)
            left = parts[0], right = parts[1];
        else
            left = parts[0], centre = parts[1], right = parts.mid(2).join(u'|');
        grid->setItem(row, 0, new QTableWidgetItem(left));
        grid->setItem(row, 1, new QTableWidgetItem(centre));
        grid->setItem(row, 2, new QTableWidgetItem(right));
    };
    for (int i = 0; i < 5; ++i)
        fill(m_header, i + 1, i);
    for (int i = 0; i < 2; ++i)
        fill(m_footer, i + 6, i);
    m_tabs->addTab(m_header, QStringLiteral("表头"));
    m_tabs->addTab(m_footer, QStringLiteral("表尾"));
    m_notation = new QLineEdit(sheet.headerFooterText(8));
    m_tabs->addTab(m_notation, QStringLiteral("注释"));
    // Has to come after the grids are filled and the notation exists, because setLineFont sets the
    // font on those items.
    for (int line = 1; line <= 8; ++line)
        setLineFont(line, QFontOf(sheet.pageLine(line).font, sheet.defaultFont()));

    auto* other = new QWidget;
    auto* ol = new QFormLayout(other);
    auto* unitRow = new QHBoxLayout;
    m_unitCm = new QRadioButton(QStringLiteral("厘米"));
    m_unitInch = new QRadioButton(QStringLiteral("英寸"));
    // Set before the signal is connected, so the margins are not converted while loading.
    m_unitCm->setChecked(true);
    unitRow->addWidget(m_unitCm);
    unitRow->addWidget(m_unitInch);
    unitRow->addStretch(1);
    auto* marginBox = new QGroupBox(QStringLiteral("页边界宽度："));
    auto* ml = new QFormLayout(marginBox);
    const char* marginNames[] = {"左：", "右：", "上：", "下："};
    // Left, right, top, bottom: accept passes the boxes to setMargins by these indexes.
    const int margins[] = {sheet.leftMargin(), sheet.rightMargin(), sheet.topMargin(), sheet.bottomMargin()};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox;
        // Range and decimals come before the value, since a spin box clamps and rounds what it is
        // given. A stored 254 shows as 2.54.
        m_margins[i]->setRange(0, 58);
        m_margins[i]->setDecimals(2);
        m_margins[i]->setValue(margins[i] / kMarginPerCm);
        ml->addRow(QString::fromUtf8(marginNames[i]), m_margins[i]);
    }
    ol->addRow(marginBox);
    ol->addRow(QStringLiteral("单位："), unitRow);
    // Watching one button is enough: the two exclude each other, so a switch either way toggles
    // this one.
    connect(m_unitInch, &QRadioButton::toggled, this, [this](bool on) { setInches(on); });
    m_headerRows = new QSpinBox;
    m_headerRows->setRange(0, sheet.rowCount());
    m_headerRows->setValue(sheet.headerRowCount());
    ol->addRow(QStringLiteral("列标题行数："), m_headerRows);
    m_gridLines = new QCheckBox(QStringLiteral("输出表格线"));
    m_gridLines->setChecked(sheet.gridLines());
    ol->addRow(m_gridLines);
    m_wholeLines = new QCheckBox(QStringLiteral("横向分多页打印时，每页打印完整的表头及表尾"));
    m_wholeLines->setChecked(sheet.wholeTextLine());
    ol->addRow(m_wholeLines);
    m_tabs->addTab(other, QStringLiteral("其他"));

    m_fontButton = new QPushButton(QStringLiteral("字体..."));
    // Otherwise pressing Enter in the dialog could open the font choice.
    m_fontButton->setAutoDefault(false);
    connect(m_fontButton, &QPushButton::clicked, this, &SheetFormatDialog::chooseFont);
    // The last tab has no page line whose font could be chosen; chooseFont returns without action
    // there too.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) { m_fontButton->setVisible(page != 3); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_fontButton);
    buttons->addStretch(1);
    buttons->addWidget(okCancel(this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    resize(640, 380);  // the three parts of a line readable side by side
    prepare(*this);
}

// A line outside 1 to 8 gives a default font, whereas setLineFont expects a valid number.
QFont SheetFormatDialog::lineFont(int line) const {
    return line >= 1 && line <= 8 ? m_fonts[line - 1] : QFont();
}

// Updates only the dialog's copy and its display. It does not raise m_fontChosen, so the
// constructor can use it to load fonts without having them written back.
void SheetFormatDialog::setLineFont(int line, const QFont& font) {
    m_fonts[line - 1] = font;
    if (line == 8) {
        m_notation->setFont(font);
        return;
    }
    // The row shows its font and is as high as a line of it.
    QTableWidget* grid = line <= 5 ? m_header : m_footer;
    const int row = line <= 5 ? line - 1 : line - 6;
    for (int c = 0; c < 3; ++c)
        if (QTableWidgetItem* item = grid->item(row, c))
            item->setFont(font);
    grid->setRowHeight(row, QFontMetrics(font).height() + 2);
}

// Works on a copy of the line's font, so a cancelled choice changes nothing. The host's hook, if
// set, replaces the Qt font dialog and edits that copy.
void SheetFormatDialog::chooseFont() {
    int line = 0;
    switch (m_tabs->currentIndex()) {
    // The current row is -1 when none is selected, and the first line of the grid is then meant.
    case 0: line = std::max(m_header->currentRow(), 0) + 1; break;
    case 1: line = std::max(m_footer->currentRow(), 0) + 6; break;
    case 2: line = 8; break;
    default: return;
    }
    QFont font = m_fonts[line - 1];
    bool chosen = false;
    if (SheetDialogs().chooseFont) {
        chosen = SheetDialogs().chooseFont(font);
    } else {
        const QFont picked = QFontDialog::getFont(&chosen, font, this, QStringLiteral("字体"));
        if (chosen)
            font = picked;
    }
    if (!chosen)
        return;
    setLineFont(line, font);
    // accept writes only the fonts marked here.
    m_fontChosen[line - 1] = true;
}

// Converts the shown margins when the unit changes; a call with the current unit must not convert
// them again.
void SheetFormatDialog::setInches(bool inches) {
    if (inches == m_inches)
        return;
    m_inches = inches;
    const double factor = inches ? 1 / 2.54 : 2.54;
    for (QDoubleSpinBox* box : m_margins) {
        // Read before the limits change: 50.80 cm becomes 20 inches, but with the range set to 23
        // first, the box would already have cut the value to 23.
        const double value = box->value() * factor;
        box->setDecimals(inches ? 3 : 2);
        box->setRange(0, inches ? 23 : 58);
        box->setValue(value);
    }
}

// Texts, margins and options are all written back, changed or not; fonts only where the user chose
// one.
void SheetFormatDialog::accept() {
    auto lineOf = [](QTableWidget* grid, int row) {
        QStringList parts;
        for (int c = 0; c < 3; ++c)
            parts << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
        // Three parts are joined each time, so "abc" comes back as "||abc" and "a|b" as "a||b".
        // Both split into the same columns as before.
        const QString text = parts.join(u'|');
        // Three empty cells give an empty text, not a line made only of bars.
        return text == QLatin1String("||") ? QString() : text;
    };
    for (int i = 0; i < 5; ++i)
        m_sheet.setHeaderFooterText(i + 1, lineOf(m_header, i));
    for (int i = 0; i < 2; ++i)
        m_sheet.setHeaderFooterText(i + 6, lineOf(m_footer, i));
    m_sheet.setHeaderFooterText(8, m_notation->text());
    for (int line = 1; line <= 8; ++line) {
        if (!m_fontChosen[line - 1])
            continue;
        // The page line is read, given its font and stored again, which keeps its other settings,
        // including the text set above.
        PageLine l = m_sheet.pageLine(line);
        l.font = cellFontOf(m_fonts[line - 1], line == 8);
        m_sheet.setPageLine(line, l);
    }
    const double perUnit = m_inches ? kMarginPerInch : kMarginPerCm;
    // Adding a half rounds to the nearest unit. 0.29 times 100 is slightly under 29 in floating
    // point and would otherwise be cut to 28.
    auto margin = [this, perUnit](int i) { return int(m_margins[i]->value() * perUnit + 0.5); };
    m_sheet.setMargins(margin(0), margin(1), margin(2), margin(3));
    m_sheet.setHeaderRowCount(m_headerRows->value());
    m_sheet.setGridLines(m_gridLines->isChecked());
    m_sheet.setWholeTextLine(m_wholeLines->isChecked());
    QDialog::accept();
}

namespace {

// Shows the size of the active row or column but applies the result to every row or column of the
// selection. Returns false, with nothing written, when the user cancels.
bool sizeDialog(Sheet& sheet, bool row, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(row ? QStringLiteral("行属性") : QStringLiteral("列属性"));
    auto* layout = new QFormLayout(&dialog);
    auto* size = new QDoubleSpinBox;
    size->setRange(0, 500);
    size->setDecimals(1);
    size->setSuffix(QStringLiteral(" 毫米"));
    const int twips = row ? sheet.rowHeight(sheet.row()) : sheet.colWidth(sheet.col());
    size->setValue(twips / kTwipsPerMm);
    layout->addRow(row ? QStringLiteral("行高：") : QStringLiteral("列宽："), size);
    // Stays null for rows; only the column branch below reads it.
    QCheckBox* hidden = nullptr;
    if (!row) {
        hidden = new QCheckBox(QStringLiteral("隐藏列"));
        hidden->setChecked(sheet.colHidden(sheet.col()));
        layout->addRow(hidden);
    }
    layout->addRow(okCancel(&dialog));
    prepare(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const MergeRange b = sheet.selection();
    // Back to whole twips, rounded: 10.0 mm is 566.93 and becomes 567.
    const int value = int(size->value() * kTwipsPerMm + 0.5);
    if (row) {
        for (int r = b.row1; r <= b.row2; ++r)
            sheet.setRowHeight(r, value);
    } else {
        for (int c = b.col1; c <= b.col2; ++c) {
            sheet.setColWidth(c, value);
            sheet.setColHidden(c, hidden->isChecked());
        }
    }
    return true;
}

}  // namespace

bool ShowRowDialog(Sheet& sheet, QWidget* parent) {
    return sizeDialog(sheet, true, parent);
}

bool ShowColumnDialog(Sheet& sheet, QWidget* parent) {
    return sizeDialog(sheet, false, parent);
}

}  // namespace qb::spreadsheet
