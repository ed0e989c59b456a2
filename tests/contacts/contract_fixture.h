#pragma once
// What the contract tests share: the contacts fixture with no contract
// named to open, texts and amounts as the tests write them, and a new
// contract saved as the contract document saves one.

#include "contacts/contracts/contract_records.h"
#include "platform/money.h"
#include "tests/contacts/contacts_fixture.h"

#include <QDate>
#include <QString>
#include <vector>

namespace qb::test {

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

inline Money Yuan(double v) {
    return *Money::fromDouble(v);
}

class ContractFixture : public ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        contacts::ContractToOpen() = contacts::ContractKey();
    }
};

// A new contract 合同<id> of the type, signed and begun on `signed_`, with
// its entries, saved through SaveContract.
inline bool SaveNewContract(Db& db, const QString& id, double total, std::vector<contacts::ContractLine> entries,
                            const QString& preparer, int type, const QDate& signed_ = QDate(2024, 1, 10)) {
    contacts::ContractHeader h;
    h.mode = contacts::ContractMode::New;
    h.entriesChanged = true;
    h.FID = id;
    h.FName = QString::fromUtf8("合同") + id;
    h.FTotal = Yuan(total);
    h.FPreparer = preparer;
    h.FTypeID = type;
    h.FDate = signed_;
    h.FAgentDate = signed_;
    contacts::ContractToOpen().number.clear();
    return contacts::SaveContract(db, h, entries);
}

}  // namespace qb::test
