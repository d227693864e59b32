import { describe, expect, it } from 'vitest';
import {
  buildAnomalyList,
  duplicateIssues,
  findDuplicateGroups,
  findDuplicateGroupsByEveryPair,
  labelledDuplicateIssue,
  pairDisposals,
} from './duplicates';
import type { ScanRow, ScanValues } from './scan';

interface RowInput extends ScanValues {
  sheet?: string;
  row: number;
  className?: string;
  status?: ScanRow['status'];
}

function row(s: RowInput): ScanRow {
  const { sheet = 'Register', row: n, className = 'Machinery', status = 'ready', ...values } = s;
  return {
    id: `${sheet}_${n}`,
    sourceWorkbook: 'client.xlsx',
    sourceSheet: sheet,
    sourceRow: n,
    rawRow: {},
    rowType: 'asset',
    values,
    assetDescription: values.description ?? '',
    ...(values.referenceCode !== undefined ? { assetId: values.referenceCode } : {}),
    ...(className !== '' ? { detectedClass: className, suggestedClass: className } : {}),
    detectionSource: 'sheet_name',
    confidence: 'high',
    status,
    needsReview: false,
    reviewReason: '',
    mappingWarnings: [],
  };
}

const groupsOf = (rows: ScanRow[]) => findDuplicateGroups(rows).map((g) => ({ type: g.type, confidence: g.confidence, rowIds: g.rowIds }));

describe('duplicate groups', () => {
  it.each([
    [
      'one reference and description, costs within 0.5 % and one date: exact duplicate, high',
      [
        { row: 2, referenceCode: 'FA12', description: 'Drill press', cost: 10_000, purchaseDate: '2024-03-01' },
        { row: 9, referenceCode: 'fa12', description: 'Drill press', cost: 10_040, purchaseDate: '2024-03-01' },
      ],
      [{ type: 'exact_duplicate', confidence: 'high', rowIds: ['Register_2', 'Register_9'] }],
    ],
    [
      'no references, half the words shared, different costs, four days apart on one sheet: possible split, medium',
      [
        { row: 2, description: 'Cold room compressor', cost: 40_000, purchaseDate: '2024-03-01' },
        { row: 3, description: 'Cold room panels', cost: 12_000, purchaseDate: '2024-03-05' },
      ],
      [{ type: 'possible_split_asset', confidence: 'medium', rowIds: ['Register_2', 'Register_3'] }],
    ],
    [
      'different references with identical descriptions and costs are not duplicates',
      [
        { row: 2, referenceCode: 'FA1', description: 'Office chair', cost: 1_500, purchaseDate: '2024-03-01' },
        { row: 3, referenceCode: 'FA2', description: 'Office chair', cost: 1_500, purchaseDate: '2024-03-01' },
      ],
      [],
    ],
  ])('%s', (_, inputs, expected) => {
    expect(groupsOf(inputs.map(row))).toEqual(expected);
  });

  it('one reference with only the same cost is a duplicate reference, medium, with the extra reason', () => {
    const [g] = findDuplicateGroups([
      row({ row: 2, referenceCode: 'FA7', description: 'Forklift', cost: 80_000, purchaseDate: '2020-01-01' }),
      row({ row: 30, referenceCode: 'FA7', description: 'Boardroom table', cost: 80_000, purchaseDate: '2023-06-01' }),
    ]);
    expect(g).toMatchObject({ type: 'duplicate_asset_id', confidence: 'medium', blocking: false, reviewRequired: true });
    expect(g!.reasons).toEqual(['same asset reference', 'same cost (within tolerance)', 'same sheet', 'similar cost is the only evidence besides the reference — descriptions and dates differ']);
  });

  it('issues carry ids, severities, titles and the reasons in the description', () => {
    const issues = duplicateIssues([
      row({ row: 2, referenceCode: 'FA12', description: 'Drill press', cost: 10_000, purchaseDate: '2024-03-01' }),
      row({ row: 9, referenceCode: 'FA12', description: 'Drill press', cost: 10_000, purchaseDate: '2024-03-01' }),
      row({ row: 4, description: 'Cold room compressor', cost: 40_000, purchaseDate: '2024-03-01' }),
      row({ row: 5, description: 'Cold room panels', cost: 12_000, purchaseDate: '2024-03-05' }),
      row({ row: 6, referenceCode: 'FA7', description: 'Forklift', cost: 80_000, purchaseDate: '2020-01-01' }),
      row({ row: 30, referenceCode: 'FA7', description: 'Boardroom table', cost: 80_000, purchaseDate: '2023-06-01' }),
    ]);
    expect(issues.map((i) => [i.id, i.issueType, i.severity, i.title])).toEqual([
      ['duplicate-exact_duplicate-Register_2', 'duplicate_asset', 'high', 'Duplicate assets found'],
      ['duplicate-duplicate_asset_id-Register_6', 'duplicate_asset', 'medium', 'Duplicate asset reference'],
      ['duplicate-possible_split_asset-Register_4', 'split_asset_candidate', 'medium', 'Possible split asset'],
    ]);
    expect(issues[0]!.description).toBe(
      'These rows look like the same asset entered more than once. Importing all of them would double-count the cost. Please confirm whether they are the same asset. (same asset reference, same description, same purchase date, same cost (within tolerance), same sheet)',
    );
    expect(issues[0]!.suggestedFixes.map((f) => f.action)).toEqual(['review_rows', 'accept_warning']);
  });

  it.each([
    [
      'same description, date and cost without references',
      [
        { row: 2, description: 'Steel shelving', cost: 4_000, purchaseDate: '2024-01-10' },
        { row: 3, description: 'Steel shelving', cost: 4_000, purchaseDate: '2024-01-10' },
      ],
      ['duplicate_cost_line', 'high', 'Duplicate cost line'],
    ],
    [
      'very similar descriptions three days apart with one cost',
      [
        { row: 2, description: 'Dell Latitude laptop 5440 silver', cost: 18_000, purchaseDate: '2024-01-10' },
        { row: 3, description: 'Dell Latitude laptop 5440 silver bag', cost: 18_000, purchaseDate: '2024-01-13' },
      ],
      ['probable_duplicate', 'medium', 'Possible duplicate assets'],
    ],
    [
      'one description and cost, a year apart',
      [
        { row: 2, description: 'Steel shelving', cost: 4_000, purchaseDate: '2023-01-10' },
        { row: 3, description: 'Steel shelving', cost: 4_000, purchaseDate: '2024-01-10' },
      ],
      ['possible_duplicate', 'low', 'Possible duplicate assets'],
    ],
    [
      'different references, a common root, related costs, near dates',
      [
        { row: 2, referenceCode: 'FA1', description: 'Cold room compressor', cost: 40_000, purchaseDate: '2024-03-01' },
        { row: 3, referenceCode: 'FA2', description: 'Cold room panels', cost: 12_000, purchaseDate: '2024-03-05' },
      ],
      ['split_asset_candidate', 'low', 'Possible split asset'],
    ],
  ])('issue of %s', (_, inputs, [type, severity, title]) => {
    const [issue] = duplicateIssues(inputs.map(row));
    expect([issue!.duplicateType === 'possible_split_asset' ? issue!.issueType : issue!.duplicateType, issue!.severity, issue!.title]).toEqual([type, severity, title]);
  });

  it('rows labelled as duplicates form one issue', () => {
    const issue = labelledDuplicateIssue([
      row({ row: 2, description: 'Lathe', cost: 100 }),
      row({ row: 3, description: 'Lathe - duplicate of FA12', cost: 100 }),
      row({ row: 4, description: 'Duplicated line', cost: 100, status: 'excluded' }),
    ]);
    expect(issue).toMatchObject({ id: 'duplicate-indicator-rows', issueType: 'duplicate_asset', duplicateType: 'duplicate_cost_line', severity: 'high', title: 'Rows labelled as duplicates', rowIds: ['Register_3'] });
  });

  it('comparing only rows that share a key gives the groups of comparing every such pair', () => {
    const words = Array.from({ length: 30 }, (_, i) => `w${i}`);
    const rows: ScanRow[] = [];
    let seed = 7;
    const next = (n: number) => ((seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31), Math.floor(seed / 65_536) % n);
    for (let i = 0; i < 300; i++) {
      // Words drawn with skewed frequencies, so rare and common words mix in one description.
      const skewed = () => words[Math.floor(words.length * (next(1000) / 1000) ** 3)]!;
      const description = Array.from({ length: 2 + next(4) }, skewed).join(' ');
      rows.push(
        row({
          row: i + 2,
          sheet: next(2) === 0 ? 'A' : 'B',
          className: next(3) === 0 ? 'Computer' : 'Machinery',
          description,
          cost: [1000, 1003, 2500, 4000, 7000, 12_000, 40_000, 41_000][next(8)]!,
          purchaseDate: `2024-0${1 + next(6)}-${String(1 + next(28)).padStart(2, '0')}`,
          ...(next(3) === 0 ? { referenceCode: `FA${next(150)}` } : {}),
        }),
      );
    }
    const fast = findDuplicateGroups(rows);
    expect(fast.length).toBeGreaterThan(3);
    expect(fast).toEqual(findDuplicateGroupsByEveryPair(rows));
  });
});

describe('duplicate issues asked for again', () => {
  it.each([
    ['a changed description', (r: ScanRow): ScanRow => ({ ...r, values: { ...r.values, description: 'Lathe' }, assetDescription: 'Lathe' })],
    ['an excluded row', (r: ScanRow): ScanRow => ({ ...r, status: 'excluded' })],
    ['a changed cost', (r: ScanRow): ScanRow => ({ ...r, values: { ...r.values, cost: 99_000 } })],
  ])('follow %s', (_name, change) => {
    const rows = [
      row({ row: 2, referenceCode: 'FA12', description: 'Drill press', cost: 10_000, purchaseDate: '2024-03-01' }),
      row({ row: 9, referenceCode: 'FA12', description: 'Drill press', cost: 10_000, purchaseDate: '2024-03-01' }),
    ];
    expect(duplicateIssues(rows).map((i) => i.rowIds)).toEqual([['Register_2', 'Register_9']]);
    expect(duplicateIssues([rows[0]!, change(rows[1]!)]).map((i) => i.duplicateType)).not.toEqual(['exact_duplicate']);
    expect(duplicateIssues(rows).map((i) => i.duplicateType)).toEqual(['exact_duplicate']);
  });
});

describe('anomalies', () => {
  it('a transfer-to line and a transfer-from line with one reference are both matched, high', () => {
    const entries = buildAnomalyList([
      row({ row: 7, referenceCode: 'MV3', description: 'Transfer to Branch B', cost: -5_000 }),
      row({ row: 4, referenceCode: 'MV3', description: 'Transfer from Head office', cost: 5_000 }),
    ]);
    expect(entries.map((e) => [e.rowId, e.reason, e.confidence, e.decision, e.note])).toEqual([
      ['Register_4', 'transfer_or_reclassification', 'high', 'Detected by Ledvik', 'Wording: "transfer to/from". Matched opposite-sign row 7 on Register.'],
      ['Register_7', 'transfer_or_reclassification', 'high', 'Detected by Ledvik', 'Wording: "transfer to/from". Matched opposite-sign row 4 on Register.'],
    ]);
    expect(entries[0]!.suggestedAction).toBe('Both sides of this movement were matched and kept out of the clean class sheets. Confirm the movement in the register.');
  });

  it.each([
    [5_020, 'high'],
    [5_030, 'medium'],
    [-5_000, 'medium'],
  ])('a transfer-to line of -5,000 against a transfer-from line of %d: %s', (other, confidence) => {
    const entries = buildAnomalyList([
      row({ row: 3, referenceCode: 'MV3', description: 'Transfer to Branch B', cost: -5_000 }),
      row({ row: 9, referenceCode: 'MV3', description: 'Transfer from Head office', cost: other }),
    ]);
    expect(entries[0]!.confidence).toBe(confidence);
  });

  it('of several other sides the first in row order is named', () => {
    const entries = buildAnomalyList([
      row({ row: 2, description: 'Journal pump reclassified', cost: -1_000 }),
      row({ row: 5, description: 'Journal pump', cost: 1_004 }),
      row({ row: 8, description: 'Journal pump', cost: 1_000 }),
    ]);
    expect(entries[0]!.note).toBe('Wording: "reclassification". Matched opposite-sign row 5 on Register.');
  });

  it('a lone negative is an unmatched movement; a moved row joins with its action; sorted by sheet, then row', () => {
    const entries = buildAnomalyList(
      [row({ sheet: 'Vehicles', row: 3, description: 'Adjustment', cost: -800 }), row({ sheet: 'Computers', row: 9, description: 'Dell laptop', cost: 9000 }), row({ sheet: 'Computers', row: 2, description: 'HP laptop', cost: 7000 })],
      [
        { rowId: 'Computers_9', reason: 'missing_purchase_date_moved', note: 'No date' },
        { rowId: 'Computers_2', reason: 'other_unresolved_movement' },
        { rowId: 'Nowhere_1', reason: 'zero_value_blank_row' },
      ],
    );
    expect(entries.map((e) => [e.rowId, e.reason, e.confidence, e.decision, e.suggestedAction, e.note])).toEqual([
      ['Computers_2', 'other_unresolved_movement', 'high', 'Moved by accountant', 'Review this row and process it manually if required.', ''],
      ['Computers_9', 'missing_purchase_date_moved', 'high', 'Moved by accountant', 'Add the purchase date in the source register and re-scan, or take the asset on manually.', 'No date'],
      [
        'Vehicles_3',
        'unmatched_negative_movement',
        'medium',
        'Detected by Ledvik',
        'A negative cost cannot import as an active asset. Confirm whether this is a disposal, transfer, or correction.',
        'Negative cost with no matching positive row and no confirmed disposal evidence.',
      ],
    ]);
  });
});

describe('disposal pairs', () => {
  it('a scrapped negative line directly under an asset of the same cost pairs by the adjacent contra rule', () => {
    const { rows, pairs } = pairDisposals([
      row({ row: 5, description: 'Generator', cost: 25_000, accDepreciationAtTakeOn: 10_000 }),
      row({ row: 6, description: 'Scrapped', cost: -25_000, accDepreciationAtTakeOn: -10_000 }),
    ]);
    expect(pairs).toEqual([
      {
        id: 'disposal_pair_1',
        positiveRowId: 'Register_5',
        negativeRowId: 'Register_6',
        evidence: ['adjacent contra row directly beneath the asset', 'disposal wording on the contra row', 'same cost amount but opposite sign', 'same sheet'],
      },
    ]);
    expect(rows.map((r) => [r.possibleDisposalPairId, r.disposalPairRole, r.status, r.reviewReason])).toEqual([
      ['disposal_pair_1', 'positive', 'needs_review', 'Possible disposal pair detected.'],
      ['disposal_pair_1', 'negative', 'needs_review', 'Possible negative disposal row. Review before exporting.'],
    ]);
  });

  it('of two qualifying positives the one with more evidence wins; ids count on', () => {
    const { pairs } = pairDisposals([
      row({ row: 2, referenceCode: 'FA1', description: 'Compressor', cost: 9_000, purchaseDate: '2020-01-01' }),
      row({ row: 20, referenceCode: 'FA1', description: 'Compressor', cost: 12_000, purchaseDate: '2021-01-01' }),
      row({ row: 21, referenceCode: 'FA1', description: 'Compressor', cost: -12_000, purchaseDate: '2021-01-01' }),
      row({ row: 40, referenceCode: 'FA9', description: 'Welder', cost: 3_000 }),
      row({ row: 44, referenceCode: 'FA9', description: 'Welder', cost: -3_000 }),
      row({ row: 60, serial: 'ENG-1', description: 'Truck', cost: 50_000 }),
      row({ row: 80, engineNumber: 'eng-1 ', description: 'Truck written off', cost: -50_000 }),
    ]);
    expect(pairs.map((p) => [p.id, p.positiveRowId, p.negativeRowId])).toEqual([
      ['disposal_pair_1', 'Register_20', 'Register_21'],
      ['disposal_pair_2', 'Register_40', 'Register_44'],
      ['disposal_pair_3', 'Register_60', 'Register_80'],
    ]);
    expect(pairs[2]!.evidence).toEqual(['same serial/registration', 'same class', 'same sheet', 'same cost amount but opposite sign']);
  });
});
