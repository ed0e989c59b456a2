#pragma once
// dlgGraphSelect (报表分析图形选择框): the graph type and its presentation
// style for the graph of an analysis.  The pies are offered for a structure
// analysis, the bars, line and area for a comparison or trend.  确定 stores
// the choice for (type id, key name, method) in GraphWork and remembers it
// for the next dialog; 取消 changes nothing.
#include "platform/qt_fwd.h"

#include <QDialog>
#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::reports::analysis {

// The last pair loaded or chosen: the dialog preselects it.
struct SelectedGraph {
    int type = 2;
    int style = 2;
};
SelectedGraph& SelectedGraphSettings();

class dlgGraphSelect : public QDialog {
    Q_OBJECT
public:
    // `mode`: "Struct", "Compare" or "Trend".  `type`, `style`: the window's
    // current pair, nullopt when it has none.  The choice is stored for
    // (typeId, key, method).
    dlgGraphSelect(Db& db, const QString& mode, std::optional<int> type, std::optional<int> style, int typeId,
                   const QString& key, int method, QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    std::optional<int> chosenType() const;
    std::optional<int> chosenStyle() const;

    QListWidget* typeList() const { return lstGraphType; }
    QListWidget* styleList() const { return lstGraphStyle; }
    QPushButton* okButton() const { return btnOK; }
    QPushButton* cancelButton() const { return btnCancel; }

    // Shows the dialog modally, or hands it to the installed answerer.
    void run();

private:
    void fillStyles();
    void selectData(QListWidget* list, int value);
    void onOk();

    Db& m_db;
    int m_typeId, m_method;
    QString m_key;
    QString m_tag = QStringLiteral("Cancel");
    QListWidget* lstGraphType = nullptr;
    QListWidget* lstGraphStyle = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

using GraphSelectAnswerer = std::function<void(dlgGraphSelect&)>;
GraphSelectAnswerer SetGraphSelectAnswerer(GraphSelectAnswerer answerer);

}  // namespace qb::reports::analysis
