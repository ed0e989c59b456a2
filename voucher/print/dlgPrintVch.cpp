/*
 * Builds a dialog that prints or previews the vouchers selected under a journal key, optionally
 * narrowed to one voucher group. The scope label and the print job both take their filter from
 * chosenGroup, so the count shown and the job rest on the same choice. The layout options stand
 * for the form types "001" and "002", and the check box shows and changes whether the types behind
 * the chosen option are in use. That check box then decides which of two routes printing and
 * set-up take: pre-printed forms or the print format.
 */
#include "voucher/print/dlgPrintVch.h"

#include "common/form_helpers.h"
#include "common/note_print_setup.h"
#include "platform/sql/db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/dlgPrintFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::voucher {

dlgPrintVch::dlgPrintVch(Db& db, std::int32_t journalKey, QWidget* parent)
    : QDialog(parent), m_db(db), m_key(journalKey) {
    setObjectName(QStringLiteral("dlgPrintVch"));
    setWindowTitle(QString::fromUtf8("打印记账凭证"));
    btnPrint = new QPushButton(QString::fromUtf8("打印(&P)..."), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrintPreview = new QPushButton(QString::fromUtf8("打印预览"), this);
    btnPrintPreview->setObjectName(QStringLiteral("btnPrintPreview"));
    btnFormatSetup = new QPushButton(QString::fromUtf8("打印设置..."), this);
    btnFormatSetup->setObjectName(QStringLiteral("btnFormatSetup"));
    btnCancel = new QPushButton(QString::fromUtf8("退出(&X)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    chkUseNotePrint = new QCheckBox(QString::fromUtf8("套打凭证(&T)"), this);
    chkUseNotePrint->setObjectName(QStringLiteral("chkUseNotePrint"));
    Frame3D1 = new QGroupBox(this);
    optBaseCy = new QRadioButton(QString::fromUtf8("本位币格式(&B)"), Frame3D1);
    optForCy = new QRadioButton(QString::fromUtf8("外币格式(&W)"), Frame3D1);
    optAuto = new QRadioButton(QString::fromUtf8("自动识别(&A)"), Frame3D1);
    // Checked before any signal is connected, so nothing runs yet; the constructor calls
    // optionClicked itself at the end.
    optAuto->setChecked(true);
    auto* frameLayout = new QVBoxLayout(Frame3D1);
    frameLayout->addWidget(optBaseCy);
    frameLayout->addWidget(optForCy);
    frameLayout->addWidget(optAuto);

    auto* grid = new QGridLayout(this);
    grid->addWidget(btnPrint, 0, 0);
    grid->addWidget(btnPrintPreview, 1, 0);
    grid->addWidget(btnFormatSetup, 2, 0);
    grid->addWidget(btnCancel, 3, 0);
    grid->addWidget(chkUseNotePrint, 0, 1);
    grid->addWidget(Frame3D1, 1, 1, 3, 1);
    // The vouchers the journal lists, of every group or of the one chosen.
    auto* lblGroup = new QLabel(QString::fromUtf8("凭证字："), this);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lstVchGroup = new QComboBox(this);
    lstVchGroup->setObjectName(QStringLiteral("lstVchGroup"));
    lblGroup->setBuddy(lstVchGroup);
    // Has to stay the first item: chosenGroup goes by the index and takes 0 as every group,
    // without looking at the item data.
    lstVchGroup->addItem(QString::fromUtf8("(全部)"), -1);
    // If the table cannot be read, the list simply keeps "(全部)" and the whole journal can still be
    // printed.
    if (auto q = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid")))
        (void)q->forEach([&] {
            if (!q->isNull(0))
                lstVchGroup->addItem(q->getText(0));
        });
    lstVchGroup->setCurrentIndex(0);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(lblGroup);
    groupRow->addWidget(lstVchGroup, 1);
    grid->addLayout(groupRow, 4, 0, 1, 2);
    // The dialog says what the job holds before anything is printed.
    lblScope = new QLabel(this);
    lblScope->setObjectName(QStringLiteral("lblScope"));
    lblScope->setWordWrap(true);
    grid->addWidget(lblScope, 5, 0, 1, 2);
    // The combo's signal is connected only afterwards, so the first text has to be set by hand.
    // Both lstVchGroup and lblScope must exist by now.
    updateScope();
    connect(lstVchGroup, &QComboBox::currentIndexChanged, this, [this] { updateScope(); });

    setMinimumWidth(280);  // room for the caption
    btnPrint->setDefault(true);
    connect(btnPrint, &QPushButton::clicked, this, [this] { printJob(PrintAction::MenuPrint); });
    connect(btnPrintPreview, &QPushButton::clicked, this, [this] { printJob(PrintAction::Preview); });
    connect(btnFormatSetup, &QPushButton::clicked, this, &dlgPrintVch::setupFormat);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is sent for the user's choice only, so RefreshNoteOptions can move the selection
    // with setChecked without running optionClicked.
    for (QRadioButton* o : {optBaseCy, optForCy, optAuto})
        connect(o, &QRadioButton::clicked, this, &dlgPrintVch::optionClicked);
    connect(chkUseNotePrint, &QCheckBox::clicked, this, &dlgPrintVch::useNoteClicked);
    // The automatic choice first; the check box follows whether its types
    // print on forms.
    optionClicked();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

std::optional<QString> dlgPrintVch::chosenGroup() const {
    if (lstVchGroup->currentIndex() <= 0)
        return std::nullopt;
    return lstVchGroup->currentText();
}

// Runs the selection again on each change of group. A selection that fails is shown as 0 vouchers,
// not as an error.
void dlgPrintVch::updateScope() {
    const std::optional<QString> group = chosenGroup();
    const auto listed = SelectJobVouchers(m_db, m_key, group);
    const int count = listed ? int(listed->size()) : 0;
    lblScope->setText(group ? QString::fromUtf8("打印范围：序时簿中列出的“%1”字凭证，共 %2 张。").arg(*group).arg(count)
                            : QString::fromUtf8("打印范围：序时簿中列出的全部凭证，共 %1 张。").arg(count));
}

// The automatic option has no type of its own and falls to "001", for printing on forms as well as
// for the set-up.
QString dlgPrintVch::NoteTypeOfOption() const {
    return optForCy->isChecked() ? QStringLiteral("002") : QStringLiteral("001");
}

// Sets the check box from the stored state of the types. Under the automatic option both must be
// in use: with "001" in use and "002" not, the box is unticked. m_guard makes useNoteClicked
// ignore changes made from here.
void dlgPrintVch::optionClicked() {
    m_guard = true;
    const auto inUse = [this](const char* code) { return common::PrepareNotePrint(m_db, QLatin1String(code), false); };
    bool on = false;
    if (optBaseCy->isChecked())
        on = inUse("001");
    else if (optForCy->isChecked())
        on = inUse("002");
    else
        on = inUse("001") && inUse("002");
    chkUseNotePrint->setChecked(on);
    m_guard = false;
}

// Stores the tick at once, before anything is printed. Under the automatic option one click sets
// both types, which matches the test for both in optionClicked.
void dlgPrintVch::useNoteClicked() {
    if (m_guard)
        return;
    const bool on = chkUseNotePrint->isChecked();
    if (optBaseCy->isChecked() || optAuto->isChecked())
        common::SetNoteTypeInUse(m_db, QStringLiteral("001"), on);
    if (optForCy->isChecked() || optAuto->isChecked())
        common::SetNoteTypeInUse(m_db, QStringLiteral("002"), on);
}

// Called after the form set-up closes, when the available types may have changed. With forms for
// both types all three options are enabled and checked in turn, and the base option, coming last,
// stays checked. With a form for "002" only, the foreign currency option is the one left.
void dlgPrintVch::RefreshNoteOptions() {
    const bool fcy = common::PrepareNotePrint(m_db, QStringLiteral("002"), true);
    const bool base = common::PrepareNotePrint(m_db, QStringLiteral("001"), true);
    optForCy->setEnabled(fcy);
    optBaseCy->setEnabled(base);
    optAuto->setEnabled(fcy && base);
    // The base-currency option wins over the others.
    for (QRadioButton* o : {optAuto, optForCy, optBaseCy})
        if (o->isEnabled())
            o->setChecked(true);
    chkUseNotePrint->setEnabled(base || fcy);
    // While forms are in use the choice is narrowed to the base layout, so NoteTypeOfOption
    // returns "001" from here on.
    if (chkUseNotePrint->isEnabled() && chkUseNotePrint->isChecked()) {
        optBaseCy->setChecked(true);
        optAuto->setEnabled(false);
        optForCy->setEnabled(false);
    }
}

// Each call makes a new job and prepares it from the current choices, so nothing carries over from
// a preview to a later print. A failed prepare ends the job before anything is run.
bool dlgPrintVch::printJob(int action) {
    BatchVoucherPrint batch(m_db);
    if (chkUseNotePrint->isChecked()) {
        if (!batch.prepareNotes(m_key, NoteTypeOfOption(), chosenGroup()))
            return false;
        // The form route has its own action codes: Preview is translated to the form preview, and
        // any other action becomes a print.
        return batch.runNotes(action == PrintAction::Preview ? common::PrintActionPreview : common::PrintActionPrint);
    }
    if (!batch.prepare(m_key, chosenGroup()))
        return false;
    return batch.run(action, this);
}

void dlgPrintVch::setupFormat() {
    if (chkUseNotePrint->isChecked()) {
        // Positions the selection on the type the options choose, so the
        // set-up opens on it.
        common::PrepareNotePrint(m_db, NoteTypeOfOption(), true);
        ShowNotePrintSetupForType(m_db, common::NoteTypeId, this);
        RefreshNoteOptions();
        return;
    }
    // The batch has no ticked entries, so the editor opens without the four receipt widths.
    dlgPrintFormat editor(m_db, false, this);
    editor.exec();
}

}  // namespace qb::voucher
