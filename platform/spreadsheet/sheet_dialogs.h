#pragma once
// The sheet's own dialogs: the cell dialog ("单元格式": number format,
// alignment and lock, colours, slash lines) over the current block, and
// the sheet dialog ("报表格式": the page lines above and below the table
// with their fonts, the notation, margins in centimetres or inches, heading
// rows, grid lines, whole lines on every page).  Both change the sheet only
// on "确定".

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <optional>

namespace qb::spreadsheet {

class Sheet;

// What the host adds to the sheet's dialogs: `prepare` runs once a dialog's
// controls exist (the host's standard window keys); `chooseFont` answers the
// font question in place of the font dialog (true: `font` is the choice).
struct SheetDialogHooks {
    std::function<void(QDialog& dialog)> prepare;
    std::function<bool(QFont& font)> chooseFont;
};
SheetDialogHooks& SheetDialogs();

class CellFormatDialog : public QDialog {
    Q_OBJECT
public:
    // page: 0 the number page, 3 the slash lines.
    CellFormatDialog(Sheet& sheet, int page = 0, QWidget* parent = nullptr);

    QString format() const;
    // 0 left, 1 right, 2 centre, -1 none chosen.
    int alignment() const;
    QLineEdit* txtFmt() const { return m_format; }
    QListWidget* lstFmt() const { return m_list; }
    QCheckBox* optLock() const { return m_lock; }
    QCheckBox* slashDown() const { return m_down; }
    QCheckBox* slashUp() const { return m_up; }
    QButtonGroup* optHAlign() const { return m_align; }
    void accept() override;

private:
    void showSample();
    Sheet& m_sheet;
    int m_r1, m_c1, m_r2, m_c2;
    double m_sample = 0;
    bool m_formatChanged = false;
    bool m_alignChanged = false;
    bool m_slashChanged = false;
    std::int32_t m_fore = 0, m_back = 0xFFFFFF;
    bool m_colorChanged = false;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_format = nullptr;
    QLabel* m_sampleLabel = nullptr;
    QCheckBox* m_lock = nullptr;
    QButtonGroup* m_align = nullptr;
    QLabel* m_foreSample = nullptr;
    QLabel* m_backSample = nullptr;
    QCheckBox* m_down = nullptr;
    QCheckBox* m_up = nullptr;
};

class SheetFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit SheetFormatDialog(Sheet& sheet, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* gridHeader() const { return m_header; }
    QTableWidget* gridFooter() const { return m_footer; }
    QLineEdit* txtNotation() const { return m_notation; }
    // 字体...: the font of the active heading or footing row, or of the
    // notation; hidden on the "其他" page.
    QPushButton* btnFont() const { return m_fontButton; }
    QRadioButton* optUnitCM() const { return m_unitCm; }
    QRadioButton* optUnitInch() const { return m_unitInch; }
    // Left, right, top, bottom, in the unit chosen.
    QDoubleSpinBox* margin(int index) const { return m_margins[index]; }
    // The font a page line (1..8) will be stored with.
    QFont lineFont(int line) const;
    void accept() override;

private:
    void chooseFont();
    void setLineFont(int line, const QFont& font);
    void setInches(bool inches);
    Sheet& m_sheet;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_header = nullptr;
    QTableWidget* m_footer = nullptr;
    QLineEdit* m_notation = nullptr;
    QPushButton* m_fontButton = nullptr;
    QRadioButton* m_unitCm = nullptr;
    QRadioButton* m_unitInch = nullptr;
    bool m_inches = false;
    // The fonts of the eight page lines; a line the user gave a font is
    // marked, the others keep what the sheet holds.
    QFont m_fonts[8];
    bool m_fontChosen[8] = {};
    QDoubleSpinBox* m_margins[4] = {};
    QSpinBox* m_headerRows = nullptr;
    QCheckBox* m_gridLines = nullptr;
    QCheckBox* m_wholeLines = nullptr;
};

// The row and column dialogs: the active row's height, or the active
// column's width and whether it is hidden, in millimetres.
bool ShowRowDialog(Sheet& sheet, QWidget* parent = nullptr);
bool ShowColumnDialog(Sheet& sheet, QWidget* parent = nullptr);

}  // namespace qb::spreadsheet
