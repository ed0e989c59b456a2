#include "period/posting_run.h"

#include "period/posting_assets.h"
#include "period/posting_plan.h"
#include "period/rate_adjustment.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "voucher/entry_hooks.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/voucher_groups.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qb::period {

namespace {

const QString kLogId = QStringLiteral("F001016");
const QString kCrLf = QStringLiteral("\r\n");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

QString gapText(const PlanEntry& e) {
    QString text = blank(e.group) ? QString() : e.group + u("字");
    return text + u("第") + QString::number(e.number) + u("号凭证的凭证号不连续!");
}

// A voucher's failure: the prepared text, shown after the voucher's name.
struct Refusal {
    QString text;
    bool whole = false;  // shown as it is, not under the voucher's name
};

class Run {
public:
    Run(Db& db, const PostingRequest& request) : m_db(db), m_request(request) {}

    PostingResult run();

private:
    Result<void> prepare();
    Result<int> countSelection();
    // The check pass: false with m_refusal/m_cancelled set, or an error.
    Result<bool> checkPass();
    std::optional<Refusal> checkEntry(const PlanEntry& e, const PlanAccount& a, bool ownItems);
    std::optional<Refusal> continuity(const PlanEntry& e);
    // The gap questions of the Warn rule, asked once the selection has been
    // read to its end: a question never waits while a read of the set is
    // open, which would hold every other workstation's writes back.
    bool askGaps();
    Result<bool> writePass();
    // Inside the write transaction: the selection and the period's voucher
    // numbers hash as they did when the check pass read them.
    Result<bool> unchangedSinceChecked();
    // The set's change marks: commits of other connections, rows this
    // connection changed.  Equal marks before the check pass and inside the
    // write transaction mean no row of the set changed in between.
    struct ChangeMarks {
        std::int64_t otherCommits = 0, ownChanges = 0;
        bool operator==(const ChangeMarks&) const = default;
    };
    Result<ChangeMarks> changeMarks();
    bool cancelled() const { return m_request.cancelRequested && m_request.cancelRequested(); }
    void progress(int value) {
        if (m_request.progress)
            m_request.progress(value, m_maximum);
    }
    // The entries of the run: the period's unposted ones (and of those the
    // filter keeps), voided or not.  `part` narrows them to the lines with
    // amounts, which the index of unposted lines holds and finds without
    // reading the table, or to the voided lines.
    enum class Part { All, Live, Voided };
    QString selectionWhere(Part part = Part::All) const {
        QString where = QStringLiteral("FPeriod = ? AND NOT COALESCE(FPosted, 0)");
        if (part == Part::Live)
            where += QStringLiteral(" AND NOT COALESCE(FDeleted, 0)");
        else if (part == Part::Voided)
            where += QStringLiteral(" AND COALESCE(FDeleted, 0) <> 0");
        if (!m_request.filterSql.trimmed().isEmpty())
            where += QStringLiteral(" AND (%1)").arg(m_request.filterSql);
        return where;
    }
    Params selectionParams() const {
        Params p{m_period};
        p.insert(p.end(), m_request.filterParams.begin(), m_request.filterParams.end());
        return p;
    }

    Db& m_db;
    const PostingRequest& m_request;
    PostingPlan m_plan{m_db};  // the balance movements, one total per row
    PostingTotals m_totals;
    int m_period = 0;
    bool m_checkVch = false, m_symmetry = false, m_checkAccounts = false;
    QSet<QString> m_ruledGroups;          // groups with a range rule (folded)
    QHash<QString, QSet<int>> m_numbers;  // the period's voucher numbers by group (folded)
    int m_selected = 0, m_maximum = 0;
    std::optional<AssetPosting> m_assets;  // the period's fixed-asset change records
    bool m_depreciationVoucher = false;    // an "FD" voucher is among those posted
    std::optional<Refusal> m_refusal;
    PlanEntry m_current;
    bool m_haveCurrent = false;
    bool m_cancelled = false;
    // What the plan and the questions rest on, as the check pass read it.
    QByteArray m_numbersRead, m_selectionRead;
    std::optional<ChangeMarks> m_marksRead;
    bool m_changed = false;  // another workstation wrote since
    std::vector<PlanEntry> m_gapsToAsk;  // first entries of vouchers after a gap
};

const QString kNumbersSql = QStringLiteral("SELECT FGroup, FNum FROM GLVch WHERE FPeriod = ? AND FEntryID = 0 "
                                           "ORDER BY FGroup, FNum");

// The period's voucher numbers as kNumbersSql reads them, hashed from the
// stored bytes (a group's text, a number's eight bytes; Null apart from
// blank); `onRow` gets each row's group and number.
template <typename OnRow>
Result<QByteArray> HashVoucherNumbers(Db& db, int period, OnRow&& onRow) {
    auto q = db.prepare(kNumbersSql);
    if (!q)
        return q.error();
    q->bind(1, period);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::string row;
    auto r = q->forEach([&] {
        const QByteArrayView group = q->getUtf8(0);
        const std::int64_t number = q->getInt(1);
        row.clear();
        row.push_back(q->isNull(0) ? '\0' : '\1');
        const qsizetype size = group.size();
        row.append(reinterpret_cast<const char*>(&size), sizeof size);
        row.append(group.data(), size_t(size));
        row.push_back(q->isNull(1) ? '\0' : '\1');
        row.append(reinterpret_cast<const char*>(&number), sizeof number);
        hash.addData(QByteArrayView(row.data(), qsizetype(row.size())));
        onRow(group, int(number));
    });
    if (!r)
        return r.error();
    return hash.result();
}

Result<Run::ChangeMarks> Run::changeMarks() {
    auto commits = m_db.scalar(QStringLiteral("PRAGMA data_version"));
    if (!commits)
        return commits.error();
    auto own = m_db.scalar(QStringLiteral("SELECT total_changes()"));
    if (!own)
        return own.error();
    return ChangeMarks{commits->toInt(), own->toInt()};
}

Result<void> Run::prepare() {
    // Read before anything the run rests on.
    auto marks = changeMarks();
    if (!marks)
        return marks.error();
    m_marksRead = *marks;
    m_period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    m_checkVch = db::GetPrefOfDatabase(m_db, 41).toBool() && !m_request.ignoreCheckRule;
    m_symmetry = db::GetPrefOfDatabase(m_db, 52).toBool();
    m_checkAccounts = db::GetPrefOfDatabase(m_db, 60).toBool();
    if (auto r = m_plan.load(); !r)
        return r;
    // A group whose range lists are all blank passes its rules whatever the
    // voucher holds: the stored voucher need not be read for it.
    {
        QStringList cols;
        for (int r = 0; r < voucher::kRangeRuleCount; ++r) {
            const QString c = QString::fromUtf8(voucher::RangeColumn(r));
            if (m_db.columnExists("GLVchGroup", c))
                cols << QStringLiteral("TRIM(IFNULL(%1, '')) <> ''").arg(c);
        }
        if (!cols.isEmpty()) {
            auto g = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup WHERE %1").arg(cols.join(" OR ")));
            if (!g)
                return g.error();
            while (true) {
                auto more = g->next();
                if (!more)
                    return more.error();
                if (!*more)
                    break;
                m_ruledGroups.insert(g->getText(0).toUpper());
            }
        }
    }
    QByteArray lastGroup;
    QSet<int>* numbers = nullptr;
    auto read = HashVoucherNumbers(m_db, m_period, [&](QByteArrayView group, int number) {
        if (!numbers || group != lastGroup) {
            lastGroup = group.toByteArray();
            numbers = &m_numbers[QString::fromUtf8(group).toUpper()];
        }
        numbers->insert(number);
    });
    if (!read)
        return read.error();
    m_numbersRead = *read;
    return {};
}

Result<int> Run::countSelection() {
    // In two parts: one count of the whole selection would read every row
    // of the period from the table.
    int count = 0;
    for (Part part : {Part::Live, Part::Voided}) {
        auto v = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVch WHERE ") + selectionWhere(part),
                             selectionParams());
        if (!v)
            return v.error();
        count += int(v->toInt());
    }
    return count;
}

std::optional<Refusal> Run::checkEntry(const PlanEntry& e, const PlanAccount& a, bool ownItems) {
    const QString acct = e.acct;
    const auto n = [&e] { return QString::number(e.entryId + 1); };
    if (a.multiClass && ownItems) {
        if (!a.customer && !blank(e.cust))
            return Refusal{acct + u(" 科目未下设往来单位核算!")};
        if (a.customer && blank(e.cust))
            return Refusal{u("凭证的第") + n() + u("条分录的往来单位代码为空! ")};
        if (!a.department && !blank(e.dept))
            return Refusal{acct + u(" 科目未下设部门核算!")};
        if (a.department && blank(e.dept))
            return Refusal{u("凭证的第") + n() + u("条分录的部门代码为空! ")};
        if (!a.employee && !blank(e.empl))
            return Refusal{acct + u(" 科目未下设职员核算!")};
        if (a.employee && blank(e.empl))
            return Refusal{u("凭证的第") + n() + u("条分录的职员代码为空! ")};
        if (!a.classId && !blank(e.obj))
            return Refusal{acct + u(" 科目未下设核算项目-（") + e.obj + u(")!")};
        if (a.classId && blank(e.obj))
            return Refusal{u("凭证的第") + n() + u("条分录的核算项目-") + QString::number(*a.classId) + u("为空! ")};
    } else if (a.multiClass) {
        struct ClassCheck {
            bool kept;
            std::int64_t cls;
            const char* text;
        };
        const ClassCheck checks[] = {{a.customer, 1, " 科目未下设核算项目客户!"},
                                     {a.department, 2, " 科目未下设核算项目-部门!"},
                                     {a.employee, 3, " 科目未下设核算项目-职员!"}};
        for (const ClassCheck& c : checks) {
            if (c.kept)
                continue;
            auto rows = m_plan.breakdown(e.id, c.cls);
            if (rows && !rows->empty())
                return Refusal{acct + u(c.text)};
        }
        if (!a.classId) {
            auto rows = m_plan.breakdown(e.id, 0);
            if (rows && !rows->empty())
                return Refusal{acct + u(" 科目未下设核算项目-（") + e.obj + u(")!")};
        }
    } else {
        if (!a.classId && e.cls)
            return Refusal{acct + u(" 科目未下设核算项目!")};
        if (a.classId && e.cls.value_or(0) != *a.classId)
            return Refusal{u("核算项目代码不存在!")};
        if (a.classId && blank(e.obj))
            return Refusal{u("凭证的第") + n() + u("条分录的核算项目代码为空! ")};
    }
    return std::nullopt;
}

std::optional<Refusal> Run::continuity(const PlanEntry& e) {
    if (m_request.gapRule == GapRule::Allow || e.entryId != 0 || e.number <= 1)
        return std::nullopt;
    const auto numbers = m_numbers.constFind(e.group.toUpper());
    if (numbers != m_numbers.cend() && numbers->contains(e.number - 1))
        return std::nullopt;
    if (m_request.gapRule == GapRule::Warn) {
        m_gapsToAsk.push_back(e);
        return std::nullopt;
    }
    return Refusal{gapText(e)};
}

bool Run::askGaps() {
    for (const PlanEntry& e : m_gapsToAsk) {
        if (common::AskYesNo(gapText(e) + kCrLf + kCrLf + u("是否继续？"), 1))
            continue;
        m_current = e;
        m_haveCurrent = true;
        m_refusal = Refusal{gapText(e)};
        return false;
    }
    return true;
}

Result<bool> Run::checkPass() {
    const QString columns = PlanEntryColumns(m_db);
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE %2 ORDER BY FPeriod, FGroup, FNum, FEntryID")
                              .arg(columns, selectionWhere()));
    if (!q)
        return q.error();
    q->bindAll(selectionParams());
    common::ErrorPosition = 1;
    int done = 0;
    QString lastGroup;
    int lastNumber = -1;
    QCryptographicHash selection(QCryptographicHash::Sha1);
    PlanEntryReader reader(selection);
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        const PlanEntry e = reader.read(*q);
        m_current = e;
        m_haveCurrent = true;
        // A voided entry is only marked posted (with the others, below).
        if (e.deleted)
            continue;
        if (cancelled()) {
            m_cancelled = true;
            return false;
        }
        progress(++done);
        if (e.module.compare(QStringLiteral("FD"), Qt::CaseInsensitive) == 0)
            m_depreciationVoucher = true;

        const PlanChart& chart = m_plan.chart();
        const int ai = chart.find(e.acct);
        if (ai < 0 || !chart.at(ai).detail) {
            m_refusal = Refusal{e.acct + u(" 科目不是一个明细科目!")};
            return false;
        }
        const PlanAccount& a = chart.at(ai);
        const bool ownItems = m_plan.ownItems(e);
        if (auto r = checkEntry(e, a, ownItems)) {
            m_refusal = r;
            return false;
        }
        common::ErrorPosition = 2;
        // The group and counter-account rules look at the whole voucher:
        // once per voucher is as good as once per entry.
        const bool newVoucher = e.number != lastNumber || e.group.compare(lastGroup, Qt::CaseInsensitive) != 0;
        if (newVoucher) {
            lastGroup = e.group;
            lastNumber = e.number;
            voucher::OffBalanceVoucher = a.group == 600;
            if (m_ruledGroups.contains(e.group.toUpper()) &&
                !voucher::CheckStoredVoucherGroupRules(m_db, m_period, e.group, e.number, true)) {
                m_refusal = Refusal{voucher::PendingMessage};
                return false;
            }
            if (m_checkAccounts &&
                !voucher::CheckStoredVoucherCounterAccounts(m_db, m_period, e.group, e.number, true)) {
                m_refusal = Refusal{voucher::PendingMessage};
                return false;
            }
        }
        if (e.entryId == 0) {
            if (m_checkVch && blank(e.checker)) {
                m_refusal = Refusal{u("凭证未经过审核!")};
                return false;
            }
            ++(a.group == 600 ? m_totals.offTableVouchers : m_totals.inTableVouchers);
        }
        if (a.group == 600) {
            m_totals.offDebit = m_totals.offDebit + e.debit;
            m_totals.offCredit = m_totals.offCredit + e.credit;
        } else {
            m_totals.inDebit = m_totals.inDebit + e.debit;
            m_totals.inCredit = m_totals.inCredit + e.credit;
        }
        if (auto r = continuity(e)) {
            m_refusal = r;
            return false;
        }
        common::ErrorPosition = 3;
        if (!a.missingLevel.isEmpty()) {
            m_refusal = Refusal{u("科目 ") + a.missingLevel + u(" 不存在!")};
            return false;
        }
        if (auto r = m_plan.add(e, ai); !r)
            return r.error();
        ++m_totals.postedEntries;
    }
    m_haveCurrent = false;
    m_selectionRead = selection.result();
    q->reset();
    if (!askGaps())
        return false;
    common::ErrorPosition = 7;
    if (m_symmetry && m_totals.inDebit != m_totals.inCredit) {
        m_refusal = Refusal{u("过账过程中遇到错误：凭证借贷方总额不平衡。可通过账套选项中的有关凭证设置来忽略此错误。"), true};
        return false;
    }
    common::ErrorPosition = 8;
    QString refusal;
    auto assets = m_assets->check(m_depreciationVoucher, refusal);
    if (!assets)
        return assets.error();
    if (*assets == AssetPosting::CheckOutcome::Refused) {
        m_refusal = Refusal{refusal, true};
        return false;
    }
    if (*assets == AssetPosting::CheckOutcome::Declined) {
        m_cancelled = true;
        return false;
    }
    m_totals.changeDocuments = m_assets->changeDocuments();
    return true;
}

Result<bool> Run::unchangedSinceChecked() {
    // Nobody wrote since the check pass began: what it read stands, and
    // reading it again would only give the same hashes.
    auto marks = changeMarks();
    if (!marks)
        return marks.error();
    if (m_marksRead && *marks == *m_marksRead)
        return true;
    auto numbers = HashVoucherNumbers(m_db, m_period, [](QByteArrayView, int) {});
    if (!numbers)
        return numbers.error();
    if (*numbers != m_numbersRead)
        return false;
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE %2 ORDER BY FPeriod, FGroup, FNum, FEntryID")
                              .arg(PlanEntryColumns(m_db), selectionWhere()));
    if (!q)
        return q.error();
    q->bindAll(selectionParams());
    QCryptographicHash selection(QCryptographicHash::Sha1);
    PlanEntryReader reader(selection);
    if (auto r = q->forEach([&] { reader.hash(*q); }); !r)
        return r.error();
    return selection.result() == m_selectionRead;
}

Result<bool> Run::writePass() {
    WriteTransaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    // The key lock keeps other postings and saves out, but a check, an
    // uncheck, a void or a deletion of another workstation may have come
    // while the gap question or an asset question was open.
    auto unchanged = unchangedSinceChecked();
    if (!unchanged)
        return unchanged.error();
    if (!*unchanged) {
        m_changed = true;
        return false;
    }
    int written = 0;
    const int every = 2000;
    auto tick = [&]() {
        if (++written % every == 0) {
            progress(m_maximum);
            if (cancelled()) {
                m_cancelled = true;
                return false;
            }
        }
        return true;
    };

    auto rows = m_plan.write(m_period, 1, tick);
    if (!rows)
        return rows.error();
    if (!*rows)
        return false;

    common::ErrorPosition = 6;
    // A voided adjustment voucher marked posted can be neither restored nor
    // deleted any more: its rates go back now.
    if (auto r = GiveBackRatesOfSealedAdjustments(m_db, selectionWhere(Part::Voided), selectionParams()); !r)
        return r.error();
    // Every selected entry at once: those with amounts get the poster,
    // voided ones only the mark.  The key lock kept the selection as read.
    auto marked = m_db.exec(QStringLiteral("UPDATE GLVch SET FPosted = 1, FPoster = CASE WHEN IFNULL(FDeleted, 0) "
                                           "<> 0 THEN FPoster ELSE ? END WHERE ") +
                                selectionWhere(),
                            [&] {
                                Params p{common::CurrentSession.userName};
                                Params s = selectionParams();
                                p.insert(p.end(), s.begin(), s.end());
                                return p;
                            }());
    if (!marked)
        return marked.error();
    if (*marked != m_selected)
        return Error::data(u("凭证在过账期间被修改。"));

    auto assets = m_assets->write(m_depreciationVoucher, common::CurrentSession.userName, [&] {
        progress(m_maximum);
        return !cancelled();
    });
    if (!assets)
        return assets.error();
    if (!*assets) {
        m_cancelled = true;
        return false;
    }
    if (cancelled()) {
        m_cancelled = true;
        return false;
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

PostingResult Run::run() {
    PostingResult result;
    common::ErrorPosition = 0;
    db::WriteLog(m_db, kLogId, 1);
    admin::KeyLockGuard lock(true);
    if (!lock) {
        db::WriteLog(m_db, kLogId, 4);
        result.outcome = PostingOutcome::LockRefused;
        return result;
    }
    ClearCurrentError();
    auto fail = [&](const QString& text) {
        common::ReportError(text);
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::Failed;
        return result;
    };
    auto failDb = [&](const Error& error) {
        SetCurrentError(error);
        QString text = u("过账过程中遇到错误，过账失败。");
        if (!blank(error.text))
            text += u("（") + error.text + u("）");
        return fail(text);
    };

    common::Ui().setWaitCursor(true);
    auto ready = prepare();
    auto count = ready ? countSelection() : Result<int>(ready.error());
    common::Ui().setWaitCursor(false);
    if (!count)
        return failDb(count.error());
    m_selected = *count;
    m_assets.emplace(m_db, m_period);
    auto records = m_assets->load();
    if (!records)
        return failDb(records.error());
    if (m_selected == 0 && *records == 0) {
        common::ShowInfo(u("没有需要过账的凭证。"));
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::NothingToPost;
        return result;
    }
    m_maximum = m_selected + *records;
    progress(0);

    auto checked = checkPass();
    if (!checked)
        return failDb(checked.error());
    if (!*checked) {
        if (m_refusal) {
            QString text = m_refusal->text;
            if (!m_refusal->whole) {
                const QString group = blank(m_current.group) ? QString() : m_current.group + u("字");
                text = m_haveCurrent ? QString(group + u("第") + QString::number(m_current.number) +
                                               u("号凭证有错误：") + text)
                                     : QString(u("记账凭证中有错误：") + text);
            }
            return fail(text);
        }
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::Cancelled;
        return result;
    }

    auto written = writePass();
    if (!written)
        return failDb(written.error());
    if (m_changed)
        return fail(QString::fromUtf8(admin::kChangedMeanwhileText));
    if (!*written) {
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::Cancelled;
        return result;
    }
    progress(m_maximum);
    // Open voucher and asset windows show the posted state.
    for (const char* tag : {"VchEntry", "VchView", "FAEntry", "FAView"})
        common::RefreshWindowByTag(QString::fromLatin1(tag));
    db::WriteLog(m_db, kLogId, 3);
    result.outcome = PostingOutcome::Posted;
    result.totals = m_totals;
    result.summary = PostingSummaryText(m_totals);
    return result;
}

}  // namespace

QString FormatPostingAmount(Money amount) {
    // Half away from zero to cents.
    const std::int64_t raw = amount.raw();
    const std::int64_t cents = (raw >= 0 ? raw + 50 : raw - 50) / 100;
    const std::int64_t a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString PostingSummaryText(const PostingTotals& t) {
    QStringList lines{u("过账完成！"), QString()};
    if (t.inTableVouchers + t.offTableVouchers > 0) {
        lines << u("共有 ") + QString::number(t.inTableVouchers) + u(" 张表内记账凭证")
              << u("和   ") + QString::number(t.offTableVouchers) + u(" 张表外记账凭证")
              << u("表内借方金额合计：") + FormatPostingAmount(t.inDebit)
              << u("表内贷方金额合计：") + FormatPostingAmount(t.inCredit)
              << u("表外借方金额合计：") + FormatPostingAmount(t.offDebit)
              << u("表外贷方金额合计：") + FormatPostingAmount(t.offCredit) << QString();
    }
    if (t.changeDocuments > 0)
        lines << u("固定资产变动资料共 ") + QString::number(t.changeDocuments) + u(" 张");
    return lines.join(kCrLf);
}

PostingResult RunPosting(Db& db, const PostingRequest& request) {
    try {
        Run run(db, request);
        return run.run();
    } catch (const std::exception& e) {
        common::ReportError(u("过账过程中遇到错误，过账失败。（") + QString::fromUtf8(e.what()) + u("）"));
        db::WriteLog(db, kLogId, 2);
        return {};
    }
}

void AutoPost(Db& db) {
    if (db::GetPrefOfDatabase(db, 41).toBool())
        return;
    if (!db::GetOption(QStringLiteral("GL_AutoPost")).toBool())
        return;
    RunPosting(db, PostingRequest{});
}

}  // namespace qb::period

namespace qb::period {

void RegisterPostingModule() {
    RegisterPeriodLogNames();
    voucher::EntryWindowHooks hooks = voucher::EntryHooks();
    hooks.posting = [](Db& db) { AutoPost(db); };
    voucher::SetEntryWindowHooks(hooks);
}

}  // namespace qb::period
