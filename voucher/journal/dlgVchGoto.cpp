/*
 * Finds a voucher by period, group and number, and offers to enter a new one when none turns up.
 * The constructor fills the lists and wires the buttons; onOk() queries GLVch under the preparer
 * filter, checks a hit against the account rights, then sets the tag to OK and accepts. Without a
 * hit, a yes from a user who may add vouchers opens the voucher window through the shared
 * VoucherToOpen, and the tag stays as it was.
 */
#include "voucher/journal/dlgVchGoto.h"

#include "common/form_helpers.h"
#include "voucher/journal/dialog_buttons.h"
#include "admin/rights.h"
#include "common/ui_service.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_lookups.h"

#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb::voucher {

dlgVchGoto::dlgVchGoto(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgVchGoto"));
    setWindowTitle(QStringLiteral("凭证查询"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入欲查询凭证的期间、凭证字和凭证号："), this));
    auto* form = new QFormLayout;
    cmbPeriod = new QComboBox(this);
    cmbPeriod->setEditable(true);
    cmbVchGroup = new QComboBox(this);
    cmbVchGroup->setEditable(true);
    txtVchNum = new QLineEdit(this);
    txtVchNum->setValidator(new QIntValidator(1, 32767, txtVchNum));
    form->addRow(QStringLiteral("期间："), cmbPeriod);
    form->addRow(QStringLiteral("凭证字："), cmbVchGroup);
    form->addRow(QStringLiteral("凭证号："), txtVchNum);
    layout->addLayout(form);
    const auto [ok, cancel] = AddOkCancelRow(this, layout, QStringLiteral("cmdOK"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_tag = QStringLiteral("CANCEL");
        reject();
    });

    if (db::GetPrefOfDatabase(m_db, 40).toBool()) {
        auto q = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup ORDER BY rowid"));
        if (q)
            (void)q->forEach([&] { cmbVchGroup->addItem(q->getText(0)); });
    }
    // Adding the first item to a combo box selects it. Clearing that leaves the group blank, which
    // onOk() takes as any group.
    cmbVchGroup->setCurrentIndex(-1);
    int year = 0;
    const int periods = db::PeriodsInYear(m_db, year);
    for (int p = 1; p <= periods; ++p)
        cmbPeriod->addItem(QString::number(p));
    // Set after the loop, because the first addItem would otherwise replace this text with 1.
    cmbPeriod->setEditText(db::GetPrefOfDatabase(m_db, 6).toText());
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgVchGoto::onOk() {
    const QString group = cmbVchGroup->currentText();
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    QString sql = QStringLiteral("SELECT FGroup FROM GLVch WHERE FPeriod = ? AND FNum = ? AND FEntryID = 0");
    // Values must follow the placeholders: period, number, the group if given, then those of the
    // preparer filter. Text that is no number becomes 0.
    Params params{cmbPeriod->currentText().trimmed().toInt(), txtVchNum->text().trimmed().toInt()};
    if (!group.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND FGroup = ?");
        params.push_back(group);
    }
    // The filter is appended with no joining word, so it must bring its own leading AND or be
    // empty. If groups A and B both hold number 12 in period 3 and the group is blank, the sort
    // and LIMIT 1 pick A.
    sql += preparer.sql + QStringLiteral(" ORDER BY FGroup LIMIT 1");
    params.insert(params.end(), preparer.params.begin(), preparer.params.end());
    auto found = m_db.scalar(sql, params);
    if (found && !found->isMissing()) {
        // With account rights on, a voucher holding an account the user may
        // not use is refused here as the journal hides it and the ledgers
        // refuse to open it; the dialog stays open for another number.
        const QString refused = ForbiddenVoucherText(m_db, int(params[0].toInt()), found->toText(), int(params[1].toInt()));
        if (!refused.isEmpty()) {
            common::ShowInfo(refused);
            return;
        }
        // Writes the group that was found back, so the three fields together name one voucher.
        if (group.trimmed().isEmpty())
            cmbVchGroup->setEditText(found->toText());
        m_tag = QStringLiteral("OK");
        accept();
        return;
    }
    const int answer = common::ShowMessageBox(QStringLiteral("未找到符合条件的凭证,是否新增凭证 ?"),
                                              common::MsgStyle::YesNo | common::MsgStyle::Question |
                                                  common::MsgStyle::DefaultButton2,
                                              QStringLiteral("凭证跳转"));
    if (answer != common::MsgResult::Yes)
        return;
    // A new voucher needs the right to add vouchers, as the window's own
    // 新增 and the entry command do; refused, the dialog stays open.
    constexpr int kRightNew = 4;
    if (!admin::HasAccess(0, 1, kRightNew, true))
        return;
    // Resetting the whole key first keeps values of an earlier voucher out of the new one.
    VoucherToOpen = VoucherKey{};
    VoucherToOpen.mode = VoucherMode::New;
    // Hiding takes the dialog off the screen before the voucher window opens but sets no accepted
    // result, hence the accept() at the end.
    hide();
    ShowVoucher();
    db::WriteLog(m_db, QStringLiteral("F001009"), db::LogState::Succeeded);
    accept();
}

}  // namespace qb::voucher
