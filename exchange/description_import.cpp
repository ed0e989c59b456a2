/*
 * Copies the voucher descriptions of another account set into the open one. StartDescriptionImport
 * and ImportDescriptionsFromMenu ask for a source, detect its version number and hand it to one of
 * three readers. The readers for DOS and first-version sets collect plain texts and pass them to
 * ImportAsNewGroup, while ImportDescriptionsFromSet merges whole groups by name. A source is read
 * and checked in full before the first insert, and the inserts share one transaction, so a failure
 * leaves no part of a library behind.
 */
#include "exchange/description_import.h"

#include "admin/account_set_version.h"
#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/messages.h"
#include "common/product.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "db/schema/rights_catalogue.h"
#include "exchange/consolidation_items.h"
#include "exchange/file_text.h"
#include "exchange/source_set.h"
#include "common/text_helpers.h"
#include "platform/dbf/dbf_table.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "exchange/report_import.h"
#include "reports/report_dialogs.h"
#include "voucher/descriptions/description_store.h"
#include "voucher/descriptions/dlgFindExp.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <functional>
#include <vector>

namespace qb::exchange {

namespace {

// Returns a reference to the one stored function, so SetSourceSetChooser can assign through it.
// Until then it is Qt's file dialog, which gives an empty string when cancelled.
SourceSetChooser& chooser() {
    static SourceSetChooser c = [](const QString& title) {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(),
                                            QStringLiteral("账套文件 (*.AIS *.ais);;所有文件 (*)"));
    };
    return c;
}

struct SourceGroup {
    qint64 id = 0;
    QString name;
};

// Ends an import that adds nothing. The importers log state 1 at the start, 3 on success, and 2 or
// 4 on failure; 4 stands for a blank path and, in ImportDescriptionsFromSet, for a source that
// cannot be opened.
void fail(Db& db, int state) {
    common::Ui().setStatusText(QString());
    db::WriteLog(db, QStringLiteral("K005"), state);
}

// What the library's columns hold at most, as the description list keeps
// it; a longer text or group name refuses the library ("" when it may come).
QString TooLong(const QString& text, int bytes, const char* what) {
    // The limit is in bytes as ByteLen counts them, not in characters, and a text of exactly that
    // length still passes. The message quotes at most the first 20 characters.
    if (ByteLen(text) <= bytes)
        return QString();
    return common::WrapText(QStringLiteral("源账套的%1“%2”超过了%3个字节，没有引入任何摘要。")
                                .arg(QString::fromUtf8(what), text.left(20) + (text.size() > 20 ? QStringLiteral("…") : QString()))
                                .arg(bytes),
                            34);
}

// The DOS and first-version libraries: every text, in the source's order,
// into one new group named prefix + "0001" upwards.
bool ImportAsNewGroup(Db& target, const QString& prefix, const std::vector<QString>& texts, QString& groupName) {
    if (texts.empty()) {
        common::ShowInfo(QStringLiteral("源账套摘要库为空。"));
        fail(target, 2);
        return false;
    }
    common::WaitScope wait;
    // Leaving the function without the commit below rolls everything back, so a new group cannot
    // remain without its texts.
    WriteTransaction t(target);
    bool ok = t.active();
    QString name;
    // Takes the first free number: with DOS_0001 and DOS_0002 present the name becomes DOS_0003.
    // 9998 is the last number tried; at 9999 the import gives up. A failed query clears ok, which
    // also ends the loop.
    for (int n = 1; ok; ++n) {
        if (n >= 9999) {
            common::ShowInfo(common::WrapText(QStringLiteral("您引入的摘要类别太多，本次引入不成功。"), 34));
            fail(target, 2);
            return false;
        }
        name = prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        auto taken = target.scalar(QStringLiteral("SELECT COUNT(*) FROM GLExpGroup WHERE FExpGroupName = ?"), {name});
        ok = taken.ok();
        if (ok && taken->toInt() == 0)
            break;
    }
    qint64 id = 0;
    if (ok) {
        ok = target.exec(QStringLiteral("INSERT INTO GLExpGroup (FExpGroupName) VALUES (?)"), {name}).ok();
        // Read straight after the group's insert, because the inserts into GLExp below change the
        // last inserted id.
        id = target.lastInsertId();
    }
    if (ok) {
        // One prepared statement serves all texts; the reset in the loop is needed before it takes
        // the next pair of values. Empty and repeated texts are inserted like the others.
        auto insert = target.prepare(QStringLiteral("INSERT INTO GLExp (FExp, FExpGroupID) VALUES (?, ?)"));
        ok = insert.ok();
        for (const QString& text : texts) {
            if (!ok)
                break;
            insert->reset();
            insert->bindAll({text, id});
            ok = insert->exec().ok();
        }
    }
    if (ok)
        ok = t.commit().ok();
    common::Ui().setStatusText(QString());
    if (!ok) {
        common::ReportError(QStringLiteral("引入摘要过程中遇到错误。"));
        db::WriteLog(target, QStringLiteral("K005"), 2);
        return false;
    }
    // The caller's name is set only after the commit, so on failure it keeps what it held before.
    groupName = name;
    common::Ui().beep();
    common::ShowMessageBox(common::WrapText(QStringLiteral("引入摘要成功。摘要类别为：") + name, 34),
                           common::MsgStyle::Information, QStringLiteral("信息提示"));
    db::WriteLog(target, QStringLiteral("K005"), 3);
    return true;
}

}  // namespace

// Replaces the file dialog behind ChooseSourceSet, for instance with a function that returns a
// fixed path.
void SetSourceSetChooser(SourceSetChooser c) { chooser() = std::move(c); }

QString ChooseSourceSet(const QString& title) { return chooser()(title); }

// Reads groups and descriptions into memory, checks their lengths, then adds them to the target. A
// group whose name exists there is reused and a new one is created otherwise. Returns false when
// nothing was added, even if no error occurred.
bool ImportDescriptionsFromSet(Db& target, const QString& sourcePath) {
    db::WriteLog(target, QStringLiteral("K005"), 1);
    common::Ui().setStatusText(QStringLiteral("正在引入摘要..."));
    if (sourcePath.trimmed().isEmpty()) {
        fail(target, 4);
        return false;
    }
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto source = Db::open(sourcePath, options);
    if (!source) {
        common::ReportError(source.error().text);
        fail(target, 4);
        return false;
    }
    Db& src = **source;
    std::vector<SourceGroup> groups;
    std::vector<std::pair<qint64, QString>> descriptions;  // group id, text
    // A source that cannot be read whole gives nothing: never a part of its
    // library reported as the whole.
    auto read = [&](const QString& sql, const std::function<void(const Query&)>& row) -> Result<void> {
        auto q = src.prepare(sql);
        if (!q)
            return q.error();
        return q->forEach([&] { row(*q); });
    };
    // A missing table is no error: its list just stays empty. A failed read of the groups skips
    // that of the descriptions, so the error kept is the first one.
    Result<void> readOk;
    if (src.tableExists(QStringLiteral("GLExpGroup")))
        readOk = read(QStringLiteral("SELECT FExpGroupID, FExpGroupName FROM GLExpGroup ORDER BY FExpGroupName, FExpGroupID"),
                      [&](const Query& q) { groups.push_back({q.getInt(0), q.getText(1).trimmed()}); });
    if (readOk && src.tableExists(QStringLiteral("GLExp")))
        readOk = read(QStringLiteral("SELECT FExpGroupID, FExp FROM GLExp ORDER BY FExpID"),
                      [&](const Query& q) { descriptions.emplace_back(q.getInt(0), q.getText(1)); });
    if (!readOk) {
        SetCurrentError(readOk.error());
        common::ReportError(common::WrapText(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。"), 34));
        fail(target, 2);
        return false;
    }
    // Keeps the first text that is too long, groups before descriptions, and refuses the whole
    // library for it before anything is written.
    QString tooLong;
    for (const SourceGroup& g : groups)
        if (tooLong.isEmpty())
            tooLong = TooLong(g.name, voucher::kDescriptionGroupBytes, "摘要类别");
    for (const auto& d : descriptions)
        if (tooLong.isEmpty())
            tooLong = TooLong(d.second, voucher::kDescriptionBytes, "摘要");
    if (!tooLong.isEmpty()) {
        common::ShowInfo(tooLong);
        fail(target, 2);
        return false;
    }
    // Descriptions without any group get past this test; they are counted as left behind further
    // down and end in the message that nothing was imported.
    if (groups.empty() && descriptions.empty()) {
        common::ShowInfo(QStringLiteral("源账套摘要库为空。"));
        fail(target, 2);
        return false;
    }
    common::Ui().setWaitCursor(true);
    bool ok = true;
    // Both counts follow the inserts and decide whether there is anything to commit. The block
    // after them ends the transaction before the messages and the log entry that follow it.
    int groupsAdded = 0, copied = 0;
    {
        WriteTransaction t(target);
        ok = t.active();
        for (const SourceGroup& g : groups) {
            if (!ok)
                break;
            // Looked up inside the transaction, so a second source group of the same name finds
            // the one just inserted: groups 3 and 7 of equal name end up as one, with the
            // descriptions of both. Among equal names in the target the lowest id is taken.
            auto existing =
                target.scalar(QStringLiteral("SELECT FExpGroupID FROM GLExpGroup WHERE FExpGroupName = ? "
                                             "ORDER BY FExpGroupID LIMIT 1"),
                              {g.name});
            // An error result means the query failed and stops the import; a missing value, tested
            // next, means only that the group is not there yet.
            if (!existing) {
                ok = false;
                break;
            }
            qint64 id = 0;
            if (existing->isMissing()) {
                ok = target.exec(QStringLiteral("INSERT INTO GLExpGroup (FExpGroupName) VALUES (?)"), {g.name}).ok();
                id = target.lastInsertId();
                groupsAdded += ok ? 1 : 0;
            } else {
                id = existing->toInt();
            }
            // Descriptions whose group the source does not know stay behind.
            for (const auto& [group, text] : descriptions) {
                // The whole list is scanned once per group, which keeps each group's texts in the
                // source's FExpID order. A text is inserted without looking for an equal one
                // already in the group.
                if (group != g.id || !ok)
                    continue;
                ok = target.exec(QStringLiteral("INSERT INTO GLExp (FExp, FExpGroupID) VALUES (?, ?)"), {text, id})
                         .ok();
                copied += ok ? 1 : 0;
            }
        }
        // Nothing arriving leaves nothing to commit (the transaction rolls
        // back as it goes).
        if (ok && (groupsAdded > 0 || copied > 0))
            ok = t.commit().ok();
    }
    common::Ui().setWaitCursor(false);
    common::Ui().setStatusText(QString());
    // With 10 descriptions read and 8 copied, 2 had a group id that no source group carries. The
    // figure is shown only when no insert failed.
    const int left = int(descriptions.size()) - copied;
    const QString leftText =
        left > 0 ? QStringLiteral("源账套中有 %1 条摘要不属于任何摘要类别，没有引入。").arg(left) : QString();
    if (ok && groupsAdded == 0 && copied == 0) {
        // Every group is here already and no description belongs to one.
        common::ShowInfo(common::WrapText(QStringLiteral("没有引入任何摘要。") + leftText, 34));
        db::WriteLog(target, QStringLiteral("K005"), 2);
        return false;
    }
    if (!ok) {
        common::ReportError(QStringLiteral("引入摘要过程中遇到错误。"));
        db::WriteLog(target, QStringLiteral("K005"), 2);
        return false;
    }
    common::Ui().beep();
    common::ShowMessageBox(QStringLiteral("引入摘要成功。\r\n") +
                               common::WrapText(QStringLiteral("新增摘要类别 %1 个，引入摘要 %2 条。").arg(groupsAdded).arg(copied) +
                                                    leftText,
                                                34),
                           common::MsgStyle::Information, QStringLiteral("信息提示"));
    db::WriteLog(target, QStringLiteral("K005"), 3);
    return true;
}

// Collects the undeleted records of the folder's description table and hands them to
// ImportAsNewGroup. One bad record refuses the whole library, since the target is not touched
// before the loop is through.
bool ImportDescriptionsFromDos(Db& target, const QString& folder, QString& groupName) {
    db::WriteLog(target, QStringLiteral("K005"), 1);
    common::Ui().setStatusText(QStringLiteral("正在引入摘要..."));
    if (folder.trimmed().isEmpty()) {
        fail(target, 4);
        return false;
    }
    // GLEXP.DBF in any letter case.
    QString file;
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        if (f.compare(QStringLiteral("GLEXP.DBF"), Qt::CaseInsensitive) == 0)
            file = QDir(folder).filePath(f);
    std::vector<QString> texts;
    // Without such a file texts stays empty, and ImportAsNewGroup reports an empty library and
    // logs the failure.
    if (!file.isEmpty()) {
        auto table = dbf::DbfTable::open(file);
        if (!table) {
            common::ReportError(common::WrapText(table.error().text, 34));
            fail(target, 2);
            return false;
        }
        if (!(*table)->hasField(QStringLiteral("FExp"))) {
            common::ShowInfo(common::WrapText(file + QStringLiteral("：没有字段 FExp，不能引入摘要。"), 34));
            fail(target, 2);
            return false;
        }
        const dbf::DbfTable& t = **table;
        // Every text as it reads (the header's count was checked against
        // the file's size at opening).
        for (int i = 0; i < t.recordCount(); ++i) {
            // Deleted records are skipped but still counted, so the number in the message below is
            // the record's position in the file.
            if (t.isDeleted(i))
                continue;
            // No value means the field's bytes are not valid text. The problem is then not empty
            // and the loop returns, so text is dereferenced below only when it holds a value.
            const std::optional<QString> text = CheckedDbfText(t, i, QStringLiteral("FExp"));
            QString problem = text ? TooLong(*text, voucher::kDescriptionBytes, "摘要")
                                   : common::WrapText(file + QStringLiteral("：第 %1 条记录的摘要不是有效的文本，没有引入任何摘要。")
                                                                 .arg(i + 1),
                                                      34);
            if (!problem.isEmpty()) {
                common::ShowInfo(problem);
                fail(target, 2);
                return false;
            }
            texts.push_back(*text);
        }
    }
    return ImportAsNewGroup(target, QStringLiteral("DOS_"), texts, groupName);
}

// Reads the first-version library in its key order, checks every text, and passes the list to
// ImportAsNewGroup. Unlike ImportDescriptionsFromSet, it logs state 2 for a source that cannot be
// opened.
bool ImportDescriptionsFromWinV1(Db& target, const QString& sourcePath, QString& groupName) {
    db::WriteLog(target, QStringLiteral("K005"), 1);
    common::Ui().setStatusText(QStringLiteral("正在引入摘要..."));
    if (sourcePath.trimmed().isEmpty()) {
        fail(target, 4);
        return false;
    }
    // Shared exit for a source that cannot be opened or read: it reports, logs and returns false,
    // so callers can return its result directly.
    auto unreadable = [&](const QString& why) {
        common::ReportError(common::WrapText(sourcePath + QStringLiteral("：账套不存在，或者它是一个错误的账套文件。"), 34) +
                            (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why));
        fail(target, 2);
        return false;
    };
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto source = Db::open(sourcePath, options);
    if (!source)
        return unreadable(source.error().text);
    Db& src = **source;
    if (!src.tableExists(QStringLiteral("GLEXP")) || !src.columnExists(QStringLiteral("GLEXP"), QStringLiteral("FExp")))
        return unreadable(QStringLiteral("没有摘要表 GLEXP。"));
    // The table's own key order (its rows as they were entered without one).
    QStringList key;
    // Column names cannot be bound as parameters, so they are quoted into the SQL with inner
    // quotes doubled: a"b becomes "a""b". SQLite allows a table without rowid only if it has a
    // primary key, so rowid can stand in when the key is empty.
    if (auto info = src.prepare(QStringLiteral("SELECT name FROM pragma_table_info('GLEXP') WHERE pk > 0 ORDER BY pk")))
        (void)info->forEach([&] { key << QLatin1Char('"') + info->getText(0).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); });
    auto q = src.prepare(QStringLiteral("SELECT FExp FROM GLEXP ORDER BY ") +
                         (key.isEmpty() ? QStringLiteral("rowid") : key.join(QStringLiteral(", "))));
    if (!q)
        return unreadable(q.error().text);
    std::vector<QString> texts;
    QString problem;
    // The callback cannot end the iteration, so once a problem is found the remaining rows are
    // passed over and the first message stays.
    auto read = q->forEach([&] {
        if (!problem.isEmpty())
            return;
        const Value v = q->value(0);
        // SQLite can store a blob in a text column. Each earlier row added one entry to texts, so
        // its size plus one is the position of this row.
        if (v.type() == Value::Type::Blob) {
            problem = common::WrapText(sourcePath + QStringLiteral("：第 %1 条摘要不是有效的文本，没有引入任何摘要。")
                                                       .arg(texts.size() + 1),
                                       34);
            return;
        }
        const QString text = v.isMissing() ? QString() : v.toText();  // a Null text arrives empty
        problem = TooLong(text, voucher::kDescriptionBytes, "摘要");
        texts.push_back(text);
    });
    // A read error is reported ahead of a problem found in a text, because the rows were then not
    // all seen.
    if (!read)
        return unreadable(read.error().text);
    if (!problem.isEmpty()) {
        common::ShowInfo(problem);
        fail(target, 2);
        return false;
    }
    return ImportAsNewGroup(target, QStringLiteral("Win10_"), texts, groupName);
}

// Runs behind the description list's import hook. groupName is set only by the two importers that
// create a new group; after ImportDescriptionsFromSet it is unchanged even when the result is
// true.
bool StartDescriptionImport(QString& groupName) {
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    QString chosen;
    if (!ChooseSourceAccountSet(chosen, QStringLiteral("引入摘要的源账套")))
        return false;
    // Detection gets a copy of the path. The DOS import takes that copy as its folder, while the
    // other two open the chosen path itself.
    QString probe = chosen;
    const int version = admin::DetectAccountSetVersion(probe);
    // The number decides the reader: 1 to 255 goes to DOS, 256 to 511 to the first version, and
    // 512 to 800, 1024 and 1280 to the merge by group. Others, such as 900 or 0, are refused with
    // a message.
    if (version >= 1 && version <= 255)
        return ImportDescriptionsFromDos(*db, probe, groupName);
    if ((version >= 512 && version <= 800) || version == 1024 || version == 1280)
        return ImportDescriptionsFromSet(*db, chosen);
    if (version >= 256 && version <= 511)
        return ImportDescriptionsFromWinV1(*db, chosen, groupName);
    common::ShowInfo(common::WrapText(chosen + QStringLiteral("不是一个") + admin::ProductTitle() + QStringLiteral("的账套文件。"), 34));
    return false;
}

// The menu's way to the same importers. The right is checked before the source is asked for, and
// the new group's name is dropped, since the importers show it themselves.
bool ImportDescriptionsFromMenu() {
    Db* db = db::CurrentDb();
    if (!db)
        return false;
    // The right of the description list's own import (maintaining the
    // library): the menu adds to the same library.
    if (!admin::HasAccess(90, 0, 64, true))
        return false;
    QString chosen;
    if (!ChooseSourceAccountSet(chosen, QStringLiteral("引入摘要的源账套")))
        return false;
    QString probe = chosen;
    const int version = admin::DetectAccountSetVersion(probe);
    QString groupName;
    // Narrower than StartDescriptionImport: only 48, 64 and 256 reach the older readers here, so a
    // set detected as 300 is refused from the menu but accepted there.
    if (version == 48 || version == 64)
        return ImportDescriptionsFromDos(*db, probe, groupName);
    if (version == 256)
        return ImportDescriptionsFromWinV1(*db, chosen, groupName);
    if ((version >= 512 && version <= 800) || version == 1024 || version == 1280)
        return ImportDescriptionsFromSet(*db, chosen);
    common::ShowInfo(common::WrapText(chosen + QStringLiteral("不是一个" QB_PRODUCT_NAME "的账套文件。"), 34));
    return false;
}

// Gives the log function code K005 its name and installs the import hooks of the voucher and
// reports modules, which can thus start an import through a function set from here.
void RegisterExchangeModule() {
    db::RegisterLogFunctionNames({{"K005", "从其他账套引入摘要"}});
    voucher::SetDescriptionImportHook([](QString& name) { return StartDescriptionImport(name); });
    reports::SetReportImportHook([] { return StartReportImport(); });
    RegisterConsolidationItems();
}

}  // namespace qb::exchange
