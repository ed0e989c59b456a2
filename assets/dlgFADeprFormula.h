#pragma once
// 固定资产折旧计算方法 (dlgFADeprFormula): on which figures an opening
// card's depreciation is computed from the start on, the basis type 0..3,
// and for type 3 the basis figures; and the last-period flag.  The card
// hands its held basis and its own figures in and takes the result back
// when the dialog was confirmed.  The opening card and the change documents
// share it.
//
// 折旧计算方法 ("以入账后某期间变动后折旧要素计算折旧" and the others) is
// the dialog; its checks of type 3 are those of its OK button.

#include "platform/money.h"
#include "platform/qt_fwd.h"

#include <QDialog>
#include <array>

namespace qb {
class AmountBox;
}

namespace qb::assets {

struct DepreciationBasis {
    int type = 2;
    bool deprAll = true;
    Money orgValA, accumDeprA;
    double lifeA = 0, periodsA = 0;
};

// What the dialog reads of the card.
struct BasisCardFigures {
    int method = 1;
    double life = 0;     // life from the entry date (total workload)
    double periods = 0;  // periods depreciated before the start (workload used)
    Money accumDepr;     // accumulated depreciation at the start
    bool useDevalue = false;
    int periodsPerYear = 12;
};

class dlgFADeprFormula : public QDialog {
public:
    dlgFADeprFormula(const DepreciationBasis& basis, const BasisCardFigures& card, QWidget* parent = nullptr);

    // The basis as confirmed; the type stays when no option is chosen.
    DepreciationBasis basis() const;
    QRadioButton* option(int type) const { return m_options[size_t(type)]; }
    AmountBox* orgValBox() const { return m_orgVal; }
    QLineEdit* lifeBox() const { return m_life; }
    AmountBox* accumDeprBox() const { return m_accumDepr; }
    QLineEdit* periodsBox() const { return m_periods; }
    QCheckBox* deprAllBox() const { return m_deprAll; }
    void ok();

private:
    void optionChosen();
    QString lifeCaption() const;

    DepreciationBasis m_basis;
    BasisCardFigures m_card;
    std::array<QRadioButton*, 4> m_options{};
    std::array<QLabel*, 4> m_formulas{};
    AmountBox* m_orgVal = nullptr;
    AmountBox* m_accumDepr = nullptr;
    QLineEdit* m_life = nullptr;
    QLineEdit* m_periods = nullptr;
    QLabel* m_lifeLabel = nullptr;
    QLabel* m_periodsLabel = nullptr;
    QCheckBox* m_deprAll = nullptr;
};

}  // namespace qb::assets
