import { describe, expect, it } from 'vitest';

import { defaultTaxRates, proposeMappings, rateInForce } from '@ledvik/ui-shared/loan-model';
import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';

import { clone, item, line, readyPaper, source } from './balanceFixture.test-support';
import type { BalanceItem, BalancePaper, LoanWork, RetainedGlSource } from './document';
import {
  addRetainedSource, applyPrimeChanges, applyPrimeQuestion, buildLoanStore, mulberry32, newLoanWork, noPrimeChangeMessage, primeRateChanges,
  primeSteps, ratePercentText, reviewLedgerReading, seededTransactionDraw, verifyRetainedSource,
} from './loan';
import { cleanedLedger, importLedgerFile } from '../sources/sources';
import { cleanedLedgerName, type ReadLedgerWorkbook } from './ledgerGrid';
import { ledgerCandidate } from './loanLedger';
import type { LedgerPosting } from '../balanceApi/balanceApi';

const code = '7100/201';

/** A loans-to-group paper with one fixed-rate item on demand, set up from the prior-year balance of 100,000.00. */
function loanPaper(): { paper: BalancePaper; it: BalanceItem } {
  const base = readyPaper();
  const one = item('a', code, '100000', {}, 'loans-to-group');
  const paper: BalancePaper = { ...base, periodStart: '2024-03-01', source: source([line(code, '100000', '100000')]), items: [one] };
  const work = newLoanWork(paper, one);
  work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'Prior-year AFS' };
  const it = { ...one, loan: work };
  return { paper: { ...paper, items: [it] }, it };
}

const ledgerCsv = 'Account,Date,Description,Reference,Debit,Credit\n7100/201,2024-06-15,Advance to subsidiary,ADV1,5000.00,\n7100/201,2024-09-30,Repayment received,REP1,,2000.00\n';

async function candidate(): Promise<RetainedGlSource> {
  const bytes = new TextEncoder().encode(ledgerCsv);
  const rows = ledgerCsv.trim().split('\n').map((r) => r.split(','));
  const grid = { sheetName: 'GL', rows };
  const proposal = proposeMappings(grid, 'receivable');
  return {
    id: 'src-1', fileName: 'gl.csv', fingerprint: await sha256Hex(bytes), rawText: ledgerCsv, periodStart: '2024-03-01', periodEnd: '2025-02-28',
    basis: '', accountCode: code, bytes: [...bytes], grid: { rows }, mapping: proposal.mappings[proposal.recommendedIndex ?? 0] as unknown as Record<string, unknown>,
    dispositions: {}, mappingConfirmed: true, interestConfirmed: true, overlapReviewed: true,
  };
}

describe('setting up the calculation', () => {
  it('takes the opening from the sole prior-year comparative, the day before the period', () => {
    const { it: loanItem } = loanPaper();
    const d = loanItem.loan!.draft;
    expect([d.direction, d.counterpartyName, d.loanName, d.classification, d.verifiedBalance, d.verifiedDate, d.rateEffectiveDate])
      .toEqual(['receivable', 'Party a', 'Party a', 'group-company', '100000.00', '2024-02-29', '2024-03-01']);
    const two = { ...readyPaper(), periodStart: '2024-03-01' };
    expect(newLoanWork(two, two.items[0]!).draft.verifiedBalance).toBe('');
  });

  it('builds the one-loan store, and refuses it as the set-up Part names', async () => {
    const { paper, it: loanItem } = loanPaper();
    const built = await buildLoanStore(paper, loanItem, loanItem.loan!, '2026-01-01T00:00:00Z', 'run');
    expect(built.ok && built.value.loans.map((l) => [l.id, l.counterpartyId])).toEqual([['a', 'counterparty-a']]);
    const cases: [string, (p: BalancePaper, i: BalanceItem) => [BalancePaper, BalanceItem], string][] = [
      ['usd', (p, i) => [{ ...p, currency: 'USD' }, i], 'The reused Loan Book calculation accepts ZAR. Record other currencies in specialist work.'],
      ['renamed', (p, i) => [p, { ...i, counterparty: 'Renamed (Pty) Ltd' }], 'The calculation counterparty must match this item.'],
      ['movement without reference', (p, i) => [p, { ...i, loan: { ...i.loan!, movements: [{ id: 'm', date: '2024-05-01', amount: '10', reference: ' ' }] } }], 'Each dated capital movement needs supporting evidence.'],
      ['movement before opening', (p, i) => [p, { ...i, loan: { ...i.loan!, movements: [{ id: 'm', date: '2024-02-29', amount: '10', reference: 'x' }] } }], 'Capital movement dates must follow the supported opening and fall within the reporting date.'],
      ['rate change on effective date', (p, i) => [p, { ...i, loan: { ...i.loan!, rates: [{ id: 'r', date: '2024-03-01', percent: '9', reference: 'x' }] } }], 'Each rate change needs a later effective date and evidence.'],
    ];
    for (const [name, change, message] of cases) {
      const [p, i] = change(paper, loanItem);
      expect([name, await buildLoanStore(p, i, i.loan!, '2026-01-01T00:00:00Z', 'run')]).toEqual([name, { ok: false, message }]);
    }
  });

  it('keeps a reviewed ledger source only while the terms stay as they were reviewed', async () => {
    const { paper, it: loanItem } = loanPaper();
    const src = await candidate();
    const reading = await reviewLedgerReading(paper, loanItem, loanItem.loan!, src);
    expect(reading.ok && reading.value.rows.length).toBe(2);
    const kept = await addRetainedSource(paper, loanItem, loanItem.loan!, src);
    if (!kept.ok) throw new Error(kept.message);
    const withSource = { ...loanItem, loan: kept.value };
    const built = await buildLoanStore(paper, withSource, kept.value, '2026-01-01T00:00:00Z', 'run');
    expect(built.ok && built.value.loans[0]!.movements.map((m) => [m.date, m.deltaCents])).toEqual([['2024-06-15', 500000n], ['2024-09-30', -200000n]]);
    const rateChanged: LoanWork = { ...kept.value, draft: { ...kept.value.draft, ratePercent: '11' } };
    expect(await buildLoanStore(paper, { ...loanItem, loan: rateChanged }, rateChanged, '2026-01-01T00:00:00Z', 'run')).toEqual({
      ok: false, message: 'The loan terms or manual movements changed after GL review. Remove and review the retained GL source again.',
    });
    const reviewedAgain = await addRetainedSource(paper, loanItem, { ...rateChanged, imports: [], retiredImports: rateChanged.imports }, { ...src, id: 'src-2' });
    expect(reviewedAgain.ok && (await buildLoanStore(paper, loanItem, reviewedAgain.value, '2026-01-01T00:00:00Z', 'run')).ok).toBe(true);
    const beyond = { ...kept.value, imports: [{ ...kept.value.imports[0]!, periodEnd: '2025-03-31' }] };
    expect(await buildLoanStore(paper, loanItem, beyond, '2026-01-01T00:00:00Z', 'run')).toEqual({ ok: false, message: "GL movements cannot extend beyond this paper's year end." });
  });

  it('refuses retained bytes that were edited or are not bytes', async () => {
    const src = await candidate();
    expect(await verifyRetainedSource(src)).toEqual({ ok: true, value: null });
    const edited = clone(src);
    edited.bytes[40] = (edited.bytes[40]! + 1) % 256;
    expect(await verifyRetainedSource(edited)).toEqual({ ok: false, message: 'Retained GL source bytes differ from their fingerprint or reviewed text.' });
    expect(await verifyRetainedSource({ ...src, rawText: `${src.rawText} ` })).toEqual({ ok: false, message: 'Retained GL source bytes differ from their fingerprint or reviewed text.' });
    expect(await verifyRetainedSource({ ...src, bytes: [1, 256] })).toEqual({ ok: false, message: 'Retained GL bytes are invalid.' });
  });
});

describe('a retained ledger source read again from its bytes', () => {
  const differs = { ok: false, message: 'Retained GL source bytes differ from their fingerprint or reviewed text.' };
  const rowsDiffer = { ok: false, message: 'Retained GL rows differ from the original source.' };
  const accepted = { ok: true, value: null };
  const postings = [
    { date: '2024-06-15', accountCode: code, description: 'Advance to subsidiary', reference: 'ADV1', debit: '5000.00', credit: '' },
    { date: '2024-07-01', accountCode: '7100/202', description: 'Advance to sister company', reference: 'ADV2', debit: '800.00', credit: '' },
    { date: '2024-09-30', accountCode: code, description: 'Repayment received', reference: 'REP1', debit: '', credit: '2000.00' },
  ];
  const csvText = ['Date,Account,Description,Reference,Debit,Credit', ...postings.map((p) => [p.date, p.accountCode, p.description, p.reference, p.debit, p.credit].join(','))].join('\n');
  const interchangeText = JSON.stringify({
    version: 'ledvik-gl-interchange-v2-dates',
    records: postings.map((p) => ({ date: p.date, accountCode: p.accountCode, description: p.description, reference: p.reference, signedAmount: p.debit !== '' ? p.debit : `-${p.credit}` })),
  });
  // Stands in for the native workbook reader: the "workbook" bytes are its postings as JSON text.
  const periodEnds: string[] = [];
  const workbookReader: ReadLedgerWorkbook = async (periodEnd, _name, bytes) => {
    periodEnds.push(periodEnd);
    return JSON.parse(new TextDecoder().decode(bytes)) as LedgerPosting[];
  };
  const files = {
    csv: { name: 'gl.csv', text: csvText },
    interchange: { name: cleanedLedgerName, text: interchangeText },
    workbook: { name: 'GL.xlsx', text: JSON.stringify(postings) },
  };
  type Kind = keyof typeof files;

  /** The candidate the ledger step makes for the loan from the paper's ledger, read by the sources step. */
  async function retained(kind: Kind): Promise<RetainedGlSource> {
    const { paper, it: loanItem } = loanPaper();
    const file = files[kind];
    const bytes = new TextEncoder().encode(file.text);
    const ledger = kind === 'interchange' ? await cleanedLedger(file.text) : await importLedgerFile({ name: file.name, bytes }, paper.yearEnd, workbookReader);
    if (!ledger.ok) throw new Error(ledger.message);
    const found = ledgerCandidate({ ...paper, ledger: ledger.value }, loanItem, () => 'src-1');
    if (!found?.source) throw new Error(found?.problem ?? 'no candidate');
    return { ...found.source, periodEnd: '2025-01-31' };
  }
  /** The source with its bytes, text and fingerprint all rewritten from an edited file, so only its rows can tell. */
  const rewritten = async (src: RetainedGlSource, text: string): Promise<RetainedGlSource> => {
    const bytes = new TextEncoder().encode(text);
    return { ...src, bytes: [...bytes], fingerprint: await sha256Hex(bytes), rawText: src.rawText === '' ? '' : text };
  };
  const editedByte = (src: RetainedGlSource): RetainedGlSource => {
    const at = new TextDecoder().decode(Uint8Array.from(src.bytes)).indexOf('5000.00');
    const bytes = [...src.bytes];
    bytes[at] = '6'.charCodeAt(0);
    return { ...src, bytes };
  };
  const editedRows = (src: RetainedGlSource): RetainedGlSource => ({ ...src, grid: { rows: src.grid.rows.map((r) => r.map((c) => (c === '5000.00' ? '6000.00' : c))) } });
  const withOtherRow = (src: RetainedGlSource): RetainedGlSource => ({ ...src, grid: { rows: [...src.grid.rows, ['2024-07-01', '7100/202', 'Advance to sister company', 'ADV2', '800.00', '']] } });
  const textOf = (src: RetainedGlSource) => new TextDecoder().decode(Uint8Array.from(src.bytes));

  const cases: [Kind, string, (s: RetainedGlSource) => RetainedGlSource | Promise<RetainedGlSource>, unknown][] = [
    ['csv', 'as retained', (s) => s, accepted],
    ['interchange', 'as retained', (s) => s, accepted],
    ['workbook', 'as retained', (s) => s, accepted],
    ['csv', 'one byte edited', editedByte, differs],
    ['interchange', 'one byte edited', editedByte, differs],
    ['workbook', 'one byte edited', editedByte, differs],
    ['csv', 'its reviewed text edited', (s) => ({ ...s, rawText: s.rawText.replace('5000.00', '6000.00') }), differs],
    ['interchange', 'its reviewed text edited', (s) => ({ ...s, rawText: s.rawText.replace('5000.00', '6000.00') }), differs],
    ['csv', 'bytes not UTF-8 under a matching fingerprint', async (s) => ({ ...(await rewritten(s, '')), bytes: [0x44, 0xff], fingerprint: await sha256Hex(Uint8Array.from([0x44, 0xff])) }), differs],
    ['csv', 'its reviewed rows edited', editedRows, rowsDiffer],
    ['interchange', 'its reviewed rows edited', editedRows, rowsDiffer],
    ['workbook', 'its reviewed rows edited', editedRows, rowsDiffer],
    ['csv', 'a row of another account among its rows', withOtherRow, rowsDiffer],
    ['workbook', 'a row of another account among its rows', withOtherRow, rowsDiffer],
    ['csv', 'bytes, text and fingerprint of an edited file', (s) => rewritten(s, textOf(s).replace('5000.00', '6000.00')), rowsDiffer],
    ['interchange', 'bytes, text and fingerprint of an edited file', (s) => rewritten(s, textOf(s).replace('5000.00', '6000.00')), rowsDiffer],
    ['workbook', 'bytes and fingerprint of an edited file', (s) => rewritten(s, textOf(s).replace('5000.00', '6000.00')), rowsDiffer],
    ['csv', 'bytes, text and fingerprint of a CSV that does not parse', (s) => rewritten(s, `${textOf(s)}\n2024-10-01,${code},"Open quote,,1.00,`), rowsDiffer],
    ['interchange', 'bytes, text and fingerprint of another JSON file', (s) => rewritten(s, '{"version":"other","records":[]}'), rowsDiffer],
  ];

  it.each(cases)('the %s source with %s', async (kind, _edit, edit, expected) => {
    const src = await edit(await retained(kind));
    expect(await verifyRetainedSource(src, workbookReader)).toEqual(expected);
  });

  it('reads a workbook again natively for the period end, and refuses it without a reading', async () => {
    const src = await retained('workbook');
    periodEnds.length = 0;
    expect(await verifyRetainedSource(src, workbookReader)).toEqual(accepted);
    expect(periodEnds).toEqual(['2025-01-31']);
    expect(await verifyRetainedSource(src)).toEqual(rowsDiffer);
    expect(await verifyRetainedSource(src, async () => Promise.reject(new Error('This cleaned ledger is not ready to save yet.')))).toEqual(rowsDiffer);
  });

  it('stops the calculation and the ledger review on a retained source whose rows alone were edited', async () => {
    const { paper, it: loanItem } = loanPaper();
    const src = { ...(await retained('workbook')), periodEnd: paper.yearEnd, mappingConfirmed: true, interestConfirmed: true, overlapReviewed: true };
    const kept = await addRetainedSource(paper, loanItem, loanItem.loan!, src, workbookReader);
    if (!kept.ok) throw new Error(kept.message);
    const built = await buildLoanStore(paper, loanItem, kept.value, '2026-01-01T00:00:00Z', 'run', { readWorkbook: workbookReader });
    expect(built.ok && built.value.loans[0]!.movements.map((m) => [m.date, m.deltaCents])).toEqual([['2024-06-15', 500000n], ['2024-09-30', -200000n]]);
    const edited: LoanWork = { ...kept.value, imports: [editedRows(kept.value.imports[0]!)] };
    expect(await buildLoanStore(paper, loanItem, edited, '2026-01-01T00:00:00Z', 'run', { readWorkbook: workbookReader })).toEqual(rowsDiffer);
    expect(await reviewLedgerReading(paper, loanItem, loanItem.loan!, editedRows(src), workbookReader)).toEqual(rowsDiffer);
  });
});

describe('prime and official rates', () => {
  it('lists the prime in force and the changes of the year', () => {
    expect(primeSteps('2025-03-01', '2026-02-28')).toEqual([
      { date: '2025-03-01', primePercent: '11.00', changed: false },
      { date: '2025-05-30', primePercent: '10.75', changed: true },
      { date: '2025-08-01', primePercent: '10.50', changed: true },
      { date: '2025-11-20', primePercent: '10.25', changed: true },
    ]);
    expect(primeSteps('2026-03-01', '2025-02-28')).toEqual([]);
    expect(primeSteps('', '2025-02-28')).toEqual([]);
  });

  it('gives rate changes at prime plus or less the margin after the rate effective date', () => {
    const { paper } = loanPaper();
    const year = { ...paper, periodStart: '2025-03-01', yearEnd: '2026-02-28' };
    const work = newLoanWork(year, year.items[0]!);
    work.draft = { ...work.draft, bearsInterest: 'prime', ratePercent: '1.5', primeMarginDirection: 'less', rateEffectiveDate: '2025-06-01' };
    expect(primeRateChanges(year, work)).toEqual([
      { date: '2025-08-01', percent: '9.00', reference: 'Prime 10.50% less 1.50 percentage points, from the Loan Book prime table' },
      { date: '2025-11-20', percent: '8.75', reference: 'Prime 10.25% less 1.50 percentage points, from the Loan Book prime table' },
    ]);
    const edited = { ...work, primeOverrides: [{ stepDate: '2025-11-20', date: '01/12/2025', loanRate: '8.5' }] };
    expect(primeRateChanges(year, edited)[1]).toEqual({ date: '2025-12-01', percent: '8.50', reference: 'Prime 10.25% less 1.50 percentage points, edited on the prime table' });
    const merged = applyPrimeChanges([{ id: 'keep', date: '2025-08-01', percent: '7', reference: 'old' }, { id: 'x', date: '2025-07-01', percent: '9', reference: 'y' }], primeRateChanges(year, work), () => 'new');
    expect(merged.map((r) => [r.id, r.date, r.percent])).toEqual([['x', '2025-07-01', '9'], ['keep', '2025-08-01', '9.00'], ['new', '2025-11-20', '8.75']]);
    expect(applyPrimeQuestion(primeRateChanges(year, work), true)).toBe('Apply 2 prime changes, from 01/08/2025 to 20/11/2025, each as prime less the margin?');
    const late = { ...work, draft: { ...work.draft, rateEffectiveDate: '2026-01-01' } };
    expect(primeRateChanges(year, late)).toEqual([]);
    expect(applyPrimeQuestion(primeRateChanges(year, late), true)).toBe(noPrimeChangeMessage);
  });

  it('reads the official rate from the built-in table', () => {
    const official = defaultTaxRates().officialRates;
    expect(['2026-05-31', '2026-06-01'].map((d) => ratePercentText(rateInForce(official, d)!.rateScaled))).toEqual(['7.75', '8.00']);
  });
});

describe('seeded draw', () => {
  const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
  it('draws the same rows from the same seed', () => {
    expect(mulberry32(0).value).toBe(0.26642920868471265);
    const cases: [number[], number, string, number[]][] = [
      [range(0, 9), 3, '0'.repeat(64), [3, 6, 8]],
      [range(0, 9), 3, `deadbeef${'0'.repeat(56)}`, [1, 3, 5]],
      [range(2, 11), 4, `deadbeef${'0'.repeat(56)}`, [2, 3, 5, 7]],
      [range(0, 2), 5, '0'.repeat(64), [0, 1, 2]],
    ];
    for (const [rows, count, seed, drawn] of cases) expect(seededTransactionDraw(rows, count, seed)).toEqual({ ok: true, value: drawn });
  });
  it('refuses a short or upper-case seed and a count below one', () => {
    expect(seededTransactionDraw([1, 2], 1, '0'.repeat(63))).toEqual({ ok: false, message: 'A random draw needs a 64-character hexadecimal seed.' });
    expect(seededTransactionDraw([1, 2], 1, 'A'.repeat(64))).toEqual({ ok: false, message: 'A random draw needs a 64-character hexadecimal seed.' });
    expect(seededTransactionDraw([1, 2], 0, '0'.repeat(64))).toEqual({ ok: false, message: 'Choose how many transactions to draw.' });
  });
});
