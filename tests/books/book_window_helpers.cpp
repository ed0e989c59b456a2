#include "tests/books/book_window_helpers.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::test {

void PressInNextModal(const char* button, std::function<void(QWidget*)> prepare) {
    QTimer::singleShot(0, [button, prepare = std::move(prepare)] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        if (prepare)
            prepare(w);
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b);
        b->click();
    });
}

bool RecordingPrintHost::print(LedgerGrid& grid, int action) {
    actions.emplace_back(&grid, action);
    titles.push_back(grid.textLineText(1));
    return true;
}

void RecordingPrintHost::preview(LedgerGrid& grid) {
    actions.emplace_back(&grid, PrintAction::Preview);
    titles.push_back(grid.textLineText(1));
}

void RecordingPrintHost::previewPages(LedgerPageSource& source, QWidget*) {
    sheets.clear();
    for (int i = 0; i < source.pageCount(); ++i)
        sheets.push_back(source.page(i).allTexts());
}

}  // namespace qb::test
