/*
 * Prints or previews one voucher: the job is prepared first, then goes to the pre-printed form if
 * PrepareNotePrint accepts the layout's note type, otherwise to the ordinary print engine.
 */
#include "voucher/entry_print.h"

#include "common/note_print_setup.h"

namespace qb::voucher {

QString EntryNoteType(bool currencyLayout) {
    return currencyLayout ? QStringLiteral("002") : QStringLiteral("001");
}

EntryVoucherPrint::EntryVoucherPrint(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                                     bool currencyLayout)
    : m_db(db), m_currencyLayout(currencyLayout), m_job(db, header, entries, {}) {}

bool EntryVoucherPrint::run(int action, QWidget* parent) {
    // Cleared before prepare can fail, so usedNotePrint does not repeat the last run's answer.
    m_usedNote = false;
    if (!m_job.prepare())
        return false;
    if (common::PrepareNotePrint(m_db, EntryNoteType(m_currencyLayout), false)) {
        m_usedNote = true;
        return m_job.runNotes(action);
    }
    return m_job.run(action, parent);
}

}  // namespace qb::voucher
