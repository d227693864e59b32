// The statement checks on 2,000 transactions against the same checks on 200
// (groups of ten, each closed by its VAT balance row, one cumulative row),
// in one run: the ratio shows how the checks grow with a statement's length.
// Run with `npx vitest bench --run apps/vat-desk/ui/src/statements/checks.bench.ts`.
import { bench, describe } from 'vitest';
import { validateStatementModel } from './checks';
import { buildStatementModel, type StatementModel } from './model';
import { parseStatementAmount, type StatementRow, type StatementSource } from './source';

const amount = (cents: number | null) => (cents === null ? parseStatementAmount(null) : parseStatementAmount(`${(cents / 100).toFixed(2)}`));

function modelOf(transactions: number): StatementModel {
  const rows: StatementRow[] = [];
  const row = (description: string, date: string | null, value: number | null, tax: number, balance: number, reference: string | null): StatementRow => ({
    sourcePage: 1,
    sourceRow: rows.length + 1,
    sourceFragments: [{ rawText: description, x: 135, y: 600, width: 40, height: 8, hasEOL: true, extractionIndex: rows.length }],
    rawDate: date,
    parsedDate: date === null ? null : date.replaceAll('/', '-'),
    rawReference: reference,
    parsedReference: reference,
    rawDescription: description,
    rawTaxPeriod: null,
    parsedTaxPeriod: null,
    transactionValue: amount(value),
    tax: amount(tax),
    penalty: amount(0),
    interest: amount(0),
    accountBalance: amount(balance),
  });
  let total = 0;
  for (let group = 0; group < transactions / 10; group += 1) {
    let balance = 0;
    for (let i = 0; i < 10; i += 1) {
      balance += 10000;
      rows.push(row('RETURN', '2025/03/10', 10000, 10000, balance, `V${String(1000 + i)}`));
    }
    rows.push({ ...row(`VAT BALANCE : TAX PERIOD ${String(200001 + group)}`, null, null, balance, balance, null), rawTaxPeriod: String(200001 + group), parsedTaxPeriod: String(200001 + group) });
    total += balance;
  }
  rows.push(row('CUMULATIVE BALANCE', null, null, total, total, null));
  const source: StatementSource = {
    sourceFileName: 'VATSA.pdf',
    sourceSha256: 'ab'.repeat(32),
    sourceSizeBytes: 4096,
    profileId: 'vatsa-short-v1',
    pageCount: 2,
    issueDate: '2025-04-05',
    statementPeriodStart: '2025-03-01',
    statementPeriodEnd: '2025-03-31',
    transactionYear: 2025,
    sourceVatNumber: '4123456789',
    pages: [],
    rows,
  };
  return buildStatementModel(source);
}

const small = modelOf(200);
const large = modelOf(2_000);

describe('statement checks by the number of transactions', () => {
  bench('200 transactions', () => {
    validateStatementModel(small);
  });
  bench('2,000 transactions', () => {
    validateStatementModel(large);
  });
});
