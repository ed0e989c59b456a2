/*
 * Lets the user choose how the bank salary text file is laid out and exports the rows it was
 * given. The constructor fills the controls from the stored BankTextSettings, and settings() reads
 * them back into the same structure. Pressing OK checks the input, asks BankTextModeRefusal about
 * the target and then has ExportFile build and write the lines. The dialog ends through done(),
 * which stores the settings after a cancel too. Column numbers shown to the user count from 1,
 * while m_headers, m_widths and the cells of a row count from 0.
 */
#include "payroll/bank/dlgLocTxtFile.h"

#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "platform/current_error.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The list is editable, so a value outside its range is still shown as text, and ok() has to check
// what stands there.
QComboBox* NumberList(const char* name, int from, int to, int value, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    for (int i = from; i <= to; ++i)
        c->addItem(QString::number(i));
    c->setCurrentText(QString::number(value));
    return c;
}

// Leaves *value untouched when the text is no integer; value may be null when just the test is
// wanted.
bool IsInteger(const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

}  // namespace

// The cells of a row must stand in the order of the headers, since one column number indexes both.
// The handlers are connected after the controls have their stored values, so none of them runs
// during the fill and applyEnabling is called once near the end.
dlgLocTxtFile::dlgLocTxtFile(Db& db, QStringList headers, std::vector<QStringList> rows, QWidget* parent)
    : QDialog(parent), m_db(db), m_headers(std::move(headers)), m_rows(std::move(rows)) {
    setObjectName(QStringLiteral("dlgLocTxtFile"));
    setWindowTitle(u("导出代发工资文本文件"));
    setModal(true);
    // The width of each column: the first layout row of that name.
    for (const QString& h : m_headers) {
        // The widths stay parallel to m_headers: a name not in the layout, or a failed query, adds
        // 0, for which BankTextLine does no padding.
        auto v = db.scalar(QStringLiteral("SELECT FItemLen FROM BankPayFile WHERE FItemName = ? ORDER BY FSerialID LIMIT 1"),
                           {h});
        m_widths.push_back(v && !v->isMissing() ? int(v->toInt()) : 0);
    }
    // A missing width is tolerated, so an error recorded by the lookups must not linger into a
    // later action.
    ClearCurrentError();
    const BankTextSettings s = ReadBankTextSettings();
    // At least 1 even without headers, so the column lists have an entry and the std::clamp below
    // gets a valid range.
    const int cols = std::max(1, int(m_headers.size()));

    auto* layout = new QVBoxLayout(this);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel(u("文件名："), this));
    txtFileName = new QLineEdit(s.fileName, this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    file->addWidget(txtFileName, 1);
    cmdBrowse = common::Button(this, "cmdBrowse", QStringLiteral("..."));
    cmdBrowse->setFixedWidth(28);
    file->addWidget(cmdBrowse);
    layout->addLayout(file);

    auto* separators = new QGridLayout;
    separators->addWidget(new QLabel(u("作为间隔的空格数："), this), 0, 0);
    txtSpaceNum = new QSpinBox(this);
    txtSpaceNum->setObjectName(QStringLiteral("txtSpaceNum"));
    txtSpaceNum->setRange(1, kMaxBankSeparators);
    txtSpaceNum->setValue(s.separatorCount);
    separators->addWidget(txtSpaceNum, 0, 1);
    chkUseTab = new QCheckBox(u("用制表符代替空格"), this);
    chkUseTab->setObjectName(QStringLiteral("chkUseTab"));
    chkUseTab->setChecked(s.separator == BankTextSettings::Separator::Tab);
    separators->addWidget(chkUseTab, 0, 2);
    chkUseOther = new QCheckBox(u("用"), this);
    chkUseOther->setObjectName(QStringLiteral("chkUseOther"));
    chkUseOther->setChecked(s.separator == BankTextSettings::Separator::Other);
    txtOtherChar = new QLineEdit(s.otherChar, this);
    txtOtherChar->setObjectName(QStringLiteral("txtOtherChar"));
    txtOtherChar->setMaxLength(1);
    txtOtherChar->setFixedWidth(40);
    auto* other = new QHBoxLayout;
    other->addWidget(chkUseOther);
    other->addWidget(txtOtherChar);
    other->addWidget(new QLabel(u("代替空格"), this));
    other->addStretch();
    separators->addLayout(other, 1, 2);
    layout->addLayout(separators);

    auto* first = new QHBoxLayout;
    chkFirstLine = new QCheckBox(u("文件首行信息(&L)"), this);
    chkFirstLine->setObjectName(QStringLiteral("chkFirstLine"));
    chkFirstLine->setChecked(s.firstLine);
    txtFirstLine = new QLineEdit(s.firstLineText, this);
    txtFirstLine->setObjectName(QStringLiteral("txtFirstLine"));
    first->addWidget(chkFirstLine);
    first->addWidget(txtFirstLine, 1);
    layout->addLayout(first);

    auto* pay = new QGroupBox(this);
    auto* payLayout = new QGridLayout(pay);
    chkPayFormat = new QCheckBox(u("实发工资列位置(&L)："), pay);
    chkPayFormat->setObjectName(QStringLiteral("chkPayFormat"));
    chkPayFormat->setChecked(s.payFormat);
    comPayColNum = NumberList("comPayColNum", 1, cols, s.payColumn, pay);
    comPayColLen = NumberList("comPayColLen", 0, kMaxBankPayLength, s.payLength, pay);
    comNumLen = NumberList("comNumLen", 0, kMaxBankPayDecimals, s.payDecimals, pay);
    chkHasDian = new QCheckBox(u("保留小数点(&N)"), pay);
    chkHasDian->setObjectName(QStringLiteral("chkHasDian"));
    chkHasDian->setChecked(s.keepPoint);
    payLayout->addWidget(chkPayFormat, 0, 0);
    payLayout->addWidget(comPayColNum, 0, 1);
    payLayout->addWidget(new QLabel(u("总长："), pay), 0, 2);
    payLayout->addWidget(comPayColLen, 0, 3);
    payLayout->addWidget(new QLabel(u("小数位数："), pay), 1, 2);
    payLayout->addWidget(comNumLen, 1, 3);
    payLayout->addWidget(chkHasDian, 1, 0);
    // The padding and mode buttons have separate group boxes as parents because radio buttons
    // exclude each other within one parent; sharing one would leave a single choice across both
    // groups.
    auto* padBox = new QGroupBox(u("前面不足位数(工资列右靠齐）"), pay);
    auto* padLayout = new QHBoxLayout(padBox);
    optUseZeroPre = new QRadioButton(u("以零补足"), padBox);
    optUseZeroPre->setObjectName(QStringLiteral("optUseZeroPre"));
    Optblank = new QRadioButton(u("以空格补足"), padBox);
    Optblank->setObjectName(QStringLiteral("Optblank"));
    (s.zeros ? optUseZeroPre : Optblank)->setChecked(true);
    padLayout->addWidget(optUseZeroPre);
    padLayout->addWidget(Optblank);
    payLayout->addWidget(padBox, 2, 0, 1, 4);
    cmdSum = common::Button(pay, "cmdSum", u("计算工资总额(&C)"));
    lblSum = new QLabel(pay);
    lblSum->setObjectName(QStringLiteral("lblSum"));
    payLayout->addWidget(cmdSum, 3, 0);
    payLayout->addWidget(lblSum, 3, 1, 1, 3);
    layout->addWidget(pay);

    auto* sign = new QHBoxLayout;
    chkSign = new QCheckBox(u("第"), this);
    chkSign->setObjectName(QStringLiteral("chkSign"));
    chkSign->setChecked(s.sign);
    cmbPaySign = NumberList("cmbPaySign", 1, cols, s.signColumn, this);
    // Without free text the list can show just its own items, so a stored column beyond the last
    // is clamped: 5 with 3 columns selects index 2, which is column 3.
    cmbPaySign->setEditable(false);
    cmbPaySign->setCurrentIndex(std::clamp(s.signColumn, 1, cols) - 1);
    auto* signLabel = new QLabel(u("列后填充"), this);
    signLabel->setObjectName(QStringLiteral("lblSign"));
    txtSign = new QLineEdit(s.signText, this);
    txtSign->setObjectName(QStringLiteral("txtSign"));
    sign->addWidget(chkSign);
    sign->addWidget(cmbPaySign);
    sign->addWidget(signLabel);
    sign->addWidget(txtSign, 1);
    layout->addLayout(sign);

    auto* modeBox = new QGroupBox(u("同名文件处理方式"), this);
    auto* modeLayout = new QHBoxLayout(modeBox);
    optNever = new QRadioButton(u("新建(&N)"), modeBox);
    optNever->setObjectName(QStringLiteral("optNever"));
    optAppend = new QRadioButton(u("追加(&A)"), modeBox);
    optAppend->setObjectName(QStringLiteral("optAppend"));
    optCover = new QRadioButton(u("覆盖(&O)"), modeBox);
    optCover->setObjectName(QStringLiteral("optCover"));
    (s.mode == 1 ? optAppend : s.mode == 2 ? optCover : optNever)->setChecked(true);
    modeLayout->addWidget(optNever);
    modeLayout->addWidget(optAppend);
    modeLayout->addWidget(optCover);
    layout->addWidget(modeBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(u("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = common::Button(this, "btnCancel", u("取消"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Tab and the other character exclude each other, yet both may be off, which means blanks.
    // Clearing the other box fires its own toggled with false, which only refreshes the enabling,
    // so the two handlers do not keep triggering each other.
    connect(chkUseTab, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkUseOther->setChecked(false);
        applyEnabling();
    });
    connect(chkUseOther, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkUseTab->setChecked(false);
        applyEnabling();
    });
    for (QCheckBox* c : {chkFirstLine, chkPayFormat, chkSign})
        connect(c, &QCheckBox::toggled, this, &dlgLocTxtFile::applyEnabling);
    connect(cmdBrowse, &QPushButton::clicked, this, &dlgLocTxtFile::browse);
    connect(cmdSum, &QPushButton::clicked, this, &dlgLocTxtFile::sumPayColumn);
    connect(btnOK, &QPushButton::clicked, this, &dlgLocTxtFile::ok);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    applyEnabling();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Depends on the check boxes alone, so it can be repeated freely. ok() relies on it: the pay boxes
// are tested for integers only while they are enabled here.
void dlgLocTxtFile::applyEnabling() {
    txtOtherChar->setEnabled(chkUseOther->isChecked());
    txtFirstLine->setEnabled(chkFirstLine->isChecked());
    const bool pay = chkPayFormat->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{comPayColNum, comPayColLen, comNumLen, chkHasDian, optUseZeroPre,
                                                      Optblank, cmdSum})
        w->setEnabled(pay);
    const bool sign = chkSign->isChecked();
    cmbPaySign->setEnabled(sign);
    txtSign->setEnabled(sign);
    if (auto* l = findChild<QLabel*>(QStringLiteral("lblSign")))
        l->setEnabled(sign);
}

void dlgLocTxtFile::browse() {
    common::FileDialogRequest request;
    request.title = u("另存为：");
    request.filter = u("All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    request.save = true;
    // The file dialog does not ask about overwriting, because the mode buttons decide that and
    // appending needs an existing file.
    request.confirmOverwrite = false;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status == common::FileDialogAnswer::Status::Chosen)
        txtFileName->setText(answer.fileName);
}

// Text that is not a number gives 0 in the pay fields, so a caller that depends on them must test
// the texts first, as ok() does. done() does not, and ReadBankTextSettings brings the stored
// numbers back into range.
BankTextSettings dlgLocTxtFile::settings() const {
    BankTextSettings s;
    s.fileName = txtFileName->text().trimmed();
    s.separatorCount = txtSpaceNum->value();
    s.separator = chkUseTab->isChecked()     ? BankTextSettings::Separator::Tab
                  : chkUseOther->isChecked() ? BankTextSettings::Separator::Other
                                             : BankTextSettings::Separator::Blank;
    s.otherChar = txtOtherChar->text().trimmed();
    s.firstLine = chkFirstLine->isChecked();
    s.firstLineText = txtFirstLine->text();
    // The pay column's controls count only while the format is on (the
    // line writer reads them only then); they are kept for the next use.
    s.payFormat = chkPayFormat->isChecked();
    s.payColumn = comPayColNum->currentText().trimmed().toInt();
    s.payLength = comPayColLen->currentText().trimmed().toInt();
    s.payDecimals = comNumLen->currentText().trimmed().toInt();
    s.keepPoint = chkHasDian->isChecked();
    s.zeros = optUseZeroPre->isChecked();
    s.mode = optAppend->isChecked() ? 1 : optCover->isChecked() ? 2 : 0;
    s.sign = chkSign->isChecked();
    s.signColumn = cmbPaySign->currentIndex() + 1;
    s.signText = txtSign->text();
    return s;
}

// Adds up the cell texts as given, before the fixed format is applied. A cell that does not parse
// adds 0, and so does a row too short for the column, since value() returns an empty string past
// the end.
void dlgLocTxtFile::sumPayColumn() {
    int column = 0;
    if (!IsInteger(comPayColNum->currentText(), &column) || column < 1 || column > int(m_headers.size())) {
        common::ShowInfo(u("指定的工资列号不正确。"));
        return;
    }
    Money sum;
    for (const QStringList& row : m_rows)
        sum += Money::parse(row.value(column - 1).trimmed()).value_or(Money());
    lblSum->setText(u("总额：") + sum.toString(2));
}

// A refused check shows a message and leaves the dialog open. The integer test must come before
// settings(), which would turn bad text into 0, a length and decimal count that the range checks
// accept.
void dlgLocTxtFile::ok() {
    for (QComboBox* box : {comPayColNum, comPayColLen, comNumLen}) {
        if (box->isEnabled() && !IsInteger(box->currentText(), nullptr)) {
            common::ShowInfo(u("请输入一个合法的整数。"));
            box->setFocus();
            return;
        }
    }
    // An empty character would make the separator vanish, since repeating it gives an empty
    // string.
    if (chkUseOther->isChecked() && txtOtherChar->text().trimmed().isEmpty()) {
        common::ShowInfo(u("必须指定代替字符。"));
        txtOtherChar->setFocus();
        return;
    }
    if (txtFileName->text().trimmed().isEmpty()) {
        common::ShowInfo(u("对不起，您必须输入文件名！"));
        txtFileName->setFocus();
        return;
    }
    const BankTextSettings s = settings();
    // The ranges matter only while the format is on; otherwise BankTextLine does not use these
    // numbers. The lists accept typed values such as a length of 40, past the limit of 30.
    if (s.payFormat) {
        if (s.payColumn < 1 || s.payColumn > int(m_headers.size())) {
            common::ShowInfo(u("指定的工资列越界。"));
            return;
        }
        if (s.payLength < 0 || s.payLength > kMaxBankPayLength) {
            common::ShowInfo(u("指定的工资输出长度越界。"));
            return;
        }
        if (s.payDecimals < 0 || s.payDecimals > kMaxBankPayDecimals) {
            common::ShowInfo(u("指定的工资小数位输出长度越界。"));
            return;
        }
    }
    // A name without a folder goes into the data folder, never the
    // program's working folder.
    const QString target = QDir(DataFolder()).absoluteFilePath(s.fileName);
    // Asked before the lines are built, while the user can still change the name or the mode.
    const QString refusal = BankTextModeRefusal(target, s.mode);
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    ExportFile(target, s.mode);
    accept();
}

// Reads the controls again but takes the mode from its argument. The lines are built in full
// before a file is touched, and the result tells whether the export was written.
bool dlgLocTxtFile::ExportFile(const QString& fileName, int mode) {
    BankTextSettings s = settings();
    s.mode = mode;
    QStringList lines;
    for (const QStringList& row : m_rows)
        lines << BankTextLine(row, m_widths, s);
    if (auto r = WriteBankTextFile(fileName, lines, s); !r) {
        ClearCurrentError();
        common::ShowMessageBox(u("打开文件错误！请确信文件是否可用。"), common::MsgStyle::Exclamation, u("信息提示"));
        return false;
    }
    common::ShowMessageBox(u("成功导出代发工资文本文件！"), common::MsgStyle::Information, u("信息提示"));
    return true;
}

// QDialog's accept and reject both end here, so this one place covers OK, the cancel button and
// Esc. After a cancel the input has not been checked: a pay length of abc is stored as 0.
void dlgLocTxtFile::done(int result) {
    // The settings stay for the next use, also after 取消.
    WriteBankTextSettings(settings(), txtFirstLine->text(), txtOtherChar->text().trimmed());
    QDialog::done(result);
}


}  // namespace qb::payroll
