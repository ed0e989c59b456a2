#pragma once
// The company types and preset charts of accounts that the manager database
// ships with, kept as data: the enterprise chart, the small-enterprise chart
// and the chart of the small-enterprise regime (小企业会计制度, type 22,
// whose sets follow that regime), first-level codes of four digits.

#include <span>

namespace qb::admin {

struct PresetAccount {
    const char* code;
    const char* name;
    int group;       // account class: 101 current assets ... 300 equity ... 600 profit and loss
    const char* dc;  // "D" debit, "C" credit
};

struct CompanyTypeData {
    int coType;  // SysCoType.FCoType, from 1
    const char* name;
    int acctLen1, acctLen2;
    const char* cash;
    const char* bank;
    const char* asset;
    const char* depr;
    const char* devalue;  // empty: no impairment account
    const char* earn;
    std::span<const PresetAccount> accounts;
    // The further special accounts of GLPref, as preset codes of `accounts`:
    // receivables, payables, purchases, material cost differences, input
    // and output value-added tax.
    const char* ar;
    const char* ap;
    const char* purchase;
    const char* costDiff;
    const char* purchaseTax;
    const char* saleTax;
};

// The company type of the small-enterprise regime: the wizard finds it by
// this name and seeks its SysCoType row under this code; a set of it gets
// GLPref.FIsDriftVer.
inline constexpr int kSmallEnterpriseSystemType = 22;
inline constexpr char kSmallEnterpriseSystemName[] = "小企业会计制度";

std::span<const CompanyTypeData> PresetCompanyTypes();
// The type of SysCoType.FCoType `coType`; nullptr when none is preset.
const CompanyTypeData* PresetCompanyType(int coType);

}  // namespace qb::admin
