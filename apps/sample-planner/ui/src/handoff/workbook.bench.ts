// The paired workbook of 5,000 selected items and 50,000 underlying lines, as
// the page builds it, against exceljs writing the same cell values to the
// same sheets with no styles, frame or checks; and a single workbook of
// 100,000 import issues, its rows past the first two kept out of exceljs,
// against the same workbook with every row in exceljs. Run with
// `npx vitest bench --run apps/sample-planner/ui/src/handoff/workbook.bench.ts`.
import ExcelJS from 'exceljs';
import { bench, describe } from 'vitest';
import { sideModelFixture } from './fixture';
import { withEveryRowInLibrary } from './listRows';
import type { SideModel } from './sideModel';
import { buildPairedWorkbook, buildSelectionWorkbook, sidePrefix, workbookBytes, type PairedSide } from './workbook';

const itemsPerSide = 2_500;
const linesPerItem = 10;

function bigSide(runId: string): SideModel {
  const base = sideModelFixture();
  const template = base.selectedItems[1];
  const line = base.underlyingLines[1];
  const selectedItems = Array.from({ length: itemsPerSide }, (_, i) => ({
    ...template,
    selectionOrder: i + 1,
    sampleReference: `${runId}-${String(i + 1).padStart(3, '0')}`,
    selectedItemId: `${runId}-U${i}`,
    populationItemId: `U${i}`,
    amount: '10.00',
    underlyingLineCount: linesPerItem,
    source: { ...template.source, rowNumber: i + 5, sourceRowId: `row-${i}` },
  }));
  const underlyingLines = selectedItems.flatMap((item, i) =>
    Array.from({ length: linesPerItem }, (_, k) => ({
      ...line,
      selectedItemId: item.selectedItemId,
      populationItemId: item.populationItemId,
      lineId: `row-${i}-${k}`,
      amount: '1.00',
      source: { ...line.source, rowNumber: i * linesPerItem + k + 5, sourceRowId: `row-${i}-${k}` },
    })),
  );
  const overall = { ...base.populationSummary[0], selectedItems: itemsPerSide, selectedAmount: (itemsPerSide * 10).toFixed(2) };
  return {
    ...base,
    selectionMemo: { ...base.selectionMemo, runId },
    populationSummary: [overall],
    selectedItems,
    underlyingLines,
  };
}

const sides: PairedSide[] = [
  { side: 'Debits', model: bigSide('RD') },
  { side: 'Credits', model: bigSide('RC') },
];

async function unstyled(): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  for (const side of sides) {
    const prefix = sidePrefix(side);
    const items = workbook.addWorksheet(`${prefix}Selected Items`);
    for (const item of side.model.selectedItems) {
      items.addRow([
        item.sampleReference,
        item.transactionDate,
        item.reference,
        item.description,
        item.account,
        Number(item.amount),
        item.currency,
        item.selectionMethod,
        item.stratum,
        item.categories.join('; '),
        item.selectionReasons.join('; '),
        item.manualReason,
        ...Array.from({ length: 11 }, () => null),
        item.selectionOrder,
        item.selectedItemId,
        item.populationItemId,
        item.source.workbookName,
        item.source.worksheetName,
        item.source.rowNumber,
        item.source.sourceRowId,
        item.underlyingLineCount,
      ]);
    }
    const lines = workbook.addWorksheet(`${prefix}Underlying Lines`);
    for (const line of side.model.underlyingLines) {
      lines.addRow([
        line.selectedItemId,
        line.populationItemId,
        line.lineId,
        Number(line.amount),
        line.currency,
        line.transactionDate,
        line.account,
        line.reference,
        line.description,
        line.categories.join('; '),
        line.overlappingRuleIds.join('; '),
        line.reasons.join('; '),
        line.source.workbookName,
        line.source.worksheetName,
        line.source.rowNumber,
        line.source.sourceRowId,
        line.source.workbookFingerprint,
        line.source.continuationRows.join(', '),
      ]);
    }
  }
  return workbookBytes(workbook);
}

describe('paired workbook, 5,000 items and 50,000 lines', () => {
  bench('built by the page', async () => {
    await workbookBytes(buildPairedWorkbook({ pairId: 'PAIR', sides, skipped: [] }));
  }, { iterations: 3, warmupIterations: 1 });
  bench('exceljs, same cells unstyled', async () => {
    await unstyled();
  }, { iterations: 3, warmupIterations: 1 });
});

const issueSide = sideModelFixture({
  mappingAndImportIssues: Array.from({ length: 100_000 }, (_, i) => ({
    issueId: `row-${i + 2}-issue-1`,
    severity: i % 7 === 0 ? 'Warning' : 'Information',
    issueType: 'Duplicate reference',
    sourceHeading: null,
    mappedField: 'reference',
    userDecision: null,
    resolutionStatus: 'Included',
    message: `Reference REF-${i % 997} appears on more than one posting.`,
    source: { workbookName: 'ledger.xlsx', worksheetName: 'GL', rowNumber: i + 2, sourceRowId: `row-${i + 2}` },
  })),
});

describe('single workbook, 100,000 import issues', () => {
  bench('rows past the first two kept out of exceljs', async () => {
    await workbookBytes(buildSelectionWorkbook(issueSide));
  }, { iterations: 3, warmupIterations: 1 });
  bench('every row in exceljs', async () => {
    await workbookBytes(withEveryRowInLibrary(() => buildSelectionWorkbook(issueSide)));
  }, { iterations: 3, warmupIterations: 1 });
});
