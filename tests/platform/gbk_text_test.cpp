#include "platform/text/gbk_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qb {
namespace {

TEST(GbkText, ByteLenCountsGbkBytes) {
    EXPECT_EQ(ByteLen(QString()), 0);
    EXPECT_EQ(ByteLen(QStringLiteral("1001")), 4);
    EXPECT_EQ(ByteLen(QStringLiteral("凭证A")), 5);
    // Full-width punctuation and the middle dot are double-byte in GBK too.
    EXPECT_EQ(ByteLen(QStringLiteral("·，")), 4);
    // What GBK cannot encode counts one byte, a surrogate pair included.
    EXPECT_EQ(ByteLen(QStringLiteral("ก")), 1);
    EXPECT_EQ(ByteLen(QStringLiteral("a😀b")), 3);
    EXPECT_EQ(CharByteLen(QChar(u'凭')), 2);
    EXPECT_EQ(CharByteLen(QChar(u'A')), 1);
}

enum class Cut { Left, Right, Mid };

struct CutCase {
    const char* name;
    Cut op;
    const char16_t* text;
    int a;  // n for Left/Right, start for Mid
    int n;  // Mid only
    const char16_t* want;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class GbkCut : public testing::TestWithParam<CutCase> {};

TEST_P(GbkCut, CutsOnWholeCharacters) {
    const CutCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    QString got;
    switch (c.op) {
    case Cut::Left: got = LeftBytes(text, c.a); break;
    case Cut::Right: got = RightBytes(text, c.a); break;
    case Cut::Mid: got = MidBytes(text, c.a, c.n); break;
    }
    EXPECT_EQ(got, QString::fromUtf16(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GbkCut,
    testing::Values(
        CutCase{"left_ascii", Cut::Left, u"ABCDE", 3, 0, u"ABC"},
        CutCase{"left_beyond_end", Cut::Left, u"凭证A", 99, 0, u"凭证A"},
        CutCase{"left_whole_chinese", Cut::Left, u"凭证A", 4, 0, u"凭证"},
        CutCase{"left_straddling", Cut::Left, u"凭证", 3, 0, u"凭"},
        CutCase{"left_straddling_after_ascii", Cut::Left, u"a凭", 2, 0, u"a"},
        CutCase{"left_zero", Cut::Left, u"凭证", 0, 0, u""},
        CutCase{"left_negative", Cut::Left, u"abc", -1, 0, u""},
        CutCase{"left_empty", Cut::Left, u"", 5, 0, u""},
        CutCase{"left_keeps_surrogate_pair", Cut::Left, u"a😀b", 2, 0, u"a😀"},
        CutCase{"right_ascii", Cut::Right, u"ABCDE", 2, 0, u"DE"},
        CutCase{"right_whole_chinese", Cut::Right, u"A凭证", 4, 0, u"凭证"},
        CutCase{"right_straddling", Cut::Right, u"凭证", 3, 0, u"证"},
        CutCase{"right_straddling_before_ascii", Cut::Right, u"凭A", 2, 0, u"A"},
        CutCase{"right_beyond_start", Cut::Right, u"A凭证", 50, 0, u"A凭证"},
        CutCase{"right_zero", Cut::Right, u"凭证", 0, 0, u""},
        CutCase{"mid_to_end", Cut::Mid, u"凭证A", 3, -1, u"证A"},
        CutCase{"mid_start_on_trail_byte", Cut::Mid, u"凭证A", 2, -1, u"证A"},
        CutCase{"mid_end_straddling", Cut::Mid, u"凭证A", 1, 3, u"凭"},
        CutCase{"mid_exact", Cut::Mid, u"凭证A", 3, 2, u"证"},
        CutCase{"mid_mixed", Cut::Mid, u"10凭证01", 3, 4, u"凭证"},
        CutCase{"mid_ascii", Cut::Mid, u"ABCDE", 2, 3, u"BCD"},
        CutCase{"mid_count_past_end", Cut::Mid, u"凭证A", 5, 10, u"A"},
        CutCase{"mid_start_beyond_end", Cut::Mid, u"凭证A", 6, -1, u""},
        CutCase{"mid_start_far_beyond", Cut::Mid, u"abc", 100, 2, u""},
        CutCase{"mid_zero_count", Cut::Mid, u"abc", 2, 0, u""},
        CutCase{"mid_start_below_one_keeps_range", Cut::Mid, u"abc", 0, 2, u"a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GbkText, ExchangeBytes) {
    const QByteArray gbk("\xC6\xBE\xD6\xA4" "A");  // 凭证A
    EXPECT_EQ(ToGbk(QStringLiteral("凭证A")), gbk);
    EXPECT_EQ(FromGbk(gbk), QStringLiteral("凭证A"));
    EXPECT_EQ(ToGbk(QStringLiteral("aกb😀")), QByteArray("a?b?"));
    EXPECT_EQ(ToGbk(QString()), QByteArray());
    EXPECT_EQ(FromGbk(QByteArray()), QString());
}

TEST(GbkText, InvalidBytesDecodeAsReplacementCharacter) {
    EXPECT_EQ(FromGbk(QByteArray("A\xFF" "B")), QStringLiteral("A\uFFFDB"));
    // A lead byte cut off at the end of the data.
    EXPECT_EQ(FromGbk(QByteArray("\xC6\xBE\xD6")), QStringLiteral("凭\uFFFD"));
}

// Every double-byte GBK code read from an exchange file must be written back
// as the same two bytes, and measure two bytes.
TEST(GbkText, EveryDoubleByteCodeRoundTrips) {
    int checked = 0;
    QStringList failures;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            QByteArray bytes;
            bytes += char(lead);
            bytes += char(trail);
            const QString text = FromGbk(bytes);
            if (text.size() != 1 || text.at(0) == QChar(QChar::ReplacementCharacter)) continue;
            // Codes outside GBK's assignments decode (through GB18030) to
            // characters GBK does not take back; they are not GBK text.
            if (ToGbk(text) == "?") continue;
            // A2E3 is the euro sign in GB18030; GBK writes it as the byte 0x80.
            if (text == QStringLiteral("€")) continue;
            ++checked;
            if (ToGbk(text) != bytes || ByteLen(text) != 2)
                failures << QString::number((lead << 8) | trail, 16);
        }
    }
    EXPECT_GT(checked, 20000);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
}  // namespace qb
