/*
 * Shows and stores the workload figures of the current period. OpenFAWorkVolume checks for a
 * current database and the access right, then logs before and after ShowWorkloadDialog, which runs
 * the dialog only if its constructor got to the end. The constructor reads the assets into
 * m_assets and gives each one a grid row, so grid row i + 1 belongs to m_assets[i]. save collects
 * the typed column in that same order and passes both to StoreWorkloads; only an answer without
 * error or refusal closes the dialog.
 */
#include "assets/dlgFAJob.h"

#include "admin/rights.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/form_helpers.h"
#include "common/widget_helpers.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString number(double v) {
    // Fifteen significant digits keep a typed figure readable: 0.1 prints as 0.1, and 1234567.25
    // prints in full instead of in exponent form.
    return QString::number(v, 'g', 15);
}

}  // namespace

dlgFAJob::dlgFAJob(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgFAJob"));
    setWindowTitle(u("工作量输入"));
    setModal(true);
    auto period = db.scalar("SELECT FCurrPeriod FROM GLPref");
    m_period = period ? int(period->toInt()) : 0;
    auto made = db.scalar("SELECT fDeprMade FROM GLPref");
    const bool depreciated = made && made->toBool();
    if (depreciated && !common::AskYesNo(u("本期已经计提过固定资产折旧，不能再输入工作量，是否要查看工作量数据?"), 1))
        return;
    auto assets = ReadWorkloadAssets(db, m_period);
    if (!assets || assets->empty()) {
        common::ShowInfo(u("没有以工作量法计算折旧的固定资产。"));
        return;
    }
    m_assets = std::move(*assets);

    auto* layout = new QVBoxLayout(this);
    m_grid = new EntryGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    layout->addWidget(m_grid);
    common::BeginWait();
    m_grid->setCols(4);
    m_grid->setRows(int(m_assets.size()));
    m_grid->setColHeading(1, u("固定资产代码"));
    m_grid->setColHeading(2, u("固定资产名称"));
    m_grid->setColHeading(3, u("工作量"));
    m_grid->setColHeading(4, u("工作量单位"));
    m_grid->setColWidth(1, 1500);
    m_grid->setColWidth(2, 2600);
    m_grid->setColWidth(3, 1500);
    m_grid->setColWidth(4, 1200);
    m_grid->setColType(3, EntryCellType::Number);
    m_grid->setColNumberRange(3, -1e12, 1e12, 2, false);
    m_grid->setEnterAction(EntryGrid::EnterAction::Down);
    for (int i = 0; i < int(m_assets.size()); ++i) {
        const WorkloadAsset& a = m_assets[std::size_t(i)];
        // A row without a card stays blank but keeps its place; leaving it out would shift each
        // later row against m_assets.
        if (!a.hasCard)
            continue;
        m_grid->setText(i + 1, 1, a.id);
        m_grid->setText(i + 1, 2, a.name);
        m_grid->setText(i + 1, 4, a.unit);
        m_grid->setText(i + 1, 3, a.job != 0 ? number(a.job) : QString());
    }
    for (int c : {1, 2, 4})
        m_grid->cells().setBlockLock(1, c, m_grid->rows(), c, true);
    if (depreciated)
        m_grid->cells().setBlockLock(1, 3, m_grid->rows(), 3, true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = common::Button(this, "btnOK", u("确定"));
    m_cancel = common::Button(this, "btnCancel", depreciated ? u("关闭") : u("取消"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_ok->setVisible(!depreciated);
    connect(m_ok, &QPushButton::clicked, this, &dlgFAJob::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_grid->setActiveCell(1, 3);
    common::EndWait();
    resize(600, 360);
    m_loaded = true;
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgFAJob::save() {
    // A figure still being typed sits in the cell editor; ending the edit first puts it into the
    // grid, where the loop below reads it.
    if (m_grid->editMode())
        m_grid->endEdit(true);
    std::vector<QString> typed;
    for (int i = 1; i <= m_grid->rows(); ++i)
        typed.push_back(m_grid->text(i, 3));
    common::BeginWait();
    auto stored = StoreWorkloads(m_db, m_period, m_assets, typed);
    common::EndWait();
    if (!stored) {
        common::ReportError(stored.error().text);
        return;
    }
    // The outer result carries an error, the inner optional a refusal; an empty optional means the
    // figures were stored.
    if (*stored) {
        const WorkloadRefusal& r = **stored;
        common::ShowInfo(r.message);
        if (r.row < 0) {
            // Depreciated meanwhile: the sheet shows what is stored, and
            // only shows from now on.
            if (auto assets = ReadWorkloadAssets(m_db, m_period)) {
                for (int i = 0; i < int(m_assets.size()); ++i) {
                    if (!m_assets[std::size_t(i)].hasCard)
                        continue;
                    // Matched by id, so the fresh list need not have the order of m_assets; an
                    // asset gone from it leaves 0 and so an empty cell.
                    double job = 0;
                    for (const WorkloadAsset& a : *assets)
                        if (a.id == m_assets[std::size_t(i)].id)
                            job = a.job;
                    m_grid->setText(i + 1, 3, job != 0 ? number(job) : QString());
                }
            }
            m_grid->cells().setBlockLock(1, 3, m_grid->rows(), 3, true);
            m_ok->setVisible(false);
            m_cancel->setText(u("关闭"));
            return;
        }
        // A refusal may bring a limit, which replaces the typed figure; the dialog stays open and
        // the user has to confirm again. r.row counts from 0 and the grid from 1, so a refused row
        // 4 is shown at 5.
        if (r.limit)
            m_grid->setText(r.row + 1, 3, number(*r.limit));
        m_grid->setActiveCell(r.row + 1, 3);
        m_grid->setFocus();
        return;
    }
    accept();
}

void ShowWorkloadDialog(Db& db) {
    dlgFAJob dialog(db, QApplication::activeWindow());
    if (dialog.loaded())
        dialog.exec();
}

void OpenFAWorkVolume() {
    Db* db = db::CurrentDb();
    if (!db || !admin::HasAccess(2, 0, 2048, true))
        return;
    db::WriteLog(*db, QStringLiteral("H003015"), 1);
    ShowWorkloadDialog(*db);
    // Written also when the dialog ended itself while loading, so the entry with 1 still gets its
    // counterpart.
    db::WriteLog(*db, QStringLiteral("H003015"), 3);
}

}  // namespace qb::assets
