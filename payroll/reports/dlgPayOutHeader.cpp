#include "payroll/reports/dlgPayOutHeader.h"

#include "common/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QPushButton* makeButton(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(u(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

dlgPayOutHeader::dlgPayOutHeader(Db& db, int definition, const QString& entryText, QWidget* parent)
    : QDialog(parent), m_db(db), m_definition(definition) {
    setObjectName(QStringLiteral("dlgPayOutHeader"));
    QString title = entryText;
    if (title.startsWith(u(" .")))
        title = title.mid(2);
    setWindowTitle(title + u("二级表头定义"));
    bool truncated = false;
    if (auto r = m_groups.load(db, definition, &truncated); !r)
        common::ReportError(u("读取二级表头时发生错误。"));
    if (truncated)
        common::ShowInfo(u("工资项目数已超过了系统预设的最大值。"));

    auto* root = new QVBoxLayout(this);
    auto* hint = new QLabel(u("双级表头设计：功能键为[Ctrl+鼠标指针]。按住ctrl键并用鼠标点取需归纳为同类的项目，"
                              "然后录入符合实际意义的项目集名称，单击“完成”后即完成了一个操作循环，也可单击“清除”"
                              "清除当前组设置。"),
                            this);
    hint->setWordWrap(true);
    root->addWidget(hint);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(u("项目集名称："), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("newItemName"));
    nameRow->addWidget(m_name, 1);
    auto* merge = makeButton("btnMerge", "完成", this);
    auto* clear = makeButton("btnMergeCancel", "清除", this);
    nameRow->addWidget(merge);
    nameRow->addWidget(clear);
    root->addLayout(nameRow);
    m_grid = new QTableWidget(2, int(m_groups.columns().size()), this);
    m_grid->setObjectName(QStringLiteral("ldg"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    root->addWidget(m_grid, 1);
    auto* ok = makeButton("btnOK", "确定", this);
    ok->setDefault(true);
    auto* cancel = makeButton("btnCancel", "取消", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    resize(720, 300);
    redraw();

    connect(m_grid, &QTableWidget::cellPressed, this, [this](int, int col) {
        columnPressed(col, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(m_name, &QLineEdit::textEdited, this, [this] { takeName(); });
    connect(merge, &QPushButton::clicked, this, [this] {
        takeName();
        m_groups.complete();
        redraw();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_groups.clear();
        redraw();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* dlgPayOutHeader::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void dlgPayOutHeader::takeName() {
    if (m_groups.current())
        m_groups.setCurrentName(m_name->text());
    redraw();
}

void dlgPayOutHeader::columnPressed(int col, bool ctrl) {
    if (ctrl)
        m_groups.ctrlClick(col);
    else
        m_groups.click(col);
    redraw();
    if (m_groups.current()) {
        m_name->selectAll();
        m_name->setFocus();
    }
}

void dlgPayOutHeader::redraw() {
    m_grid->clearSpans();
    const auto& cols = m_groups.columns();
    const auto current = m_groups.current();
    for (int c = 0; c < int(cols.size()); ++c) {
        QString upper = cols[size_t(c)].upper;
        if (upper.endsWith(QLatin1Char('$')) || upper.endsWith(QLatin1Char('+')))
            upper.chop(1);
        auto* top = new QTableWidgetItem(upper);
        auto* bottom = new QTableWidgetItem(cols[size_t(c)].lower);
        top->setTextAlignment(Qt::AlignCenter);
        bottom->setTextAlignment(Qt::AlignCenter);
        const bool inCurrent = current && c >= current->first && c <= current->second;
        const QColor back = inCurrent ? QColor(255, 255, 192) : QColor(Qt::white);
        top->setBackground(back);
        bottom->setBackground(back);
        m_grid->setItem(0, c, top);
        m_grid->setItem(1, c, bottom);
    }
    for (int c = 0; c < int(cols.size()); ++c) {
        if (cols[size_t(c)].marker == 0) {
            m_grid->setSpan(0, c, 2, 1);
            continue;
        }
        const auto g = m_groups.groupAt(c);
        if (g && g->first == c && g->second > c)
            m_grid->setSpan(0, c, 1, g->second - c + 1);
    }
    const QString name = m_groups.currentName();
    if (m_name->text() != name && !m_name->hasFocus())
        m_name->setText(name);
    else if (!current)
        m_name->clear();
}

bool dlgPayOutHeader::save() {
    takeName();
    if (auto r = m_groups.save(m_db, m_definition); !r) {
        common::ReportError(u("保存二级表头时发生错误。"));
        return false;
    }
    return true;
}

}  // namespace qb::payroll
