// The year-end pack against its baseline in the same run: the finished pack
// workbook (styles, merges, logos, formulas, fitted rows, the finishing step)
// for 200 loans of 365 daily interest segments each, against exceljs writing
// the same cell values into plain, unstyled sheets. Both start from the same
// report model, built once. The byte sizes of both files are printed first.
// Run with `npx vitest bench --run apps/loan-book/ui/src/reports/yearEndPack.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { buildYearEndReportModel, connectedReviewers, newLoanStore, type Entity, type Loan, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { workbookBytes } from './loanReports';
import { packWorkbook } from './yearEndPack';

const stamp = '2026-01-01T00:00:00.000Z';
const anchor = '2025-02-28';
const reportingDate = '2026-02-28';

function dailyLoan(n: number): Loan {
  const id = `loan-${n}`;
  return {
    id, entityId: 'entity-1', counterpartyId: n % 2 === 0 ? 'customer' : 'bank', direction: n % 2 === 0 ? 'receivable' : 'payable',
    name: `Loan ${String(n).padStart(3, '0')}`, inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 100_000_000n + BigInt(n) * 1_234n, asAtDate: anchor, evidence: 'Confirmation', recordedAt: stamp },
    termVersions: [
      { kind: 'interest-rate', id: `${id}-rate`, effectiveFrom: anchor, rateType: 'fixed', rateScaled: 105_000n, marginScaled: null, note: null, recordedAt: stamp },
      {
        kind: 'interest-terms', id: `${id}-terms`, effectiveFrom: anchor, note: null, recordedAt: stamp,
        terms: { accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'never', capitalizationBoundary: null, capitalizationFirstDate: null },
      },
      { kind: 'repayment-terms', id: `${id}-repay`, effectiveFrom: anchor, terms: { kind: 'on-demand' }, note: null, recordedAt: stamp },
    ],
    movements: [], archived: null, createdAt: stamp, updatedAt: stamp,
  };
}

const entity: Entity = {
  id: 'entity-1', name: 'Example Holdings', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null,
};
const party = (id: string, classification: 'unrelated-company' | 'bank') => ({
  id, name: id, classification, registrationNumber: null, linkedEntityId: null, contactName: null, contactEmail: null,
  connectedPerson: null, naturalPersonInstigated: null,
});
const store: LoanStore = {
  ...newLoanStore(stamp), activeEntityId: 'entity-1', entities: [entity],
  counterparties: [party('customer', 'unrelated-company'), party('bank', 'bank')],
  loans: Array.from({ length: 200 }, (_, n) => dailyLoan(n)),
};
const model = buildYearEndReportModel(store, 'entity-1', reportingDate, stamp, connectedReviewers);
if (model.loans.some((r) => r.calculation?.interest.segments.length !== 365)) throw new Error('every loan should have 365 segments');

type Plain = string | number | boolean | null;
/** Every sheet of the pack as rows of plain values (a formula as its cached result). */
function plainValues(book: ExcelJS.Workbook): { name: string; rows: Plain[][] }[] {
  const sheets: { name: string; rows: Plain[][] }[] = [];
  book.eachSheet((sheet) => {
    const rows: Plain[][] = [];
    sheet.eachRow({ includeEmpty: true }, (row, n) => {
      const values: Plain[] = [];
      row.eachCell({ includeEmpty: true }, (cell, c) => {
        const v = cell.value as unknown;
        values[c - 1] = v !== null && typeof v === 'object' && 'result' in v ? (v as { result: Plain }).result : (v as Plain);
      });
      rows[n - 1] = values;
    });
    sheets.push({ name: sheet.name, rows });
  });
  return sheets;
}
const values = plainValues(packWorkbook(model));

async function plainBytes(): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  for (const { name, rows } of values) {
    const sheet = book.addWorksheet(name);
    rows.forEach((row, i) => { if (row) sheet.getRow(i + 1).values = row; });
  }
  return new Uint8Array(await book.xlsx.writeBuffer());
}

const packSize = (await workbookBytes(packWorkbook(model))).byteLength;
const plainSize = (await plainBytes()).byteLength;
console.log(`pack ${packSize} bytes; unstyled exceljs ${plainSize} bytes; ratio ${(packSize / plainSize).toFixed(2)}`);

describe('200 loans of 365 daily segments to a year end', () => {
  bench('pack workbook, finished bytes', async () => {
    await workbookBytes(packWorkbook(model));
  }, { iterations: 5, warmupIterations: 1 });
  bench('exceljs writing the same values unstyled', async () => {
    await plainBytes();
  }, { iterations: 5, warmupIterations: 1 });
});
