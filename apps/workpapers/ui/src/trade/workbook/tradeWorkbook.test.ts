import ExcelJS, { type Worksheet } from 'exceljs';
import { describe, expect, it } from 'vitest';

import { newPartyWork, type TradePaper } from '../rules/document';
import { residualParties } from '../rules/sampleSelection';
import { paper, partyRow, report, source } from '../rules/tradeFixture.test-support';
import {
  buildTradeWorkbook,
  currencyConflictRefusal,
  debtorsNoSearch,
  preparedTime,
  recordedPaper,
  sourceBytesText,
  tabColours,
  timeNeedsReview,
} from './tradeWorkbook';

async function readBack(p: TradePaper): Promise<ExcelJS.Workbook> {
  const built = await buildTradeWorkbook(p);
  if (!built.ok) throw new Error(built.message);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(built.bytes.buffer.slice(built.bytes.byteOffset, built.bytes.byteOffset + built.bytes.byteLength) as ArrayBuffer);
  return book;
}

const names = (book: ExcelJS.Workbook): string[] => book.worksheets.map((s) => s.name);

function coverValue(cover: Worksheet, label: string): string {
  let found: string | undefined;
  cover.eachRow((row) => {
    if (row.getCell(1).value === label) found = String(row.getCell(2).value);
  });
  if (found === undefined) throw new Error(`no cover row ${label}`);
  return found;
}

function rowsOf(sheet: Worksheet): unknown[][] {
  const rows: unknown[][] = [];
  for (let r = 4; r <= sheet.rowCount; r += 1) {
    const row = sheet.getRow(r);
    rows.push(Array.from({ length: sheet.columnCount }, (_, i) => row.getCell(i + 1).value));
  }
  return rows;
}

/** A creditors paper with parties in several groups, a drawn seed, responses and a payments search. */
function fullPaper(): TradePaper {
  return paper('creditors', (p) => {
    p.scope.currency = 'ZAR';
    p.scope.ageingSign = '-1';
    p.material = '5000.00';
    p.specificMateriality = '2500.00';
    p.seed = 'a'.repeat(64);
    p.judgements = [{ assertion: 'completeness', rmm: 'high', assuranceObtained: 'medium' }];
    const rows = [
      partyRow({ current: '-12345678901234.56' }, '-12345678901234.56', { account_id: 'S1', name: 'Big Supplier' }),
      partyRow({ current: '-250.5' }, '-250.5', { account_id: 'S2', name: 'Small Supplier', age_analysis: { threshold_met: false, uncertain_bucket_count: 0 } }),
      partyRow({ current: '100.00' }, '100.00', { account_id: 'S3', name: 'Overpaid' }),
    ];
    p.source = source(report(rows, { currency: 'ZAR', net_total: '-12345678901385.06', side: 'payables', as_of: '2025-02-28', buckets: { current: { label: 'Current' } } }));
    const long = 'x'.repeat(8000) + 'y'.repeat(500);
    p.work['account:S2'] = { ...newPartyWork(), journal: long, impairment: '=SUM(A1:A9)' };
    p.liabilities = {
      start: '2025-03-01',
      end: '2025-04-30',
      threshold: '1000.00',
      sourceName: 'bank.csv',
      sourceBytes: 'AQID',
      completeness: '',
      rows: [
        {
          id: 'P1',
          date: '2025-03-10',
          supplier: 'Big Supplier',
          amount: '1500.00',
          reference: 'EFT 1',
          selected: false,
          servicePeriod: '',
          recordedAtYearEnd: 'unknown',
          liability: '',
          response: { status: 'not_started', evidence: '', finding: '' },
        },
      ],
    };
  });
}

describe('trade paper workbook', () => {
  it('refuses a row currency unlike its report before the completion checks, then the joined completion messages', async () => {
    const conflicted = paper('debtors', (p) => {
      p.source = source(report([partyRow({}, '10.00', { currency: 'USD' })], { currency: 'ZAR' }));
      p.lead.prior = { status: 'completed', evidence: '', finding: '' };
    });
    expect(await buildTradeWorkbook(conflicted)).toEqual({ ok: false, message: currencyConflictRefusal });
    const incomplete = paper('debtors', (p) => {
      p.lead.prior = { status: 'completed', evidence: '', finding: '' };
      p.material = '12.345';
    });
    expect(await buildTradeWorkbook(incomplete)).toEqual({
      ok: false,
      message: 'Completed procedures need evidence and a finding. Correct incomplete monetary inputs before saving or exporting.',
    });
  });

  it('a new debtors paper: cover and lead, every left-out sheet with its reason, no unrecorded liabilities', async () => {
    const book = await readBack(paper('debtors'));
    expect(book.creator).toBe('Ledvik Tools');
    expect(names(book)).toEqual(['Cover', 'Lead', 'Exact amounts', 'Complete audit record']);
    const cover = book.getWorksheet('Cover')!;
    expect(cover.properties.tabColor).toEqual({ argb: tabColours.front });
    expect(coverValue(cover, 'Reference')).toBe('No reference on this paper');
    expect(coverValue(cover, 'Currency')).toBe('Still to choose');
    expect(coverValue(cover, 'Left out').split('\n')).toEqual([
      'Ageing summary — The age analysis has no ageing columns.',
      'Testing — No age analysis has been imported.',
      'Source rows — No age analysis has been imported.',
      'Material — No balance is at or above the material amount.',
      'Opposite signs — No balance has the opposite sign.',
      'Long outstanding — No balance is long outstanding.',
      'Related parties — No balance was marked as a related party.',
      'Uncertain ages — No balance has an uncertain age.',
      'Identity review — No balance needs an identity or amount check.',
      'Zero balances — No balance is zero.',
      'Related review — No balance is waiting on a related-party check.',
      'Left for the sample — Every balance is already in a review group.',
      'Sample selection — No sample has been drawn.',
      'Procedure responses — No procedure response has been recorded.',
      'Comparison — No prior age analysis was imported.',
      `Unrecorded liabilities — ${debtorsNoSearch}`,
    ]);
    const lead = book.getWorksheet('Lead')!;
    expect(lead.getCell('A1').value).toBe('Trade debtors | Acme Trading | 2025-02-28');
    expect(lead.getCell('A2').value).toBe('Selection is not testing completed. Review all unresolved matters.');
    expect(lead.headerFooter.oddFooter).toBe('&LTrade balance working paper&CPage &P of &N');
  });

  it('lists on "Left for the sample" exactly the balances the draw uses, an uncertain age among them', async () => {
    const certain = { age_analysis: { threshold_met: false, uncertain_bucket_count: 0 } };
    const p = paper('debtors', (x) => {
      x.material = '1000';
      x.source = source(report([
        partyRow({ current: '100' }, '100', { account_id: 'A', name: 'Certain', ...certain }),
        partyRow({ current: '200' }, '200', { account_id: 'B', name: 'Uncertain age' }),
        partyRow({ current: '0' }, '0', { account_id: 'C', name: 'Zero', ...certain }),
        partyRow({ current: '5000' }, '5000', { account_id: 'D', name: 'Material', ...certain }),
      ], { net_total: '5300' }));
    });
    const drawn = residualParties(p).map((party) => party.id);
    expect(drawn).toEqual(['account:A', 'account:B']);
    const book = await readBack(p);
    const left = rowsOf(book.getWorksheet('Left for the sample')!).map((row) => row[0]);
    expect(left).toEqual(drawn);
  });

  it('a full creditors paper: sheet order, tab colours, precision-limited text and two-decimal numbers', async () => {
    const book = await readBack(fullPaper());
    expect(names(book)).toEqual([
      'Cover',
      'Lead',
      'Ageing summary',
      'Testing',
      'Source rows',
      'Material',
      'Opposite signs',
      'Uncertain ages',
      'Left for the sample',
      'Sample selection',
      'Procedure responses',
      'Unrecorded liabilities',
      'Exact amounts',
      'Complete audit record',
    ]);
    const tab = (n: string) => book.getWorksheet(n)!.properties.tabColor?.argb;
    expect([tab('Lead'), tab('Testing'), tab('Material'), tab('Sample selection'), tab('Procedure responses'), tab('Exact amounts')]).toEqual([
      tabColours.front,
      tabColours.balances,
      tabColours.sample,
      tabColours.sample,
      tabColours.record,
      tabColours.record,
    ]);

    const sourceRows = book.getWorksheet('Source rows')!;
    const big = sourceRows.getCell('G4');
    expect(big.value).toBe('-12345678901234.56');
    expect(big.fill).toMatchObject({ fgColor: { argb: 'FFFFF2CC' } });
    expect(String(sourceRows.getCell('A2').value)).toContain('1 precision-limited value(s) remain exact text and are excluded from Excel SUM; see Exact amounts.');
    const small = sourceRows.getCell('G5');
    expect(small.value).toBe(-250.5);
    expect(small.numFmt).toBe('"ZAR "#,##0.00;("ZAR "#,##0.00);"ZAR "0.00');

    const exact = rowsOf(book.getWorksheet('Exact amounts')!);
    expect(exact).toContainEqual(['Source rows', 'G4', '-12345678901234.56', 'ZAR', 'Exact text — excluded from SUM (precision limit)']);
    expect(exact).toContainEqual(['Source rows', 'G5', '-250.5', 'ZAR', 'Numeric — exact cents verified']);
  });

  it('a long response comes back in numbered parts, and a formula-like note stays inert', async () => {
    const book = await readBack(fullPaper());
    const responses = rowsOf(book.getWorksheet('Procedure responses')!);
    const journal = responses.filter((r) => r[0] === 'account:S2' && r[1] === 'journal');
    expect(journal.map((r) => r[2])).toEqual([1, 2]);
    expect(journal.map((r) => r[3]).join('')).toBe('x'.repeat(8000) + 'y'.repeat(500));
    expect(responses.find((r) => r[1] === 'impairment')?.[3]).toBe("=SUM(A1:A9)");
  });

  it('the complete audit record joins back to the paper with its source bytes emptied', async () => {
    const p = fullPaper();
    const book = await readBack(p);
    const rows = rowsOf(book.getWorksheet('Complete audit record')!);
    const joined = (section: string) => rows.filter((r) => r[0] === section).map((r) => r[2]).join('');
    const paperPart = JSON.parse(joined('paper'));
    expect(paperPart).toEqual(JSON.parse(JSON.stringify(recordedPaper(p))));
    expect(paperPart.source).toBeUndefined();
    expect(paperPart.liabilities.sourceBytes).toBe('');
    expect(JSON.parse(joined('source'))).toEqual({ ...p.source, bytes: '' });
    expect(rows[rows.length - 1]).toEqual(['Source bytes', null, sourceBytesText]);
  });

  it('writes a recorded time in day, short month and year with seconds and zone, and flags any other text', () => {
    expect(preparedTime('2025-03-01T08:09:10Z', 'UTC')).toBe('1 Mar 2025, 08:09:10 UTC');
    for (const bad of ['', '2025-03-01', '2025-03-01T08:09:10', 'yesterday']) expect(preparedTime(bad)).toBe(timeNeedsReview);
  });
});

describe('comparison sheets in the trade workbook', () => {
  const withPrior = (change: (p: TradePaper) => void = () => {}) =>
    paper('debtors', (p) => {
      p.source = source(report([partyRow({}, '100.00', { account_id: 'D1', name: 'Alpha' })], { net_total: '100.00' }));
      p.comparison.prior = source(report([partyRow({}, '40.00', { account_id: 'D1', name: 'Alpha' })], { net_total: '40.00' }), 'b'.repeat(64));
      change(p);
    });

  it('a prior file without a prepared result exports the totals and leaves the summary sheets out', async () => {
    const book = await readBack(withPrior());
    const sheet = book.getWorksheet('Prior-year comparison')!;
    expect(sheet.properties.tabColor?.argb).toBe(tabColours.comparison);
    const rows = rowsOf(sheet);
    expect(rows.slice(0, 4).map((r) => [r[1], r[2], r[3] ?? r[4] ?? r[5]])).toEqual([
      ['Prior total', 'The prior file total.', 40],
      ['Current total', "This year's file total.", 100],
      ['Movement', 'Current total less prior total.', 60],
      [null, 'The line-by-line comparison has not been prepared.', null],
    ]);
    const leftOut = coverValue(book.getWorksheet('Cover')!, 'Left out').split('\n');
    for (const name of ['Comparison summary', 'Comparison review', 'Comparison']) expect(leftOut).toContain(`${name} — The comparison has not been prepared.`);
    expect(leftOut).toContain('Matched balances — This comparison has no matched balances.');
    expect(leftOut).toContain('Earlier comparisons — No comparison has been replaced.');
  });

  it('a 200-character finding is one part of four lines, and archives fill the archive sheet', async () => {
    const finding = 'f'.repeat(200);
    const book = await readBack(
      withPrior((p) => {
        p.comparison.prepared = {
          basis: 'old',
          preparedAt: '2025-03-01T08:00:00Z',
          currentScope: p.scope,
          result: { accounts: [{ account_id: 'D1', match_status: 'exact_code_match', movement: '60.00', current: { name: 'Alpha', total: '100.00' }, prior: { name: 'Alpha', total: '40.00' } }] },
        };
        p.comparison.reviews['account:D1'] = {
          identity: 'unreviewed',
          identityEvidence: '',
          response: { status: 'in_progress', evidence: '', finding },
        };
        p.comparison.archives = [
          { ...structuredClone(p.comparison), archives: [], current: p.source, currentScope: p.scope, archivedAt: '2025-03-02T09:00:00Z', reason: 'Prior year was prepared differently' },
        ];
      }),
    );
    const review = rowsOf(book.getWorksheet('Comparison review')!).filter((r) => r[1] === 'Finding / unresolved matter');
    expect(review).toHaveLength(1);
    expect(review[0]![2]).toBe(1);
    expect(String(review[0]![3]).split('\n')).toEqual(['f'.repeat(65), 'f'.repeat(65), 'f'.repeat(65), 'f'.repeat(5)]);
    const archives = rowsOf(book.getWorksheet('Comparison archives')!);
    expect(archives).toHaveLength(1);
    expect(archives[0]!.slice(0, 3)).toEqual(['1', '2025-03-02T09:00:00Z', 'Prior year was prepared differently']);

    const archived = rowsOf(book.getWorksheet('Archived comparison rows')!);
    expect(archived.map((r) => [r[0], r[1], r[2], r[13]])).toEqual([['1', 'account:D1', 'D1', 'Archived — not current evidence']]);
    const archivedReview = rowsOf(book.getWorksheet('Archived review')!).filter((r) => r[2] === 'Finding / unresolved matter');
    expect(archivedReview.map((r) => [r[0], r[1], r[3], String(r[4]).replace(/\n/g, '')])).toEqual([['1', 'account:D1', 1, finding]]);
    const archivedSources = rowsOf(book.getWorksheet('Archived source rows')!);
    expect(archivedSources.map((r) => [r[0], r[1], r[10], r[12]])).toEqual([
      ['1', 'Current', 'D1', 100],
      ['1', 'Prior', 'D1', 40],
    ]);
    expect(rowsOf(book.getWorksheet('Archived assumptions')!).some((r) => r[0] === '1' && r[2] === 'Movement review threshold (exact decimal)')).toBe(true);
    expect(String(book.getWorksheet('Archived summary')!.getCell(2, 1).value)).toContain('Archived — not current evidence.');
  });

  it('writes the assumptions as typed, the inputs in parts, and one row per prior record', async () => {
    const book = await readBack(
      withPrior((p) => {
        p.scope.currency = 'ZAR';
        p.scope.ageingSign = '-1';
        p.comparison.assumptions = { ...p.comparison.assumptions, movementThreshold: '1000.50', preparedDifferently: true, preparedDifferentlyNote: 'n'.repeat(70), scopeReason: 'Same ledger' };
      }),
    );
    const assumptions = rowsOf(book.getWorksheet('Comparison assumptions')!);
    const value = (period: string, field: string) => assumptions.filter((r) => r[0] === period && r[1] === field).map((r) => [r[2], r[3]]);
    expect(value('Comparison', 'Same entity')).toEqual([[1, 'Still to confirm']]);
    expect(value('Comparison', 'Movement review threshold (exact decimal)')).toEqual([[1, '1000.50']]);
    expect(value('Comparison', 'How the prior year differs')).toEqual([[1, `${'n'.repeat(65)}\n${'n'.repeat(5)}`]]);
    expect(value('Current', 'Age analysis')).toEqual([[1, 'This age analysis shows amounts owing as negative.']]);
    expect(value('Current', 'Amount owed')).toEqual([[1, 'Not taken from a trial balance yet']]);
    expect(value('Prior', 'File state')).toEqual([[1, 'The file adds up']]);
    expect(assumptions.map((r) => r[0] as string).filter((v, i, all) => all.indexOf(v) === i)).toEqual(['Comparison', 'Current', 'Prior']);

    const inputs = rowsOf(book.getWorksheet('Comparison inputs')!);
    expect(inputs.map((r) => r[0])).toEqual([
      'Comparison state',
      'How to read new and absent',
      'Current file',
      'Current file check',
      'Current as-at date',
      'Current currency',
      'Prior file',
      'Prior file check',
      'Result current file check',
      'Result prior file check',
      'Prior as-at date',
      'Prior currency',
      'Current scope',
      'Assumptions',
      'Current file state',
      'Prior file state',
      'Prior import choices',
      'Comparison engine state',
      'Comparison engine notes',
      'Note',
    ]);
    const field = (name: string) => String(inputs.find((r) => r[0] === name)![2]);
    expect(field('Comparison state')).toBe('Not prepared');
    expect(field('Prior file check')).toBe('b'.repeat(64));
    expect(field('Current scope')).toContain('Currency: ZAR');
    expect(field('Current scope')).not.toContain('normalSign');
    expect(field('Assumptions')).toContain('Movement review threshold: 1000.50; ');
    expect(field('Assumptions')).toContain('Same entity: No');

    const prior = rowsOf(book.getWorksheet('Prior source rows')!);
    expect(prior).toHaveLength(1);
    expect([prior[0]![1], prior[0]![2], prior[0]![8], prior[0]![9], prior[0]![10]]).toEqual(['b'.repeat(64), 'The file adds up', 'D1', 'Alpha', 40]);
  });

  it('a paper without a prior file leaves the assumptions, inputs and prior rows out under one reason', async () => {
    const book = await readBack(paper('debtors', (p) => (p.source = source(report([partyRow({}, '100.00', { account_id: 'D1', name: 'Alpha' })], { net_total: '100.00' })))));
    const leftOut = coverValue(book.getWorksheet('Cover')!, 'Left out').split('\n');
    expect(leftOut).toContain('Comparison — No prior age analysis was imported.');
    for (const name of ['Comparison assumptions', 'Comparison inputs', 'Prior source rows']) expect(book.getWorksheet(name)).toBeUndefined();
  });
});
