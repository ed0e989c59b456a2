/*
 * Takes the pay items and pay formula of another account set into the open one.
 * ImportPayrollMethod picks the source and hands it to ImportPayMethodFromSet, which checks the
 * source and the user, reads items and formula into memory, and replaces both in the target with
 * one call at the end. A refusal before that call leaves the target's pay data untouched. The flag
 * told runs through these steps, so that a user who has had an answer does not also get the
 * general failure notice.
 */
#include "exchange/pay_method_import.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/source_set.h"
#include "payroll/dlgPayItem.h"
#include "payroll/pay_items.h"
#include "platform/formula/pay_method.h"
#include "platform/sql/db.h"

#include <optional>
#include <vector>

namespace qb::exchange {

namespace {

QString wrapped(const QString& text) { return common::WrapText(text, 34); }

}  // namespace

// K006 is logged with 1 at the start and then with 3 on success, 2 on a refusal or failure, or 4
// when the path is blank. A blank path ends without a message.
bool ImportPayMethodFromSet(Db& target, const QString& sourcePath, bool ownTransaction) {
    db::WriteLog(target, QStringLiteral("K006"), 1);
    common::SetStatusText(QStringLiteral("正在引入工资计算方法..."));
    if (sourcePath.trimmed().isEmpty()) {
        common::SetStatusText(QString());
        db::WriteLog(target, QStringLiteral("K006"), 4);
        return false;
    }
    bool told = false;
    // Gives false in every case, so a check can refuse and leave run in one statement. An empty
    // text shows nothing and leaves told unset; the general notice then appears.
    auto refused = [&](const QString& text) {
        if (!text.isEmpty()) {
            common::ShowInfo(text);
            told = true;
        }
        return false;
    };
    // As a lambda, run may return from any check while the wait state and status text are still
    // cleared in one place after it.
    auto run = [&]() -> bool {
        const std::int16_t kind = admin::CheckAccountSetKindReadOnly(sourcePath);
        if (kind == admin::VersionCheck::Newer)
            return refused(wrapped(QStringLiteral("账套文件'") + sourcePath + QStringLiteral("'版本不兼容，请使用较新版本的") +
                                   admin::ProductTitle() + QStringLiteral("。")));
        if (kind == admin::VersionCheck::NotAnAccountSet)
            return refused(wrapped(QStringLiteral("'") + sourcePath + QStringLiteral("'不是一个") + admin::ProductTitle() +
                                   QStringLiteral("账套文件或者是一个错误的账套文件。")));
        Db::Options options;
        options.mode = Db::Mode::ReadOnly;
        auto opened = Db::open(sourcePath, options);
        if (!opened)
            return refused(wrapped(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。")));
        Db& src = **opened;
        // A missing or unreadable FClosed counts as 0, so such a source is refused as one not yet
        // closed.
        if (!src.scalar(QStringLiteral("SELECT coalesce(FClosed, 0) FROM GLPref")).valueOr(Value(0)).toBool())
            return refused(QStringLiteral("源账套尚未关闭初始化，不能从其中引入工资计算方法。"));
        if (!admin::HasRole(1))
            return refused(common::CurrentSession.userName + QStringLiteral("：您不是系统管理员。只有系统管理员才能引入初始数据。"));
        // Setting told here without a message means that no general notice follows a failed check.
        if (!CheckSourceSetAdministrator(src, common::CurrentSession.userName)) {
            told = true;
            return false;
        }
        // Asked before the items are read, and only with ownTransaction. Any answer but yes sets
        // told: the import ends without a further message, yet still logs 2.
        if (ownTransaction) {
            common::Ui().beep();
            if (common::ShowMessageBox(wrapped(QStringLiteral("警告：如果从外部账套引入工资计算方法，当前的工资计算方法将被覆盖，"
                                                              "已经录入的工资数据将全部作废。是否继续?")),
                                       common::MsgStyle::YesNo | common::MsgStyle::Question,
                                       QStringLiteral("信息提示")) != common::MsgResult::Yes) {
                told = true;
                return false;
            }
        }
        std::vector<payroll::ImportedPayItem> items;
        if (src.tableExists(QStringLiteral("PAItem"))) {
            // A set of an earlier release may lack the later columns (the
            // pay module adds them when it opens such a set): without order
            // numbers the items are numbered in the order read, without a
            // currency they are in the base currency, as the pay module
            // would have them.
            auto column = [&](const char* name, const QString& missing) {
                // A column the source lacks is replaced by a literal, so the query still yields
                // six columns and value(1) to value(5) keep their places.
                return src.columnExists(QStringLiteral("PAItem"), QLatin1String(name)) ? QLatin1String(name)
                                                                                       : missing;
            };
            const bool numbered = src.columnExists(QStringLiteral("PAItem"), QStringLiteral("FSNO"));
            auto q = src.prepare(QStringLiteral("SELECT FItemName, %1, %2, %3, %4, %5 FROM PAItem ORDER BY FItemName")
                                     .arg(column("FSNO", QStringLiteral("NULL")),
                                          column("FCyID", QStringLiteral("NULL")),
                                          column("FDeleted", QStringLiteral("0")),
                                          column("FIsPayrollData", QStringLiteral("0")),
                                          column("FEmpField", QStringLiteral("NULL"))));
            if (!q || !q->forEach([&] { items.push_back({q->getText(0), q->value(1), q->value(2), q->value(3), q->value(4), q->value(5)}); }))
                return refused(wrapped(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。")));
            // The base currency is the target's, not the source's: an item without a currency
            // takes on that of the open set, even if the source was kept in another.
            const Value base = target.scalar(QStringLiteral("SELECT FBaseCy FROM GLPref LIMIT 1")).valueOr(Value());
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Numbers follow the name order of the query and start at 0, so the third name
                // gets 2. Where FSNO exists its values are left alone, even empty ones.
                if (!numbered)
                    items[i].sno = Value(std::int64_t(i));
                if (items[i].cyId.isMissing())
                    items[i].cyId = base;
            }
        }
        // Unset means no formula was read; a row with blank text still counts as a method and
        // passes the test for an empty source below.
        std::optional<QString> formula;
        if (src.tableExists(QStringLiteral("PAFormula"))) {
            auto f = src.prepare(QStringLiteral("SELECT FFormula FROM PAFormula LIMIT 1"));
            if (!f)
                return refused(wrapped(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。")));
            auto row = f->next();
            if (row && *row)
                formula = f->getText(0);
        }
        if (items.empty() && !formula)
            return refused(QStringLiteral("源账套没有设置工资计算方法。"));
        // A method nested deeper than the calculation can run says why it
        // is refused (the store would refuse it too, without the reason).
        if (formula)
            if (const QString deep = formula::PayMethodNestingError(*formula); !deep.isEmpty())
                return refused(deep);
        // A false from here leaves told unset, so the user gets the general notice.
        if (!payroll::ReplacePayItemsAndMethod(target, items, formula))
            return false;
        return true;
    };
    common::BeginWait();
    const bool ok = run();
    common::EndWait();
    common::SetStatusText(QString());
    if (ok) {
        common::Ui().beep();
        common::ShowMessageBox(QStringLiteral("引入工资计算方法成功。"), common::MsgStyle::Information, QStringLiteral("信息提示"));
        db::WriteLog(target, QStringLiteral("K006"), 3);
        return true;
    }
    if (!told)
        common::ShowInfo(QStringLiteral("引入工资计算方法不成功。"));
    db::WriteLog(target, QStringLiteral("K006"), 2);
    return false;
}

bool ImportPayrollMethod() {
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    QString path;
    if (!ChooseSourceAccountSet(path, QStringLiteral("引入工资计算方法的源账套")))
        return false;
    if (!ImportPayMethodFromSet(*db, path, true))
        return false;
    // Its columns were the items that went.
    payroll::ClosePayEntryWindow();
    return true;
}

void RegisterPayMethodImport() {
    db::RegisterLogFunctionNames({{"K006", "从其他账套引入工资计算方法"}});
    // The pay item dialog gets the result of the import; the menu command below drops it.
    payroll::SetPayMethodImport([] { return ImportPayrollMethod(); });
    common::RegisterNavigatorCommand({"MAIN", "mnuImpPayMethod", QStringLiteral("从其他账套引入工资核算方法(&P)..."),
                                      [] { ImportPayrollMethod(); }});
}

}  // namespace qb::exchange
