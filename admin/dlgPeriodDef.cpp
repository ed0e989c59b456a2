/*
 * Lets the user edit the accounting periods of a year and hands them back in iYear, iPeriodNum and
 * DefinedPeriods, with IsChanged telling that OK was given. The first exec loads these values into
 * m_rows, the working copy. Each handler changes m_rows and calls showRows, which draws the grid
 * anew from it, so the grid never holds a state of its own. Only onOk writes the result back, once
 * its checks have passed.
 */
#include "admin/dlgPeriodDef.h"

#include "common/form_helpers.h"
#include "common/messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::admin {

namespace {
// Used both to show and to read the dates, so what showRows writes, such as 2024/01/05, can be
// read back by onCellChanged.
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");
}

dlgPeriodDef::dlgPeriodDef(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPeriodDef"));
    setWindowTitle(QStringLiteral("会计期间定义"));
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("gridPeriod"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("期间"), QStringLiteral("开始日期"), QStringLiteral("结束日期")});
    m_grid->verticalHeader()->hide();
    m_txtYear = new QLineEdit(this);
    m_txtYear->setObjectName(QStringLiteral("txtYear"));
    m_txtYear->setValidator(new QIntValidator(1900, 9999, m_txtYear));
    m_txtPeriodNum = new QLineEdit(this);
    m_txtPeriodNum->setObjectName(QStringLiteral("txtPeriodNum"));
    // The range takes in zero and negative numbers on purpose: editingFinished does not come for
    // input the validator refuses, and onPeriodNumChanged could then not report them and put 1 in
    // their place.
    m_txtPeriodNum->setValidator(new QIntValidator(-99, 99, m_txtPeriodNum));
    m_chkOriginYear = new QCheckBox(QStringLiteral("会计期间长度符合自然天数(&F)"), this);
    m_chkOriginYear->setObjectName(QStringLiteral("ChkOriginYear"));
    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("会计年度："), this), 0, 0);
    top->addWidget(m_txtYear, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("会计期间数："), this), 1, 0);
    top->addWidget(m_txtPeriodNum, 1, 1);
    top->addWidget(m_chkOriginYear, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    connect(m_grid, &QTableWidget::cellChanged, this, &dlgPeriodDef::onCellChanged);
    connect(m_txtPeriodNum, &QLineEdit::editingFinished, this, &dlgPeriodDef::onPeriodNumChanged);
    connect(m_txtYear, &QLineEdit::editingFinished, this, &dlgPeriodDef::onYearChanged);
    connect(m_btnOk, &QPushButton::clicked, this, &dlgPeriodDef::onOk);
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        IsChanged = false;
        reject();
    });
    common::PrepareForm(this, 818);
}

// Loading waits until here so that values set after construction are used. It happens once: a
// second exec shows the rows as they were left.
int dlgPeriodDef::exec() {
    if (!m_loaded)
        load();
    return QDialog::exec();
}

void dlgPeriodDef::load() {
    m_loading = true;
    m_loaded = true;
    // The defined periods are used only if their number agrees with iPeriodNum. With 12 defined
    // and iPeriodNum 13, thirteen default periods of iYear are made instead.
    if (!DefinedPeriods.empty() && int(DefinedPeriods.size()) == iPeriodNum) {
        m_rows.clear();
        for (const PeriodDef& p : DefinedPeriods)
            m_rows.push_back({p.FStartDate, p.FEndDate});
    } else {
        m_rows = DefaultPeriods(iYear, iPeriodNum);
    }
    showRows();
    m_txtYear->setText(QString::number(iYear));
    m_txtPeriodNum->setText(QString::number(iPeriodNum));
    // setText does not emit editingFinished, so the handler is called by hand. As m_loading is
    // still set, it only adjusts the count and the check box and leaves the loaded rows alone.
    onPeriodNumChanged();
    m_loading = false;
}

// The number of rows is tested too, because the check box alone does not prove that there are
// twelve of them.
bool dlgPeriodDef::naturalMonths() const {
    return m_chkOriginYear->isChecked() && m_rows.size() == 12;
}

void dlgPeriodDef::showRows() {
    // Without the block each setItem would emit cellChanged, and onCellChanged would call showRows
    // again. The former state is put back rather than simply switched off, so a caller's own block
    // survives.
    const bool was = m_grid->blockSignals(true);
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(r, 0, number);
        m_grid->setItem(r, 1, new QTableWidgetItem(m_rows[std::size_t(r)].start.toString(kDateFormat)));
        m_grid->setItem(r, 2, new QTableWidgetItem(m_rows[std::size_t(r)].end.toString(kDateFormat)));
    }
    m_grid->blockSignals(was);
}

void dlgPeriodDef::onCellChanged(int row, int column) {
    if (m_loading || column < 1)
        return;
    const QDate date = QDate::fromString(m_grid->item(row, column)->text().trimmed(), kDateFormat);
    // An unreadable date never reaches m_rows; drawing the grid anew brings the old one back.
    if (!date.isValid()) {
        showRows();
        return;
    }
    if (naturalMonths()) {
        EditNaturalMonths(m_rows, row, column == 1, date);
    } else if (column == 1) {
        if (EditPeriodStart(m_rows, row, date) == EditResult::StartAfterEnd)
            common::ShowMessageBox(QStringLiteral("开始日期不能大于结束日期"), 48, QStringLiteral("信息提示"));
    } else {
        if (EditPeriodEnd(m_rows, row, date) == EditResult::EndBeforeStart)
            common::ShowMessageBox(QStringLiteral("结束日期不能小于开始日期"), 48, QStringLiteral("信息提示"));
    }
    // Runs after a refused date as well: the grid then shows what m_rows holds, and otherwise also
    // the neighbouring periods an edit may have moved.
    showRows();
}

void dlgPeriodDef::onPeriodNumChanged() {
    bool numeric = false;
    int count = m_txtPeriodNum->text().trimmed().toInt(&numeric);
    if (numeric && count <= 0) {
        common::ShowInfo(QStringLiteral("期间数超出范围。"));
        m_txtPeriodNum->setText(QStringLiteral("1"));
        count = 1;
    }
    // Twelve periods switch the natural months on, and any other number switches them off and
    // locks the box. Text that is not a number counts as 0 here and changes no rows.
    m_chkOriginYear->setChecked(count == 12);
    m_chkOriginYear->setEnabled(count == 12);
    if (m_loading || !numeric)
        return;
    if (m_chkOriginYear->isChecked()) {
        int year = m_txtYear->text().toInt();
        // The second period tells the year more surely than the first, which may begin in the year
        // before: with starts 2023/12/26 and 2024/01/26 the year is 2024.
        if (m_rows.size() > 1 && m_rows[1].start.isValid())
            year = m_rows[1].start.year();
        const QDate start = m_rows.empty() ? QDate(year, 1, 1) : m_rows[0].start;
        m_rows = EvenTwelvePeriods(start, year);
    } else {
        // One default period is made first, so that ResizePeriods has a row to work from.
        if (m_rows.empty())
            m_rows = DefaultPeriods(m_txtYear->text().toInt(), 1);
        ResizePeriods(m_rows, count);
    }
    showRows();
}

void dlgPeriodDef::onYearChanged() {
    if (m_loading || m_rows.empty())
        return;
    const int year = m_txtYear->text().toInt();
    // The year is compared with that of the first period's start; if they agree, there is nothing
    // to move and no question is asked. The new year reaches iYear only through onOk.
    if (year == m_rows[0].start.year())
        return;
    if (!common::AskYesNo(QStringLiteral("是否相应修改下面每个期间定义中的日期？"), 0))
        return;
    MovePeriodsToYear(m_rows, year);
    showRows();
}

void dlgPeriodDef::onOk() {
    // Asked only with natural months switched on; other divisions may leave the year open at its
    // ends.
    if (m_chkOriginYear->isChecked() && !PeriodsCloseTheYear(m_rows)) {
        common::ShowMessageBox(QStringLiteral("会计年度首尾不相连"), 48, QStringLiteral("信息提示"));
        return;
    }
    // The year must be the one the dates lie in: a new year whose dates were
    // not moved along ("否" to the question) would store periods of another
    // year under it.
    const int year = m_txtYear->text().trimmed().toInt();
    if (!PeriodsBelongToYear(m_rows, year)) {
        common::ShowMessageBox(QStringLiteral("会计期间的日期不在会计年度“%1”内，请修改会计年度或期间日期。")
                                   .arg(m_txtYear->text().trimmed()),
                               48, QStringLiteral("信息提示"));
        m_txtYear->setFocus();
        return;
    }
    // The checks are over, and until here the caller's values were untouched. iYear is set first
    // because ToPeriodDefs takes it for the periods it builds.
    iYear = year;
    // The grid is the calendar: a count box left empty or unread gives its rows.
    iPeriodNum = int(m_rows.size());
    m_txtPeriodNum->setText(QString::number(iPeriodNum));
    DefinedPeriods = ToPeriodDefs(m_rows, iYear);
    IsChanged = true;
    accept();
}

}  // namespace qb::admin
