/*
 * Builds a table of which user holds which right and shows it in a dialog for printing.
 * PrintedRights fixes the order of the columns, LoadUserRights reads the rights words of the
 * users, and RightsRowText joins the two into the text of one grid row, each cell closed by '|'.
 * The dialog loads the users once, when it is constructed, and the grid then asks for its rows
 * through a callback, so the list shows the rights as they stood at opening.
 */
#include "admin/rights_print.h"

#include "common/form_helpers.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::admin {

// Column c of the grid shows entry c - 2, so the order of the blocks below must match the ranges
// hidden in the constructor. The blocks give 13 + 12 + 12 + 6 + 3 = 46 entries, for columns 2 to
// 47. The list is built on the first call and shared by later ones.
const std::vector<PrintedRight>& PrintedRights() {
    static const std::vector<PrintedRight> rights = [] {
        std::vector<PrintedRight> r;
        const char* right0[] = {"凭证录入", "凭证修改", "凭证删除", "凭证审核", "凭证过账", "凭证打印", "凭证查看",
                                "凭证汇总", "凭证冲销", "查询总账", "查询明细账", "编缉报表", "查看报表"};
        for (int i = 0; i < 13; ++i)
            r.push_back({PrintedRight::Right, i, right0[i]});
        const char* right14[] = {"期末调汇", "结转本期损益", "自动转账", "期末结账", "工资核算办法", "工资数据录入",
                                 "工资费用分配", "工资报表输出", "变动资料录入", "变动资料查询", "计提折旧", "变资报表输出"};
        // Bit 13 is left out, so this block runs from bit 14 to 25; the later block for the same
        // word goes on from 26 to 31.
        for (int i = 0; i < 12; ++i)
            r.push_back({PrintedRight::Right, 14 + i, right14[i]});
        const char* right2[] = {"财务分析", "修改会计科目", "修改核算项目", "修改货币", "账套选项", "核算项目总账",
                                "多栏账", "数量金额总账", "数量金额明细账", "银行对账", "上机日志", "改变折旧方法"};
        for (int i = 0; i < 12; ++i)
            r.push_back({PrintedRight::Right2, 1 + i, right2[i]});
        const char* right26[] = {"购货", "存货", "销售", "结转成本差异", "报表输出", "存货代码"};
        for (int i = 0; i < 6; ++i)
            r.push_back({PrintedRight::Right, 26 + i, right26[i]});
        const char* tr[] = {"单据过账", "业务期末结账", "计划价调价"};
        for (int i = 0; i < 3; ++i)
            r.push_back({PrintedRight::RightTR, i, tr[i]});
        return r;
    }();
    return rights;
}

std::vector<UserRights> LoadUserRights(Db& db) {
    std::vector<UserRights> users;
    auto q = db.prepare(QStringLiteral("SELECT FUser, FbinPID FROM SysUsers ORDER BY FUser"));
    if (!q)
        return users;
    // Runs parallel to users: ids[i] belongs to users[i], so both must grow together.
    std::vector<QByteArray> ids;
    while (auto has = q->next()) {
        if (!*has)
            break;
        UserRights u;
        u.name = q->getText(0);
        users.push_back(u);
        ids.push_back(q->getBlob(1));
    }
    const bool byBinary = db.columnExists("GLRight", "FbinUser");
    const bool hasTR = db.columnExists("GLRight", "FRightTR");
    // Where FRightTR is missing, a literal 0 takes its place, so the result keeps three columns
    // and those rights read as not held.
    auto r = db.prepare(QStringLiteral("SELECT FRight, FRight2, %1 FROM GLRight WHERE %2 = ?")
                            .arg(hasTR ? QStringLiteral("FRightTR") : QStringLiteral("0"),
                                 byBinary ? QStringLiteral("FbinUser") : QStringLiteral("FUser")));
    if (!r)
        return users;
    for (std::size_t i = 0; i < users.size(); ++i) {
        r->reset();
        r->bind(1, byBinary ? Value(ids[i]) : Value(users[i].name));
        auto has = r->next();
        // A user without a row stays in the list with hasRow false and all words 0, and so prints
        // without a tick.
        if (!has || !*has)
            continue;
        users[i].hasRow = true;
        // The cast to unsigned keeps bit 31 usable: a stored -2147483648 becomes 0x80000000, which
        // ticks only 存货代码 among the rights of this word.
        users[i].right = std::uint32_t(r->getInt(0));
        users[i].right2 = std::uint32_t(r->getInt(1));
        users[i].rightTR = std::uint32_t(r->getInt(2));
    }
    return users;
}

QString RightsRowText(const std::vector<UserRights>& users, int row) {
    const auto& rights = PrintedRights();
    if (row >= 1 && row <= kRightsHeadingRows) {
        // Takes one character per heading row: 凭证录入 fills rows 1 to 4 and leaves rows 5 to 7
        // blank.
        auto charAt = [row](const QString& name) {
            return row <= name.size() ? QString(name.at(row - 1)) : QString();
        };
        QString text = charAt(QStringLiteral("用户名")) + QLatin1Char('|');
        for (const PrintedRight& r : rights)
            text += charAt(QString::fromUtf8(r.name)) + QLatin1Char('|');
        return text;
    }
    // With seven heading rows, row 8 is user 0; a row outside the list gives an empty text.
    const int index = row - kRightsHeadingRows - 1;
    if (index < 0 || index >= int(users.size()))
        return QString();
    const UserRights& u = users[std::size_t(index)];
    QString text = u.name + QLatin1Char('|');
    for (const PrintedRight& r : rights) {
        const std::uint32_t word = r.word == PrintedRight::Right ? u.right
                                   : r.word == PrintedRight::Right2 ? u.right2 : u.rightTR;
        text += (word >> r.bit) & 1u ? QStringLiteral("√|") : QStringLiteral(" |");
    }
    return text;
}

frmPrintRight::frmPrintRight(Db& db, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPrintRight"));
    setWindowTitle(QStringLiteral("打印用户权限"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("操作员权限列表"), this));
    m_grid = new LedgerGrid(this);
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    auto* preview = new QPushButton(QStringLiteral("打印预览"), this);
    auto* print = new QPushButton(QStringLiteral("打印并退出"), this);
    auto* quit = new QPushButton(QStringLiteral("退 出"), this);
    buttons->addWidget(preview);
    buttons->addWidget(print);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    connect(preview, &QPushButton::clicked, this, [this] { printPreview(); });
    connect(print, &QPushButton::clicked, this, [this] { printAndExit(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::close);

    m_users = LoadUserRights(db);
    m_grid->setCols(kRightsColumns);
    m_grid->setFixedRows(kRightsHeadingRows);
    m_grid->setRows(int(m_users.size()) + kRightsHeadingRows);
    m_grid->setColWidth(1, 900);
    for (int c = 2; c <= kRightsColumns; ++c) {
        m_grid->setColWidth(c, 300);
        m_grid->setColAlignment(c, 2);
        // Hides entries 17 to 25, from 工资核算办法 to 财务分析, and those from entry 37, 购货, onward;
        // columns 48 to 54 have no entry at all. Hidden columns still have their cell in the row
        // text, so the later ones do not shift.
        m_grid->setColHidden(c, (c >= 19 && c <= 27) || c >= 39);
    }
    QFont title = m_grid->textLineFont(1);
    title.setPointSizeF(18);
    title.setBold(true);
    m_grid->setTextLineFont(1, title);
    m_grid->setTextLineText(1, QStringLiteral("操作员权限表"));
    m_grid->setLedgerName(QStringLiteral("操作员权限表"));
    m_grid->setRowRequest([this](int row, QString& text, QColor&) { text = RightsRowText(m_users, row); });
    common::PrepareForm(this, 818);
}

void frmPrintRight::printPreview() {
    m_grid->setPrintAction(PrintAction::Setup);
    m_grid->setPrintAction(PrintAction::Preview);
}

void frmPrintRight::printAndExit() {
    m_grid->setPrintAction(PrintAction::Setup);
    m_grid->setPrintAction(PrintAction::MenuPrint);
    close();
}

void frmPrintRight::keyPressEvent(QKeyEvent* event) {
    if (common::HelpOnF1(event->key(), objectName(), QString()))
        return;
    // Keys that the help did not take go to QDialog, which closes the window on Escape.
    QDialog::keyPressEvent(event);
}

}  // namespace qb::admin
