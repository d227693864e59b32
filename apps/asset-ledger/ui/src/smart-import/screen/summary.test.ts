import { describe, expect, it } from 'vitest';
import { gateRow } from '../gate.fixtures';
import type { SheetReview } from '../headers';
import { excludedSheetWarning } from '../scan';
import { sumCents } from '../money';
import { armedLabel, importSummaryLine, leftOutSheetLine, leftOutSheetsWithAmounts, noAssetsReasons, noAssetsStaged, summaryTiles } from './summary';

const review = (sheetName: string, over: Partial<SheetReview> = {}): SheetReview =>
  ({ sheetName, rowCount: 4, sheetType: 'asset_listing', defaultAction: 'include', action: 'include', reason: '', warnings: [], mapping: { columns: {} }, ...over }) as unknown as SheetReview;

describe('the review screen figures', () => {
  it('counts the tiles over the rows not excluded, pairs once, and the sheet reviews', () => {
    const rows = [
      gateRow('a', { confidence: 'high', possibleDisposalPairId: 'p1' }),
      gateRow('b', { confidence: 'medium', needsReview: true, possibleDisposalPairId: 'p1' }),
      gateRow('c', { confidence: 'low', status: 'unclassified' }),
      gateRow('d', { confidence: 'high', status: 'excluded', possibleDisposalPairId: 'p2' }),
    ];
    const tiles = Object.fromEntries(summaryTiles(rows, [review('Vehicles'), review('Notes', { action: 'exclude', rowCount: 0 })]).map((t) => [t.label, t.value]));
    expect(tiles).toEqual({
      'High confidence': 1,
      'Medium confidence': 1,
      'Low confidence': 1,
      'Needs Review': 1,
      Unclassified: 1,
      Excluded: 1,
      'Possible disposals': 1,
      'Sheets detected': 2,
      'Sheets included': 1,
      'Sheets excluded': 1,
      'Rows scanned': 4,
    });
  });

  it('finds nothing staged only when rows were read and no asset row is kept, and names the reasons', () => {
    const excluded = [gateRow('a', { status: 'excluded' }), gateRow('t', { rowType: 'total' })];
    expect(noAssetsStaged(excluded, [review('S')])).toBe(true);
    expect(noAssetsStaged([gateRow('a')], [review('S')])).toBe(false);
    expect(noAssetsStaged([], [review('S', { rowCount: 0 })])).toBe(false);
    expect(noAssetsReasons([review('S', { warnings: ['No cost column found.'] }), review('N', { action: 'exclude', warnings: [excludedSheetWarning] }), review('R', { action: 'review' })])).toEqual([
      'Sheet mapping warnings: S.',
      'Excluded sheets: N.',
      'Sheets still awaiting an include/exclude or class decision: R.',
    ]);
    expect(noAssetsReasons([review('S')])).toEqual(['Open the scan summary and sheet list above to see what Ledvik could not treat as an asset listing.']);
  });

  it.each([
    [{ scanned: 7, staged: 0, rejectedByNormalImport: 0, unresolvedDecisions: 0 }, '7 rows scanned · 0 assets staged — not ready to download'],
    [{ scanned: 7, staged: 5, rejectedByNormalImport: 2, unresolvedDecisions: 1 }, '7 rows scanned · 5 assets staged · 2 rows not imported (headings, totals, notes, disposals) · 2 active assets stay off the class sheets until the reason on each row is dealt with'],
    [{ scanned: 1, staged: 1, rejectedByNormalImport: 1, unresolvedDecisions: 0 }, '1 row scanned · 1 assets staged · 0 rows not imported (headings, totals, notes, disposals) · 1 active asset stays off the class sheets until the reason on each row is dealt with'],
    [{ scanned: 5, staged: 3, rejectedByNormalImport: 0, unresolvedDecisions: 1 }, '5 rows scanned · 3 assets staged · 2 rows not imported (headings, totals, notes, disposals) · 1 needs your decision'],
  ])('writes the import summary line of %o', (inputs, line) => {
    expect(importSummaryLine(inputs)).toBe(line);
  });

  it.each([
    [0, 'Download now'],
    [1, 'Download now — 1 active asset stay off the class sheets'],
    [2, 'Download now — 2 active assets stay off the class sheets'],
  ])('labels the armed download with %i rejected rows', (n, label) => {
    expect(armedLabel(n)).toBe(label);
  });
});

describe('the sheets left out that hold amounts', () => {
  it('names the scan\'s left-out sheets and those excluded in review with their totals, not a sheet included since', () => {
    const lines = leftOutSheetsWithAmounts({
      leftOutAmounts: [
        { sheetName: 'Motor Vehicles', amountRows: 7, total: sumCents([1460000]) },
        { sheetName: 'Furniture', amountRows: 2, total: sumCents([900]) },
      ],
      sheetReviews: [review('Computers'), review('Furniture'), review('Motor Vehicles', { action: 'exclude' }), review('Plant', { action: 'exclude' })],
      excludedSheetRows: {
        Plant: [gateRow('p1', {}, { cost: 1000.1 }), gateRow('p2', {}, { cost: 2000.2 }), gateRow('p3', { rowType: 'total' }, { cost: 3000.3 })],
        Notes: [gateRow('n1', { rowType: 'note' }, { cost: undefined })],
      },
    }).map(leftOutSheetLine);
    expect(lines).toEqual(['Motor Vehicles — 7 rows with amounts, R1 460 000.00', 'Plant — 2 rows with amounts, R3 000.30']);
  });
});
