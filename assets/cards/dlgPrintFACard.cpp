/*
 * Runs the dialog that prints asset cards, either as laid-out card pages or onto a pre-printed
 * form. The report options and the dialog's controls become a CardSelection, which picks the
 * cards, and a CardPrintSettings, which goes with them to the chosen route. Plain printing builds
 * a fresh CardPrintJob and hands it to the ledger printer. Form printing first fills m_noteCards
 * and m_records in step with each other, then starts the note action, whose callbacks load the
 * layout and look field texts up in m_records. Both routes read the database at the time of the
 * click, so the lists must be prepared before the printing call.
 */
#include "assets/cards/dlgPrintFACard.h"

#include "assets/depreciation_run.h"
#include "basedata/lookup_lists.h"
#include "common/coded_list_widgets.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "common/path_helpers.h"
#include "common/pickers.h"
#include "common/print_settings.h"
#include "common/progress.h"
#include "common/widget_helpers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"
#include "voucher/print/dlgNotePrintSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QComboBox* combo(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace

// Modal: the call returns once the dialog is closed, so the dialog can live on the stack.
void ShowCardPrinting(Db& db, const FAReportOptions& options, QWidget* parent) {
    dlgPrintFACard dialog(db, options, parent);
    dialog.exec();
}

// Builds the controls, fills the lists and wires the note printer's callbacks. The callbacks
// capture this and read m_records when they run, so they can be set here while no card has been
// selected yet.
dlgPrintFACard::dlgPrintFACard(Db& db, const FAReportOptions& options, QWidget* parent)
    : QDialog(parent), m_db(db), m_options(options) {
    setObjectName(QStringLiteral("dlgPrintFACard"));
    setWindowTitle(u("固定资产卡片打印"));

    txtFAIDFrom = new QLineEdit(this);
    txtFAIDFrom->setObjectName(QStringLiteral("txtFAIDFrom"));
    txtFAIDTo = new QLineEdit(this);
    txtFAIDTo->setObjectName(QStringLiteral("txtFAIDTo"));
    btnLookAssetFrom = common::Button(this, "btnLookAssetFrom", "...");
    btnLookAssetTo = common::Button(this, "btnLookAssetTo", "...");
    // Checkable, so that a click raises toggled(true), which opens the picker; lookAsset then
    // releases the button. Without focus of their own, the buttons stay out of the tab order.
    for (QPushButton* b : {btnLookAssetFrom, btnLookAssetTo}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(28);
    }
    lstFAGroup = combo("lstFAGroup", this);
    lstDept = combo("lstDept", this);
    lstStatus = combo("lstStatus", this);
    lstPost = combo("lstPost", this);
    chkPrintExt = new QCheckBox(u("打印固定资产附属设备"), this);
    chkPrintExt->setObjectName(QStringLiteral("chkPrintExt"));
    chkUseNotePrint = new QCheckBox(u("套打卡片(&T)"), this);
    chkUseNotePrint->setObjectName(QStringLiteral("chkUseNotePrint"));
    btnPrint = common::Button(this, "btnPrint", "打印(&P)");
    btnPrintPreview = common::Button(this, "btnPrintPreview", "打印预览(&V)");
    btnPrintSetup = common::Button(this, "btnPrintSetup", "打印机设置(&R)");
    btnCancel = common::Button(this, "btnCancel", "取消");
    btnPrint->setDefault(true);

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(u("固定资产代码："), this), row, 0);
    auto* codes = new QHBoxLayout;
    codes->addWidget(txtFAIDFrom);
    codes->addWidget(btnLookAssetFrom);
    codes->addWidget(new QLabel(u("至："), this));
    codes->addWidget(txtFAIDTo);
    codes->addWidget(btnLookAssetTo);
    grid->addLayout(codes, row++, 1);
    // Label and box share a row because only the second addWidget advances it: the codes take row
    // 0, these four lists rows 1 to 4, the two check boxes rows 5 and 6.
    const struct {
        const char* caption;
        QComboBox* box;
    } lists[] = {{"固定资产类别：", lstFAGroup}, {"使用部门：", lstDept}, {"使用情况：", lstStatus}, {"入账情况：", lstPost}};
    for (const auto& l : lists) {
        auto* label = new QLabel(u(l.caption), this);
        label->setBuddy(l.box);
        grid->addWidget(label, row, 0);
        grid->addWidget(l.box, row++, 1);
    }
    grid->addWidget(chkPrintExt, row++, 1);
    grid->addWidget(chkUseNotePrint, row++, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnPrint, btnPrintPreview, btnPrintSetup, btnCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* root = new QHBoxLayout(this);
    root->addLayout(grid, 1);
    root->addLayout(buttons);

    // Pre-printed cards only when the type is in use with a layout.
    if (common::PrepareNotePrint(m_db, QString::fromLatin1(kCardNoteTypeCode), false))
        chkUseNotePrint->setChecked(true);
    else
        chkUseNotePrint->setEnabled(false);
    common::PrepareForm(this, 0x332);

    // The item data is the category ID, with -1 for all, the value CardSelection::groupId uses for
    // no narrowing.
    lstFAGroup->addItem(u("(全部)"), -1);
    if (auto q = m_db.prepare(QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup ORDER BY FGroupID"))) {
        while (q->next().valueOr(false))
            lstFAGroup->addItem(q->getText(1), int(q->getInt(0)));
    }
    // A failed category query is not reported: the list then offers just the entry for all, and
    // the error is dropped here so that it does not linger for later code.
    ClearCurrentError();
    basedata::FillItemList(lstDept, m_db, 2, true, false, false, false);
    // The order is part of the logic: selection() passes the index on as the state of use, so 0
    // means all and 1 to 5 are the state codes. Inserting or sorting entries would change the
    // filter.
    lstStatus->addItems({u("(全部)"), u("使用中"), u("未使用"), u("不需用"), u("经营性租出"), u("融资性租入")});
    // The index is the posting state plus one: the third entry, index 2, selects posting state 1,
    // and index 0 leaves the state open.
    lstPost->addItems({u("(全部)"), u("未入账"), u("已入账"), u("退役")});
    for (QComboBox* c : {lstFAGroup, lstDept, lstStatus, lstPost})
        c->setCurrentIndex(0);

    // Lets eventFilter see F7 in the two code boxes.
    txtFAIDFrom->installEventFilter(this);
    txtFAIDTo->installEventFilter(this);
    connect(btnLookAssetFrom, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            lookAsset(txtFAIDFrom, btnLookAssetFrom);
    });
    connect(btnLookAssetTo, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            lookAsset(txtFAIDTo, btnLookAssetTo);
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] { printCards(false); });
    connect(btnPrintPreview, &QPushButton::clicked, this, [this] { printCards(true); });
    connect(btnPrintSetup, &QPushButton::clicked, this, [this] { printSetup(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A layout that cannot be set up cancels the print here, before the table setting is applied.
    m_note.onBeforePrint = [this](bool flag, bool& cancel) {
        if (!SetNoteParam1()) {
            cancel = true;
            return;
        }
        common::SetNotePrintTable(m_note, flag || common::NotePrintTable != 0);
    };
    // Standard note fields are tried first, then the card's own. The value starts as the field's
    // name, so a name neither lookup replaces prints as itself.
    m_note.onFieldValue = [this](const QString& name, int record, int entry, QString& value) {
        if (name.isEmpty())
            return;
        value = name;
        if (common::FillStandardNoteField(m_db, m_note, name, record, entry, value, QString()))
            return;
        // Record numbers start at 1 and m_records at 0: record 1 reads m_records[0]. A number
        // outside the list leaves the value alone.
        const int i = record - 1;
        if (i >= 0 && i < int(m_records.size()))
            NoteCardFieldValue(m_records[std::size_t(i)], name, value);
    };
    m_note.onFormatValue = [](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
    };
}

dlgPrintFACard::~dlgPrintFACard() = default;

// A list period of zero or below falls back to period 1, so the selection, the settings and the
// asset picker all work with a positive period.
int dlgPrintFACard::chooserPeriod() const {
    return m_options.listPeriod > 0 ? m_options.listPeriod : 1;
}

// Turns the options and controls into the filter. Index 0 in a list means all, and so does -1,
// Qt's index for no current item: the max calls and the tests for an index above 0 treat both
// alike.
CardSelection dlgPrintFACard::selection() const {
    CardSelection s;
    s.period = chooserPeriod();
    s.periodEnd = m_options.listEnd;
    s.currentPeriod = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    s.incNormal = m_options.incNormal;
    s.incRetired = m_options.incRetired;
    s.incService = m_options.incService;
    s.groupId = lstFAGroup->currentIndex() > 0 ? lstFAGroup->currentData().toInt() : -1;
    s.status = std::max(0, lstStatus->currentIndex());
    s.deptId = lstDept->currentIndex() > 0 ? common::ListItemKey(lstDept) : QString();
    s.post = std::max(0, lstPost->currentIndex());
    s.fromCode = txtFAIDFrom->text().trimmed();
    s.toCode = txtFAIDTo->text().trimmed();
    return s;
}

// Collects what both print routes need besides the cards. It is called anew for each print, so a
// changed check box, preference or font row takes effect without reopening the dialog.
CardPrintSettings dlgPrintFACard::printSettings() const {
    CardPrintSettings s;
    s.layout = DefaultCardPrintLayout();
    s.period = chooserPeriod();
    s.periodEnd = m_options.listEnd;
    s.printExtras = chkPrintExt->isChecked();
    s.deprPosted = IsDepreciationVoucherPosted(m_db, -1);
    s.company = db::GetPrefOfDatabase(m_db, 2).toText();
    s.year = int(db::GetPrefOfDatabase(m_db, 5).toInt());
    int year = 0;
    // Kept at 1 or more, since a service life is split into years and left-over periods by this
    // count.
    s.periodsInYear = std::max(1, db::PeriodsInYear(m_db, year));
    ApplyCardFonts(m_db, s);
    // The settings are returned whatever the lookups above met, so an error they left behind is
    // dropped.
    ClearCurrentError();
    return s;
}

// Returns nullopt both when the query fails and when no card matches. The user has been told by
// then, so callers just stop without a message of their own.
std::optional<std::vector<SelectedCard>> dlgPrintFACard::selectedCards() {
    auto cards = SelectAssetCards(m_db, selection());
    if (!cards) {
        common::ShowInfo(u("固定资产卡片无法选出：") + cards.error().text);
        return std::nullopt;
    }
    if (cards->empty()) {
        common::ShowInfo(u("没有适合条件的固定资产卡片！"));
        return std::nullopt;
    }
    return std::move(*cards);
}

bool dlgPrintFACard::PrepareCardPages() {
    common::WaitScope wait;
    // The old job goes first, so a selection that fails or is empty leaves no earlier pages
    // behind. printCards may dereference m_job only after this method returned true.
    m_job.reset();
    auto cards = selectedCards();
    if (!cards)
        return false;
    m_job = std::make_unique<CardPrintJob>(m_db, printSettings(), *cards);
    return true;
}

// Fills m_noteCards and m_records so that the same index means the same card in both. On any
// failure both end up empty.
bool dlgPrintFACard::PrepareNoteCards() {
    common::WaitScope wait;
    m_noteCards.clear();
    m_records.clear();
    auto cards = selectedCards();
    if (!cards)
        return false;
    m_noteCards = std::move(*cards);
    const CardPrintSettings settings = printSettings();
    // Sized up front so every card keeps its slot. With three cards of which the second is gone,
    // m_records[1] stays empty and record 3 still reads m_records[2].
    m_records.resize(m_noteCards.size());
    for (std::size_t i = 0; i < m_noteCards.size(); ++i) {
        auto built = BuildNoteCardRecord(m_db, settings, m_noteCards[i], m_records[i]);
        if (!built) {
            // A database failure, not a card that is gone: the job stops.
            ClearCurrentError();
            common::ShowInfo(u("固定资产卡片无法读出：") + built.error().text);
            m_records.clear();
            m_noteCards.clear();
            return false;
        }
    }
    return true;
}

// Loads the form layout and tells m_note how much to print. It runs from onBeforePrint and takes
// the record count from m_noteCards, so PrepareNoteCards must have succeeded before. Database
// failures return false without a message; a missing setting, file or unreadable layout is shown
// to the user.
bool dlgPrintFACard::SetNoteParam1() {
    if (!common::PrepareNotePrint(m_db, QString::fromLatin1(kCardNoteTypeCode), false)) {
        ClearCurrentError();
        return false;
    }
    auto q = m_db.prepare(QStringLiteral("SELECT FFileName FROM GLNoteFile WHERE FID = ?"));
    if (!q) {
        ClearCurrentError();
        return false;
    }
    q->bindAll({common::NotePrintId});
    auto more = q->next();
    if (!more) {
        ClearCurrentError();
        return false;
    }
    if (!*more) {
        common::ShowInfo(u("该单据类型无套打格式设置。"));
        return false;
    }
    const QString stored = q->getText(0);
    // The trimmed path is used to find and load the file, while the message quotes the text as
    // stored.
    const QString path = stored.trimmed();
    if (!common::FileExists(path)) {
        common::ShowInfo(u("套打文件: ") + stored + u(" 不存在，请重新设置！"));
        return false;
    }
    if (!m_note.loadLayout(path)) {
        common::ShowInfo(u("加载套打文件出错，请与您的软件销售商联系！"));
        return false;
    }
    m_note.setLeftOffset(common::NoteLeftOffset);
    m_note.setTopOffset(common::NoteTopOffset);
    // One record per card with a single entry each; records are numbered from 1, matching the
    // index shift in onFieldValue.
    m_note.setRecordCount(int(m_noteCards.size()));
    for (int i = 1; i <= int(m_noteCards.size()); ++i)
        m_note.setEntryCount(i, 1);
    return true;
}

// The form route needs the box both enabled and checked; the constructor disables it when the note
// type could not be prepared.
void dlgPrintFACard::printCards(bool preview) {
    if (chkUseNotePrint->isEnabled() && chkUseNotePrint->isChecked()) {
        if (PrepareNoteCards())
            common::RunNoteAction(m_db, m_note, preview ? common::PrintActionPreview : common::PrintActionPrint);
        return;
    }
    if (!PrepareCardPages())
        return;
    if (preview)
        LedgerPrinting().previewPages(*m_job, this);
    else
        LedgerPrinting().printPages(*m_job, PrintAction::MenuPrint, this);
}

// Opens the setup that belongs to the chosen route. For the form route the result of the
// preparation is ignored, so the setup opens even when no usable layout exists yet.
void dlgPrintFACard::printSetup() {
    if (chkUseNotePrint->isEnabled() && chkUseNotePrint->isChecked()) {
        common::PrepareNotePrint(m_db, QString::fromLatin1(kCardNoteTypeCode), true);
        ClearCurrentError();
        voucher::ShowNotePrintSetupForType(m_db, common::NoteTypeId, this);
        return;
    }
    common::ShowPrinterSetup();
}

// Shared by the look-up buttons and F7; pressed is null when the key was used. The button is
// released with its signals blocked, so no second toggled is sent, and it is ready for the next
// click. The box changes only when the picker reports a choice.
void dlgPrintFACard::lookAsset(QLineEdit* box, QPushButton* pressed) {
    if (pressed) {
        const QSignalBlocker block(pressed);
        pressed->setChecked(false);
    }
    box->setFocus();
    QString code = box->text();
    if (common::PickAsset(code, std::int16_t(chooserPeriod())))
        box->setText(code);
}

// F7 in either code box opens the picker and is consumed by returning true; everything else goes
// on to QDialog.
bool dlgPrintFACard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7 &&
        (watched == txtFAIDFrom || watched == txtFAIDTo)) {
        if (watched == txtFAIDFrom)
            lookAsset(txtFAIDFrom, nullptr);
        else
            lookAsset(txtFAIDTo, nullptr);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}


}  // namespace qb::assets
