#pragma once
// The group template in the account set: the reporting profile
// (Q_RepProfile), the group's organisations (Q_FrameWork), the industry chart
// (Q_HYAccount), the bookkeeping controls (Q_Control) and the matching columns
// added to GLAcct, GLObj and GLCls; and its receipt from the group's XML file.

#include "platform/result.h"
#include "platform/xml_table/xml_table.h"

#include <QList>
#include <QString>

namespace qb {
class Db;
}

namespace qb::exchange::group {

// Where a run of the group exchange reports its progress: the wizard's
// progress bar and list of finished steps (a test records them).
class RunLog {
public:
    virtual ~RunLog() = default;
    // 1..100 shows the bar at that value; -1 hides it.
    virtual void progress(int value) = 0;
    virtual void line(const QString& text) = 0;
    virtual void clearLines() = 0;
};

// One organisation of the template's "FrameWork" table.
struct Organisation {
    QString number;       // "FFwNumber", or "FNumber" when the record has none
    QString name;         // "FName"
    QString tradeNumber;  // "FTradeNumber"
    bool useModel = false;
};

// The template's organisations in file order.
QList<Organisation> TemplateOrganisations(const xml_table::XmlTableDocument& doc);
// "FTradeName" of the industry in the template's "Trade" table; "" when none.
QString TemplateTradeName(const xml_table::XmlTableDocument& doc, const QString& tradeNumber);

// The code with its first `levels` dots removed (fewer when it has fewer).
QString DelPlot(const QString& code, int levels);

// A template value that says no: "否", false, or the number 0.
bool IsNoValue(const Value& v);

// What the user chose in the wizard for the receipt.
struct TemplateChoice {
    QString fwNumber;
    QString fwName;
    QString tradeNumber;
    QString tradeName;  // the industry name shown in the wizard
    bool useModel = false;
};

// Whether a template was received (GLAcct has the matching columns).
bool HasTemplateAccounts(Db& db);        // GLAcct.FNumber
bool HasTemplateOrganisations(Db& db);   // GLAcct.TqFwNumber
// The last Q_RepProfile row, when there is one.
struct RepProfile {
    QString fwNumber, fwName, tcpip, tradeNumber, tradeName;
};
std::optional<RepProfile> LastRepProfile(Db& db);

// Receives the template into the account set: asks before replacing an
// earlier one, then drops and adds the matching columns, fills the four
// tables, matches the industry accounts to the chart by rule (adding the
// missing ones) and copies the controls, all in one transaction.  False when
// the user declined or a step failed (the error shown, the step named in the
// log); a failure leaves the former template and matching as they were.
bool ReceiveGroupTemplate(Db& db, const xml_table::XmlTableDocument& doc, const TemplateChoice& choice,
                          RunLog& log);

}  // namespace qb::exchange::group
