// The pay-slip and bank-file layouts kept in VxwinStd.ini are plain text
// anyone may edit.  Crafted values: every number the readers take is held
// to what the print and export dialogs can set, one that is no number
// falls back to its default, and what is laid out or written from them
// stays bounded.
#include "db/ini_settings.h"
#include "payroll/bank/bank_file.h"
#include "payroll/pay_definitions.h"
#include "payroll/reports/pay_slips.h"
#include "tests/payroll/payroll_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace payroll;

// Each test writes raw text into the ini file named by db::kStdIniName, then reads it back through
// PaySlipSettings::load or ReadBankTextSettings, so parsing and limits are tested together. The
// table-driven test covers one key at a time. The other combines several extreme values and checks
// a laid-out slip page and a finished bank line. The settings must be loaded after the writes,
// since the file is the only link between the two.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kCompany[] = "C";

// Loads afresh on every call, so a case sees the value just written. The item list names 工资
// because the width cases ask for that item's column.
PaySlipSettings slips() {
    return PaySlipSettings::load(u(kCompany), {u("工资")});
}

struct IniCase {
    const char* name;
    const char* section;  // a pay-slip section is followed by "-" and the company
    const char* key;
    const char* text;
    // Held as a callable so that the read happens after the test has written the text, not while
    // the table is being built.
    std::function<int()> read;
    int want;
};

const char* const kLook = "工资条外观";
const char* const kText = "工资条文本";
const char* const kNumber = "工资条数字";
const char* const kWidths = "列宽细节";

// A number out of range goes to the nearest limit, while text that is no number gives the default:
// width -5 reads as kMinSlipWidth, but abc reads as 200. The item width 1e9 also reads as 200, so
// exponent form is not taken as a huge number.
const IniCase kCrafted[] = {
    IniCase{"slip_width_huge", kLook, "条目宽度", "2147483647", [] { return slips().width; }, kMaxSlipWidth},
    IniCase{"slip_width_negative", kLook, "条目宽度", "-5", [] { return slips().width; }, kMinSlipWidth},
    IniCase{"slip_width_no_number", kLook, "条目宽度", "abc", [] { return slips().width; }, 200},
    IniCase{"slip_height_huge", kLook, "高度", "99999", [] { return slips().height; }, kMaxSlipHeight},
    IniCase{"slip_gap_negative", kLook, "行距", "-1", [] { return slips().gap; }, 0},
    IniCase{"slip_decimals_huge", kLook, "小数取值精度", "40", [] { return slips().decimals; }, 3},
    IniCase{"slip_text_font_huge", kText, "字体大小", "100000000", [] { return slips().textSize; }, kMaxSlipFontSize},
    IniCase{"slip_number_font_zero", kNumber, "字体大小", "0", [] { return slips().numberSize; }, 1},
    IniCase{"slip_item_width_huge", kWidths, "工资", "5000", [] { return slips().widthOf(u("工资")); },
            kMaxSlipItemWidth},
    IniCase{"slip_item_width_exponent", kWidths, "工资", "1e9", [] { return slips().widthOf(u("工资")); }, 200},
    IniCase{"bank_separators_huge", kBankTextSection, "作为间隔的空格数", "2000000000",
            [] { return ReadBankTextSettings().separatorCount; }, kMaxBankSeparators},
    IniCase{"bank_separators_zero", kBankTextSection, "作为间隔的空格数", "0",
            [] { return ReadBankTextSettings().separatorCount; }, 1},
    IniCase{"bank_pay_length_huge", kBankTextSection, "工资列总长", "100000",
            [] { return ReadBankTextSettings().payLength; }, kMaxBankPayLength},
    IniCase{"bank_decimals_negative", kBankTextSection, "小数位长度", "-3",
            [] { return ReadBankTextSettings().payDecimals; }, 0},
    IniCase{"bank_pay_column_huge", kBankTextSection, "工资列位置", "99999999",
            [] { return ReadBankTextSettings().payColumn; }, kMaxBankColumns},
    IniCase{"bank_sign_column_zero", kBankTextSection, "工资符号列位置", "0",
            [] { return ReadBankTextSettings().signColumn; }, 1},
    IniCase{"bank_mode_out_of_range", kBankTextSection, "同名文件处理方式", "7",
            [] { return ReadBankTextSettings().mode; }, 2},
    IniCase{"bank_other_char_long", kBankTextSection, "自定义符号", "||||",
            [] { return int(ReadBankTextSettings().otherChar.size()); }, 1},
};

class PayLayoutFiles : public PayrollFixture {};

TEST_F(PayLayoutFiles, NumbersAreHeldToWhatTheDialogsSet) {
    const QString file = QLatin1String(db::kStdIniName);
    for (const IniCase& c : kCrafted) {
        SCOPED_TRACE(c.name);
        QString section = u(c.section);
        // Slip settings are kept per company, as in 工资条外观-C; the bank section is used under its
        // bare name.
        if (section != u(kBankTextSection))
            section += u("-") + u(kCompany);
        // Clearing the section first leaves the case's key as the only one in it, so no earlier
        // value can affect the result.
        db::DeleteIniSection(section, file);
        db::WriteIniValue(section, u(c.key), u(c.text), file);
        // EXPECT rather than ASSERT, so a failing case still reaches the cleanup below and the
        // remaining cases run.
        EXPECT_EQ(c.read(), c.want);
        db::DeleteIniSection(section, file);
    }
}

// Laid out and written from the most a crafted file can give: a strip's
// fonts stay within the print dialog's sizes, a bank line within its
// separators and pay column.
TEST_F(PayLayoutFiles, CraftedLayoutsStayBoundedWhenUsed) {
    const QString file = QLatin1String(db::kStdIniName);
    const QString company = u("-") + u(kCompany);
    db::WriteIniValue(u(kText) + company, u("字体大小"), u("2147483647"), file);
    db::WriteIniValue(u(kLook) + company, u("高度"), u("1"), file);
    setItems({"职员代码", "职员姓名", "工资"});
    addEmployee(QStringLiteral("E1"), u("甲"));
    setValue(1, QStringLiteral("E1"), u("工资"), "100");
    PayDefinitionSave def;
    def.id = int(db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = 1")->toInt());
    def.kind = 1;
    def.name = u("工资条");
    def.items = {itemId(u("职员姓名")), itemId(u("工资"))};
    ASSERT_TRUE(SavePayDefinition(*db, def).ok());
    PaySlips list;
    ASSERT_TRUE(list.loadColumns(*db).ok());
    auto built = list.build(*db, 1, -1, 2);
    // The result holds a flag besides its error state; ok() is tested first because the flag is
    // only readable on success.
    ASSERT_TRUE(built.ok() && *built);
    PaySlipPageSource source(list, slips());
    // Without a page holding at least one text, the font loop below would pass having checked
    // nothing.
    ASSERT_GE(source.pageCount(), 1);
    ASSERT_FALSE(source.page(0).texts.empty());
    for (const LedgerPageText& t : source.page(0).texts)
        EXPECT_LE(t.font.pointSizeF(), kMaxSlipFontSize);

    for (const char* key : {"作为间隔的空格数", "工资列总长", "小数位长度"})
        db::WriteIniValue(u(kBankTextSection), u(key), u("2000000000"), file);
    db::WriteIniValue(u(kBankTextSection), u("设置工资列格式"), u("1"), file);
    const BankTextSettings s = ReadBankTextSettings();
    const QString line = BankTextLine({u("甲"), u("1234.50")}, {4, 10}, s);
    // The bound adds the 4 passed for the first column, the largest pay column in place of the 10
    // passed, and two full runs of separators.
    EXPECT_LE(line.size(), 4 + kMaxBankPayLength + 2 * kMaxBankSeparators);
}

}  // namespace
}  // namespace qb::test
