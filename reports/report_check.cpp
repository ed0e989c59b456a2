/*
 * Stores, validates and evaluates a report's cross-check relations. LoadRelations and
 * WriteRelations move them between GLRptCheck and a vector whose order is the relations' order.
 * ValidateRelations is meant to run before a save, since WriteRelations stores rows as they come.
 * CheckRelations evaluates both expressions on the sheet and passes the result texts to
 * RelationHolds, which reads them with ReadDecimalText, rounds them and compares them. Those
 * numeric steps hand on digit strings without outer zeros, and the comparison depends on that
 * form.
 */
#include "reports/report_check.h"

#include "db/schema/template.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"

#include <algorithm>

namespace qb::reports {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// The key is the report and the position, so positions must not repeat within a report;
// WriteRelations numbers them afresh on each save.
constexpr char kRelationTableDdl[] = R"(CREATE TABLE GLRptCheck (
    FRptID INTEGER NOT NULL, FIndex SMALLINT NOT NULL, FName TEXT(50), FExp1 MEMO, FVal1 TEXT(255),
    FRelation TEXT(10), FExp2 MEMO, FVal2 TEXT(255), FMsg TEXT(255), FResult TEXT(20),
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptID, FIndex)))";

// -1, 0, 1 for two numbers read by ReadDecimalText.
int compareDecimals(bool negA, const QString& intA, const QString& fracA, bool negB, const QString& intB,
                    const QString& fracB) {
    // Zero arrives as two empty parts. Dropping its sign makes "-0" equal "0", and likewise a tiny
    // negative number that was rounded to zero.
    const bool zeroA = intA.isEmpty() && fracA.isEmpty();
    const bool zeroB = intB.isEmpty() && fracB.isEmpty();
    negA = negA && !zeroA;
    negB = negB && !zeroB;
    if (negA != negB)
        return negA ? -1 : 1;
    int magnitude = 0;
    // With no leading zeros the longer integer part is the larger number: 10 beats 9, which plain
    // text order would reverse.
    if (intA.size() != intB.size()) {
        magnitude = intA.size() < intB.size() ? -1 : 1;
    } else if (int c = intA.compare(intB); c != 0) {
        magnitude = c < 0 ? -1 : 1;
    } else if (int f = fracA.compare(fracB); f != 0) {
        magnitude = f < 0 ? -1 : 1;  // without trailing zeros, text order is number order
    }
    // Among negative numbers the larger magnitude is the smaller number, so -3 against -2 turns 1
    // into -1.
    return negA ? -magnitude : magnitude;
}

// The results are the texts of doubles, whose last digits carry the noise of
// binary arithmetic (100.10 + 200.20 gives 300.29999999999995): both sides
// are rounded, half away from zero, to the coarser of 10 decimals and 15
// significant digits before they are compared.
constexpr int kRelationDecimals = 10;
constexpr int kRelationDigits = 15;

// Rounds in place on one digit string, with point marking where the fraction starts. For
// 300.29999999999995, point is 3 and cut is min(13, 15) = 13; the digit there is 9, the carry runs
// back to the 2, and the result is "300" and "3".
void roundDecimal(QString& integer, QString& fraction) {
    QString digits = integer + fraction;
    qsizetype point = integer.size();
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    // Significant digits count from the first nonzero one. With more than five integer digits the
    // 15-digit limit is the tighter: 123456.7890123456 is cut to nine decimals.
    const qsizetype cut = std::min(point + kRelationDecimals, first + kRelationDigits);
    if (cut >= digits.size())
        return;
    const bool up = digits[cut] >= u'5';
    digits.truncate(cut);
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0) {
            digits[i] = QChar(digits[i].unicode() + 1);
        } else {
            // Every kept digit was 9, so the number grows by one place and the point moves with
            // it: 0.99999999999 becomes "1" with an empty fraction.
            digits.prepend(u'1');
            ++point;
        }
    }
    // Zeros hold the places of dropped integer digits: 12345678901234567 is cut to 123456789012346
    // and filled up to 12345678901234600.
    while (digits.size() < point)  // digits cut off left of the point
        digits += u'0';
    integer = digits.left(point);
    fraction = digits.mid(point);
    // Restores the form compareDecimals needs: a rounded fraction "3000000000" must become "3" to
    // equal the one read from 300.3.
    qsizetype lead = 0;
    while (lead < integer.size() && integer[lead] == u'0')
        ++lead;
    integer = integer.mid(lead);
    qsizetype end = fraction.size();
    while (end > 0 && fraction[end - 1] == u'0')
        --end;
    fraction.truncate(end);
}

}  // namespace

// Keep in step with the chain in RelationHolds, where an operator it does not know never holds.
QStringList RelationOperators() {
    return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
            QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};
}

void RegisterRelationTable() {
    // A second call would otherwise contribute the same table again; the owner name serves as the
    // mark that it is done.
    if (db::HasTemplateContribution(QStringLiteral("reports")))
        return;
    db::TemplateContribution c;
    c.owner = QStringLiteral("reports");
    c.tables = {{"GLRptCheck", kRelationTableDdl}};
    db::RegisterTemplateTables(std::move(c));
}

Result<std::vector<RptRelation>> LoadRelations(Db& db, std::int32_t reportId) {
    std::vector<RptRelation> out;
    if (!db.tableExists(QStringLiteral("GLRptCheck")))
        return out;
    auto q = db.prepare(QStringLiteral("SELECT FName, FExp1, FVal1, FRelation, FExp2, FVal2, FMsg, FResult "
                                       "FROM GLRptCheck WHERE FRptID = ? ORDER BY FIndex"));
    if (!q)
        return q.error();
    q->bind(1, reportId);
    auto r = q->forEach([&] {
        // Filled by position, so the SELECT's columns must stay in the order of RptRelation's
        // fields.
        out.push_back({q->getText(0), q->getText(1), q->getText(2), q->getText(3), q->getText(4), q->getText(5),
                       q->getText(6), q->getText(7)});
    });
    if (!r)
        return r.error();
    return out;
}

RelationProblem ValidateRelations(std::vector<RptRelation>& rows) {
    for (std::size_t i = 0; i < rows.size();) {
        const RptRelation& r = rows[i];
        const bool blank1 = r.exp1.trimmed().isEmpty();
        const bool blank2 = r.exp2.trimmed().isEmpty();
        if (blank1 && blank2) {
            // The index stays put, because the next row has moved into this place. The reference r
            // is no longer valid after the erase.
            rows.erase(rows.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Counted after the blank rows before it were dropped: with a blank first row, a fault in
        // the second is reported as row 1. The caller's vector has already shrunk by then, even
        // when a problem is returned.
        const int row = int(i) + 1;
        if (blank2)
            return {row, 5, u(kEnterExpressionText)};
        if (blank1)
            return {row, 2, u(kEnterExpressionText)};
        if (r.relation.trimmed().isEmpty())
            return {row, 4, u(kChooseRelationText)};
        ++i;
    }
    return {};
}

Result<void> WriteRelations(Db& db, std::int32_t reportId, const std::vector<RptRelation>& rows) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The old rows must go first, as the new ones reuse their index numbers and would collide on
    // the primary key.
    if (auto r = db.exec(QStringLiteral("DELETE FROM GLRptCheck WHERE FRptID = ?"), {reportId}); !r)
        return r.error();
    int index = 0;
    for (const RptRelation& r : rows) {
        ++index;
        auto w = db.exec(QStringLiteral("INSERT INTO GLRptCheck (FRptID, FIndex, FName, FExp1, FVal1, FRelation, "
                                        "FExp2, FVal2, FMsg, FResult) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {reportId, index, r.name, r.exp1, r.val1, r.relation, r.exp2, r.val2, r.msg, r.result});
        if (!w)
            return w.error();
    }
    return tx.commit();
}

// Walks the integer part up to the point, checking the grouping on the way, then the fraction. The
// outputs are written only on success, and a null pointer skips that output. ".5" and "5." are
// accepted, a lone sign or point is not, and zero gives two empty parts.
bool ReadDecimalText(const QString& text, bool* negative, QString* integer, QString* fraction) {
    const QString t = text.trimmed();
    int i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        neg = t[i] == u'-';
        ++i;
    }
    QString digits;
    int group = -1;  // digits since the last separator; -1 before any separator
    int leading = 0;
    for (; i < t.size() && t[i] != u'.'; ++i) {
        const QChar c = t[i];
        if (c == u',') {
            // A separator needs one to three digits before the first group and exactly three
            // between separators: "1,234" passes, "1234,567" and ",5" do not.
            if (digits.isEmpty() || (group >= 0 && group != 3) || (group < 0 && leading > 3))
                return false;
            group = 0;
            continue;
        }
        // isDigit also accepts digits of other scripts; the upper bound limits them to ASCII, on
        // which the later text comparisons rely.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        digits += c;
        if (group >= 0)
            ++group;
        else
            ++leading;
    }
    // The last group has no separator after it to trigger the check, so "12,34" is caught here.
    if (group >= 0 && group != 3)
        return false;
    QString frac;
    if (i < t.size()) {  // the point
        for (++i; i < t.size(); ++i) {
            if (!t[i].isDigit() || t[i].unicode() > '9')
                return false;
            frac += t[i];
        }
    }
    if (digits.isEmpty() && frac.isEmpty())
        return false;
    int start = 0;
    while (start < digits.size() && digits[start] == u'0')
        ++start;
    int end = int(frac.size());
    while (end > 0 && frac[end - 1] == u'0')
        --end;
    if (negative)
        *negative = neg;
    if (integer)
        *integer = digits.mid(start);
    if (fraction)
        *fraction = frac.left(end);
    return true;
}

// Reduces both texts to one three-way result c, then tests the operator against it. If either side
// is not a number, both are compared as texts, by character code and with case mattering.
bool RelationHolds(const QString& left, const QString& relation, const QString& right) {
    int c = 0;
    bool negA = false, negB = false;
    QString intA, fracA, intB, fracB;
    if (ReadDecimalText(left, &negA, &intA, &fracA) && ReadDecimalText(right, &negB, &intB, &fracB)) {
        // Both sides are rounded before comparing, so the ordering operators also ignore the
        // noise: 300.29999999999995 < 300.3 does not hold.
        roundDecimal(intA, fracA);
        roundDecimal(intB, fracB);
        c = compareDecimals(negA, intA, fracA, negB, intB, fracB);
    }
    else
        c = left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
    const QString op = relation.trimmed();
    if (op == u"=")
        return c == 0;
    if (op == u">")
        return c > 0;
    if (op == u"<")
        return c < 0;
    if (op == u">=")
        return c >= 0;
    if (op == u"<=")
        return c <= 0;
    if (op == u"<>")
        return c != 0;
    return false;
}

QString RelationLabel(const RptRelation& relation, int row) {
    if (!relation.name.trimmed().isEmpty())
        return relation.name;
    return u' ' + QString::number(row);
}

// With no rows nothing fails and the success message comes back, so a caller wanting another
// answer for an empty list must test for it first.
QStringList CheckRelations(spreadsheet::Sheet& sheet, std::vector<RptRelation>& rows) {
    QStringList messages;
    const bool modified = sheet.modified();
    bool allHeld = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RptRelation& r = rows[i];
        const QString label = RelationLabel(r, int(i) + 1);
        r.val1 = sheet.evaluateFormula(r.exp1);
        r.val2 = sheet.evaluateFormula(r.exp2);
        // A result starting with "#" is taken as an evaluation error and must not reach
        // RelationHolds, where two equal error texts would satisfy "=". Both values are kept in
        // the row all the same.
        if (r.val1.startsWith(u'#') || r.val2.startsWith(u'#')) {
            r.result = u(kRelationError);
            messages << u("公式(") + label + u(") 有错误.");
            allHeld = false;
            continue;
        }
        if (RelationHolds(r.val1, r.relation, r.val2)) {
            r.result = u(kRelationHeld);
            continue;
        }
        r.result = u(kRelationFailed);
        allHeld = false;
        QString message = u("公式(") + label + u(")不满足条件");
        if (!r.msg.trimmed().isEmpty())
            message += QStringLiteral("\r\n") + r.msg;
        messages << message;
    }
    // Put back after the evaluations, so that running a check does not change whether the report
    // counts as modified.
    sheet.setModified(modified);
    if (allHeld)
        messages << u(kRelationsAllHeld);
    return messages;
}

}  // namespace qb::reports
