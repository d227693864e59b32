// The accountant evidence workbook of a busy period (20,000 posted issues on
// their weekly sheets) built and packed, against exceljs writing the same
// issue rows into one plain sheet in the same run. One run each.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/services/workbooks/documentWorkbook.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { busyPeriod, ISSUES } from '../../rules/classification/busyPeriod';
import type { ClaimPeriod } from '../../document/claimDocument';
import type { LitreMovement } from '../../rules/ledger/ledger';
import { buildExportContext } from '../../rules/scope/exportScope';
import { buildDocumentWorkbookBytes } from './documentWorkbook';

const period: ClaimPeriod = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };
const doc = busyPeriod();
doc.periods = [period];
doc.selectedPeriodId = period.id;
const now = new Date('2026-08-01T00:00:00Z');
const ctx = buildExportContext(doc, now);
const generatedAt = now.toISOString();

describe(`${ISSUES} issues`, () => {
  bench('buildDocumentWorkbookBytes (draft, 13 sheets)', async () => {
    await buildDocumentWorkbookBytes(ctx, { mode: 'draft', generatedAt });
  }, { iterations: 1, time: 0, warmupIterations: 0 });
  bench('baseline: exceljs writes the issue rows into one plain sheet', async () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Issues');
    sheet.addRow(['Date', 'Litres', 'Tank', 'Asset', 'Activity', 'Sheet', 'Movement']);
    for (const m of ctx.periodIssues as LitreMovement[]) sheet.addRow([new Date(`${m.date}T00:00:00Z`), m.litresMl / 1000, m.sourceAccountId, m.destinationAccountId, m.activityCode, m.sheetId, m.id]);
    await book.xlsx.writeBuffer();
  }, { iterations: 1, time: 0, warmupIterations: 0 });
});
