#pragma once
// 固定资产: the asset picker behind common::PickAsset (the assets of a
// period by category), and 固定资产查找: the card finder, which checks a
// code against the cards and the current period and remembers the codes it
// found.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QStringList>

namespace qb {
class Db;
}

namespace qb::assets {

class dlgListAsset : public QDialog {
public:
    // `start`: the code typed so far ("FAView" lists booked assets only);
    // `period`: the period whose balance rows are listed (0 the current state).
    dlgListAsset(Db& db, const QString& start, int period, QWidget* parent = nullptr);

    QComboBox* categories() const { return m_group; }
    QCheckBox* includeNew() const { return m_includeNew; }
    QTreeWidget* assets() const { return m_list; }
    // The code of the chosen row.
    QString chosen() const;

private:
    void fill();

    Db& m_db;
    QString m_start;
    int m_period = 0;
    QComboBox* m_group = nullptr;
    QCheckBox* m_includeNew = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};

class dlgFindInitFA : public QDialog {
public:
    explicit dlgFindInitFA(Db& db, QWidget* parent = nullptr);

    QComboBox* codeList() const { return m_code; }
    // The category of the asset found.
    int foundGroup() const { return m_group; }
    QString foundCode() const;
    void ok();
    // The codes found before (at most 16, the oldest first).
    static QStringList& history();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lookUp();

    Db& m_db;
    QComboBox* m_code = nullptr;
    int m_group = 0;
};

// Installs the picker as common::PickAsset's window (mode: the period).
void RegisterAssetPicker();

}  // namespace qb::assets
