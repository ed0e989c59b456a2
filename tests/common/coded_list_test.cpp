/*
 * Checks list entries that carry a name and a code in one text: the name fills a field of fixed
 * width counted in GBK bytes, and the code follows it. The first tests build such texts and take
 * them apart again. The later ones fill real combo boxes and list widgets, then read and select
 * entries by code or by the number stored with each item. The two kinds of selection differ on a
 * miss: by code the selection stays, by number it is cleared.
 */
#include "common/coded_list.h"
#include "common/coded_list_widgets.h"

#include "platform/text/gbk_text.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>
#include <ostream>

namespace qb::common {
namespace {

struct LayoutCase {
    const char* name;
    QString itemName;
    QString code;
    int width;
    QString wantName;  // what the name reader gives back
};
// GoogleTest finds this overload through the namespace of LayoutCase and prints the case name in
// place of the raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class CodedLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CodedLayout, CodeStartsRightAfterTheNameField) {
    const LayoutCase& c = GetParam();
    const QString text = CodedItemText(c.itemName, c.code, c.width);
    // The name field takes exactly c.width bytes whether the name was padded or cut, so only the
    // code adds to the length.
    EXPECT_EQ(ByteLen(text), c.width + ByteLen(c.code));
    // Cutting at the field width must not split a character. For the straddling case the left part
    // is "a", 19 characters and a blank, 21 in all, and "K9" makes 23.
    EXPECT_EQ(LeftBytes(text, c.width).size() + c.code.size(), text.size());
    EXPECT_EQ(CodedItemCode(text, c.width), c.code);
    EXPECT_EQ(CodedItemName(text, c.width), c.wantName);
}

INSTANTIATE_TEST_SUITE_P(
    Items, CodedLayout,
    testing::Values(
        LayoutCase{"chinese_combo", "银行存款", "1002", kComboNameWidth, "银行存款"},
        LayoutCase{"ascii_combo", "Cash", "1001", kComboNameWidth, "Cash"},
        LayoutCase{"chinese_item_list", "北京市海淀区客户", "C0001", kItemListNameWidth,
                   "北京市海淀区客户"},
        LayoutCase{"exactly_the_width", QString(20, QChar(0x5BA2)), "01", kComboNameWidth,
                   QString(20, QChar(0x5BA2))},
        LayoutCase{"ascii_longer_than_field", QString(45, 'x'), "7", kComboNameWidth,
                   QString(40, 'x')},
        // 41 bytes whose last character would straddle byte 40: it is left
        // out and a blank keeps the code at byte 41.
        LayoutCase{"chinese_straddles_field_end", QString("a" + QString(20, QChar(0x5BA2))), "K9",
                   kComboNameWidth, QString("a" + QString(19, QChar(0x5BA2)))},
        LayoutCase{"empty_code", "现金", "", kComboNameWidth, "现金"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodedLayout, BlanksBetweenNameAndCode) {
    // Four Chinese characters take 8 bytes, so 32 blanks fill the 40-byte field.
    EXPECT_EQ(ComboItemText("银行存款", "1002"), QString("银行存款" + QString(32, ' ') + "1002"));
    EXPECT_EQ(ComboTextCode("short"), "");
}

TEST(RowBackColor, AlternatesWhiteAndLightBlue) {
    EXPECT_EQ(RowBackColor(1), 0xFFFFFFu);
    EXPECT_EQ(RowBackColor(2), 0xF1F2FDu);
    EXPECT_EQ(RowBackColor(3), 0xFFFFFFu);
}

class CodedCombo : public testing::Test {
protected:
    void SetUp() override {
        AddComboItem(&combo, "人民币", "RMB", 1);
        AddComboItem(&combo, "美元", "usd", 2);
        AddComboItem(&combo, "-----------", "", 3);  // separator of group 3
        AddComboItem(&combo, "日元", "JPY", 3);
        // 70000 does not fit in 16 bits; the item data test below relies on it.
        AddComboItem(&combo, "欧元", "EUR", 70000);
    }
    QComboBox combo;
};

TEST_F(CodedCombo, ReadsTheSelectedOrAGivenItem) {
    combo.setCurrentIndex(1);
    EXPECT_EQ(ComboItemCode(&combo), "usd");
    EXPECT_EQ(ComboItemName(&combo), "美元");
    EXPECT_EQ(ComboItemCode(&combo, 3), "JPY");
    // An index past the last item gives an empty code, the same as having no selection.
    EXPECT_EQ(ComboItemCode(&combo, 99), "");
    combo.setCurrentIndex(-1);
    EXPECT_EQ(ComboItemCode(&combo), "");
    EXPECT_EQ(GetComboItemData(&combo), 0);
}

TEST_F(CodedCombo, SelectByCodeIgnoresCaseAndKeepsSelectionOnMiss) {
    // The item was stored as "usd", and the code is read back in that stored case.
    SelectComboByCode(&combo, "USD");
    EXPECT_EQ(combo.currentIndex(), 1);
    SelectComboByCode(&combo, "GBP");
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(CodedCombo, SelectByItemDataSkipsSeparatorsAndClearsOnMiss) {
    // Items 2 and 3 both hold 3. Item 2 is the dashed separator, so the search has to pass it and
    // stop at the yen.
    SelectByItemData(&combo, 3);
    EXPECT_EQ(combo.currentIndex(), 3);  // not the "-" line before it
    SelectByItemData(&combo, 42);
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(CodedCombo, ItemDataOutsideSixteenBitsReadsZero) {
    EXPECT_EQ(GetComboItemData(&combo, 1), 2);
    EXPECT_EQ(GetComboItemData(&combo, 4), 0);
    // SetUp added five items, so this one gets index 5. Negative numbers within 16 bits come back
    // unchanged.
    combo.addItem("负数", -5);
    EXPECT_EQ(GetComboItemData(&combo, 5), -5);
}

TEST(CodedList, ItemListKeysOnListWidgetAndCombo) {
    QListWidget list;
    AddItemListEntry(&list, "华东销售部", "D01", 10);
    AddItemListEntry(&list, "----", "", 20);
    AddItemListEntry(&list, "华南销售部", "d02", 20);
    EXPECT_EQ(ListItemKey(&list), "");  // nothing current yet
    SelectItemListByCode(&list, "D02");
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(ListItemKey(&list), "d02");
    SelectItemListByCode(&list, "D99");
    EXPECT_EQ(list.currentRow(), 2);
    // Row 1 holds 20 as well, but it is a dashed line, so row 2 stays current.
    SelectByItemData(&list, 20);
    EXPECT_EQ(list.currentRow(), 2);
    SelectByItemData(&list, 99);
    EXPECT_EQ(list.currentRow(), -1);

    QComboBox combo;
    // The same functions take a combo box too, here without a number for the item.
    AddItemListEntry(&combo, "存货", "I-001");
    SelectItemListByCode(&combo, "i-001");
    EXPECT_EQ(ListItemKey(&combo), "I-001");
}

}  // namespace
}  // namespace qb::common
