import { describe, expect, it } from 'vitest';
import { context, gateRow, high } from '../gate.fixtures';
import type { GateRow } from '../gate';
import { buildCleanTemplate } from './workbook';
import { reviewMoney } from './reviewTables';

const asset = (id: string, values: GateRow['values'], over: Partial<GateRow> = {}) =>
  gateRow(id, over, { description: `Asset ${id}`, purchaseDate: '2020-01-01', usefulLife: 5, residualValue: 0, cost: 1000, accDepreciationAtTakeOn: 100, ...values });

describe('review sheets of the clean template', () => {
  it('writes each held-back list on its own sheet in order, only when it has rows', () => {
    const rows = [
      asset('pos', {}, { sourceRow: 2, possibleDisposalPairId: 'p1', disposalPairRole: 'positive' }),
      asset('neg', { cost: -1000, accDepreciationAtTakeOn: -100 }, { sourceRow: 3, possibleDisposalPairId: 'p1', disposalPairRole: 'negative' }),
      asset('ev', {}, { sourceRow: 4, disposalEvidence: high }),
      asset('later', { disposalDate: '2024-06-30', disposalProceeds: 250 }, { sourceRow: 5 }),
      asset('moved', {}, { sourceRow: 6 }),
    ];
    const result = buildCleanTemplate(rows, {
      context: context(),
      confirmedTakeOnDate: '2024-02-29',
      sourceWorkbook: 'register.xlsx',
      disposalPairs: [{ id: 'p1', positiveRowId: 'pos', negativeRowId: 'neg', evidence: ['same description'] }],
      anomalyDecisions: [{ rowId: 'moved', reason: 'sale_or_proceeds_row', note: 'Sold in March' }],
    });
    const names = result.workbook.worksheets.map((s) => s.name);
    expect(names.filter((n) => n.startsWith('Smart Import'))).toEqual(['Smart Import Disposals', 'Smart Import Disposal Rows', 'Smart Import Later Disposals', 'Smart Import Anomalies']);
    const row3 = (name: string) => (result.workbook.getWorksheet(name)!.getRow(3).values as unknown[]).slice(1);
    expect(row3('Smart Import Disposals')).toEqual([
      'Unresolved - accountant review required', 'Vehicles', 2, 3, undefined, 'Asset pos', 'Asset neg', 'R1 000.00', '-R1 000.00', 'R0.00', 'R100.00', '-R100.00', 'R0.00', 'low', 'same description', 'Review before import',
    ]);
    expect(row3('Smart Import Disposal Rows')).toEqual([
      'Unresolved - accountant review required', 'Vehicles', 4, undefined, 'Asset ev', 'R1 000.00', 'R100.00', undefined, 'high', 'disposal wording',
      'Disposal evidence with no date — confirm whether this asset was held at the take-on date',
    ]);
    expect(row3('Smart Import Later Disposals')).toEqual([
      'Vehicles', 5, undefined, 'Asset later', 'Motor vehicles', '2024-06-30', 'R1 000.00', 'R250.00', 'Imported as an active asset — capture this disposal in Ledvik after import',
    ]);
    const anomaly = row3('Smart Import Anomalies');
    expect([anomaly[0], anomaly[1], anomaly[2], anomaly[3], anomaly[13], anomaly[14]]).toEqual([
      'Not for import - accountant review required', 'Sale / proceeds row', 'Vehicles', 6, 'Moved by accountant', 'Sold in March',
    ]);
    expect(result.acceptedRowIds).toEqual(['later']);
    const log: unknown[][] = [];
    result.workbook.getWorksheet('Detail — Decisions')!.eachRow((r, n) => {
      if (n > 2) log.push([r.getCell(1).value, r.getCell(5).value]);
    });
    expect(log).toContainEqual(['Moved to Smart Import Anomalies', '1 row moved to the Anomaly List (Sale / proceeds row)']);
  });

  it.each([
    ['confirmed_disposal', 'Confirmed disposal', 'Confirmed by user', 'Disposal confirmed'],
    ['unresolved', 'Unresolved - accountant review required', 'Left unresolved by accountant - not imported as active assets', 'Disposal left unresolved'],
    ['not_disposal', 'Not a disposal', 'Marked not a disposal', undefined],
  ] as const)('a pair decided %s is shown and logged', (status, label, action, logged) => {
    const rows = [
      asset('pos', {}, { sourceRow: 2, possibleDisposalPairId: 'p1', disposalPairRole: 'positive' }),
      asset('neg', { cost: -1000, accDepreciationAtTakeOn: -100 }, { sourceRow: 3, possibleDisposalPairId: 'p1', disposalPairRole: 'negative' }),
    ];
    const result = buildCleanTemplate(rows, {
      context: context({ disposalOverrides: [{ pairId: 'p1', status }] }),
      confirmedTakeOnDate: '2024-02-29',
      sourceWorkbook: 'register.xlsx',
      disposalPairs: [{ id: 'p1', positiveRowId: 'pos', negativeRowId: 'neg', evidence: ['same description'] }],
    });
    const row = result.workbook.getWorksheet('Smart Import Disposals')!.getRow(3);
    expect([row.getCell(1).value, row.getCell(16).value]).toEqual([label, action]);
    const types: unknown[] = [];
    result.workbook.getWorksheet('Detail — Decisions')!.eachRow((r, n) => {
      if (n > 2) types.push(r.getCell(1).value);
    });
    expect(types.filter((t) => String(t).startsWith('Disposal'))).toEqual(logged ? [logged] : []);
  });

  it.each([
    [1234.5, 'R1 234.50'],
    [-5, '-R5.00'],
    [undefined, '—'],
  ])('money %s reads %s', (n, text) => {
    expect(reviewMoney(n)).toEqual({ plain: text });
  });
});
