// The tax computation workbook of a document with 2,000 difference rows and
// 200 deferred tax schedule rows, built and written with its styles, against
// exceljs writing the same cell values without any style, pane or page
// set-up, in one run: the time of each (after one warm-up), the ratio and
// both files' sizes are printed.
// Run with `npx vitest bench --run apps/tax-return-builder/ui/src/workbook/workbook.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { createDefaultDocument, defaultRow } from '../document/defaults';
import type { AdjustmentLine, ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileOutput } from '../review/compiledOutput';
import { buildTaxWorkbookModel, type SheetModel } from './model';
import { writeTaxWorkbook } from './writer';

function document(): TaxWorkbookDocument {
  const d = createDefaultDocument();
  const row = (i: number, group: string): AdjustmentLine => ({
    ...defaultRow(`Difference ${i}`, group, ''),
    id: `row-${i}`,
    amount: ((i * 7919) % 200_000) - 50_000 + 0.37,
    actReference: `s${(i % 30) + 1}`,
    notes: i % 4 === 0 ? `Note on difference ${i}` : '',
  });
  const schedule: ScheduleRow[] = Array.from({ length: 200 }, (_, i) => ({
    id: `dt-${i}`,
    description: `Schedule row ${i}`,
    inputMode: 'measured',
    itemKind: i % 2 === 0 ? 'asset' : 'liability',
    openingCarryingAmount: 100_000 + i * 1000,
    openingTaxBase: 90_000 + i * 900,
    closingCarryingAmount: 120_000 + i * 1100,
    closingTaxBase: 80_000 + i * 800,
  }));
  return {
    ...d,
    companyName: 'Bench Co (Pty) Ltd',
    financialYearEnd: '2026-02-28',
    taxRate: 27,
    currentTax: {
      ...d.currentTax,
      accountingProfit: 2_500_000,
      permanentDifferences: Array.from({ length: 1000 }, (_, i) => row(i, 'Permanent differences')),
      temporaryDifferences: Array.from({ length: 1000 }, (_, i) => row(1000 + i, 'Temporary differences')),
    },
    deferredTax: { ...d.deferredTax, schedule, priorYearReview: [] },
  };
}

const doc = document();
const compiled = compileOutput(doc);
const now = new Date('2027-01-02T00:00:00.000Z');

async function styled(): Promise<Uint8Array> {
  return writeTaxWorkbook(buildTaxWorkbookModel(doc, compiled, { now }), now);
}

const model: SheetModel = buildTaxWorkbookModel(doc, compiled, { now });
async function plainValues(): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  for (const s of model) {
    const sheet = book.addWorksheet(s.name);
    for (const r of s.rows) sheet.addRow(r);
  }
  return new Uint8Array(await book.xlsx.writeBuffer());
}

async function once(label: string, run: () => Promise<Uint8Array>): Promise<{ ms: number; bytes: number }> {
  await run();
  const start = performance.now();
  const bytes = (await run()).length;
  const ms = performance.now() - start;
  console.log(`${label}: ${ms.toFixed(1)} ms, ${bytes} bytes`);
  return { ms, bytes };
}

const book = await once('tax computation workbook (model and styled write)', styled);
const plain = await once('the same values written unstyled', plainValues);
console.log(`rows: ${model.reduce((n, s) => n + s.rows.length, 0)}; ratio ${(book.ms / plain.ms).toFixed(2)}; bytes ratio ${(book.bytes / plain.bytes).toFixed(2)}`);

describe('the tax computation workbook of 2,000 difference rows and 200 schedule rows', () => {
  bench('styled workbook from the document', async () => {
    await styled();
  }, { iterations: 1, warmupIterations: 0 });
  bench('the same values written unstyled', async () => {
    await plainValues();
  }, { iterations: 1, warmupIterations: 0 });
});
