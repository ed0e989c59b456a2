#pragma once
// The sheet's own dialogs: the cell dialog ("单元格式": number format,
// alignment and lock, colours, slash lines) over the current block, and
// the sheet dialog ("报表格式": the page lines above and below the table,
// the notation, margins, heading rows, grid lines, whole lines on every
// page).  Both change the sheet only on "确定".

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace qb::spreadsheet {

class Sheet;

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
    QTableWidget* gridHeader() const { return m_header; }
    QTableWidget* gridFooter() const { return m_footer; }
    QLineEdit* txtNotation() const { return m_notation; }
    void accept() override;

private:
    Sheet& m_sheet;
    QTableWidget* m_header = nullptr;
    QTableWidget* m_footer = nullptr;
    QLineEdit* m_notation = nullptr;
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
