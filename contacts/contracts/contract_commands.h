#pragma once
// The contract register's commands: the navigator's 合同类别, 合同初始化,
// 合同输入, 合同查询及兑现 and 合同报表 (group "STM"), the hook through which
// every command opens the contract document, and the scratch table of the
// contract windows.

#include <QString>
#include <functional>

namespace qb::contacts {

// ContractShow in the scratch database (the module's registration).
void RegisterContractScratchTables();
// The navigator's MnuMCTDefine, mnuMCTInit, mnuMCTAddNew, MnuMCTLook and
// MnuMCTRpt.  合同初始化 is shown while the initialisation is open, 合同输入
// once it is over and a document window is installed.
void RegisterContractCommands();

// (3, 0, 2), log "CT01", the type list.
void OpenContractTypes();
// (3, 0, 4), log "CT03001", the document in mode 1.
void OpenNewContract();
// (3, 0, 4); the journal without its filter (log "CT02"), or the open one
// brought forward.
void OpenContractInit();
// One of (3, 0, 8), (3, 0, 16), (3, 0, 32); the filter, then the journal
// (log "CT04"), or the open journal brought forward.
void OpenContractQuery();
// (113, 2 + report, 2); report 0 contract list, 1 execution status, 2
// summary; an open report window is brought forward.
void OpenContractReports(int report);

// The contract document: opens the contract ContractToOpen() names in its
// mode, modally; `atEntries` opens it at its execution entries (the
// journal's 兑现合同).  Installed by the document's module; until then the
// commands that lead to it are not offered.
void SetContractDocumentHook(std::function<void(bool atEntries)> hook);
bool HasContractDocument();
void ShowContractDocument(bool atEntries = false);

// How the open document steps through the journal's contracts: "First",
// "Prev", "Next" or "Last" in; "OK" (ContractToOpen() then names the
// contract), "BOF" or "EOF" out.  Set by the journal while it has the
// document open; empty otherwise.
using ContractNavigator = std::function<QString(const QString& step)>;
void SetContractNavigator(ContractNavigator navigator);
const ContractNavigator& CurrentContractNavigator();

}  // namespace qb::contacts
