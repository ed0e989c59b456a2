/*
 * Shows a base data list in a ledger grid for printing, preview or export. A ListSource describes
 * each kind of list by its columns, its query and a function that turns a result row into cells;
 * those cells must match the columns in number and order. PrintBaseDataList first asks for the
 * filter, then opens the window with the condition that results. The window reads all rows into
 * m_rows at once, and the grid fetches their text through rowText whenever it needs a row. Column
 * layouts are stored under layoutId, while print settings are loaded under printKey.
 */
#include "basedata/dlgPrintAcct.h"

#include "basedata/account_maintenance.h"
#include "basedata/lookup_lists.h"
#include "basedata/maintenance_common.h"
#include "common/form_helpers.h"
#include "common/ledger_headers.h"
#include "common/print_settings.h"
#include "common/window_size.h"
#include "db/glpref.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace qb::basedata {

namespace {

// A column of a list: its heading, its default width in characters, and
// the number format of a number column ("" for text).
struct ListColumn {
    // Stored as UTF-8 bytes, so it has to be read with QString::fromUtf8; the format is plain
    // Latin-1.
    const char* caption;
    int chars;
    const char* format = "";
};

// The list's read: the columns, the query (the condition follows its WHERE,
// on the code column), and how a row of it becomes the cells.
struct ListSource {
    // The order here fixes the grid's column numbers: columns[0] is grid column 1.
    std::vector<ListColumn> columns;
    // Must end inside a WHERE clause, as the filter's condition and then the order are joined on
    // as plain text.
    QString select;
    QString codeColumn;
    // Begins with a blank, because it is pasted straight behind the condition.
    QString order;
    // Called while the query stands on a row. It addresses the fields by their position in select,
    // so a field inserted there shifts the numbers used here.
    std::function<QStringList(const Query&)> cells;
};

QString Flag(bool on) {
    return on ? QStringLiteral("√") : QString();
}

// "WHERE 1" holds for every account and gives the filter's condition something to continue from.
// The LEFT JOIN keeps accounts without an item class in the list.
ListSource AccountSource() {
    return {{{"科目代码", 14},
             {"科目名称", 24},
             {"助记码", 10},
             {"科目类别", 14},
             {"余额方向", 8},
             {"外币核算", 10},
             {"核算项目", 14},
             {"计量单位", 8},
             {"往来业务", 8},
             {"日记账", 6},
             {"银行账", 6}},
            QStringLiteral("SELECT GLAcct.FAcctID, GLAcct.FAcctName, GLAcct.FHelperCode, GLAcct.FGroup, GLAcct.FDC, "
                           "GLAcct.FForCy, GLAcct.FMutiCls, GLCls.FClsName, GLAcct.FQtyAux, GLAcct.FQtyUnit, "
                           "GLAcct.FTrans, GLAcct.FJrnl, GLAcct.FBank "
                           "FROM GLAcct LEFT JOIN GLCls ON GLCls.FClsID = GLAcct.FClsID WHERE 1"),
            QStringLiteral("GLAcct.FAcctID"),
            QStringLiteral(" ORDER BY GLAcct.FAcctID"),
            [](const Query& q) {
                // Thirteen fields become eleven cells: fields 6 and 7 merge into 核算项目, fields 8
                // and 9 into 计量单位.
                const int group = int(q.getInt(3));
                const QString forCy = q.getText(5).trimmed();
                // The flag for several classes wins over the name of the single class in field 7.
                const QString cls = q.getInt(6) != 0 ? QStringLiteral("(多核算项目)") : q.getText(7).trimmed();
                // Group 0 leaves its cell blank. Only "C", in either case, gives 贷; any other
                // direction, an empty one included, shows as 借. The unit appears only when the
                // quantity flag in field 8 is set.
                return QStringList{
                    q.getText(0).trimmed(),
                    q.getText(1).trimmed(),
                    q.getText(2).trimmed(),
                    group ? QString::number(group) + QLatin1Char(' ') + AccountGroupName(group) : QString(),
                    q.getText(4).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("贷")
                        : QStringLiteral("借"),
                    forCy == QLatin1String("*") ? QStringLiteral("(所有币别)") : forCy,
                    cls,
                    q.getInt(8) != 0 ? q.getText(9).trimmed() : QString(),
                    Flag(q.getInt(10) != 0),
                    Flag(q.getInt(11) != 0),
                    Flag(q.getInt(12) != 0),
                };
            }};
}

ListSource CurrencySource() {
    return {{{"币别代码", 8}, {"币别名称", 16}, {"折算方式", 10}, {"期初汇率", 12, "0.0000####"},
             {"期末汇率", 12, "0.0000####"}},
            QStringLiteral("SELECT GLCy.FCyID, GLCy.FCyName, GLCy.FOper, GLCy.FBegRate, GLCy.FEndRate "
                           "FROM GLCy WHERE GLCy.FCyID <> '*'"),
            QStringLiteral("GLCy.FCyID"),
            QStringLiteral(" ORDER BY GLCy.FCyID"),
            [](const Query& q) {
                // Only "/" means dividing by the rate; anything else is shown as multiplying. The
                // rates become text with up to 12 significant digits and no trailing zeros, so
                // 7.10 is handed over as "7.1".
                return QStringList{q.getText(0).trimmed(), q.getText(1).trimmed(),
                                   q.getText(2).trimmed() == QLatin1String("/") ? QStringLiteral("原币÷汇率")
                                                                                 : QStringLiteral("原币×汇率"),
                                   QString::number(q.getDouble(3), 'g', 12), QString::number(q.getDouble(4), 'g', 12)};
            }};
}

// The item queries below do not exclude deleted items themselves, unlike the list in the item
// dialog, so such rows need a mark.
QString DeletedMark(const Query& q, int col) {
    return q.getInt(col) != 0 ? QStringLiteral("已删除") : QString();
}

// All three variants start with the same four fields, 0 to 3, so the fields special to a class
// begin at 4. Adding a field to the base moves every number after it.
ListSource ItemSource(std::int32_t classId) {
    const QString base = QStringLiteral("GLObj.FObjID, GLObj.FObjName, GLObj.FParentID, GLObj.FDeleted");
    const QString where = QStringLiteral(" WHERE GLObj.FClsID = %1 AND GLObj.FObjID <> '*'").arg(classId);
    if (classId == 1) {  // customers and suppliers, with their contact data
        // The LEFT JOIN keeps an item that has no GLCust record; an inner join would drop it from
        // the printed list.
        return {{{"代码", 12}, {"名称", 24}, {"上级代码", 12}, {"状态", 6}, {"地址", 30}, {"电话", 14},
                 {"联系人", 10}, {"开户银行", 24}, {"税务登记号", 18}},
                QStringLiteral("SELECT ") + base +
                    QStringLiteral(", GLCust.FAddress, GLCust.FPhone, GLCust.FContact, GLCust.FBank, GLCust.FTaxID "
                                   "FROM GLObj LEFT JOIN GLCust ON GLCust.FClsID = GLObj.FClsID AND "
                                   "GLCust.FObjID = GLObj.FObjID") +
                    where,
                QStringLiteral("GLObj.FObjID"),
                QStringLiteral(" ORDER BY GLObj.FObjID"),
                [](const Query& q) {
                    QStringList cells{q.getText(0).trimmed(), q.getText(1).trimmed(), q.getText(2).trimmed(),
                                      DeletedMark(q, 3)};
                    for (int c = 4; c <= 8; ++c)
                        cells << q.getText(c).trimmed();
                    return cells;
                }};
    }
    if (classId == 3) {  // employees, with their department and duty
        // GLObj is joined a second time as Dept to turn the department code into a name;
        // departments are the items of class 2. GLEmp.FObjID comes last as field 8 and is not
        // printed: it only tells whether the employee record exists.
        return {{{"代码", 12}, {"名称", 16}, {"上级代码", 12}, {"状态", 6}, {"部门", 20}, {"性别", 4}, {"职务", 12},
                 {"电话", 14}},
                QStringLiteral("SELECT ") + base +
                    QStringLiteral(", Dept.FObjName, GLEmp.FSex, GLEmp.FDuty, GLEmp.FPhone, GLEmp.FObjID "
                                   "FROM GLObj LEFT JOIN GLEmp ON GLEmp.FClsID = GLObj.FClsID AND "
                                   "GLEmp.FObjID = GLObj.FObjID LEFT JOIN GLObj Dept ON Dept.FClsID = 2 AND "
                                   "Dept.FObjID = GLEmp.FDeptObjID") +
                    where,
                QStringLiteral("GLObj.FObjID"),
                QStringLiteral(" ORDER BY GLObj.FObjID"),
                [](const Query& q) {
                    // An item without a GLEmp record has no sex to show. Without this test the
                    // cell would have to read either 男 or 女.
                    const bool hasEmp = !q.isNull(8);
                    return QStringList{q.getText(0).trimmed(),
                                       q.getText(1).trimmed(),
                                       q.getText(2).trimmed(),
                                       DeletedMark(q, 3),
                                       q.getText(4).trimmed(),
                                       hasEmp ? (q.getInt(5) != 0 ? QStringLiteral("男") : QStringLiteral("女"))
                                              : QString(),
                                       q.getText(6).trimmed(),
                                       q.getText(7).trimmed()};
                }};
    }
    // Departments and all classes other than 1 and 3 share this form, with the unit as their only
    // extra column.
    return {{{"代码", 12}, {"名称", 24}, {"上级代码", 12}, {"状态", 6}, {"计量单位", 8}},
            QStringLiteral("SELECT ") + base + QStringLiteral(", GLObj.FUnit FROM GLObj") + where,
            QStringLiteral("GLObj.FObjID"),
            QStringLiteral(" ORDER BY GLObj.FObjID"),
            [](const Query& q) {
                return QStringList{q.getText(0).trimmed(), q.getText(1).trimmed(), q.getText(2).trimmed(),
                                   DeletedMark(q, 3), q.getText(4).trimmed()};
            }};
}

ListSource InventorySource() {
    return {{{"存货代码", 12}, {"存货名称", 24}, {"规格型号", 16}, {"计量单位", 8}, {"存货科目", 12}},
            QStringLiteral("SELECT ICItem.FItemID, ICItem.FItemName, ICItem.FModel, ICItem.FUnit, ICItem.FAcctID "
                           "FROM ICItem WHERE 1"),
            QStringLiteral("ICItem.FItemID"),
            QStringLiteral(" ORDER BY ICItem.FItemID"),
            [](const Query& q) {
                QStringList cells;
                for (int c = 0; c < 5; ++c)
                    cells << q.getText(c).trimmed();
                return cells;
            }};
}

// The source is built anew on each call, so the constructor, read() and resetColumnWidths() get
// the same columns only because they pass the same list. classId matters for the Items kind alone.
ListSource SourceOf(const PrintList& list) {
    switch (list.kind) {
    case PrintListKind::Accounts: return AccountSource();
    case PrintListKind::Currencies: return CurrencySource();
    case PrintListKind::Items: return ItemSource(list.classId);
    case PrintListKind::InventoryItems: break;
    }
    return InventorySource();
}

// Kinds must be paired here as in SourceOf(): the face decides what the filter asks, the source
// which table its condition is applied to.
admin::ListFace FaceOf(PrintListKind kind) {
    switch (kind) {
    case PrintListKind::Accounts: return admin::ListFace::Accounts;
    case PrintListKind::Currencies: return admin::ListFace::Currencies;
    case PrintListKind::Items: return admin::ListFace::Items;
    case PrintListKind::InventoryItems: break;
    }
    return admin::ListFace::InventoryItems;
}

// Ends each cell of a body row. The heading uses '|' for this, but a name or address may contain
// that character itself.
const QChar kNul(QChar::Null);

}  // namespace

QString PrintListTitle(const PrintList& list) {
    switch (list.kind) {
    case PrintListKind::Accounts: return QStringLiteral("科目表");
    case PrintListKind::Currencies: return QStringLiteral("币别表");
    case PrintListKind::InventoryItems: return QStringLiteral("存货表");
    case PrintListKind::Items: break;
    }
    // Classes 1 to 3 have fixed titles whatever className says. The title also enters printKey(),
    // so changing one changes the key its print settings are loaded under.
    switch (list.classId) {
    case 1: return QStringLiteral("往来单位表");
    case 2: return QStringLiteral("部门表");
    case 3: return QStringLiteral("职员表");
    default: return QStringLiteral("表") + list.className;
    }
}

// The order matters: the row callback and the column count are set before read() fills the grid,
// the saved layout is applied once the columns exist, and the window width is worked out last from
// the widths that result.
dlgPrintAcct::dlgPrintAcct(Db& db, const PrintList& list, const admin::BoundCondition& condition, QWidget* parent)
    : QDialog(parent), m_db(db), m_list(list) {
    setObjectName(QStringLiteral("dlgPrintAcct"));
    setWindowTitle(PrintListTitle(list));
    ldg = new LedgerGrid(this);
    ldg->setObjectName(QStringLiteral("ldg"));
    // The grid holds no text of its own for these rows; it asks for each by number. The colour is
    // left as the grid passes it in.
    ldg->setRowRequest([this](int row, QString& text, QColor&) { text = rowText(row); });
    auto button = [this](const char* caption, const char* name, const char* command) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter from starting a print or an export by way of Qt's auto-default buttons.
        b->setAutoDefault(false);
        const QString c = QString::fromLatin1(command);
        // The command is captured by value, since the handler runs long after this lambda has
        // returned.
        connect(b, &QPushButton::clicked, this, [this, c] { runCommand(c); });
        return b;
    };
    btnPrint = button("打印(&P)", "btnPrint", "Print");
    btnPreview = button("预览(&V)", "btnPreview", "PrintPre");
    btnExport = button("引出(&E)...", "btnExport", "Export");
    btnPageSetup = button("页面设置(&S)...", "btnPageSetup", "PageSetup");
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnPrint, btnPreview, btnExport, btnPageSetup})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ldg, 1);
    layout->addLayout(buttons);

    const ListSource source = SourceOf(list);
    ldg->setCols(int(source.columns.size()));
    ldg->setFixedRows(1);
    // Grid columns count from 1 and the vector from 0, hence c - 1 here and in
    // resetColumnWidths(). A column with a number format gets alignment 1, a text column 0.
    for (int c = 1; c <= ldg->cols(); ++c) {
        const QString format = QString::fromLatin1(source.columns[std::size_t(c - 1)].format);
        ldg->setColFormat(c, format);
        ldg->setColAlignment(c, format.isEmpty() ? 0 : 1);
    }
    read(condition);
    // The default widths serve only when no layout could be loaded for this list.
    if (!common::LoadLedgerLayout(m_db, layoutId(), m_page, *ldg))
        resetColumnWidths();
    ldg->setLedgerName(PrintListTitle(list));
    ldg->setTextLineText(1, ldg->ledgerName());
    ldg->setTextLineText(3, QStringLiteral("单位名称：") + db::GetPrefOfDatabase(m_db, 2).toText().trimmed() +
                                QStringLiteral("|"));
    common::SetLedgerFooter(*ldg, 0);
    // Wide enough for the columns (up to the screen), tall enough for a page of rows.
    int width = 0;
    for (int c = 1; c <= ldg->cols(); ++c)
        width += ldg->colWidth(c);
    // With default widths and a 9 point font the account list has 122 characters of 108 units,
    // 13176 in all; 13176 / 15 + 60 gives a width of 938. The inventory list, with 72 characters,
    // comes to 578 and is raised to 640.
    common::KeepWindowSize(this, QSize(qBound(640, width / 15 + 60, 1280), 560));
    common::PrepareForm(this, common::FormFlags::Dialog);
}

dlgPrintAcct::~dlgPrintAcct() = default;

// Replaces all rows by those meeting the condition. The cells are copied into m_rows, so the query
// is no longer needed once the method returns.
void dlgPrintAcct::read(const admin::BoundCondition& condition) {
    const ListSource source = SourceOf(m_list);
    const admin::BoundCondition& c = condition;
    m_rows.clear();
    auto q = m_db.prepare(source.select + c.sql + source.order);
    Result<void> walked = q ? Result<void>() : Result<void>(q.error());
    if (q) {
        q->bindAll(c.params);
        walked = q->forEach([&] { m_rows.push_back(source.cells(*q)); });
    }
    // A list that broke off is emptied and reported, so that an incomplete one cannot be printed
    // as if it were whole.
    if (!walked) {
        m_rows.clear();
        ReportListReadFailure(walked.error());
    }
    QString heading;
    for (const ListColumn& col : source.columns)
        heading += QString::fromUtf8(col.caption) + QLatin1Char('|');
    // Heading and rows must both be in place before reloadRows(), because the grid takes them from
    // rowText().
    m_heading = heading;
    // The heading counts as a row: 20 records make 21 grid rows, and the first record is row 2.
    ldg->setRows(ldg->fixedRows() + int(m_rows.size()));
    ldg->setCurrentRow(ldg->fixedRows() + 1);
    ldg->reloadRows();
}

QString dlgPrintAcct::rowText(int row) const {
    if (row <= ldg->fixedRows())
        return m_heading;
    // Row 2 with one fixed row gives index 0. A row past the data yields an empty text instead of
    // reading beyond the vector.
    const std::size_t index = std::size_t(row - ldg->fixedRows() - 1);
    if (index >= m_rows.size())
        return QString();
    QString text;
    for (const QString& cell : m_rows[index])
        text += cell + kNul;
    return text;
}

QString dlgPrintAcct::layoutId() const {
    // Classes other than 1 and 3 have the same five columns and share one layout, so a width saved
    // for departments also applies to the other generic classes. The ids are keys of stored
    // layouts: a renamed one no longer finds what was saved.
    switch (m_list.kind) {
    case PrintListKind::Accounts: return QStringLiteral("PrintAcct");
    case PrintListKind::Currencies: return QStringLiteral("PrintCy");
    case PrintListKind::InventoryItems: return QStringLiteral("PrintICItem");
    case PrintListKind::Items: break;
    }
    // The customer and employee lists have columns of their own.
    return m_list.classId == 1 || m_list.classId == 3 ? QStringLiteral("PrintObj%1").arg(m_list.classId)
                                                      : QStringLiteral("PrintObj");
}

// The title differs between fixed lists, so each of them has its own settings, even where
// layoutId() is shared.
QString dlgPrintAcct::printKey() const { return objectName() + windowTitle(); }

void dlgPrintAcct::resetColumnWidths() {
    const ListSource source = SourceOf(m_list);
    // One character counts as 12 times the font's point size: at 9 points that is 108 units, and a
    // column of 24 characters gets 2592. Hidden columns are shown again as well.
    const int u = int(12 * ldg->bodyFont().pointSizeF());
    for (int c = 1; c <= ldg->cols(); ++c) {
        ldg->setColWidth(c, source.columns[std::size_t(c - 1)].chars * u);
        ldg->setColHidden(c, false);
    }
}

void dlgPrintAcct::saveLedgerLayout() { common::SaveLedgerLayout(m_db, layoutId(), m_page, *ldg); }

bool dlgPrintAcct::runCommand(const QString& command) {
    // Both commands load this list's settings and footer before the action is set; only the action
    // differs. The others, such as Export and PageSetup, go to the shared ledger handler, whose
    // result is returned.
    if (command == QLatin1String("Print") || command == QLatin1String("PrintPre")) {
        common::LoadFormPrintSettings(printKey());
        common::ApplyPrintFooter(*ldg);
        ldg->setPrintAction(command == QLatin1String("Print") ? PrintAction::ButtonPrint : PrintAction::Preview);
        return true;
    }
    return common::RunLedgerCommand(*this, command);
}

admin::dlgPrintAcctFilter* ListPrintFilter(Db& db, QWidget* listWindow) {
    if (!listWindow)
        return nullptr;
    // The filter is found again by this object name, and only among the window's direct children,
    // so one belonging to a nested window is not picked up. Without a list window the result is
    // null and the caller has to make its own.
    const QString name = QStringLiteral("dlgPrintAcctFilter");
    auto* filter = listWindow->findChild<admin::dlgPrintAcctFilter*>(name, Qt::FindDirectChildrenOnly);
    if (!filter)
        filter = new admin::dlgPrintAcctFilter(db, listWindow);
    return filter;
}

void PrintBaseDataList(Db& db, const PrintList& list, QWidget* parent) {
    // The list window keeps its filter between prints (it goes with the
    // window), so the ranges and choices of the last print are offered again.
    std::unique_ptr<admin::dlgPrintAcctFilter> ownFilter;
    admin::dlgPrintAcctFilter* filter = ListPrintFilter(db, parent);
    if (!filter) {
        // Without a parent nobody else would delete the filter, so the unique_ptr holds it until
        // this function ends, after the print window has closed.
        ownFilter = std::make_unique<admin::dlgPrintAcctFilter>(db);
        filter = ownFilter.get();
    }
    // Needed on every call: a filter kept by the item list may last have served another class.
    filter->prepareListFace(FaceOf(list.kind), list.className);
    if (!filter->run())
        return;
    // The column name carries its table, because joined tables such as GLCust have an FObjID too
    // and a bare name would be ambiguous.
    const QString codeColumn = SourceOf(list).codeColumn;
    dlgPrintAcct window(db, list, filter->listCondition(codeColumn), parent);
    window.exec();
}

}  // namespace qb::basedata
