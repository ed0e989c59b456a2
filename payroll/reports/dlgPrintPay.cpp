/*
 * Lets the user adjust the pay-slip layout, then prints or previews the slips of a period. The
 * constructor loads the slip columns and the stored settings and fills the controls from them.
 * Sliders and font choices write to m_settings at once, while typed column widths are only read
 * when currentSettings takes a snapshot. printSlips stores that snapshot, builds the slip data and
 * passes both to the printing engine as a page source.
 */
#include "payroll/reports/dlgPrintPay.h"

#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/product.h"
#include "common/progress.h"
#include "common/print_settings.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "payroll/pay_buttons.h"
#include "payroll/pay_worktables.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/print_engine.h"

#include <QApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The value is in slider steps, so the caller converts the stored unit first. A stored value
// beyond the range is set to the nearer end.
QSlider* makeSlider(const char* name, int low, int high, int value, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    s->setValue(std::clamp(value, low, high));
    return s;
}

}  // namespace

// The dialog lives on the stack: exec returns only once it is closed, and the slip data goes with
// it.
void OpenPaySlips(Db& db, int definition, int sorter) {
    (void)definition;  // the pay slips always use the first definition of their kind
    dlgPrintPay dialog(db, sorter, QApplication::activeWindow());
    dialog.exec();
}

dlgPrintPay::dlgPrintPay(Db& db, int sorter, QWidget* parent) : QDialog(parent), m_db(db), m_sorter(sorter) {
    setObjectName(QStringLiteral("dlgPrintPay"));
    setWindowTitle(u("工资条打印"));
    (void)m_slips.loadColumns(db);
    // The columns have to be loaded before the settings, because load takes their names and item
    // widths are kept by column name, not by position.
    QStringList names;
    for (const PaySlipColumn& c : m_slips.columns())
        names << c.name;
    m_settings = PaySlipSettings::load(db::GetPref(2).toText(), names);

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u("会计期间："), this));
    m_period = new QSpinBox(this);
    m_period->setObjectName(QStringLiteral("txtPeriod"));
    // Without a current period the year is 0 and the box starts at 1. The lower limit of 1 on the
    // number of periods keeps the range valid even when the calendar returns none.
    auto cur = CurrentPayPeriod(db);
    int year = cur ? cur->year : 0;
    m_period->setRange(1, std::max(1, db::PeriodsInYear(db, year)));
    m_period->setValue(cur ? cur->period : 1);
    top->addWidget(m_period);
    top->addStretch();
    top->addWidget(new QLabel(u("数据精度：取到小数点后第"), this));
    m_decimals = new QLineEdit(QString::number(m_settings.decimals), this);
    m_decimals->setObjectName(QStringLiteral("TxtNumPoint"));
    m_decimals->setMaximumWidth(40);
    top->addWidget(m_decimals);
    top->addWidget(new QLabel(u("位。"), this));
    root->addLayout(top);

    auto* fonts = new QGridLayout;
    auto* headFont = MakePayButton("CmdHeadChange", "更改文本字体", this);
    auto* numFont = MakePayButton("CmdNumChange", "更改数值字体", this);
    m_textFont = new QLabel(this);
    m_textFont->setObjectName(QStringLiteral("LblHeadFontData"));
    m_numberFont = new QLabel(this);
    m_numberFont->setObjectName(QStringLiteral("LblNumFontData"));
    fonts->addWidget(headFont, 0, 0);
    fonts->addWidget(m_textFont, 0, 1);
    fonts->addWidget(numFont, 1, 0);
    fonts->addWidget(m_numberFont, 1, 1);
    root->addLayout(fonts);

    auto* widths = new QGroupBox(u("列宽微调"), this);
    m_table = new QTableWidget(int(m_slips.columns().size()), 3, widths);
    m_table->setObjectName(QStringLiteral("ItemWidthDef"));
    m_table->setHorizontalHeaderLabels({u("条目"), u("列宽"), u("精度")});
    m_table->verticalHeader()->hide();
    for (int r = 0; r < int(m_slips.columns().size()); ++r) {
        const QString name = m_slips.columns()[size_t(r)].name;
        auto* item = new QTableWidgetItem(name);
        // The name must not be edited: currentSettings reads it back as the key of the column's
        // width. Only the width cell stays editable.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(r, 0, item);
        // Widths are in tenths of a millimetre, so 120 stands for 12 mm.
        auto* width = new QTableWidgetItem(QString::number(m_settings.widthOf(name)));
        width->setForeground(QColor(0, 0, 200));
        m_table->setItem(r, 1, width);
        auto* unit = new QTableWidgetItem(u("0.1毫米"));
        unit->setFlags(unit->flags() & ~Qt::ItemIsEditable);
        unit->setBackground(QColor(255, 255, 240));
        m_table->setItem(r, 2, unit);
    }
    auto* wl = new QVBoxLayout(widths);
    wl->addWidget(m_table);
    root->addWidget(widths, 1);

    auto* sliders = new QGridLayout;
    // A width step is 10 stored units: 254 is shown as step 25. The handlers are connected further
    // down, so setting the sliders here does not write the rounded value back; m_settings.width
    // stays 254 until the slider is moved.
    m_width = makeSlider("SldWidth", kMinSlipWidth / 10, kMaxSlipWidth / 10, int(std::lround(m_settings.width / 10.0)), this);
    m_height = makeSlider("SldHeight", kMinSlipHeight / 5, kMaxSlipHeight / 5, int(std::lround(m_settings.height / 5.0)),
                          this);
    m_gap = makeSlider("SldGap", 0, kMaxSlipGap / 2, int(std::lround(m_settings.gap / 2.0)), this);
    m_widthLabel = new QLabel(this);
    m_widthLabel->setObjectName(QStringLiteral("LblWidthData"));
    m_heightLabel = new QLabel(this);
    m_heightLabel->setObjectName(QStringLiteral("LblHeightData"));
    m_gapLabel = new QLabel(this);
    m_gapLabel->setObjectName(QStringLiteral("LblGapData"));
    const char* const captions[] = {"列宽：", "行高：", "行距："};
    QSlider* const s[] = {m_width, m_height, m_gap};
    QLabel* const l[] = {m_widthLabel, m_heightLabel, m_gapLabel};
    // The three arrays run in parallel: caption, slider and label of one row share an index. The
    // labels are filled by hand because valueChanged is not connected yet.
    for (int i = 0; i < 3; ++i) {
        sliders->addWidget(new QLabel(u(captions[i]), this), i, 0);
        sliders->addWidget(s[i], i, 1);
        sliders->addWidget(l[i], i, 2);
        l[i]->setText(QString::number(s[i]->value()) + u("毫米"));
    }
    root->addLayout(sliders);

    auto* print = MakePayButton("btnPrint", "打印 ...", this);
    auto* preview = MakePayButton("btnPrintPreview", "打印预览", this);
    auto* setup = MakePayButton("btnPrintSetup", "打印设置", this);
    auto* cancel = MakePayButton("btnCancel", "取   消", this);
    preview->setDefault(true);
    // The right is asked for once, when the dialog opens, and governs printing, preview and print
    // setup alike. The layout controls and 取消 work without it.
    const bool right = admin::HasAccess(111, 0, 256, false);
    print->setEnabled(right);
    preview->setEnabled(right);
    setup->setEnabled(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {print, preview, setup, cancel})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // Captures only this and is copied into the font handlers, so it may outlive the constructor.
    auto showFonts = [this] {
        m_textFont->setText(m_settings.textFont + u("  ") + QString::number(m_settings.textSize));
        m_numberFont->setText(m_settings.numberFont + u("  ") + QString::number(m_settings.numberSize));
    };
    showFonts();
    // Moving the slider overwrites the width of every column, hand-typed ones included: step 25
    // puts 250 in each row. The same number becomes the width used for rows whose text is not a
    // number.
    connect(m_width, &QSlider::valueChanged, this, [this](int v) {
        m_widthLabel->setText(QString::number(v) + u("毫米"));
        for (int r = 0; r < m_table->rowCount(); ++r)
            m_table->item(r, 1)->setText(QString::number(v * 10));
        m_settings.width = v * 10;
    });
    connect(m_height, &QSlider::valueChanged, this, [this](int v) {
        m_heightLabel->setText(QString::number(v) + u("毫米"));
        m_settings.height = v * 5;
    });
    connect(m_gap, &QSlider::valueChanged, this, [this](int v) {
        m_gapLabel->setText(QString::number(v) + u("毫米"));
        m_settings.gap = v * 2;
    });
    // Runs when the user leaves the box or presses Enter. The box is rewritten with the number
    // PaySlipDecimals made of the text, so it shows what will be used.
    connect(m_decimals, &QLineEdit::editingFinished, this, [this] {
        m_settings.decimals = PaySlipDecimals(m_decimals->text());
        m_decimals->setText(QString::number(m_settings.decimals));
    });
    connect(headFont, &QPushButton::clicked, this, [this, showFonts] {
        chooseFont(false);
        showFonts();
    });
    connect(numFont, &QPushButton::clicked, this, [this, showFonts] {
        chooseFont(true);
        showFonts();
    });
    connect(print, &QPushButton::clicked, this, [this] { printSlips(false); });
    connect(preview, &QPushButton::clicked, this, [this] { printSlips(true); });
    connect(setup, &QPushButton::clicked, this, [] { common::SaveFormPrintSettings(printKey()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 520);
    // F1 help, F11 calculator, F12 number paste; centred.
    common::PrepareForm(this, common::FormFlags::Dialog);
}

QPushButton* dlgPrintPay::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

// Opens the font dialog on the current font of texts or of numbers. A cancelled choice changes
// nothing; an accepted one is stored at once, even if nothing is printed afterwards.
void dlgPrintPay::chooseFont(bool numbers) {
    QFont start(numbers ? m_settings.numberFont : m_settings.textFont);
    start.setPointSize(numbers ? m_settings.numberSize : m_settings.textSize);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, start, this);
    if (!ok)
        return;
    // pointSize is -1 for a font whose size was set in pixels; 10 is used then. The result is kept
    // between 1 and kMaxSlipFontSize.
    const int size = std::clamp(f.pointSize() > 0 ? f.pointSize() : 10, 1, kMaxSlipFontSize);
    if (numbers) {
        m_settings.numberFont = f.family();
        m_settings.numberSize = size;
        m_settings.saveNumberFont();
    } else {
        m_settings.textFont = f.family();
        m_settings.textSize = size;
        m_settings.saveTextFont();
    }
}

// Works on a copy, so asking for the settings does not change m_settings; printSlips is where the
// result is taken over.
PaySlipSettings dlgPrintPay::currentSettings() const {
    PaySlipSettings s = m_settings;
    // Typed decimals count as soon as the box holds text.
    if (!m_decimals->text().trimmed().isEmpty())
        s.decimals = PaySlipDecimals(m_decimals->text());
    // A width that is empty or not a number falls back to the general width; numbers are limited
    // to the range from 0 to kMaxSlipItemWidth. With a general width of 250, "abc" gives 250 and
    // "-5" gives 0.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        bool ok = false;
        const int w = m_table->item(r, 1)->text().trimmed().toInt(&ok);
        s.itemWidths[m_table->item(r, 0)->text()] = ok ? std::clamp(w, 0, kMaxSlipItemWidth) : s.width;
    }
    return s;
}

// The build has two ways to give nothing: an error, and a successful run that found no slips. Each
// has its own message, and the caller only has to stop on false.
bool dlgPrintPay::BuildSlipData() {
    const int period = m_period->value();
    common::BeginWait();
    // The decimals are needed already here, not just for printing, so slips built earlier do not
    // follow a later change of precision. The wait state ends before any message is shown.
    auto built = m_slips.build(m_db, period, m_sorter, currentSettings().decimals);
    common::EndWait();
    if (!built) {
        common::ReportError(QString::fromUtf8("由于机器资源原因，无法计算生成工资数据，请检查机器的空间和内存资源，或与" QB_PRODUCT_NAME
                                            "的技术支持机构联系。"));
        return false;
    }
    if (!*built) {
        common::ShowInfo(db::GetPref(5).toText() + u("年") + QString::number(period) + u("期没有您需要的工资数据。"));
        return false;
    }
    return true;
}

// The layout is stored before the build, so it is kept even when the period turns out to have no
// slips. The log gets its opening entry only once there is something to print.
void dlgPrintPay::printSlips(bool preview) {
    m_settings = currentSettings();
    m_settings.saveLayout();
    if (!BuildSlipData())
        return;
    db::WriteLog(m_db, QStringLiteral("G004007"), 1);
    // The stored print settings hold for the whole job.
    common::LoadFormPrintSettings(printKey());
    // The paper is read after the stored print settings are loaded; keep this order. The source is
    // built from the snapshot taken above, so it includes the widths typed in the table.
    PaySlipPageSource source(m_slips, m_settings, CurrentPrintPaper());
    if (preview) {
        LedgerPrinting().previewPages(source, this);
        db::WriteLog(m_db, QStringLiteral("G004007"), 3);
        return;
    }
    // The closing log entry is 3 when printPages reports success and 4 otherwise; a preview is
    // logged with 3 as soon as it returns.
    const bool printed = LedgerPrinting().printPages(source, 5, this);
    db::WriteLog(m_db, QStringLiteral("G004007"), printed ? 3 : 4);
}

}  // namespace qb::payroll
