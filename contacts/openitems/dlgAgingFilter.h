#pragma once
// dlgAgingFilter (账龄分析表): the account, the cut-off date, the currency
// and the age groups of the aging analysis.  The titles follow the days as
// they are typed; OK checks the account and the groups and hides with the
// tag "OK"; Cancel hides.  The aging window reads it at every build and
// unloads it when it closes.

#include "contacts/openitems/aging.h"
#include "platform/qt_fwd.h"

#include <QDialog>

namespace qb::contacts {

class dlgAgingFilter : public QDialog {
    Q_OBJECT
public:
    explicit dlgAgingFilter(QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // The conditions; nullopt when the groups end in a blank days box
    // before "..." (the build then changes nothing).
    std::optional<AgingFilter> filter() const;
    // The texts of the labels: the cut-off date as the box shows it.
    QString cutoffText() const;

    QLineEdit* txtAcct = nullptr;
    QPushButton* btnLookAcct = nullptr;
    QDateEdit* txtCloseDate = nullptr;
    QComboBox* lstCy = nullptr;
    QLineEdit* txtAgingTitle[kMaxAgingGroups + 1] = {};
    QLineEdit* txtAgingDays[kMaxAgingGroups + 1] = {};
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    void ok();
    // The caption assistance after a key release in a title or days box.
    void recomputeTitles();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accountChanged();

    QString m_tag;
};

}  // namespace qb::contacts
