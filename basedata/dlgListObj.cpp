#include "basedata/dlgListObj.h"

#include "basedata/WizFind.h"
#include "basedata/lookup_lists.h"
#include "common/form_helpers.h"
#include "platform/sql/db.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace qb::basedata {

namespace {
constexpr int kCodeRole = Qt::UserRole;
constexpr int kDetailRole = Qt::UserRole + 1;
// Classes with more items than this keep the picker loaded between uses.
constexpr int kKeepLoadedAbove = 999;

ItemEditorHook& editorHook() {
    static ItemEditorHook h;
    return h;
}
}  // namespace

void SetItemEditorHook(ItemEditorHook hook) { editorHook() = std::move(hook); }

dlgListObj::dlgListObj(Db& db, QWidget* parent) : QDialog(parent), m_db(db) {
    setObjectName(QStringLiteral("dlgListObj"));
    setWindowTitle(QStringLiteral("核算项目"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabCls"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstObj"));
    m_add = new QPushButton(QStringLiteral("增加(&A)..."), this);
    m_add->setObjectName(QStringLiteral("btnAddObj"));
    m_find = new QPushButton(QStringLiteral("查询向导..."), this);
    m_find->setObjectName(QStringLiteral("btnFind"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_find);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    auto q = db.prepare(
        QStringLiteral("SELECT FClsID, FClsName FROM GLCls WHERE FClsID <> 0 ORDER BY FClsID"));
    const Result<void> classes = q ? q->forEach([&] {
        m_classes.push_back(std::int32_t(q->getInt(0)));
        m_tabs->addTab(q->getText(1).trimmed());
    })
                                   : q.error();
    if (!classes) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        m_classes.clear();
        ReportListReadFailure(classes.error());
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        // A wizard filter belongs to the class it was built for.
        m_filterFrom.clear();
        m_filter = {};
        m_filterText.clear();
        loadClass();
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateOk(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { confirm(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_add, &QPushButton::clicked, this, [this] { btnAddObj_Click(); });
    connect(m_find, &QPushButton::clicked, this, [this] { btnFind_Click(); });
    loadClass();
    common::PrepareForm(this, common::FormFlags::Dialog);
}

void dlgListObj::loadClass() {
    m_list->clear();
    const std::int32_t cls = currClassID();
    const bool wizardFilter = !m_filter.isEmpty();
    QString sql = QStringLiteral("SELECT a.FObjID, a.FObjName, a.FDetail") +
                  (wizardFilter ? m_filterFrom
                                : QStringLiteral(" FROM GLObj a WHERE a.FClsID = %1 ").arg(cls)) +
                  QStringLiteral(" AND a.FObjID <> '*' AND COALESCE(a.FDeleted, 0) = 0");
    Params params;
    // From the voucher window, the typed pattern limits the items of its class.
    if (db::PickerFromVoucher == -1 && cls == db::PickerClassId && !db::PickerPattern.isEmpty()) {
        sql += QStringLiteral(" AND a.FObjName LIKE ?");
        QString like = db::PickerPattern;
        like.replace(QLatin1Char('*'), QLatin1Char('%'));
        params.push_back(Value(like));
    }
    if (wizardFilter) {
        sql += QStringLiteral(" AND ") + BracketWhenOr(m_filter.sql);
        params.insert(params.end(), m_filter.params.begin(), m_filter.params.end());
    }
    sql += QStringLiteral(" ORDER BY a.FObjID");
    int count = 0;
    auto q = m_db.prepare(sql);
    Result<void> read = q.ok() ? Result<void>() : q.error();
    if (q) {
        q->bindAll(params);
        read = q->forEach([&] {
            auto* item = new QListWidgetItem(q->getText(0) + QStringLiteral("  ") + q->getText(1),
                                             m_list);
            item->setData(kCodeRole, q->getText(0));
            item->setData(kDetailRole, q->value(2).toBool());
            ++count;
        });
    }
    if (!read) {
        m_list->clear();
        count = 0;
        ReportListReadFailure(read.error());
    }
    db::UnloadItemPicker = count > kKeepLoadedAbove ? 0 : 1;
    m_add->setEnabled(bool(editorHook()) && cls != 0);
    updateOk();
}

void dlgListObj::setClassID(std::int32_t classId) {
    for (std::size_t i = 0; i < m_classes.size(); ++i)
        if (m_classes[i] == classId) {
            if (m_tabs->currentIndex() == int(i)) return;
            m_tabs->setCurrentIndex(int(i));
            return;
        }
}

std::int32_t dlgListObj::currClassID() const {
    const int i = m_tabs->currentIndex();
    return i >= 0 && i < int(m_classes.size()) ? m_classes[i] : 0;
}

void dlgListObj::setObjectID(const QString& code) {
    m_chosen = code;
    for (int r = 0; r < m_list->count(); ++r)
        if (m_list->item(r)->data(kCodeRole).toString().compare(code, Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(r);
            return;
        }
}

QString dlgListObj::objectID() const { return m_chosen; }

void dlgListObj::setNeedDetailObj(bool detailOnly) {
    m_detailOnly = detailOnly;
    updateOk();
}

void dlgListObj::setOkCaption(const QString& caption) { m_ok->setText(caption); }

void dlgListObj::updateOk() {
    const QListWidgetItem* item = m_list->currentItem();
    m_ok->setEnabled(item && (!m_detailOnly || item->data(kDetailRole).toBool()));
}

void dlgListObj::confirm() {
    if (!m_ok->isEnabled()) return;
    m_chosen = m_list->currentItem()->data(kCodeRole).toString();
    if (m_tag == QLatin1String("SEL")) m_tag = QStringLiteral("OK");
    accept();
}

void dlgListObj::btnAddObj_Click() {
    if (!editorHook()) return;
    const QString added = editorHook()(this, currClassID());
    loadClass();
    if (added.isEmpty()) return;
    setObjectID(added);
    // A new item made while choosing is the choice.
    if (m_tag == QLatin1String("SEL")) {
        m_chosen = added;
        m_tag = QStringLiteral("OK");
    }
}

void dlgListObj::btnFind_Click() {
    const std::int32_t cls = currClassID();
    ItemClassQuery query = ItemClassFields(m_db, cls);
    WizFind wizard(m_db, this);
    wizard.setFields(query.fields);
    wizard.setTableName(query.from);
    wizard.setObjIdField(query.objIdField);
    if (wizard.exec() != QDialog::Accepted) return;
    m_filterFrom = query.from;
    m_filter = wizard.boundWhere();
    m_filterText = BracketWhenOr(wizard.strWhere());
    loadClass();
}

}  // namespace qb::basedata
