// Building the issue groups for a varied register: 20,000 rows against 2,000
// over four sheets, each run exactly once, smaller first; the printed lines
// are the figures. Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/smart-import/issues/buildIssueGroups.bench.ts`.
import { bench, describe } from 'vitest';
import type { SheetMapping, SheetReview } from '../headers';
import type { ScanRow, ScanValues } from '../scan';
import { findDuplicateGroups } from '../duplicates';
import { buildIssueGroups } from './buildIssueGroups';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const headers = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Residual', 'Useful life'];
const sheets = ['Computers', 'Vehicles', 'Furniture', 'Land'];
const classes = ['Computer', 'Motor vehicles', 'Furniture & fittings', 'Land'];
const words = ['Dell laptop', 'Toyota Hilux', 'Office chair', 'Erf', 'Borehole pump', 'Desk', 'Server rack', 'Forklift'];

function mapping(sheetName: string): SheetMapping {
  return {
    sheetName,
    headerRow: 1,
    headerValues: headers,
    columns: { assetId: 0, description: 1, purchaseDate: 2, cost: 3, accumulatedDepreciation: 4, carryingAmount: 5, residualValue: 6, usefulLifeYears: 7 },
    confidence: 'high',
    warnings: [],
    depreciationTermUnit: 'years',
    periodColumnMeta: { hasMultiYearPeriodHeaders: false },
  };
}

function row(i: number): ScanRow {
  const s = i % sheets.length;
  const cost = 1_000 + (i % 997) * 13;
  const acc = i % 11 === 0 ? cost : Math.round(cost * ((i % 7) / 10));
  const values: ScanValues = {
    referenceCode: `FA-${i}`,
    description: `${words[i % words.length]} ${i}${i % 173 === 0 ? ' transfer to branch' : ''}`,
    cost: i % 89 === 0 ? -cost : cost,
    accDepreciationAtTakeOn: acc,
    carryingAmount: i % 13 === 0 ? cost - acc - 50 : cost - acc,
    residualValue: 0,
  };
  if (i % 9 !== 0) values.purchaseDate = `20${10 + (i % 14)}-0${1 + (i % 9)}-15`;
  if (i % 5 !== 0) values.usefulLife = [3, 5, 20, 6, 0][i % 5]!;
  const rawRow: Record<string, string> = {};
  for (const h of headers) rawRow[h] = '';
  rawRow['Asset code'] = values.referenceCode!;
  rawRow.Description = values.description!;
  rawRow['Purchase date'] = values.purchaseDate ?? '';
  rawRow.Cost = String(values.cost);
  rawRow['Acc dep'] = String(acc);
  rawRow['Book value'] = String(values.carryingAmount);
  rawRow['Useful life'] = values.usefulLife === undefined ? '' : String(values.usefulLife);
  const cls = i % 31 === 0 ? undefined : classes[s];
  return {
    id: `${sheets[s]}_${i}`,
    sourceWorkbook: 'bench.xlsx',
    sourceSheet: sheets[s]!,
    sourceRow: i + 2,
    rawRow,
    rowType: 'asset',
    values,
    assetDescription: values.description!,
    ...(cls ? { detectedClass: cls, suggestedClass: cls } : { sourceClassLabel: i % 2 ? 'Sundry' : '' }),
    detectionSource: 'sheet_name',
    confidence: 'high',
    status: cls ? 'ready' : 'unclassified',
    needsReview: false,
    reviewReason: '',
    mappingWarnings: [],
  };
}

/** The whole build, and the duplicate grouping it calls on its own, for the same rows. */
function run(count: number): { ms: number; groups: number; duplicatesMs: number } {
  const rows = Array.from({ length: count }, (_, i) => row(i));
  const mappings = sheets.map(mapping);
  const reviews: SheetReview[] = mappings.map((m) => ({ sheetName: m.sheetName, rowCount: count / 4, sheetType: 'asset_listing', defaultAction: 'include', action: 'include', reason: '', mapping: m, warnings: [] }));
  const start = performance.now();
  const groups = buildIssueGroups({ rows, sheetMappings: mappings, sheetReviews: reviews, takeOnDate: '2024-03-01' });
  const ms = performance.now() - start;
  const duplicatesStart = performance.now();
  findDuplicateGroups(rows);
  return { ms, groups: groups.length, duplicatesMs: performance.now() - duplicatesStart };
}

let small = 0;
describe('Smart Import issue groups', () => {
  bench('2,000 rows', () => {
    if (small) return;
    const r = run(2_000);
    small = r.ms;
    console.log(`issue groups 2,000 rows: ${r.ms.toFixed(0)} ms, ${r.groups} groups; duplicate grouping alone ${r.duplicatesMs.toFixed(0)} ms`);
  }, ONCE);
  let done = false;
  bench('20,000 rows', () => {
    if (done) return;
    done = true;
    const r = run(20_000);
    console.log(`issue groups 20,000 rows: ${r.ms.toFixed(0)} ms, ${r.groups} groups (ratio ${(r.ms / small).toFixed(1)}); duplicate grouping alone ${r.duplicatesMs.toFixed(0)} ms`);
  }, ONCE);
});
