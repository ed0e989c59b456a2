#pragma once
// What a sheet asks of its host while it calculates: typed request records
// and the handler that answers them.  The host (the report window, or a
// hidden sheet's owner) implements SheetRequestHandler; a handler may
// re-enter the engine (load another sheet, calculate part of it) while a
// request is open.
//
// The records carry the fields of the report engine's request records in
// their order; the host answers in the "out" fields and leaves the rest.

#include <QString>
#include <cstdint>

namespace qb::spreadsheet {

class Sheet;

// Kind 1: cells of another sheet ("[利润表]!C5").  The host answers the
// handle of the sheet holding that report; 0 (untouched) when there is none.
// CalcArg1 and CalcArg2 name the block the formula reads: (row << 16) | col
// of its first and last cell; a host that calculates the other sheet first
// hands both to its CalculateRange.
struct SheetRefRequest {
    std::int32_t Size = 20;
    QString SheetName;
    std::int32_t SheetHandle = 0;  // out
    std::int32_t CalcArg1 = 0;     // in and out
    std::int32_t CalcArg2 = 0;
};

// Kind 2: an account formula ("<1122|客户|001:009>$USD.JF@(-1,3:5)").
// ErrorCode stays 0 when answered; Value is the figure.  The host may
// normalise CurrencyCode, Year and the periods.
struct AcctDataRequest {
    std::int32_t Size = 40;
    std::int32_t ErrorCode = 0;  // out: 209..217, or the host's own code
    QString AcctSpec;
    QString CurrencyCode;
    std::int16_t ValueType = 9;
    std::int16_t Year = 0;
    std::int16_t PeriodFrom = 0;
    std::int16_t PeriodTo = 32767;
    double Value = 0;            // out
};

// Kind 3: a period date, by DateKind 1 to 6 (the report language's
// RptYear, CurPeriod, RptPeriod, PeriodDay, PeriodEndDay and VchDay).
struct PeriodDateRequest {
    std::int32_t Size = 16;
    std::int16_t DateKind = 0;
    std::int16_t Year = 0;
    std::int16_t Period = 0;
    std::int16_t Result = 0;      // out
    std::int32_t ErrorFlag = 0;   // out: -1 when refused
};

// A function the report language leaves to the host: the name in
// capitals, its arguments comma-separated without quotes.  The host sets
// `answered` and gives a number (NumberResult) or a text (TextResult: a
// property text, or an error text beginning with "#"); an unanswered call
// shows "#公式非法".  A nonzero ErrorCode shows its error text.
struct FunctionRequest {
    QString Name;
    QString Params;
    double NumberResult = 0;
    QString TextResult;
    std::int32_t ErrorCode = 0;
    bool answered = false;
};

class SheetRequestHandler {
public:
    virtual ~SheetRequestHandler() = default;
    virtual void sheetReference(Sheet& sheet, SheetRefRequest& request) = 0;
    virtual void accountData(Sheet& sheet, AcctDataRequest& request) = 0;
    virtual void periodDate(Sheet& sheet, PeriodDateRequest& request) = 0;
    virtual void function(Sheet& sheet, FunctionRequest& request) = 0;
    // The number text of a cell with a format; false leaves it to the
    // engine (VbFormat).
    virtual bool formatNumber(Sheet&, double, const QString&, QString&) { return false; }
    // Stage 1 for each row a full calculation starts (value: the row), 2
    // for each row of an automatic calculation of changed cells and their
    // dependants, 3 for each row of CalculateRange; 0 at the end, with the
    // text "CalcEnd" or "CalcAbort" (value 0).  The host may let pending
    // events run here; AbortCalc ends the calculation before the next cell.
    virtual void calcProgress(Sheet&, int, int, const QString&) {}
};

}  // namespace qb::spreadsheet
