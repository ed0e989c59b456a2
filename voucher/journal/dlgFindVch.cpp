/*
 * Lets the user put together a voucher search from condition rows and two status choices, and
 * keeps such searches as named schemes of the user. In a row the field decides the comparisons and
 * the kind of value box; whichever box shows, the value ends up in txtValue, which onOk checks and
 * conditions() reads. Rows in use stay without gaps: filling one opens the next, and setting one
 * to field 0 pulls up those below. Combo box signals drive this, so code that sets several
 * controls blocks them where a handler must not run.
 */
#include "voucher/journal/dlgFindVch.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/ui_service.h"
#include "common/dlgSaveQueryScheme.h"
#include "common/filter_buttons.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/pickers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qb::voucher {

namespace {

const QString kApp = QStringLiteral("Quillbook");
const QString kSchemeSection = QStringLiteral("查询方案");

// Positions whose value is chosen from a list.
constexpr int kListFields[] = {2, 3, 7, 13, 17, 18, 19, 20};

// Only the wording follows the session's date order; whether a text counts as a date is decided by
// IsDate.
QString DateMessage() {
    switch (common::CurrentSession.dateOrder) {
    case 1: return QStringLiteral("请输入一个正确的日期(日/月/年)。");
    case 2: return QStringLiteral("请输入一个正确的日期(月/日/年)。");
    default: return QStringLiteral("请输入一个正确的日期(年/月/日)。");
    }
}

bool IsNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

bool IsDate(const QString& text) {
    return common::ParseDateText(text).isValid();  // ISO dates too
}

QStringList ColumnTexts(Db& db, const QString& sql) {
    QStringList out;
    auto q = db.prepare(sql);
    if (q)
        (void)q->forEach([&] {
            if (!q->isNull(0))
                out << q->getText(0);
        });
    return out;
}

db::SchemeControl Control(const QString& name, int index, const QString& type, const QString& value,
                          const QWidget* w, const QWidget* form) {
    db::SchemeControl c;
    c.objectName = name;
    c.objectIndex = index;
    c.objectType = type;
    c.valueType = type == QLatin1String("OptionButton") ? QStringLiteral("Boolean") : QStringLiteral("Text");
    c.value = value;
    // isHidden looks at the control itself; isVisible would answer false for as long as the dialog
    // is off the screen. isEnabledTo likewise leaves a disabled dialog out of account.
    c.visible = !w->isHidden();
    c.enabled = w->isEnabledTo(const_cast<QWidget*>(form));
    return c;
}

}  // namespace

dlgFindVch::dlgFindVch(Db& db, QWidget* parent)
    : QDialog(parent), m_db(db),
      m_store(db, QString::fromUtf8(db::kVoucherQuerySchemeType), common::CurrentSession.userNumber) {
    setObjectName(QStringLiteral("dlgFindVch"));
    setWindowTitle(QStringLiteral("凭证查找"));
    // The position in this list is the field number used throughout, so the field combos must be
    // filled from it in its order and without gaps.
    QueryFieldList = BuildQueryFieldList(db);
    QStringList captions;
    for (const QueryField& f : QueryFieldList)
        captions << f.caption;

    auto* top = new QVBoxLayout(this);
    auto* schemes = new QHBoxLayout;
    auto* schemeLabel = new QLabel(QStringLiteral("方案(&S)："), this);
    comboScheme = new QComboBox(this);
    comboScheme->setObjectName(QStringLiteral("comboScheme"));
    comboScheme->setMinimumWidth(180);
    schemeLabel->setBuddy(comboScheme);
    btnSaveScheme = new QPushButton(QStringLiteral("另存为(&A)..."), this);
    btnDeleteScheme = new QPushButton(QStringLiteral("删除(&D)"), this);
    schemes->addWidget(schemeLabel);
    schemes->addWidget(comboScheme, 1);
    schemes->addWidget(btnSaveScheme);
    schemes->addWidget(btnDeleteScheme);
    top->addLayout(schemes);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("内容："), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("比较关系："), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("比较值："), this), 0, 3);
    // Row 0 alone starts usable. lstMore[0] is never created, since a first condition has nothing
    // to join, so loops over the rows leave it out.
    for (int i = 0; i < kRows; ++i) {
        if (i > 0) {
            lstMore[i] = new QComboBox(this);
            lstMore[i]->addItems({QStringLiteral("且"), QStringLiteral("或")});
            lstMore[i]->setCurrentIndex(-1);
            lstMore[i]->setEnabled(false);
            grid->addWidget(lstMore[i], i + 1, 0);
        }
        lstField[i] = new QComboBox(this);
        lstField[i]->setMinimumWidth(130);
        lstField[i]->setEnabled(i == 0);
        if (i == 0) {
            lstField[i]->addItems(captions);
            lstField[i]->setCurrentIndex(0);
        }
        lstCompare[i] = new QComboBox(this);
        lstCompare[i]->setMinimumWidth(100);
        lstCompare[i]->setEnabled(false);
        txtValue[i] = new QLineEdit(this);
        txtValue[i]->setEnabled(false);
        lstValue[i] = new QComboBox(this);
        lstValue[i]->hide();
        lstValue[i]->setEnabled(false);
        // The text box and the list share one grid place and are shown in turn; txtValue holds the
        // value even while hidden.
        auto* value = new QHBoxLayout;
        value->setContentsMargins(0, 0, 0, 0);
        value->addWidget(txtValue[i]);
        value->addWidget(lstValue[i]);
        grid->addWidget(lstField[i], i + 1, 1);
        grid->addWidget(lstCompare[i], i + 1, 2);
        grid->addLayout(value, i + 1, 3);
        for (QWidget* w : {static_cast<QWidget*>(lstMore[i]), static_cast<QWidget*>(lstField[i]),
                           static_cast<QWidget*>(lstCompare[i]), static_cast<QWidget*>(txtValue[i]),
                           static_cast<QWidget*>(lstValue[i])})
            if (w)
                w->setObjectName(QStringLiteral("%1_%2").arg(
                    w == lstMore[i] ? "lstMore" : w == lstField[i] ? "lstField" : w == lstCompare[i] ? "lstCompare"
                                                 : w == txtValue[i] ? "txtValue" : "lstValue")
                                     .arg(i));
        connect(lstField[i], &QComboBox::currentIndexChanged, this, [this, i] { fieldChosen(i); });
        connect(lstCompare[i], &QComboBox::currentIndexChanged, this, [this, i] { compareChosen(i); });
        connect(lstValue[i], &QComboBox::currentIndexChanged, this, [this, i] { valueChosen(i); });
        txtValue[i]->installEventFilter(this);
    }
    top->addLayout(grid);

    auto* states = new QHBoxLayout;
    framePost = new QGroupBox(this);
    auto* post = new QVBoxLayout(framePost);
    optUnPosted = new QRadioButton(QStringLiteral("未过账"), framePost);
    optPosted = new QRadioButton(QStringLiteral("已过账"), framePost);
    optAll = new QRadioButton(QStringLiteral("全部"), framePost);
    optUnPosted->setChecked(true);
    for (QRadioButton* b : {optUnPosted, optPosted, optAll})
        post->addWidget(b);
    frameCheck = new QGroupBox(this);
    auto* check = new QVBoxLayout(frameCheck);
    optUnChecked = new QRadioButton(QStringLiteral("未审核"), frameCheck);
    optChecked = new QRadioButton(QStringLiteral("已审核"), frameCheck);
    optCAll = new QRadioButton(QStringLiteral("全部"), frameCheck);
    optCAll->setChecked(true);
    for (QRadioButton* b : {optUnChecked, optChecked, optCAll})
        check->addWidget(b);
    // Hiding the frames does not switch the choices off: postOption and checkOption read the
    // buttons either way.
    framePost->hide();
    frameCheck->hide();
    states->addWidget(framePost);
    states->addWidget(frameCheck);
    states->addStretch();
    top->addLayout(states);

    // Enter on a focused 全部清除 or 取消 presses that button.
    const common::FilterButtonRow buttons =
        common::AddFilterButtonRow(*this, *top, common::FocusedButtonEnter::PressesFocused);
    btnClearAll = buttons.clearAll;
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;

    connect(btnOK, &QPushButton::clicked, this, [this] { onOk(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_tag.clear();
        reject();
    });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { clearAll(); });
    connect(btnSaveScheme, &QPushButton::clicked, this, [this] { saveSchemeAs(); });
    connect(btnDeleteScheme, &QPushButton::clicked, this, [this] { deleteScheme(); });
    connect(comboScheme, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !m_applying)
            applyScheme(comboScheme->itemText(index));
    });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// A dialog that was never shown has an empty scheme list, and saving then would wipe the
// remembered name. The combo box can still be read here because child widgets are destroyed later,
// in the base destructor.
dlgFindVch::~dlgFindVch() {
    // The scheme shown is the user's remembered one.
    if (m_activated)
        SaveSetting(kApp, kSchemeSection, rememberedKey(), comboScheme->currentText());
}

QString dlgFindVch::rememberedKey() const {
    return QString::fromUtf8(db::kVoucherQuerySchemeType) + QString::number(common::CurrentSession.userNumber);
}

// m_tag is emptied first and only onOk sets it, so the dialog can be run again and a close by any
// other way returns false.
bool dlgFindVch::run() {
    common::SetFormHelpTopic(this, objectName(), bAudit ? QStringLiteral("Audit") : QStringLiteral("Find"));
    m_tag.clear();
    // Before its window is shown the journal cannot place the dialog: it
    // goes over the window the user works in.
    if (parentWidget() && !parentWidget()->isVisible())
        if (QWidget* active = QApplication::activeWindow()) {
            adjustSize();
            move(active->geometry().center() - rect().center());
        }
    exec();
    return m_tag == QLatin1String("OK");
}

// The remembered scheme is applied on the first showing only; later ones keep the conditions as
// they stand. The focus comes afterwards because a scheme can disable the first field box.
void dlgFindVch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_activated)
        firstActivation();
    if (lstField[0]->isEnabled())
        lstField[0]->setFocus();
}

void dlgFindVch::firstActivation() {
    m_activated = true;
    const QString remembered = GetSetting(kApp, kSchemeSection, rememberedKey());
    fillSchemes(remembered);
}

// Fills the scheme list (saving the controls as "（缺省方案）" when the user
// has none) and selects `select`, else the first name; the selection applies.
void dlgFindVch::fillSchemes(const QString& select) {
    const QStringList names = m_store.namesOrDefault(currentScheme());
    {
        // Without the block, adding items to the empty box would select the first and apply it
        // before the wanted one is known.
        QSignalBlocker block(comboScheme);
        comboScheme->clear();
        comboScheme->addItems(names);
        comboScheme->setCurrentIndex(-1);
    }
    int index = select.trimmed().isEmpty() ? -1 : comboScheme->findText(select);
    if (index < 0 && !names.isEmpty())
        index = 0;
    if (index >= 0) {
        QSignalBlocker block(comboScheme);
        comboScheme->setCurrentIndex(index);
    }
    // Applied by a direct call since the signal was blocked; this also reloads a scheme that was
    // already selected.
    if (index >= 0)
        applyScheme(comboScheme->itemText(index));
}

// -1 means a row that is closed, 0 the empty choice of an open row, and above 0 a condition.
int dlgFindVch::fieldOf(int row) const { return lstField[row]->currentIndex(); }

// The positions here need a matching case in fillValueList, or the user gets an empty list to
// choose from.
bool dlgFindVch::usesValueList(int field) const {
    for (int f : kListFields)
        if (f == field)
            return true;
    return false;
}

// Brings a row in line with its field. The flag stops the handler from entering itself while it
// changes field boxes.
void dlgFindVch::fieldChosen(int row) {
    if (m_inFieldChoice)
        return;
    m_inFieldChoice = true;
    const int field = fieldOf(row);
    if (field > 0 && field < int(QueryFieldList.size())) {
        const QueryField& f = QueryFieldList[size_t(field)];
        fillCompareList(row, f.dataType, 0);
        lstCompare[row]->setEnabled(true);
        txtValue[row]->clear();
        fillValueList(row, field);
        const bool list = usesValueList(field);
        txtValue[row]->setVisible(!list);
        txtValue[row]->setEnabled(!list);
        lstValue[row]->setVisible(list);
        lstValue[row]->setEnabled(list);
        // fillValueList blocks the list's signals, so the preselected value has to be copied to
        // txtValue here.
        if (list)
            valueChosen(row);
        if (row + 1 < kRows && fieldOf(row + 1) <= 0 && !lstField[row + 1]->isEnabled())
            activateRow(row + 1);
    } else {
        blankRowValue(row);
        // Rows in use below move up one place; the last of them becomes "(无)".
        if (row + 1 < kRows && fieldOf(row + 1) > 0) {
            // With fields A, B, C in rows 0 to 2 and row 0 emptied, B goes to row 0 and C to row
            // 1; last is 2, the row whose old content is now a duplicate.
            int last = row;
            for (int r = row + 1; r < kRows && fieldOf(r) > 0; ++r) {
                copyRow(r, r - 1);
                last = r;
            }
            {
                QSignalBlocker block(lstField[last]);
                lstField[last]->setCurrentIndex(0);
            }
            // The nested call would return at once with the flag set. It empties the last row and
            // closes the next, if any, and goes no deeper because no row in use follows.
            m_inFieldChoice = false;
            fieldChosen(last);
            m_inFieldChoice = true;
        } else if (row + 1 < kRows) {
            deactivateRow(row + 1);
        }
    }
    m_inFieldChoice = false;
}

void dlgFindVch::copyRow(int from, int to) {
    const int field = fieldOf(from);
    {
        QSignalBlocker block(lstField[to]);
        if (lstField[to]->count() == 0)
            for (const QueryField& f : QueryFieldList)
                lstField[to]->addItem(f.caption);
        lstField[to]->setCurrentIndex(field);
    }
    lstField[to]->setEnabled(true);
    const bool wasGuarded = m_inFieldChoice;
    m_inFieldChoice = false;
    {
        // Rebuild the lists of the target row for its new field, without
        // touching the rows below.
        QSignalBlocker block(lstField[to]);
        const QueryField& f = QueryFieldList[size_t(field)];
        fillCompareList(to, f.dataType, lstCompare[from]->currentIndex());
        lstCompare[to]->setEnabled(true);
        fillValueList(to, field);
        const bool list = usesValueList(field);
        lstValue[to]->setVisible(list);
        lstValue[to]->setEnabled(lstValue[from]->isEnabledTo(this));
        {
            QSignalBlocker blockValue(lstValue[to]);
            lstValue[to]->setCurrentIndex(lstValue[from]->currentIndex());
        }
        txtValue[to]->setVisible(!list);
        txtValue[to]->setEnabled(txtValue[from]->isEnabledTo(this));
        txtValue[to]->setText(txtValue[from]->text());
    }
    m_inFieldChoice = wasGuarded;
    // The joiner moves with its row except into row 0, which has none: A 且 B 或 C without A becomes
    // B 或 C.
    if (to > 0 && from > 0) {
        lstMore[to]->setCurrentIndex(lstMore[from]->currentIndex());
        lstMore[to]->setEnabled(true);
    }
}

// The comparison's code is kept as item data for the handlers to read. A position past the end
// selects nothing, and signals are blocked so the caller sets the value boxes itself.
void dlgFindVch::fillCompareList(int row, int dataType, int select) {
    QSignalBlocker block(lstCompare[row]);
    lstCompare[row]->clear();
    for (int code : ComparisonsOfType(dataType))
        lstCompare[row]->addItem(ComparisonCaption(code), code);
    lstCompare[row]->setCurrentIndex(select < lstCompare[row]->count() ? select : -1);
}

void dlgFindVch::activateRow(int row) {
    lstMore[row]->setEnabled(true);
    lstMore[row]->setCurrentIndex(0);
    {
        QSignalBlocker block(lstField[row]);
        // Emptied first because a row closed by deactivateRow keeps its items, which would
        // otherwise appear twice.
        lstField[row]->clear();
        for (const QueryField& f : QueryFieldList)
            lstField[row]->addItem(f.caption);
        lstField[row]->setCurrentIndex(0);
    }
    lstField[row]->setEnabled(true);
    blankRowValue(row);
}

// The row's comparison empty and disabled, its value box empty and disabled.
void dlgFindVch::blankRowValue(int row) {
    {
        QSignalBlocker block(lstCompare[row]);
        lstCompare[row]->clear();
        lstCompare[row]->setCurrentIndex(-1);
    }
    lstCompare[row]->setEnabled(false);
    txtValue[row]->clear();
    txtValue[row]->show();
    txtValue[row]->setEnabled(false);
    lstValue[row]->hide();
}

// `row` must be 1 or more, as row 0 has no lstMore. Index -1 in the field box is what marks the
// row as closed for fieldOf.
void dlgFindVch::deactivateRow(int row) {
    lstMore[row]->setCurrentIndex(-1);
    lstMore[row]->setEnabled(false);
    {
        QSignalBlocker block(lstField[row]);
        lstField[row]->setCurrentIndex(-1);
    }
    lstField[row]->setEnabled(false);
    blankRowValue(row);
}

// Fills the list for a field and preselects an entry without signals, so a caller that wants
// txtValue filled must call valueChosen. Fields without a list end with an empty one.
void dlgFindVch::fillValueList(int row, int field) {
    QComboBox* list = lstValue[row];
    QSignalBlocker block(list);
    list->clear();
    switch (field) {
    case 2: {
        int year = 0;
        const int periods = db::PeriodsInYear(m_db, year);
        for (int p = 1; p <= periods; ++p)
            list->addItem(QString::number(p));
        const int current = int(db::GetPrefOfDatabase(m_db, 6).toInt());
        // The current period is preselected: period 5 of 12 is index 4. Outside the range the
        // first is taken, and without periods none.
        list->setCurrentIndex(current >= 1 && current <= periods ? current - 1 : (periods > 0 ? 0 : -1));
        return;
    }
    case 3: list->addItems(ColumnTexts(m_db, QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid"))); break;
    case 7:
        list->addItems(ColumnTexts(m_db, QStringLiteral("SELECT FCyID FROM GLCy WHERE FCyID <> '*' ORDER BY rowid")));
        break;
    case 13: list->addItems(ColumnTexts(m_db, QStringLiteral("SELECT FSettCode FROM GLSettle ORDER BY rowid"))); break;
    case 17:
    case 18:
    case 19: list->addItems(ColumnTexts(m_db, QStringLiteral("SELECT FUser FROM SysUsers ORDER BY rowid"))); break;
    case 20: {
        // The class number goes in as item data, which makes valueChosen write the number and not
        // the name. Leaving out class 0 fits its test for data of 1 or more.
        auto q = m_db.prepare(QStringLiteral("SELECT FClsID, FClsName FROM GLCls WHERE FClsID <> 0 ORDER BY rowid"));
        if (q)
            (void)q->forEach([&] { list->addItem(q->getText(1), int(q->getInt(0))); });
        break;
    }
    default: return;
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

// Copies the choice to txtValue: the number where the item carries one, else its caption. Class
// number 3 gives "3" whatever its name; a period, having no data, gives its caption.
void dlgFindVch::valueChosen(int row) {
    QComboBox* list = lstValue[row];
    if (list->currentIndex() < 0)
        return;
    const int data = list->currentData().isValid() ? list->currentData().toInt() : 0;
    txtValue[row]->setText(data >= 1 ? QString::number(data) : list->currentText());
}

void dlgFindVch::compareChosen(int row) {
    const int code = lstCompare[row]->currentData().toInt();
    if (lstCompare[row]->currentIndex() < 0)
        return;
    const bool list = usesValueList(fieldOf(row));
    // These two comparisons take no value, so the text is cleared and locked. The list is only
    // hidden and keeps its choice, which valueChosen below copies back when another comparison is
    // picked.
    if (code == Comparison::IsEmpty || code == Comparison::NotEmpty) {
        lstValue[row]->hide();
        txtValue[row]->clear();
        txtValue[row]->show();
        txtValue[row]->setEnabled(false);
        return;
    }
    txtValue[row]->setEnabled(true);
    if (list) {
        txtValue[row]->hide();
        lstValue[row]->show();
        lstValue[row]->setEnabled(true);
        if (lstValue[row]->count() > 0 && lstValue[row]->currentIndex() < 0)
            lstValue[row]->setCurrentIndex(0);
        valueChosen(row);
    }
}

// Checks the rows in order and leaves the dialog open at the first bad one, with m_tag still
// empty. Number and date fields are tested; a value of another type passes as typed, even when
// blank.
void dlgFindVch::onOk() {
    for (int i = 0; i < kRows; ++i) {
        const int field = fieldOf(i);
        if (field < 0)
            continue;
        if (field == 0)
            break;
        const QueryField& f = QueryFieldList[size_t(field)];
        const int code = lstCompare[i]->currentData().toInt();
        if (code == Comparison::IsEmpty || code == Comparison::NotEmpty)
            continue;
        const QString value = txtValue[i]->text();
        // The message concerns txtValue, but a hidden box cannot take the focus, so the list gets
        // it instead.
        QWidget* focus = txtValue[i]->isVisible() && txtValue[i]->isEnabled() ? static_cast<QWidget*>(txtValue[i])
                                                                             : static_cast<QWidget*>(lstValue[i]);
        if (f.dataType == QueryDataType::Number && !IsNumber(value)) {
            focus->setFocus();
            common::ShowInfo(QString::fromUtf8(kNumberRequiredText));
            return;
        }
        if (f.dataType == QueryDataType::Date && !IsDate(value)) {
            txtValue[i]->setFocus();
            common::ShowInfo(DateMessage());
            return;
        }
    }
    m_tag = QStringLiteral("OK");
    accept();
}

// Emptying row 0 pulls the next condition up into it, so the step is repeated: A, B, C becomes B,
// C, then C, then nothing. The counter bounds the loop. The status choices are not touched.
void dlgFindVch::clearAll() {
    for (int guard = 0; guard <= kRows && fieldOf(0) != 0; ++guard) {
        lstField[0]->setCurrentIndex(0);
        fieldChosen(0);
    }
    while (fieldOf(0) == 0 && fieldOf(1) > 0)
        fieldChosen(0);
}

// The comparison goes out twice: its position, which setConditions needs to select it again, and
// its code. Field 0 marks an unused row. The joiner is the list position, 0 for 且 and 1 for 或, and
// is 0 in the first row.
ConditionRows dlgFindVch::conditions() const {
    ConditionRows rows;
    for (int i = 0; i < kRows; ++i) {
        FilterCondition& c = rows[size_t(i)];
        const int field = fieldOf(i);
        if (field <= 0) {
            c.field = 0;
            continue;
        }
        c.field = field;
        c.comparePos = lstCompare[i]->currentIndex();
        c.compare = lstCompare[i]->currentData().toInt();
        c.value = txtValue[i]->text();
        c.joiner = i == 0 ? 0 : lstMore[i]->currentIndex();
    }
    return rows;
}

void dlgFindVch::setConditions(const ConditionRows& rows) {
    for (int i = 0; i < kRows; ++i) {
        const FilterCondition& c = rows[size_t(i)];
        if (c.field <= 0)
            break;
        if (!lstField[i]->isEnabled())
            activateRow(i);
        // The order matters: a changed field runs fieldChosen, which refills the comparisons and
        // the value list, and a changed comparison runs compareChosen, which can rewrite the text.
        // The value is therefore set after both.
        lstField[i]->setCurrentIndex(c.field);
        lstCompare[i]->setCurrentIndex(c.comparePos);
        txtValue[i]->setText(c.value);
        if (usesValueList(c.field)) {
            // Blocked, because valueChosen would write over the text just set. The value is sought
            // as item data first and then as caption: period "3" has no data, so findText finds it
            // at index 2.
            QSignalBlocker block(lstValue[i]);
            const int data = c.value.toInt();
            int index = data >= 1 ? lstValue[i]->findData(data) : -1;
            if (index < 0)
                index = lstValue[i]->findText(c.value);
            lstValue[i]->setCurrentIndex(index);
        }
        if (i > 0)
            lstMore[i]->setCurrentIndex(c.joiner);
    }
}

int dlgFindVch::postOption() const {
    return optPosted->isChecked() ? PostFilter::Posted : optAll->isChecked() ? PostFilter::All : PostFilter::Unposted;
}

int dlgFindVch::checkOption() const {
    return optUnChecked->isChecked() ? CheckFilter::Unchecked
           : optChecked->isChecked() ? CheckFilter::Checked
                                     : CheckFilter::All;
}

void dlgFindVch::setPostOption(int option) {
    (option == PostFilter::Posted ? optPosted : option == PostFilter::All ? optAll : optUnPosted)->setChecked(true);
}

void dlgFindVch::setCheckOption(int option) {
    (option == CheckFilter::Unchecked ? optUnChecked : option == CheckFilter::Checked ? optChecked : optCAll)
        ->setChecked(true);
}

// These names are the keys under which the buttons are stored in a scheme; currentScheme and
// applyScheme share the list, so a renamed key would no longer match schemes already saved.
std::vector<std::pair<const char*, QRadioButton*>> dlgFindVch::optionButtons() const {
    return {{"optUnPosted", optUnPosted},   {"optPosted", optPosted},   {"optAll", optAll},
            {"optUnChecked", optUnChecked}, {"optChecked", optChecked}, {"optCAll", optCAll}};
}

// Stores lists by their shown text, not by position, so applyScheme has to find the text again.
// Name and row number together identify a control.
db::QueryScheme dlgFindVch::currentScheme() const {
    db::QueryScheme s;
    const QString combo = QStringLiteral("ComboBox");
    for (int i = 0; i < kRows; ++i) {
        if (i > 0)
            s.push_back(Control(QStringLiteral("lstMore"), i, combo, lstMore[i]->currentText(), lstMore[i], this));
        s.push_back(Control(QStringLiteral("lstField"), i, combo, lstField[i]->currentText(), lstField[i], this));
        s.push_back(Control(QStringLiteral("lstCompare"), i, combo, lstCompare[i]->currentText(), lstCompare[i], this));
        s.push_back(Control(QStringLiteral("lstValue"), i, combo, lstValue[i]->currentText(), lstValue[i], this));
        s.push_back(Control(QStringLiteral("txtValue"), i, QStringLiteral("TextBox"), txtValue[i]->text(), txtValue[i],
                            this));
    }
    for (const auto& [name, button] : optionButtons())
        s.push_back(Control(QString::fromLatin1(name), 0, QStringLiteral("OptionButton"),
                            button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), button, this));
    return s;
}

bool dlgFindVch::applyScheme(const QString& name) {
    const auto scheme = m_store.load(name);
    if (!scheme) {
        common::ShowMessageBox(QStringLiteral("应用方案失败"), common::MsgStyle::Critical,
                               QStringLiteral("信息提示"));
        return false;
    }
    m_applying = true;
    // Reset from the last row up.
    for (int i = kRows - 1; i >= 0; --i) {
        txtValue[i]->clear();
        {
            QSignalBlocker a(lstValue[i]);
            lstValue[i]->clear();
        }
        {
            QSignalBlocker b(lstCompare[i]);
            lstCompare[i]->clear();
        }
        if (i == 0) {
            QSignalBlocker c(lstField[0]);
            lstField[0]->setCurrentIndex(0);
        } else {
            deactivateRow(i);
        }
    }
    // Row 0 was set with signals blocked, so its handler is called here. The rows below are closed
    // by now, which keeps it from pulling an old condition up.
    fieldChosen(0);
    const auto restoreList = [&](QComboBox* list, const QString& control, int index) {
        const db::SchemeControl* c = db::FindSchemeControl(*scheme, control, index);
        if (!c)
            return;
        list->setEnabled(c->enabled);
        list->setVisible(c->visible);
        if (c->restoresValue()) {
            if (list->count() == 0 && control == QLatin1String("lstField")) {
                QSignalBlocker block(list);
                for (const QueryField& f : QueryFieldList)
                    list->addItem(f.caption);
            }
            // Signals stay on here: a restored field must run fieldChosen so that the comparison
            // and value lists are filled before their texts are looked up. A text no longer in the
            // list selects nothing.
            list->setCurrentIndex(list->findText(c->value));
        } else {
            QSignalBlocker block(list);
            list->setCurrentIndex(-1);
        }
    };
    for (int i = 0; i < kRows; ++i) {
        if (i > 0)
            restoreList(lstMore[i], QStringLiteral("lstMore"), i);
        restoreList(lstField[i], QStringLiteral("lstField"), i);
        restoreList(lstCompare[i], QStringLiteral("lstCompare"), i);
        restoreList(lstValue[i], QStringLiteral("lstValue"), i);
        // The text box comes last because the handlers run by the lists rewrite its text, enabling
        // and visibility.
        if (const db::SchemeControl* c = db::FindSchemeControl(*scheme, QStringLiteral("txtValue"), i)) {
            txtValue[i]->setText(c->value);
            txtValue[i]->setEnabled(c->enabled);
            txtValue[i]->setVisible(c->visible);
        }
    }
    for (const auto& [name, button] : optionButtons())
        if (const db::SchemeControl* c = db::FindSchemeControl(*scheme, QString::fromLatin1(name), 0)) {
            if (Value(c->value).toBool())
                button->setChecked(true);
            button->setEnabled(true);
            button->setVisible(true);
        }
    m_applying = false;
    return true;
}

void dlgFindVch::saveSchemeAs() {
    const auto name = common::AskSchemeName(this, QStringLiteral("查询方案"), comboScheme->currentText().trimmed());
    if (!name)
        return;
    const QString shown = comboScheme->currentText();
    // A failed save is an error: nothing was stored and the scheme shown before returns.
    fillSchemes(m_store.save(*name, currentScheme(), true) ? name->trimmed() : shown);
}

// The empty name makes fillSchemes fall to the first remaining scheme; after the last was deleted,
// the present conditions become the default one.
void dlgFindVch::deleteScheme() {
    m_store.remove(comboScheme->currentText());
    fillSchemes(QString());
}

// F7 in a value box opens the lookup that suits the row's field, and a lookup that brings nothing
// leaves the text unchanged. The key is used up even where the field has no lookup.
void dlgFindVch::keyPressEvent(QKeyEvent* event) {
    // F1 and F11 are the standard keys of PrepareForm (the help page follows bAudit, set in run()).
    if (event->key() == Qt::Key_F7) {
        for (int i = 0; i < kRows; ++i) {
            if (!txtValue[i]->hasFocus())
                continue;
            const int field = fieldOf(i);
            QString code = txtValue[i]->text();
            if (field == 5) {
                const QString picked = common::PickStandardDescription();
                // A description is inserted at the cursor and keeps the text around it, while the
                // codes below replace the whole text.
                if (!picked.trimmed().isEmpty())
                    txtValue[i]->insert(picked);
            } else if (field == 6) {
                bool detailOnly = false;
                if (db::PickAccount(m_db, code, detailOnly))
                    txtValue[i]->setText(code);
            } else if (field == 7) {
                if (common::PickCurrency(code))
                    txtValue[i]->setText(code);
            } else if (field >= 21 && field < int(QueryFieldList.size())) {
                bool needDetail = false;
                if (db::PickItemOfClass(m_db, QueryFieldList[size_t(field)].classId, code, needDetail))
                    txtValue[i]->setText(code);
            }
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qb::voucher
