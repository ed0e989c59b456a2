/*
 * Lets the user build filter conditions in a grid, one per row, and turns the rows into
 * ReportCondition values on confirmation. prepare() must run first, because it loads the field
 * table that the other methods look things up in. Each row has visible cells for the user and
 * hidden cells for the SQL field, type, operator code, key and connector. cellChanged() fills the
 * hidden cells as the visible ones change, and ok() builds its result from the hidden ones alone.
 * The lists offered belong to whole columns, so setUpRow() rebuilds them for the current row.
 */
#include "assets/reports/dlgFilterFA.h"

#include "assets/reports/fa_report_defs.h"
#include "basedata/condition_builder.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "platform/property_grid/property_grid.h"
#include "platform/sql/db.h"

#include <QDate>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Grid columns (from 0).
enum Col { kSql, kField, kOpCode, kRelation, kType, kValueKey, kValue, kFieldNo, kConnector, kLogic, kCols };

// Decides which values must parse as numbers, both on entry and in ok(). Of the types used in
// prepare(), 3, 4, 5 and 7 count as numbers, while 8 (handled as a date) and 10 do not.
bool isNumberType(int type) {
    return (type >= 1 && type <= 7) || type == 15 || type == 16 || (type >= 19 && type <= 21);
}

}  // namespace

dlgFilterFA::dlgFilterFA(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFilterFA"));
    setWindowTitle(u("过滤窗口"));
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QAction* clear = menu->addAction(u("清除(&R)"));
    QAction* remove = menu->addAction(u("删除(&D)"));
    clear->setObjectName(QStringLiteral("mnuClear"));
    remove->setObjectName(QStringLiteral("mnuDelete"));
    connect(clear, &QAction::triggered, this, [this] { clearRows(); });
    connect(remove, &QAction::triggered, this, [this] { deleteRow(); });
    layout->setMenuBar(menu);
    grid = new PropertyGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    layout->addWidget(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(u("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(u("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps Enter, pressed while working in the grid, from triggering a button and closing the
    // dialog.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(grid, &PropertyGrid::cellChanged, this, [this](int row, int col) { cellChanged(row, col); });
    resize(640, 346);

    std::vector<PropertyColumn> cols(kCols);
    // These columns carry the machine-readable half of each row. They are hidden rather than left
    // out, because cellChanged() and ok() use them as the row's storage.
    for (int c : {kSql, kOpCode, kType, kValueKey, kFieldNo, kConnector})
        cols[std::size_t(c)].hidden = true;
    cols[kField].kind = PropertyColumn::List;
    cols[kField].width = 2600;
    cols[kRelation].kind = PropertyColumn::List;
    cols[kRelation].width = 1100;
    cols[kValue].width = 2600;
    cols[kLogic].kind = PropertyColumn::List;
    cols[kLogic].list = {u("且"), u("或")};
    cols[kLogic].width = 800;
    grid->setColumns(cols);
    QStringList heads;
    for (int c = 0; c < kCols; ++c)
        heads << QString();
    heads[kField] = u("项目");
    heads[kRelation] = u("关系");
    heads[kValue] = u("值");
    heads[kLogic] = u("逻辑");
    grid->setHeadings(1, {heads});
    grid->setRowCount(1);
    // Moving to another row may need other relations and values, so the column lists are rebuilt
    // on each move. The index is invalid when no cell is current, for instance after the rows have
    // been removed.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                if (now.isValid())
                    setUpRow(now.row());
            });
    common::PrepareForm(this, common::FormFlags::Dialog);
}

// Rebuilds the field table and its value lists from the database, so a further call picks up new
// groups, departments and the like. Rows already in the grid are kept.
void dlgFilterFA::prepare() {
    m_fields.clear();
    struct Def {
        const char* sql;
        const char* caption;
        int type;
        bool pick;
    };
    // A row stores its field as the position in this table plus one, so FABal.FGroupID is stored
    // as 4. The captions serve as lookup keys in cellChanged() and must therefore differ from each
    // other.
    static const Def defs[] = {
        {"FABal.FAssetID", "代码", 10, false},
        {"FACard.FAssetName", "固定资产名称", 10, true},
        {"FACard.FModel", "型号", 10, false},
        {"FABal.FGroupID", "类别", 4, true},
        {"FABalDept.FDeptObjID", "使用部门", 10, true},
        {"FABal.FStatus", "使用情况", 3, true},
        {"FACard.FLocation", "存放地点", 10, true},
        {"FACard.FProduceFactory", "生产厂家", 10, false},
        {"FACard.FProduceDate", "生产日期", 8, false},
        {"FACard.FServiceDate", "入账日期", 8, false},
        {"FACard.FAlterID", "增加方式", 4, true},
        {"FABal.FDeprMethod", "折旧方法", 3, true},
        {"FABal.FLife", "预计使用期间(工作总量)", 7, false},
        {"FABal.FOrgVal", "原值", 5, false},
        {"FABal.FAccumDepr", "累计折旧", 5, false},
        {"FABal.FSalvage", "预计净残值", 5, false},
        {"FABal.FOrgValA", "用于折旧计算的原值", 5, false},
        {"FABal.FLifeA", "用于折旧计算的预计使用期间(工作总量)", 5, false},
    };
    // Appends key and text pairs from the first two result columns. A query that cannot be
    // prepared adds nothing, so that field simply offers no values and the dialog still opens.
    auto read = [&](const QString& sql, std::vector<std::pair<QString, QString>>& out) {
        auto q = m_db.prepare(sql);
        if (!q)
            return;
        while (q->next().valueOr(false))
            out.emplace_back(q->getText(0), q->getText(1));
    };
    for (const Def& d : defs) {
        ConditionField f{QString::fromLatin1(d.sql), u(d.caption), d.type, d.pick, {}};
        const QString name = f.sql;
        // Name and location select the same column twice, so the key equals the text shown. Status
        // and depreciation method take their texts from code and not from a table.
        if (name == QLatin1String("FACard.FAssetName"))
            read(QStringLiteral("SELECT FAssetName, FAssetName FROM FACard"), f.values);
        else if (name == QLatin1String("FABal.FGroupID"))
            read(QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"), f.values);
        else if (name == QLatin1String("FABalDept.FDeptObjID"))
            read(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2 AND FObjID <> '*'"), f.values);
        else if (name == QLatin1String("FABal.FStatus"))
            for (int i = 1; i <= 5; ++i)
                f.values.emplace_back(QString::number(i), AssetStatusText(i));
        else if (name == QLatin1String("FACard.FLocation"))
            read(QStringLiteral("SELECT FLocation, FLocation FROM FACard"), f.values);
        else if (name == QLatin1String("FACard.FAlterID"))
            read(QStringLiteral("SELECT FAlterID, FAlterName FROM FAAlter"), f.values);
        else if (name == QLatin1String("FABal.FDeprMethod"))
            for (int i = 0; i <= 4; ++i)
                f.values.emplace_back(QString::number(i), DeprMethodText(i));
        m_fields.push_back(std::move(f));
    }
    if (grid->rowCount() < 1)
        grid->setRowCount(1);
    // The current row index can be negative when nothing is selected; row 0 is then set up
    // instead.
    setUpRow(qMax(0, grid->currentRowIndex()));
}

// An empty cell converts to 0 and gives null, which means that no field is chosen. A stored 4
// gives m_fields[3]. The pointer goes into m_fields, so it must not be kept across a call to
// prepare().
const ConditionField* dlgFilterFA::fieldOfRow(int row) const {
    const int n = grid->text(row, kFieldNo).toInt();
    return n >= 1 && n <= int(m_fields.size()) ? &m_fields[std::size_t(n - 1)] : nullptr;
}

// Copies the present columns, changes the field, relation and value lists, and sets them all back
// at once. Widths, headings and hidden flags thus stay as the constructor made them.
void dlgFilterFA::setUpRow(int row) {
    std::vector<PropertyColumn> cols;
    for (int c = 0; c < kCols; ++c)
        cols.push_back(grid->column(c));
    QStringList captions;
    for (const ConditionField& f : m_fields)
        captions << f.caption;
    cols[kField].list = captions;
    const ConditionField* f = row >= 0 && row < grid->rowCount() ? fieldOfRow(row) : nullptr;
    // Text fields get worded relations such as contains. The asset code is the exception and gets
    // the ordering signs, so ranges of codes can be asked for; a row without a field gets the
    // signs too.
    if (!f || f->type != 10 || f->sql == QLatin1String("FABal.FAssetID"))
        cols[kRelation].list = {QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("="), QStringLiteral(">="),
                                QStringLiteral(">")};
    else
        cols[kRelation].list = {u("等于"), u("不等于"), u("包含"), u("不包含")};
    cols[kValue].kind = PropertyColumn::Text;
    cols[kValue].list.clear();
    if (f && f->pickList) {
        cols[kValue].kind = PropertyColumn::List;
        // Different keys may share a text and many cards share a location, so each text is listed
        // once and blank ones are dropped.
        for (const auto& [key, text] : f->values)
            if (!text.trimmed().isEmpty() && !cols[kValue].list.contains(text))
                cols[kValue].list << text;
    }
    grid->setColumns(cols);
}

void dlgFilterFA::cellChanged(int row, int col) {
    if (m_changing)
        return;
    // The handler writes cells itself, and a nested call must return at once. Each path below has
    // to reach the reset at the end; an early return in between would leave later changes ignored.
    m_changing = true;
    if (col == kField) {
        const QString caption = grid->text(row, kField);
        int n = 0;
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].caption == caption)
                n = int(i) + 1;
        if (n > 0) {
            const ConditionField& f = m_fields[std::size_t(n - 1)];
            grid->setText(row, kSql, f.sql);
            grid->setText(row, kType, QString::number(f.type));
            grid->setText(row, kFieldNo, QString::number(n));
        }
        setUpRow(row);
    } else if (col == kValue) {
        const QString text = grid->text(row, kValue);
        // Typed text is its own key unless a list entry matches below. In a status cell, the text
        // of status 3 is stored as key 3.
        QString key = text;
        if (const ConditionField* f = fieldOfRow(row)) {
            bool listed = false;
            if (f->pickList) {
                // The first entry with the same trimmed text wins, so a text shared by several
                // keys stands for the first of them.
                for (const auto& [k, shown] : f->values)
                    if (shown.trimmed() == text.trimmed()) {
                        key = k;
                        listed = true;
                        break;
                    }
            }
            bool number = false;
            text.trimmed().toDouble(&number);
            // A listed value skips the number test: for a group the cell shows a name, and the
            // number is in the key. Empty text passes here, so a cell can be cleared.
            if (!listed && isNumberType(f->type) && !text.trimmed().isEmpty() && !number) {
                // A value the query could not compare: said at once.
                common::ShowInfo(u(kNotANumberText));
                grid->setText(row, kValue, QString());
                key.clear();
            } else if (f->type == 8 && !text.trimmed().isEmpty()) {
                // A date cell: read in the session's date order (or ISO),
                // 1900-01-01 to 2050-12-31; the query compares ISO dates.
                const auto date = conditions::ReadFilterDate(text);
                if (date && *date >= QDate(1900, 1, 1) && *date <= QDate(2050, 12, 31)) {
                    key = date->toString(Qt::ISODate);
                } else {
                    // The date message of the session's date order, as the
                    // other condition dialogs say it.
                    QString message;
                    // Builds a throwaway condition to obtain the message text. The blank entry at
                    // index 0 makes number 1 point to the date field, and a lone dash cannot be
                    // read as a date.
                    const std::vector<conditions::QueryField> dateField = {
                        {}, {f->sql, f->caption, conditions::DataType::Date, 0}};
                    const conditions::FilterCondition unreadable{1, conditions::Equal, QStringLiteral("-")};
                    conditions::FirstInvalidRow(dateField, {unreadable}, &message);
                    common::ShowInfo(message);
                    grid->setText(row, kValue, QString());
                    key.clear();
                }
            }
        }
        grid->setText(row, kValueKey, key);
    } else if (col == kRelation) {
        const QString r = grid->text(row, kRelation);
        // The worded relations become 1, 2, 9 and 10, while signs such as <= pass through
        // unchanged. The op of a condition can therefore be either a number or a sign, and its
        // reader has to handle both.
        const QString code = r == u("等于") ? QStringLiteral("1") : r == u("不等于") ? QStringLiteral("2")
                             : r == u("包含")   ? QStringLiteral("9") : r == u("不包含") ? QStringLiteral("10") : r;
        grid->setText(row, kOpCode, code);
    } else if (col == kLogic) {
        const QString l = grid->text(row, kLogic);
        grid->setText(row, kConnector, l == u("且") ? QStringLiteral(" And ") : l == u("或") ? QStringLiteral(" Or ") : QString());
        // Choosing a connector in the last row announces another condition, so a blank row is
        // added: with two rows, a choice in row 1 inserts row 2. A choice in an earlier row adds
        // nothing.
        if (row == grid->rowCount() - 1 && !grid->text(row, kConnector).trimmed().isEmpty())
            grid->insertRow(grid->rowCount());
    }
    m_changing = false;
}

// This and the next three methods fill a cell from code and then run the same handling as a user's
// edit. The field should come before the value, since the value is checked and translated by the
// field stored in the row.
void dlgFilterFA::chooseField(int row, const QString& caption) {
    grid->setText(row, kField, caption);
    cellChanged(row, kField);
}

void dlgFilterFA::chooseRelation(int row, const QString& relation) {
    grid->setText(row, kRelation, relation);
    cellChanged(row, kRelation);
}

void dlgFilterFA::enterValue(int row, const QString& text) {
    grid->setText(row, kValue, text);
    cellChanged(row, kValue);
}

// On the last row this also adds the blank row for the next condition, so it has to be called
// before that row is filled.
void dlgFilterFA::chooseLogic(int row, const QString& logic) {
    grid->setText(row, kLogic, logic);
    cellChanged(row, kLogic);
}

// Row 0 stays, so the grid keeps a row to type in; a negative index, meaning no current row, is
// turned away by the same test.
void dlgFilterFA::deleteRow() {
    const int row = grid->currentRowIndex();
    if (row <= 0)
        return;
    grid->removeRow(row);
}

void dlgFilterFA::clearRows() {
    // Going through zero rows discards the cell contents; setting one row alone would keep what
    // the first row holds.
    grid->setRowCount(0);
    grid->setRowCount(1);
    setUpRow(0);
}

// Collects the conditions and closes only if each number can be read. On a bad number it returns
// with the dialog still open and the tag unchanged, and m_conditions then holds just the rows
// before it, so callers should read the list after a confirmed close.
void dlgFilterFA::ok() {
    // Brings text from a cell editor that is still open into the grid before the rows are read.
    grid->commitEdit();
    m_conditions.clear();
    for (int r = 0; r < grid->rowCount(); ++r) {
        // A row without a field is no condition; this passes over the blank row that a connector
        // choice adds at the end.
        if (grid->text(r, kSql).trimmed().isEmpty())
            continue;
        const int type = grid->text(r, kType).toInt();
        QString value = grid->text(r, kValueKey);
        if (isNumberType(type)) {
            bool number = false;
            const double v = value.trimmed().toDouble(&number);
            // An empty value fails here as well, although cellChanged() lets it stand, because a
            // numeric condition needs something to compare with. The cursor goes to the row at
            // fault.
            if (!number) {
                grid->setCurrentCell(r, kValue);
                common::ShowInfo(u(kNotANumberText));
                return;
            }
            // Writes the number in one plain form with up to 15 significant digits: 007.50 becomes
            // 7.5 and 1e3 becomes 1000.
            value = QString::number(v, 'g', 15);
        }
        ReportCondition c;
        c.field = grid->text(r, kSql);
        // A relation the user never touched means equality.
        c.op = grid->text(r, kOpCode).trimmed().isEmpty() ? QStringLiteral("=") : grid->text(r, kOpCode);
        c.type = type;
        c.value = value;
        // A missing connector becomes And, so the last condition carries one too; whoever joins
        // the conditions has to allow for that.
        c.connector = grid->text(r, kConnector).trimmed().isEmpty() ? QStringLiteral(" And ") : grid->text(r, kConnector);
        m_conditions.push_back(c);
    }
    m_tag = QStringLiteral("OK");
    hide();
    // A modeless dialog is just hidden and the tag tells the outcome; a modal one also returns
    // Accepted.
    if (isModal())
        accept();
}

}  // namespace qb::assets
