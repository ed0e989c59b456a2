#pragma once
// The template editor "模式凭证": a template typed directly, its header
// (name, group, attachments, date, type, frequent flag) and a grid of its
// entry lines, the last row always the empty row for the next line.  It
// checks, saves (one transaction), restores and walks through the stored
// templates by id.

#include "platform/qt_fwd.h"
#include "voucher/templates/template_store.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>

namespace qb {
class DateBox;
class Db;
class EntryGrid;
class IntegerBox;
}  // namespace qb

namespace qb::voucher {

class dlgEditVchTemplate : public QDialog {
    Q_OBJECT
public:
    // Grid columns (1-based, as the grid counts them).
    enum Col {
        ColExp = 1, ColAcct, ColObj, ColTrans, ColCy, ColRate, ColFcyAmt, ColSettleCode, ColSettleNo, ColQty,
        ColPrice, ColDebit, ColCredit, ColCust, ColDept, ColEmpl
    };

    explicit dlgEditVchTemplate(Db& db, QWidget* parent = nullptr);

    // A new template: true with the id of the template last saved or walked
    // to, when there is one.
    static bool ShowNew(Db& db, std::int64_t& id, QWidget* parent = nullptr);
    // A stored template; the id shown last comes back.
    static bool ShowModify(Db& db, std::int64_t& id, QWidget* parent = nullptr);

    // Window state.
    int TemplateEditMode = 0;  // 0 not stored yet, 1 stored
    std::int64_t templateId() const { return m_id; }
    bool changed() const { return m_changed; }

    // The four operations on the window.
    bool CheckTemplate();
    bool SaveTemplate();
    void LoadTemplate(std::int64_t id);
    void ClearTemplate();

    // Commands.
    void newTemplate();
    void save();
    void restore();
    void checkCommand();
    void move(int direction);  // 0 first, 1 previous, 2 next, 3 last
    void insertRows();
    void deleteRows();
    void toggleCurrencyView();
    void lookup();
    // Yes saves, No goes on, Cancel stops; true when the caller may go on.
    bool ConfirmTemplateChanges();
    void UpdateTemplateTools();

    // Controls.
    QLineEdit* txtName = nullptr;
    QComboBox* lstVchGroup = nullptr;
    IntegerBox* txtAttachment = nullptr;
    DateBox* txtdate = nullptr;
    QComboBox* lstType = nullptr;
    QCheckBox* chkDaily = nullptr;
    EntryGrid* Grid = nullptr;
    QToolBar* PicToolBar = nullptr;
    QAction* tool(const QString& key) const;
    bool currencyView() const { return m_cyView; }
    QString currencyList() const { return m_cyList; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void fillLists();
    void SetTemplateChanged();
    TemplateDraft draftFromWindow() const;
    void draftRowsToGrid(const TemplateDraft& draft);
    void showCheckProblems(const QStringList& problems);
    void onGridKey(int& key, Qt::KeyboardModifiers modifiers);
    void onLeaveCell(int row, int col);
    void lookUpItemCode(int row, int col);
    void lookUpBusinessNumber(int row);
    QString caption() const;

    Db& m_db;
    std::int64_t m_id = 0;
    bool m_changed = false;
    bool m_loading = false;
    bool m_checkRan = false;
    bool m_cyView = false;
    bool m_inCyLeave = false;
    QString m_cyList;
    QString m_settleList;
    QMenu* m_menuFile = nullptr;
    QMenu* m_menuEdit = nullptr;
    QMenu* m_menuView = nullptr;
};

}  // namespace qb::voucher
