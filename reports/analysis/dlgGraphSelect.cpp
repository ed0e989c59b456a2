/*
 * Two linked lists let the user pick a graph type and one of its styles. The constructor fills the
 * types for the given mode, and each change of the type row makes fillStyles read the matching
 * styles from the database, so a type has to be selected before a style can be. Confirming goes
 * through onOk, which saves the choice, updates the pair shared through SelectedGraphSettings and
 * sets the tag the caller reads after run().
 */
#include "reports/analysis/dlgGraphSelect.h"

#include "books/shell/filter_rows.h"
#include "common/dialog_answerer.h"
#include "common/form_helpers.h"
#include "reports/analysis/analysis_store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace qb::reports::analysis {

// One pair serves the whole process. It is built on the first call and returned by reference, so a
// write through it changes what the next dialog preselects.
SelectedGraph& SelectedGraphSettings() {
    static SelectedGraph selected;
    return selected;
}

GraphSelectAnswerer SetGraphSelectAnswerer(GraphSelectAnswerer a) {
    return common::DialogAnswerer<dlgGraphSelect>::install(std::move(a));
}

dlgGraphSelect::dlgGraphSelect(Db& db, const QString& mode, std::optional<int> type, std::optional<int> style,
                               int typeId, const QString& key, int method, QWidget* parent)
    : QDialog(parent), m_db(db), m_typeId(typeId), m_method(method), m_key(key) {
    setObjectName(QStringLiteral("dlgGraphSelect"));
    setWindowTitle(QStringLiteral("报表分析图形选择框"));
    auto* grid = new QGridLayout(this);
    auto* typeLabel = new QLabel(QStringLiteral("图形类型(&T)："), this);
    auto* styleLabel = new QLabel(QStringLiteral("表示方式(&S)："), this);
    lstGraphType = new QListWidget(this);
    lstGraphType->setObjectName(QStringLiteral("lstGraphType"));
    lstGraphStyle = new QListWidget(this);
    lstGraphStyle->setObjectName(QStringLiteral("lstGraphStyle"));
    typeLabel->setBuddy(lstGraphType);
    styleLabel->setBuddy(lstGraphStyle);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(lstGraphType, 1, 0);
    grid->addWidget(lstGraphStyle, 1, 1);
    const books::OkCancelRow buttons = books::MakeOkCancelRow(this, [this] { onOk(); });
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    grid->addLayout(buttons.row, 2, 0, 1, 2);
    // Connected before the type list gets a current row, because the selections below rely on this
    // signal to fill the style list. Without it the style list would be empty when a style is
    // looked up.
    connect(lstGraphType, &QListWidget::currentRowChanged, this, [this] { fillStyles(); });
    connect(lstGraphType, &QListWidget::itemDoubleClicked, this, &dlgGraphSelect::onOk);
    connect(lstGraphStyle, &QListWidget::itemDoubleClicked, this, &dlgGraphSelect::onOk);

    // The types of the method.
    struct Offered {
        int number;
        const char* caption;
    };
    std::vector<Offered> offered;
    if (mode == QLatin1String("Struct")) {
        offered = {{1, "二维饼图"}, {2, "三维饼图"}};
    } else {
        // A pie remembered from a structure graph becomes the bars.
        if (type && *type == 2)
            type = 3;
        offered = {{3, "二维直方图"}, {4, "三维直方图"}, {6, "折线图"}, {8, "面积图"}};
    }
    // The graph number travels as item data because it differs from the row: 6 sits in row 2 of
    // the second set.
    for (const Offered& o : offered) {
        auto* item = new QListWidgetItem(QString::fromUtf8(o.caption), lstGraphType);
        item->setData(Qt::UserRole, o.number);
    }
    if (!type) {
        lstGraphType->setCurrentRow(0);
    } else {
        selectData(lstGraphType, *type);
        if (style)
            selectData(lstGraphStyle, *style);
    }
    // The last pair chosen wins where the lists offer it.
    const SelectedGraph& selected = SelectedGraphSettings();
    // Type goes first, since changing it refills the styles and resets them to the first. With the
    // initial pair 2 and 2, a structure graph moves to 三维饼图 and then looks for style 2; in the
    // other modes type 2 is not offered, so the type stays and only the style is tried.
    selectData(lstGraphType, selected.type);
    selectData(lstGraphStyle, selected.style);
    common::PrepareForm(this, common::FormFlags::Dialog);
    resize(380, 240);
}

// Leaves the current row alone when no item carries the value.
void dlgGraphSelect::selectData(QListWidget* list, int value) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == value) {
            list->setCurrentRow(i);
            return;
        }
}

// When no type is selected or the styles cannot be read, the list stays empty and chosenStyle()
// gives nullopt.
void dlgGraphSelect::fillStyles() {
    lstGraphStyle->clear();
    const auto type = chosenType();
    if (!type)
        return;
    auto styles = GraphStylesOf(m_db, *type);
    if (!styles)
        return;
    for (const GraphStyleEntry& s : *styles) {
        auto* item = new QListWidgetItem(s.name, lstGraphStyle);
        item->setData(Qt::UserRole, s.id);
    }
    if (lstGraphStyle->count() > 0)
        lstGraphStyle->setCurrentRow(0);
}

std::optional<int> dlgGraphSelect::chosenType() const {
    const QListWidgetItem* item = lstGraphType->currentItem();
    return item ? std::optional<int>(item->data(Qt::UserRole).toInt()) : std::nullopt;
}

std::optional<int> dlgGraphSelect::chosenStyle() const {
    const QListWidgetItem* item = lstGraphStyle->currentItem();
    return item ? std::optional<int>(item->data(Qt::UserRole).toInt()) : std::nullopt;
}

void dlgGraphSelect::run() {
    common::DialogAnswerer<dlgGraphSelect>::run(*this);
}

// Reached from the button and from a double click in either list. Without a type the dialog stays
// open.
void dlgGraphSelect::onOk() {
    const auto type = chosenType();
    if (!type)
        return;
    const auto style = chosenStyle();
    // A choice that cannot be stored still draws.
    (void)SaveGraphChoice(m_db, m_typeId, m_key, m_method, *type, style);
    // Without a style the remembered one is kept, while the type is replaced.
    SelectedGraph& selected = SelectedGraphSettings();
    selected.type = *type;
    if (style)
        selected.style = *style;
    // The tag starts as "Cancel", so any other way of closing reports a cancel.
    m_tag = QStringLiteral("OK");
    accept();
}

}  // namespace qb::reports::analysis
