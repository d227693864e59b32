// The two accepted sources the comparison and explanation journeys in
// Chromium open, built by the import screens' own builders from small
// fixture workbooks and checked in beside the browser tests. Rewrite them
// with LEDVIK_WRITE_GENERATED=1 after a deliberate change.

import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { buildClientCandidate, buildPriorCandidate, readOpeningWorkbook, type CandidateChoices, type ImportSelection } from '@ledvik/ui-shared/opening-balance';
import { row, workbookBytes } from '../../../../../ui/shared/src/opening-balance/workbookFixture';

const FILE = new URL('../../../../../tests/browser/fixtures/opening-balance-compare-sources.json', import.meta.url);
const DATE = '2024-02-29';
const CHOICES: CandidateChoices = { basename: 'tb.xlsx', scope: 'completeLedger', profitRepresentation: 'nominalAccounts', closingBasis: 'unclosed' };

const selection = (role: ImportSelection['role'], provider: ImportSelection['provider']): ImportSelection => ({
  role,
  provider,
  sheetName: 'TB',
  balanceDate: DATE,
  reportDate: null,
  headerRow: 1,
  firstDataRow: 2,
  codeColumn: 1,
  descriptionColumn: 2,
  combinedColumn: null,
  signedBalanceColumn: 3,
  debitColumn: null,
  creditColumn: null,
  blankAsZero: false,
  dashAsZero: false,
  confirmed: true,
});

const HEADINGS = ['Account', 'Description', 'Balance 29 Feb 2024', 'Type'];

// Differences, audited less client: Bank 100, Trade creditors -60, Prepaid rent 80 against
// Accrued wages -80 and Staff advances 45 against Sundry accruals -45 (two exact offsets),
// Sales -100 (income), two identity pairs by code format, three audited-only and two
// client-only accounts, and nil Petty cash.
const PRIOR = [
  ['1000', 'Bank', 500, 'Bank'],
  ['1100', 'Petty cash', 0, 'Cash'],
  ['2000', 'Trade creditors', -300, 'Current liabilities'],
  ['01-200', 'Motor vehicles', 1000, 'Fixed assets'],
  ['3000', 'Old loan', 50, 'Current assets'],
  ['3100', 'Deposit paid', 70, 'Current assets'],
  ['4000', 'Prepaid rent', 200, 'Prepayments'],
  ['4100', 'Staff advances', 45, 'Current assets'],
  ['4200', 'Sundry accruals', -45, 'Current liabilities'],
  ['5000', 'Accrued wages', -200, 'Current liabilities'],
  ['7000', 'Sales', -1000, 'Revenue'],
  ['8000', 'Rent expense', 300, 'Expenses'],
  ['9100', 'Computer equipment', 10, 'Fixed assets'],
];
const CLIENT = [
  ['1000', 'Cash at bank ABSA', 400, 'Bank'],
  ['1100', 'Petty cash', 0, 'Cash'],
  ['2000', 'Trade creditors', -240, 'Current liabilities'],
  ['1200', 'Motor vehicles', 1000, 'Fixed assets'],
  ['4000', 'Prepaid rent', 120, 'Prepayments'],
  ['4100', 'Staff advances', 0, 'Current assets'],
  ['4200', 'Sundry accruals', 0, 'Current liabilities'],
  ['5000', 'Accrued wages', -120, 'Current liabilities'],
  ['6000', 'Suspense', 25, 'Current assets'],
  ['6100', 'New deposit', 30, 'Current assets'],
  ['7000', 'Sales', -900, 'Revenue'],
  ['8000', 'Rent expense', 300, 'Expenses'],
  ['91.00', 'Computer equipment', 10, 'Fixed assets'],
];

async function source(role: ImportSelection['role'], provider: ImportSelection['provider'], rows: (string | number)[][]) {
  const bytes = workbookBytes({ sheets: [{ name: 'TB', rows: [HEADINGS, ...rows].map((v, i) => row(i + 1, v)).join('') }] });
  const book = await readOpeningWorkbook(bytes, role);
  const make = role === 'priorAuditedClosing' ? buildPriorCandidate : buildClientCandidate;
  const candidate = await make(book, selection(role, provider), DATE, CHOICES, 1);
  if (!candidate.source) throw new Error(`${role}: ${candidate.issues.join(', ')}`);
  return candidate.source;
}

describe('the compare journeys’ sources', () => {
  it('are the checked-in fixtures the browser tests open', async () => {
    const built = {
      priorSource: await source('priorAuditedClosing', 'caseware', PRIOR),
      clientSource: await source('clientOpeningComparative', 'client', CLIENT),
    };
    const text = `${JSON.stringify(built, null, 2)}\n`;
    if (process.env.LEDVIK_WRITE_GENERATED === '1') writeFileSync(FILE, text);
    expect(readFileSync(FILE, 'utf8')).toBe(text);
  });
});
