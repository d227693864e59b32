import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import {
  allRowsHeadings,
  buildAllRowsSheet,
  buildDecisionsSheet,
  buildImportSummarySheet,
  fixGuidance,
  reviewOnlyNotice,
  type ImportSummaryReport,
} from './reviewSheets';
import type { ReconciliationEntry, SourceReconciliation } from './reconciliation';
import { issue } from './gate.fixtures';

interface Package {
  sheet: string;
  styles: string;
  cells: Map<string, string>;
}

/** The first worksheet's XML, the styles and each cell's text, read from the written package. */
async function written(build: (book: ExcelJS.Workbook) => void): Promise<Package> {
  const book = new ExcelJS.Workbook();
  build(book);
  const parts = unzipSync(new Uint8Array(await book.xlsx.writeBuffer()));
  const text = (name: string) => new TextDecoder().decode(parts[name]!);
  const sheet = text('xl/worksheets/sheet1.xml');
  const shared = parts['xl/sharedStrings.xml'] ? [...text('xl/sharedStrings.xml').matchAll(/<si>(.*?)<\/si>/gs)].map((m) => [...m[1]!.matchAll(/<t[^>]*>(.*?)<\/t>/gs)].map((t) => t[1]).join('')) : [];
  const unescape = (t: string) => t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  const cells = new Map<string, string>();
  for (const m of sheet.matchAll(/<c r="([A-Z]+\d+)"([^>]*?)(?:\/>|>(.*?)<\/c>)/gs)) {
    const [, ref, attrs, inner = ''] = m;
    const v = /<v>(.*?)<\/v>/s.exec(inner)?.[1];
    const inline = /<t[^>]*>(.*?)<\/t>/s.exec(inner)?.[1];
    if (/t="s"/.test(attrs!) && v !== undefined) cells.set(ref!, unescape(shared[Number(v)]!));
    else if (inline !== undefined) cells.set(ref!, unescape(inline));
    else if (v !== undefined) cells.set(ref!, v);
  }
  return { sheet, styles: text('xl/styles.xml'), cells };
}

const rowOf = (p: Package, n: number, columns = 9): string[] =>
  Array.from({ length: columns }, (_, i) => p.cells.get(`${String.fromCharCode(65 + i)}${n}`) ?? '');
const findRow = (p: Package, text: string): number => {
  for (const [ref, v] of p.cells) if (v === text && ref.startsWith('A')) return Number(ref.slice(1));
  throw new Error(`no row ${text}`);
};

function entry(rowId: string, over: Partial<ReconciliationEntry>): ReconciliationEntry {
  return { rowId, sourceSheet: 'Vehicles', sourceRow: 3, description: 'Toyota Hilux', issueGroupIds: [], relatedIssueGroupIds: [], bucket: 'written', reasonCode: 'written_to_class_sheet', reason: 'Written to the Motor vehicles sheet.', ...over };
}

function rec(entries: ReconciliationEntry[], over: Partial<SourceReconciliation> = {}): SourceReconciliation {
  const assets = entries.filter((e) => e.bucket !== 'excluded_non_asset');
  const w = entries.filter((e) => e.bucket === 'written');
  return { sourceRowsStaged: entries.length, sourceAssetRows: assets.length, sourceAssetCost: 0, writtenRows: w.length, writtenCost: 0, balanced: true, unaccountedRowIds: [], entries, ...over };
}

const report = (entries: ReconciliationEntry[], over: Partial<ImportSummaryReport> = {}): ImportSummaryReport => ({ sourceWorkbook: 'client.xlsx', reconciliation: rec(entries), issueGroups: [], decisionRows: [], ...over });

const check = 'CHECK — written cost + not-written cost = total asset cost found';
const summaryOf = (r: ImportSummaryReport) => written((book) => buildImportSummarySheet(book, r));

describe('Import Summary', () => {
  const pair = [entry('a', { cost: 1000 }), entry('b', { bucket: 'excluded_named', reasonCode: 'user_excluded', reason: 'Excluded during review.', cost: 250.5 })];
  it.each<[string, number, boolean, string]>([
    ['one cent off and balanced', 1250.51, true, 'PASS — all captured source rows reconcile'],
    ['two cents off', 1250.52, true, 'FAIL — do not import; report this reconciliation failure'],
    ['equal but not balanced', 1250.5, false, 'FAIL — do not import; report this reconciliation failure'],
  ])('%s', async (_, found, balanced, verdict) => {
    const p = await summaryOf(report(pair, { reconciliation: rec(pair, { sourceAssetCost: found, balanced }) }));
    expect(rowOf(p, findRow(p, check), 4)).toEqual([check, '', 'R1 250.50', verdict]);
  });

  it('writes the head rows, itemises the problem assets and ties out each sheet', async () => {
    const entries = [
      entry('a', { cost: 1000, referenceCode: 'V1' }),
      entry('h', { bucket: 'excluded_non_asset', reasonCode: 'non_asset_row', reason: 'Non-asset row (class heading).' }),
      entry('c', { sourceSheet: 'Plant', sourceRow: 9, bucket: 'excluded_named', reasonCode: 'contra_reconciling', reason: 'Contra line.', cost: -300, description: '=Contra' }),
      entry('p', { sourceSheet: 'Plant', sourceRow: 10, cost: 500.255 }),
      entry('b', {
        sourceRow: 4, bucket: 'blocked', reasonCode: 'import_validation_blocked', reason: 'Cost is required. Useful life is required.', cost: 20, accumulatedDepreciation: 5,
        validationErrors: [{ field: 'cost', message: 'Cost is required.' }, { field: 'usefulLife', message: 'Useful life is required.' }],
      }),
    ];
    const decisions = [
      { decisionType: 'accumulated_depreciation_clamp', action: 'x' },
      { decisionType: 'Sheet class decision', action: 'Mapped sheet to existing Ledvik class (Machinery)' },
      { decisionType: 'Sheet class decision', action: "Kept Ledvik's sheet-name mapping" },
      { decisionType: 'Review decision', action: 'Accepted' },
      { decisionType: 'take_on_date', action: 'Applied confirmed take-on date 2024-02-29 to every exported active asset.' },
    ];
    const p = await summaryOf(report(entries, { takeOnDate: '2024-02-29', decisionRows: decisions, reconciliation: rec(entries, { sourceAssetCost: 1220.26 }) }));
    expect([3, 4, 5, 6, 7, 8, 9, 10, 11].map((n) => rowOf(p, n, 4))).toEqual([
      ['Source workbook', '', '', 'client.xlsx'],
      ['Scan date', '', '', 'Not recorded'],
      ['Take-on date', '', '', '2024-02-29'],
      ['Rows scanned', '5', '', 'Every captured source row'],
      ['Assets written', '2', 'R1 500.26', 'Written to class sheets'],
      ['Assets NOT written', '2', '-R280.00', 'Every asset is itemised below'],
      ['Structural non-asset rows excluded', '1', '', 'Blanks, headings, metadata and total/control rows'],
      ['Decisions taken', '3', '', 'Count of the five cleaning-decision categories below; other operational and provenance records remain on Detail — Decisions'],
      ['Total asset cost found', '4', 'R1 220.26', 'Written plus not written'],
    ]);
    const head = findRow(p, 'Problem assets — not written');
    expect(rowOf(p, head + 2)).toEqual(['Plant', '9', '', "=Contra", '-R300.00', '', 'Contra line.', "No Ledvik action needed if the contra belongs to the source register's own history. To remove the difference, correct or net the line in the source workbook and rescan.", 'Source workbook → contra line']);
    expect(rowOf(p, head + 3)).toEqual([
      'Vehicles', '4', '', 'Toyota Hilux', 'R20.00', 'R5.00', 'Cost is required. Useful life is required.',
      "In Ledvik: if the cost review card offers the correct source column, use its 'Use Column …' button. Or: enter a valid cost in the source workbook and rescan. In Ledvik: if the useful-life review card offers the correct source column, use its 'Use Column …' button. Or: enter a valid useful life in the source workbook and rescan.",
      'Must fix card → Use Column …; Source workbook → cost column; Must fix card → Use Column …; Source workbook → useful-life column',
    ]);
    const digest = findRow(p, 'Decision digest');
    expect([2, 3, 4, 5, 6].map((i) => rowOf(p, digest + i, 2))).toEqual([['Clamps', '1'], ['Completion marks', '0'], ['Class assignments', '1'], ['Conversions', '0'], ['Acknowledgements', '1']]);
    const tie = findRow(p, 'Per-sheet tie-out — written + not written = found');
    expect([1, 2, 3].map((i) => rowOf(p, tie + i))).toEqual([
      ['Source sheet', 'Assets found', 'Cost found', 'Written', 'Cost written', 'Not written', 'Cost not written', 'Reconciling items (R)', 'Check'],
      ['Vehicles', '2', 'R1 020.00', '1', 'R1 000.00', '1', 'R20.00', '', 'PASS — written + not written = found'],
      ['Plant', '2', 'R200.26', '1', 'R500.26', '1', '-R300.00', '-R300.00', 'PASS — written + not written = found'],
    ]);
    expect(rowOf(p, tie + 4, 1)[0]).toMatch(/^Reconciling items are excluded contra lines/);
  });

  it('refuses an unknown reason code', async () => {
    const bad = [entry('x', { bucket: 'excluded_named', reasonCode: 'mystery', reason: 'x' })];
    await expect(summaryOf(report(bad))).rejects.toThrow('Unmapped Smart Import reconciliation reason code: mystery');
  });
});

describe('fix guidance', () => {
  const review = (over: Partial<ReconciliationEntry>) => entry('r', { bucket: 'excluded_named', reasonCode: 'needs_review', reason: 'In the Needs Review table — not exported until resolved.', ...over });
  it.each<[string, ReconciliationEntry, string]>([
    ['class required', review({ eligibilityGate: 'asset_class_required' }), 'Needs Review table → Asset class'],
    ['review required', review({ eligibilityGate: 'review_required' }), 'Needs Review table → Reviewed'],
    ['a duplicate', review({ eligibilityGate: 'blocking_issue', issueGroupIds: ['d'] }), 'Check band → Keep as separate assets'],
    ['another blocker', review({ eligibilityGate: 'blocking_issue', issueGroupIds: ['m'] }), 'Must fix card → Review rows'],
    ['a lease term in the reason', entry('r', { bucket: 'blocked', reasonCode: 'import_validation_blocked', reason: 'Lease term (years) is required.' }), 'Needs Review table → Lease term (years)'],
    ['a rate to convert', entry('r', { bucket: 'blocked', reasonCode: 'import_validation_blocked', reason: 'x', relatedIssueGroupIds: ['t'], validationErrors: [{ field: 'usefulLife', message: 'x' }] }), 'Depreciation-term review card → Convert dep rate to useful life; Source workbook → useful-life column'],
    ['another field', entry('r', { bucket: 'blocked', reasonCode: 'import_validation_blocked', reason: 'x', validationErrors: [{ field: 'serial', message: 'Serial is odd.' }] }), 'Source workbook → field named in Reason'],
  ])('%s', (_, e, where) => {
    const groups = [issue('d', 'duplicate_asset', ['r']), issue('m', 'missing_cost', ['r']), issue('t', 'depreciation_terms', ['r'], { suggestedFixes: [{ label: 'Convert', action: 'set_depreciation_treatment', depreciationTreatment: 'convert_rate_to_life' }] })];
    expect(fixGuidance(e, groups).where).toBe(where);
  });
});

describe('layout', () => {
  it('writes the notice, headings, panes, filter and widths of the summary', async () => {
    const p = await summaryOf(report([entry('a', { cost: 1 })], { reconciliation: rec([entry('a', { cost: 1 })], { sourceAssetCost: 1 }) }));
    expect(p.cells.get('A1')).toBe(reviewOnlyNotice);
    expect(p.sheet).toContain('<mergeCell ref="A1:I1"/>');
    expect(p.sheet).toMatch(/<row r="1"[^>]*ht="26"[^>]*customHeight="1"/);
    expect(p.sheet).toMatch(/<pane[^>]*ySplit="2"[^>]*topLeftCell="A3"[^>]*state="frozen"/);
    expect(p.sheet).toContain('<autoFilter ref="A2:I2"/>');
    expect(colWidths(p.sheet)).toEqual([34, 14, 18, 42, 18, 18, 72, 72, 42]);
    expect(rowOf(p, 2, 4)).toEqual(['Import Summary', 'Count', 'Amount (R)', 'Details']);
    expect(p.styles).toContain('<font><b/><color rgb="FF78350F"/><sz val="12"/></font>');
    expect(p.styles).toContain('<fgColor rgb="FFFEF3C7"/>');
    expect(p.styles).toMatch(/<top style="medium"><color rgb="FFD97706"\/><\/top>/);
    expect(p.styles).toContain('<font><b/><color rgb="FF0F1B2D"/></font>');
    expect(p.styles).toContain('<fgColor rgb="FFB7F7D0"/>');
    expect(p.styles).toMatch(/<left style="thin"><color rgb="FF8FDDB3"\/><\/left>/);
  });

  it('writes the decisions with their widths, another decision type included', async () => {
    const p = await written((book) => buildDecisionsSheet(book, [{ decisionType: 'take_on_date', field: 'takeOnDate', action: 'Applied confirmed take-on date 2024-02-29 to every exported active asset.' }]));
    expect(rowOf(p, 2, 6)).toEqual(['Decision Type', 'Sheet', 'Field', 'Source Column', 'Action', 'Note']);
    expect(rowOf(p, 3, 6)).toEqual(['take_on_date', '', 'takeOnDate', '', 'Applied confirmed take-on date 2024-02-29 to every exported active asset.', '']);
    expect(colWidths(p.sheet)).toEqual([26, 24, 20, 16, 45, 40]);
  });

  it('writes the four record kinds of Detail — All Rows with its widths', async () => {
    const e = entry('a', { cost: 100, eligibilityReason: 'Will be written to its confirmed asset-class sheet.', issueGroupIds: ['x'], relatedIssueGroupIds: ['x', 'y'] });
    const p = await written((book) =>
      buildAllRowsSheet(book, {
        reconciliation: rec([e]),
        reviewDetails: [{ rowId: 'a', issueTitle: 'T', suggestedClass: 'Motor vehicles', status: 'ready', confidence: 'high', problem: 'P', suggestedFix: 'F', currentMapping: 'M', rawNotes: 'Cost: 100' }],
        exceptionRows: [{ severity: 'high', issueType: 'missing_cost', title: 'Cost', sheetName: 'Vehicles', affectedRows: 2, focusedReviewVisible: true, message: 'Msg', suggestedAction: 'Act', reviewOnly: false, userDecision: '' }],
        summaryRows: [{ metric: 'Source workbook', value: 'client.xlsx' }],
        classReconciliation: [{ label: 'TOTAL (all classes)', assets: 1, totalCost: 100, totalAccumulatedDepreciation: 0, totalCarryingAmount: 100 }],
      }),
    );
    const n = allRowsHeadings.length;
    const col = (h: string) => allRowsHeadings.indexOf(h as (typeof allRowsHeadings)[number]);
    const at = (row: number, h: string) => p.cells.get(`${letters(col(h))}${row}`) ?? '';
    expect([3, 4, 5, 6].map((r) => at(r, 'Record type'))).toEqual(['Source row', 'Reconciliation total', 'Summary metric', 'Issue disclosure']);
    expect([at(3, 'Category'), at(3, 'Fate'), at(3, 'Reason'), at(3, 'Issue IDs'), at(3, 'Cost'), at(3, 'Issue Type'), at(3, 'Raw Values / Notes')]).toEqual(['written_to_class_sheet', 'written', 'Will be written to its confirmed asset-class sheet.', 'x, y', 'R100.00', 'T', 'Cost: 100']);
    expect([at(4, 'Fate'), at(4, 'Asset Class'), at(4, 'Total Cost')]).toEqual(['Output control', 'TOTAL (all classes)', 'R100.00']);
    expect([at(5, 'Fate'), at(5, 'Metric'), at(5, 'Value')]).toEqual(['Summary', 'Source workbook', 'client.xlsx']);
    expect([at(6, 'Fate'), at(6, 'Visible in Focused Review'), at(6, 'Review Only'), at(6, 'Affected Rows')]).toEqual(['Affects import', 'Yes', 'No', '2']);
    const widths = colWidths(p.sheet);
    expect(widths).toHaveLength(n);
    expect(allRowsHeadings.filter((_, i) => widths[i] === 55)).toEqual(['Reason', 'Description', 'Note', 'Message', 'Asset Description', 'Problem', 'Suggested Fix', 'Raw Values / Notes']);
    expect(widths.filter((w) => w !== 55 && w !== 20)).toEqual([]);
  });
});

function letters(i: number): string {
  let s = '';
  for (let n = i + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
}

/** The width of every column, the package's min/max ranges spread out. */
function colWidths(xml: string): number[] {
  const out: number[] = [];
  for (const m of xml.matchAll(/<col min="(\d+)" max="(\d+)" width="([\d.]+)"/g)) for (let i = Number(m[1]); i <= Number(m[2]); i++) out.push(Number(m[3]));
  return out;
}
