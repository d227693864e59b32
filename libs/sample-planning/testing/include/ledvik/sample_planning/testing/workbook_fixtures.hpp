#pragma once
// The small xlsx workbooks of the layout-reading tests, for the programs'
// tests.
#include "ledger_reading/testing/workbook_fixtures.hpp"
