/*
 * Keeps one table of 41 fields and derives from it the DBF field definitions, the description
 * files on disk and the check of a file picked for import. The writing side walks the rows in
 * order, and the check compares them with the file by position, so a change to a row reaches the
 * export template, the printed description and the check together. The wrong-format message may
 * write the description files itself, so that the text it sends the user to is there. No state is
 * kept between calls.
 */
#include "exchange/std_voucher_layout.h"

#include "common/app_session.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "platform/text/gbk_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qb::exchange {

namespace {

using K = dbf::FieldKind;

// Row order is file order, and the check reads rows 0 to 39 by index. FUNITNAME must therefore
// stay last, at index 40: a row put before it would push FSerialNo out of the checked part and
// refuse files laid out the present way. Names may have at most 10 characters, the dBASE III limit
// and the width of FieldName in DFORMAT.STD.
constexpr StdVoucherField kLayout[] = {
    {"fDate", K::Date, 8, 0, "凭证日期"},
    {"FPeriod", K::Numeric, 3, 0, "会计期间"},
    {"FGroup", K::Character, 8, 0, "凭证字"},
    {"FNum", K::Numeric, 6, 0, "凭证号"},
    {"FEntryID", K::Numeric, 5, 0, "分录号，第一条分录为0"},
    {"FExp", K::Character, 60, 0, "摘要"},
    {"FAcctID", K::Character, 40, 0, "科目代码"},
    {"fobjid1", K::Character, 20, 0, "核算项目代码1"},
    {"fclsname1", K::Character, 20, 0, "核算项目类别名称1"},
    {"FObjName1", K::Character, 60, 0, "核算项目名称1"},
    {"fobjid2", K::Character, 20, 0, "核算项目代码2（客户）"},
    {"fclsname2", K::Character, 20, 0, "核算项目类别名称2"},
    {"FObjName2", K::Character, 60, 0, "核算项目名称2"},
    {"fobjid3", K::Character, 20, 0, "核算项目代码3（部门）"},
    {"fclsname3", K::Character, 20, 0, "核算项目类别名称3"},
    {"FObjName3", K::Character, 60, 0, "核算项目名称3"},
    {"fobjid4", K::Character, 20, 0, "核算项目代码4（职员）"},
    {"fclsname4", K::Character, 20, 0, "核算项目类别名称4"},
    {"FObjName4", K::Character, 60, 0, "核算项目名称4"},
    {"FTransID", K::Character, 20, 0, "往来业务编号"},
    {"FCyID", K::Character, 6, 0, "币别代码"},
    {"FExchrate", K::Numeric, 18, 8, "汇率"},
    {"FDC", K::Numeric, 2, 0, "科目余额方向"},
    {"FFcyAmt", K::Numeric, 19, 2, "原币金额"},
    {"FQty", K::Numeric, 19, 4, "数量"},
    {"FPrice", K::Numeric, 19, 6, "单价"},
    {"FDebit", K::Numeric, 19, 2, "借方金额"},
    {"FCredit", K::Numeric, 19, 2, "贷方金额"},
    {"FSettlCode", K::Character, 10, 0, "结算方式代码"},
    {"FSettleNo", K::Character, 20, 0, "结算号"},
    {"FPrepare", K::Character, 16, 0, "制单人"},
    {"FPay", K::Character, 16, 0, "（供其他系统使用）"},
    {"fCash", K::Character, 16, 0, "（供其他系统使用）"},
    {"FPoster", K::Character, 16, 0, "过账人"},
    {"FChecker", K::Character, 16, 0, "审核人"},
    {"FAttchment", K::Numeric, 5, 0, "附件张数"},
    {"FPosted", K::Logical, 1, 0, "是否已过账"},
    {"FModule", K::Character, 2, 0, "生成凭证的模块代码"},
    {"FDeleted", K::Logical, 1, 0, "是否已作废"},
    {"FSerialNo", K::Numeric, 10, 0, "凭证顺序号"},
    {"FUNITNAME", K::Character, 10, 0, "计量单位"},
};

// Character leaves the switch for the shared return at the end, so a kind added without a case
// would also be described as "C".
const char* kindName(K k) {
    switch (k) {
    case K::Date:
        return "D";
    case K::Numeric:
        return "N";
    case K::Logical:
        return "L";
    case K::Character:
        break;
    }
    return "C";
}

}  // namespace

// The span points at the static table, so a caller may keep it for the life of the program.
std::span<const StdVoucherField> StdVoucherLayout() { return kLayout; }

std::vector<dbf::FieldDef> StdVoucherFieldDefs() {
    std::vector<dbf::FieldDef> out;
    for (const StdVoucherField& f : kLayout)
        out.push_back({QString::fromLatin1(f.name), f.kind, f.width, f.decimals});
    return out;
}

// The three files are written one after another and the first error ends the work; files finished
// before it stay in the folder. Each table lives in its own block, so its handle is gone before
// the next file is begun.
Result<void> WriteStdVoucherLayoutFiles(const QString& folder) {
    const QDir dir(folder);
    {
        auto t = dbf::DbfTable::create(dir.filePath(QStringLiteral("EXPVCH.STD")), StdVoucherFieldDefs());
        if (!t)
            return t.error();
        // Closed by hand instead of left to the destructor, so that an error met while closing
        // reaches the caller.
        if (auto r = (*t)->close(); !r)
            return r;
    }
    {
        auto t = dbf::DbfTable::create(dir.filePath(QStringLiteral("DFORMAT.STD")),
                                       {{QStringLiteral("FieldName"), K::Character, 10, 0},
                                        {QStringLiteral("FieldSize"), K::Numeric, 4, 0}});
        if (!t)
            return t.error();
        // Gives 40 records, from fDate with 8 to FSerialNo with 10. FUNITNAME gets none because
        // the check does not compare it.
        for (int i = 0; i < kStdVoucherCheckedFields; ++i) {
            auto rec = (*t)->appendRecord();
            if (!rec)
                return rec.error();
            if (auto r = (*t)->setText(*rec, QStringLiteral("FieldName"), QString::fromLatin1(kLayout[i].name)); !r)
                return r;
            if (auto r = (*t)->setInteger(*rec, QStringLiteral("FieldSize"), kLayout[i].width); !r)
                return r;
        }
        if (auto r = (*t)->close(); !r)
            return r;
    }
    QString text = QStringLiteral("标准格式凭证文件\r\n\r\n"
                                  "dBASE III 表，每条记录为一条凭证分录。前 40 个字段的名称和顺序必须与下表相同，"
                                  "字符字段的宽度不能大于标准宽度（科目代码除外）。\r\n\r\n"
                                  "序号  字段名      类型  宽度  小数  含义\r\n");
    int n = 0;
    // Unlike DFORMAT.STD, the text lists all 41 rows. The counter is raised before use, so
    // numbering starts at 1, and the negative width pads the name on its right.
    for (const StdVoucherField& f : kLayout)
        text += QStringLiteral("%1  %2  %3  %4  %5  %6\r\n")
                    .arg(++n, 4)
                    .arg(QString::fromLatin1(f.name), -10)
                    .arg(QString::fromLatin1(kindName(f.kind)), 4)
                    .arg(f.width, 4)
                    .arg(f.decimals, 4)
                    .arg(QString::fromUtf8(f.meaning));
    text += QStringLiteral("\r\nFUNITNAME 只在 Tq 标准格式凭证中填写。\r\n");
    QFile txt(dir.filePath(QStringLiteral("EXPVCH.TXT")));
    // The file is opened without Text mode: the bytes are already GBK and the strings already hold
    // \r\n, which a line-end translation would change.
    if (!txt.open(QIODevice::WriteOnly | QIODevice::Truncate) || txt.write(ToGbk(text)) < 0)
        return Error::data(txt.fileName() + QStringLiteral(": ") + txt.errorString());
    return {};
}

// An EXPVCH.TXT that exists is left alone; when it is missing, all three description files are
// written. The test for an empty folder has to come first, because QDir takes an empty path as the
// current directory and the files would land there.
QString WrongVoucherFileFormatText() {
    const QString folder = common::CurrentSession.programFolder;
    const QString description = QDir(folder).filePath(QStringLiteral("EXPVCH.TXT"));
    QString text = common::WrapText(
        QStringLiteral("您选择的凭证文件格式不对！详细信息请参考本系统目录下的文件“EXPVCH.TXT”。"), 34);
    // The description beside the program is ours to write; a folder that
    // cannot be written leaves the message without the path.
    if (!folder.isEmpty() && (QFileInfo::exists(description) || WriteStdVoucherLayoutFiles(folder)))
        text += QStringLiteral("\r\n") + QDir::toNativeSeparators(description);
    return text;
}

// The questions are asked as the walk reaches them, so a user may accept a wide field 6 and still
// see the file refused for the name of field 7. A "No" and a wrong layout both give false; the
// caller cannot tell them apart.
bool CheckVoucherFileFormat(const QString& path) {
    if (path.trimmed().isEmpty())
        return false;
    auto table = dbf::DbfTable::open(path);
    if (!table)
        return false;
    const std::vector<dbf::FieldDef> fields = (*table)->fields();
    if (int(fields.size()) < kStdVoucherCheckedFields)
        return false;
    const QString title = QStringLiteral("引入标准格式凭证");
    // "No" is the default button, so a hasty Enter does not force the import.
    const int stopQuestion = common::MsgStyle::YesNo | common::MsgStyle::Critical | common::MsgStyle::DefaultButton2;
    // Files of 40 or 41 fields pass without this question, and the name of a 41st is not compared;
    // 42 or more ask.
    if (fields.size() > std::size(kLayout) &&
        common::Ui().messageBox(QStringLiteral("要引入文件字段数与标准要求不符。如果强行引入，可能会对系统以后的正常工作产生"
                                               "影响。是否继续强行引入？"),
                                stopQuestion, title) != common::MsgResult::Yes)
        return false;
    for (int i = 0; i < kStdVoucherCheckedFields; ++i) {
        const dbf::FieldDef& f = fields[std::size_t(i)];
        // Both names are put in upper case, so "fDate" in the table matches "FDATE" in the file.
        const QString standard = QString::fromLatin1(kLayout[i].name).toUpper();
        if (f.name.trimmed().toUpper() != standard)
            return false;
        // An FExp of width 80 asks, since the table gives 60; one of 60 or 40 does not. Only a
        // field that is text on both sides is measured; a difference of kind is not judged here.
        if (f.kind == K::Character && kLayout[i].kind == K::Character && f.width > kLayout[i].width &&
            standard != QLatin1String("FACCTID") &&
            common::Ui().messageBox(QStringLiteral("要引入的字段 ") + f.name.trimmed() +
                                        QStringLiteral(" 比标准字段尺寸大，强行引入可能会丢失部分数据。是否继续强行引入？"),
                                    stopQuestion, title) != common::MsgResult::Yes)
            return false;
    }
    return true;
}

}  // namespace qb::exchange
