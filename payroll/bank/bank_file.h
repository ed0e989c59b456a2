#pragma once
// The bank salary file: its layout (the BankPayFile rows with FSNO above 0,
// one per file column), the rows of a period (one per paid employee with a
// department, a positive amount and, unless asked otherwise, a bank
// account) and the cell texts cut to the layout's widths, and the text file
// written for the bank.
//
// Widths are GBK bytes.  The rows' query is built here with the period and
// the amount item bound; constants of the layout are bound values too.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

enum class BankColumnKind { Constant = 0, Attribute = 1, Amount = 2 };

struct BankFileLayoutRow {
    QString name;
    BankColumnKind kind = BankColumnKind::Amount;
    int length = 0;
    int decimals = 0;
    QString payItem;  // the item id in digits, or the constant
};

Result<std::vector<BankFileLayoutRow>> ReadBankLayout(Db& db);

// The first fault of a layout: the row (0-based, -1 for the whole layout)
// and the message.  `bankItem` is the id of the item bound to FBankAccount.
struct BankLayoutFault {
    int row = -1;
    QString message;
};
std::optional<BankLayoutFault> CheckBankLayout(const std::vector<BankFileLayoutRow>& rows, int bankItem);
// Replaces the layout (an empty list deletes it), in one transaction.
Result<void> SaveBankLayout(Db& db, const std::vector<BankFileLayoutRow>& rows);
// The id of the item bound to FBankAccount, 0 when there is none.
int BankAccountItem(Db& db);

// The width of a column's integer part: the amount column keeps its
// decimals and point out of it.
int BankIntegerWidth(const BankFileLayoutRow& row);
// The text of a cell as the window shows it: an amount below 0 as 0, an
// amount past its integer width as its last digits; a text longer than the
// width as its last bytes.  `cut` is set when the value did not fit.
QString BankCellText(const BankFileLayoutRow& row, const Value& value, bool* cut);

struct BankFileRows {
    enum class State { Ok, NoLayout, ItemDeleted } state = State::Ok;
    std::vector<BankFileLayoutRow> layout;
    int amountColumn = -1;  // 0-based
    std::vector<std::vector<Value>> rows;
};
// Builds the payroll employees of the period and reads the file's rows.
Result<BankFileRows> ReadBankFileRows(Db& db, int period, bool withoutAccount);

inline constexpr char kBankItemDeletedText[] = "文件格式中包含的工资项目已删除！";
inline constexpr char kBankNoLayoutText[] = "无文件格式设置信息。";

// ---- The text file for the bank -------------------------------------------

struct BankTextSettings {
    QString fileName = QStringLiteral("FileToBank.txt");
    int separatorCount = 1;
    enum class Separator { Blank, Tab, Other } separator = Separator::Blank;
    QString otherChar;
    bool firstLine = false;
    QString firstLineText;
    bool payFormat = false;
    int payColumn = 2;  // 1-based
    int payLength = 10;
    int payDecimals = 2;
    bool keepPoint = false;
    bool zeros = true;
    int mode = 0;  // 0 create, 1 append, 2 overwrite
    bool sign = false;
    int signColumn = 2;  // 1-based
    QString signText = QStringLiteral("||");
};

// What the export dialog can set: separators 1 to 255, a pay column of 0 to
// 30 characters with 0 to 10 decimals; a column number is at most 255.
inline constexpr int kMaxBankSeparators = 255;
inline constexpr int kMaxBankPayLength = 30;
inline constexpr int kMaxBankPayDecimals = 10;
inline constexpr int kMaxBankColumns = 255;

// The INI section of the settings and their reading and writing (numbers
// held to the ranges above, the chosen character to one).
inline constexpr char kBankTextSection[] = "引出银行代发工资报表";
BankTextSettings ReadBankTextSettings();
void WriteBankTextSettings(const BankTextSettings& s, const QString& firstLineText, const QString& otherChar);

// The pay column's text in its fixed format.
QString FormatBankPayValue(const QString& text, int length, int decimals, bool point, bool zeros);
// One line of the file (without its line end).
QString BankTextLine(const QStringList& cells, const std::vector<int>& widths, const BankTextSettings& s);

// The mode's refusal for the file as it stands ("" when it may be written).
QString BankTextModeRefusal(const QString& path, int mode);
// Writes the file: GBK, CR LF.  The new content is finished beside the
// target and takes its place in one step, so a failure leaves the file as
// it was (in append mode with its earlier lines).
Result<void> WriteBankTextFile(const QString& path, const QStringList& lines, const BankTextSettings& s);

}  // namespace qb::payroll
