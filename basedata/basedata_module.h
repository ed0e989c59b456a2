#pragma once
// Base data: the chart of accounts, currencies and exchange rates, auxiliary
// item classes and items, and their list windows.
