#pragma once
// The account cell of the entry grid: the account's text (code, name path,
// items) in a read-only box that never takes the focus.  In a row of one
// line the text starts at the code and runs out at the right edge (the
// whole text is the tool tip).  In the taller rows of the currency layout
// the text wraps over every line the row has, so that the item's name
// after the account's shows too.

#include <QLineEdit>
#include <QStringList>

namespace qb::voucher {

class AccountNameBox : public QLineEdit {
public:
    explicit AccountNameBox(QWidget* parent);

    // The lines of the text as they are drawn: one line (the text itself)
    // while the box holds only one, else the wrapped lines that fit.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
};

}  // namespace qb::voucher
