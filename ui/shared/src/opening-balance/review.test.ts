import { describe, expect, it } from 'vitest';
import { buildClientCandidate, buildPriorCandidate, type CandidateRow, type ReviewDraft } from './candidate';
import { CASEWARE_ROWS, casewareSelection, casewareWorkbook } from './casewareFixture';
import {
  candidateFromDraft,
  decideRow,
  pageCount,
  profitControls,
  rowPage,
  rowStatusLabel,
  supportingColumnCheck,
  trialBalanceControls,
  undoRowDecision,
  RECHECK_REASON,
  UNDO_REASON,
} from './review';
import type { ImportSelection } from './selection';
import { readOpeningWorkbook, type SourceCell } from './workbook';
import { row, workbookBytes } from './workbookFixture';

const DATE = '2023-02-28';
const SELECTION: ImportSelection = {
  role: 'clientOpeningComparative',
  provider: 'client',
  sheetName: 'TB',
  balanceDate: DATE,
  reportDate: null,
  headerRow: 1,
  firstDataRow: 2,
  codeColumn: 1,
  descriptionColumn: 2,
  combinedColumn: null,
  signedBalanceColumn: 3,
  debitColumn: null,
  creditColumn: null,
  blankAsZero: false,
  dashAsZero: false,
  confirmed: true,
};

async function draftOf(rows: (string | number | null)[][]): Promise<ReviewDraft> {
  const book = await readOpeningWorkbook(workbookBytes({ sheets: [{ name: 'TB', rows: rows.map((v, i) => row(i + 1, v)).join('') }] }), 'clientOpeningComparative');
  const candidate = await buildClientCandidate(book, SELECTION, DATE, { basename: 'tb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' }, 1);
  if (!candidate.draft) throw new Error(candidate.issues.join());
  return candidate.draft;
}

// Row 3 lacks its code; row 4 is fine.
const open = () => draftOf([['Account', 'Description', 'Balance'], ['1000', 'Cash', 40], [null, 'Mystery', 60], ['2000', 'Loan', -100]]);

describe('row decisions', () => {
  it.each([
    ['no reason', { disposition: 'accepted' as const, accountCode: '1500', reason: '  ' }, 'REVIEW_REASON_REQUIRED'],
    ['accepted without a code', { disposition: 'accepted' as const, reason: 'Checked' }, 'ACCOUNT_FIELDS_REQUIRED'],
    ['a bad amount', { disposition: 'accepted' as const, accountCode: '1500', amount: '12,3,4', reason: 'Checked' }, 'AMOUNT_INVALID'],
  ])('refuses %s', async (_case, decision, code) => {
    const draft = await open();
    expect(decideRow(draft, draft.rows[1].id, decision)).toEqual({ error: code });
  });

  it('refuses an unknown row', async () => {
    const draft = await open();
    expect(decideRow(draft, 'nope', { disposition: 'excluded', reason: 'x' })).toEqual({ error: 'SOURCE_ROW_MISSING' });
    expect(undoRowDecision(draft, 'nope')).toEqual({ error: 'SOURCE_ROW_MISSING' });
  });

  it('keeps every decision and undo as corrections and moves the review revision on', async () => {
    const draft = await open();
    const id = draft.rows[1].id;
    const decided = decideRow(draft, id, { disposition: 'accepted', accountCode: ' 1500 ', reason: 'Suspense per ledger' }).draft!;
    const after = decided.rows[1];
    expect(after).toMatchObject({ accountCode: '1500', description: 'Mystery', amount: '60', disposition: 'accepted', issues: [], confidence: 'manual' });
    expect(after.corrections).toEqual([{ revision: 1, reason: 'Suspense per ledger', before: expect.objectContaining({ disposition: 'unresolved', accountCode: null }), after: expect.objectContaining({ accountCode: '1500' }) }]);
    expect(decided.reviewRevision).toBe(1);
    expect(draft.rows[1].corrections).toBeUndefined();
    const candidate = candidateFromDraft(decided, 2);
    expect(candidate.issues).toEqual([]);
    expect(candidate.source).toMatchObject({ sourceRevision: 2, acceptedTotal: '0' });

    const undone = undoRowDecision(decided, id).draft!;
    const back = undone.rows[1];
    expect(back).toMatchObject({ accountCode: null, disposition: 'unresolved', issues: ['ACCOUNT_CODE_MISSING'] });
    expect(back.corrections?.map((c) => [c.revision, c.reason])).toEqual([
      [1, 'Suspense per ledger'],
      [2, UNDO_REASON],
    ]);
    expect(undone.reviewRevision).toBe(2);
    expect(candidateFromDraft(undone, 2).source).toBeNull();

    const excluded = decideRow(undone, id, { disposition: 'excluded', reason: 'Not an account' }).draft!;
    expect(excluded.rows[1]).toMatchObject({ disposition: 'excluded', issues: ['MANUALLY_EXCLUDED'] });
    expect(excluded.rows[1].corrections?.at(-1)?.revision).toBe(3);
    expect(excluded.reviewRevision).toBe(3);
    expect(undoRowDecision(draft, draft.rows[0].id).draft).toBe(draft);
  });
});

describe('the review revision over a whole draft', () => {
  it('numbers two decisions and an undo 1, 2 and 3', async () => {
    const draft = await draftOf([['Account', 'Description', 'Balance'], [null, 'Mystery', 60], [null, 'Other', -60]]);
    const [a, b] = [draft.rows[0].id, draft.rows[1].id];
    const first = decideRow(draft, a, { disposition: 'accepted', accountCode: '1500', reason: 'Suspense' }).draft!;
    const second = decideRow(first, b, { disposition: 'accepted', accountCode: '1600', reason: 'Clearing' }).draft!;
    const undone = undoRowDecision(second, b).draft!;
    expect([first, second, undone].map((d) => d.reviewRevision)).toEqual([1, 2, 3]);
    expect(undone.rows[1].corrections?.map((c) => c.revision)).toEqual([2, 3]);
  });

  it('undoes a decision with a second correction that restores the first one\'s state', async () => {
    const draft = await open();
    const id = draft.rows[1].id;
    const decided = decideRow(draft, id, { disposition: 'excluded', reason: 'Not an account' }).draft!;
    const undone = undoRowDecision(decided, id).draft!;
    const [decision, undo] = undone.rows[1].corrections!;
    expect(undone.rows[1].corrections).toHaveLength(2);
    expect(undo.after).toEqual(decision.before);
    expect(undo.before).toEqual(decision.after);
    expect(undo.revision).toBe(decision.revision + 1);
    expect(undo.reason).toBe(UNDO_REASON);
    // Nothing of the decision is left on the row, its confidence included.
    const { corrections: _c, ...restored } = undone.rows[1];
    const { corrections: _d, ...original } = draft.rows[1];
    expect(restored).toEqual(original);
  });

  it('keeps a fully decided draft whose accepted amounts all fall on one side', async () => {
    const sided = { ...SELECTION, signedBalanceColumn: null, debitColumn: 3, creditColumn: 4 };
    const book = await readOpeningWorkbook(
      workbookBytes({ sheets: [{ name: 'TB', rows: [['Account', 'Description', 'Dr', 'Cr'], ['1000', 'Cash', 5, 0], [null, 'Bank', 7, 0]].map((v, i) => row(i + 1, v)).join('') }] }),
      'clientOpeningComparative',
    );
    const built = await buildClientCandidate(book, sided, DATE, { basename: 'tb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' }, 1);
    expect(built.issues).toEqual(['UNRESOLVED_NUMERIC_ROWS']);
    const decided = decideRow(built.draft!, built.draft!.rows[1].id, { disposition: 'accepted', accountCode: '1100', reason: 'Bank per ledger' }).draft!;
    const candidate = candidateFromDraft(decided, 1);
    expect(candidate.issues).toEqual(['ONE_SIDED_DEBIT_CREDIT_AMOUNTS']);
    expect(candidate.draft).toBe(decided);
    expect(candidate.source).toBeNull();
  });

  it('gives the source of a finished draft the next revision of its side', async () => {
    const draft = await draftOf([['Account', 'Description', 'Balance'], ['1000', 'Cash', 60], ['2000', 'Loan', -60]]);
    const source = candidateFromDraft(draft, 3).source!;
    expect(source).toMatchObject({ sourceRevision: 3, acceptedTotal: '0' });
    expect(Object.keys(source).slice(4, 7)).toEqual(['selectionFingerprint', 'sourceRevision', 'selection']);
    expect(candidateFromDraft(draft, 2 ** 53).source).toBeNull();
  });
});

describe('the report-group recheck of a CaseWare report', () => {
  it('settles waiting groups after an account decision and records the change on a row with corrections', async () => {
    const rows = CASEWARE_ROWS.map((r) => (r[0] === '1100 Debtors' ? ['Debtors', 50, 0, 0, 50] : r));
    const book = await readOpeningWorkbook(casewareWorkbook(rows), 'priorAuditedClosing');
    const built = await buildPriorCandidate(book, casewareSelection(DATE), DATE, { basename: 'wtb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' }, 1);
    const byRow = (d: ReviewDraft, n: number) => d.rows.find((r) => r.sourceRowNumber === n)!;
    const draft = built.draft!;
    expect([4, 5].map((n) => byRow(draft, n).issues)).toEqual([['CASEWARE_GROUP_DETAIL_NEEDS_REVIEW'], ['CASEWARE_GROUP_DETAIL_NEEDS_REVIEW']]);
    expect(trialBalanceControls(draft.rows, draft.selection, built.issues).text).toBe('Balance check pending: 1 decision and 2 automatic rechecks.');

    const excluded = decideRow(draft, byRow(draft, 5).id, { disposition: 'excluded', reason: 'Heading only' }).draft!;
    const undone = undoRowDecision(excluded, byRow(draft, 5).id).draft!;
    expect(byRow(undone, 5)).toMatchObject({ disposition: 'unresolved', issues: ['CASEWARE_GROUP_DETAIL_NEEDS_REVIEW'] });
    const decided = decideRow(undone, byRow(draft, 7).id, { disposition: 'accepted', accountCode: '1100', description: 'Debtors', reason: 'Debtors per ledger' }).draft!;
    expect(byRow(decided, 4)).toMatchObject({ disposition: 'excluded', issues: expect.arrayContaining(['CASEWARE_GROUP_CONTROL']) });
    expect(byRow(decided, 4).corrections).toBeUndefined();
    const group = byRow(decided, 5);
    expect(group.disposition).toBe('excluded');
    expect(group.corrections!.map((c) => [c.revision, c.reason])).toEqual([
      [1, 'Heading only'],
      [2, UNDO_REASON],
      [4, RECHECK_REASON],
    ]);
    expect(group.corrections![2].before.disposition).toBe('unresolved');
    expect(decided.reviewRevision).toBe(4);
    expect(candidateFromDraft(decided, 1).source).toMatchObject({ acceptedTotal: '270' });
  });
});

describe('the profit of a CaseWare report against its P&L detail', () => {
  const control = (n: number, caption: string, amount: string, children = true): CandidateRow => ({
    id: `r${n}`,
    sourceRowNumber: n,
    cells: [],
    accountCode: null,
    description: caption,
    amount,
    issues: ['CASEWARE_GROUP_CONTROL', ...(children ? ['CASEWARE_GROUP_CHILDREN_RECONCILED'] : []), 'CASEWARE_GROUP_LEAF_RECONCILED'],
    disposition: 'excluded',
  });
  const account = (n: number, amount: string): CandidateRow => ({ id: `r${n}`, sourceRowNumber: n, cells: [], accountCode: String(n), description: 'A', amount, issues: [], disposition: 'accepted' });
  const profit = (n: number, amount: string): CandidateRow => ({ ...control(n, 'Net Income (Loss)', amount), issues: ['CASEWARE_PROFIT_CONTROL'] });
  const report = (reported: string, before: CandidateRow[] = []) => [
    ...before,
    control(4, '1 Assets', '100'),
    account(5, '100'),
    control(6, '3 Income', '-200'),
    control(7, '3.1 Sales', '-200', false),
    account(8, '-200'),
    control(9, '4 Expenses', '150'),
    account(10, '150'),
    profit(11, reported),
  ];
  const confirmed = { confirmed: true };

  it.each([
    ['the opposite sign', report('50'), confirmed, 'P&L detail reconciles to reported profit (opposite presentation sign).'],
    ['the same sign', report('-50'), confirmed, 'P&L detail reconciles to reported profit (same sign).'],
    ['another amount', report('60'), confirmed, 'P&L detail does not reconcile to reported profit / loss.'],
    ['an account outside the sections', report('-40', [account(3, '10')]), confirmed, "P&L detail reconciles to reported profit (same sign) only if the account at row 3, outside the report's sections, are income or expense accounts."],
    ['two accounts outside the sections', report('40', [account(2, '5'), account(3, '5')]), confirmed, "P&L detail reconciles to reported profit (opposite presentation sign) only if the 2 accounts at rows 2, 3, outside the report's sections, are income or expense accounts."],
    ['an unconfirmed period', report('50'), { confirmed: false }, 'Profit reconciliation withheld until the selected source period is confirmed.'],
    ['an undecided income account', report('50').map((r) => (r.sourceRowNumber === 8 ? { ...r, disposition: 'unresolved' as const } : r)), confirmed, 'P&L to reported profit / loss reconciliation unavailable.'],
    ['an ambiguous profit line', [...report('50'), { ...profit(12, '50'), issues: ['CASEWARE_PROFIT_CONTROL_AMBIGUOUS'], disposition: 'unresolved' as const }], confirmed, 'P&L to reported profit / loss reconciliation unavailable.'],
  ])('with %s', (_case, rows, selection, text) => {
    expect(profitControls(rows, selection, []).text).toBe(text);
  });

  it('keeps the reported profit and the detail beside the text', () => {
    expect(profitControls(report('50'), confirmed, [])).toMatchObject({ reportedProfit: '50', detail: '-50' });
  });
});

describe('the checks beside the rows', () => {
  const accepted = (n: number, amount: string): CandidateRow => ({ id: `r${n}`, sourceRowNumber: n, cells: [], accountCode: String(n), description: 'A', amount, issues: [], disposition: 'accepted' });

  it.each([
    ['balanced', [accepted(2, '10'), accepted(3, '-10')], true, [], 'Balances to zero.'],
    ['not balanced', [accepted(2, '1234.5'), accepted(3, '-0.25')], true, [], 'Not balanced: R 1,234.25'],
    ['withheld', [accepted(2, '10')], false, [], 'Balance status withheld until the selected source period is confirmed.'],
    ['withheld for a date issue', [accepted(2, '10')], true, ['WRONG_CLIENT_OPENING_DATE'], 'Balance status withheld until the selected source period is confirmed.'],
    ['pending', [accepted(2, '10'), { ...accepted(3, '1'), disposition: 'unresolved' as const }], true, ['UNRESOLVED_NUMERIC_ROWS'], 'Balance check pending: 1 decision and 0 automatic rechecks.'],
  ])('the balance control: %s', (_case, rows, confirmed, issues, text) => {
    expect(trialBalanceControls(rows, { confirmed }, issues).text).toBe(text);
  });

  it('checks preliminary plus adjustments plus reclassifications against reported', () => {
    const header = ['Account', 'Prelim', "Adj's", 'Reclass', 'Rep'].map((t, i) => ({ columnNumber: i + 1, formatted: t }) as SourceCell);
    const cell = (column: number, raw: number) => ({ columnNumber: column, raw, formatted: String(raw), cellType: 'n', hasCachedValue: true }) as SourceCell;
    const withCells = (n: number, values: number[]) => ({ ...accepted(n, String(values[3])), cells: values.map((v, i) => cell(i + 2, v)) });
    const selection = { ...SELECTION, provider: 'caseware' as const, reportDate: DATE };
    expect(supportingColumnCheck([withCells(4, [10, 2, -1, 11])], header, selection)).toEqual({ status: 'agrees', rows: [] });
    expect(supportingColumnCheck([withCells(4, [10, 2, -1, 11]), withCells(5, [1, 1, 1, 4])], header, selection)).toEqual({ status: 'different', rows: [5] });
    expect(supportingColumnCheck([{ ...withCells(6, [1, 0, 0, 1]), cells: [] }], header, selection).status).toBe('incomplete');
    expect(supportingColumnCheck([withCells(4, [10, 2, -1, 11])], header.slice(0, 4), selection).status).toBe('unavailable');
  });

  it.each([
    [{ disposition: 'retainedZero' }, 'Unclassified zero — membership unconfirmed'],
    [{ disposition: 'accepted' }, 'Account ready'],
    [{ disposition: 'excluded', issues: ['CORROBORATED_REPORT_TOTAL', 'TOTAL_OF_ALL_ROWS_ABOVE'] }, 'Report total — equals the accounts above it'],
    [{ disposition: 'excluded', issues: ['CORROBORATED_REPORT_TOTAL', 'TOTAL_OF_SECTION_ABOVE'] }, 'Report subtotal — equals the accounts in its section'],
    [{ disposition: 'excluded', issues: ['REPORT_FOOTER_NOTE'] }, 'Report note'],
    [{ disposition: 'unresolved', issues: ['AFTER_REPORT_TOTAL'] }, 'Row below the report total — probably a note'],
    [{ disposition: 'excluded', issues: ['CASEWARE_GROUP_WITHOUT_DETAIL'] }, 'Report line repeating a balance — its section adds up without it'],
    [{ disposition: 'excluded', issues: ['PREAMBLE_NUMERIC'] }, 'Kept as source evidence'],
    [{ disposition: 'unresolved', issues: ['COMBINED_SPLIT_AMBIGUOUS'] }, 'Check account code and description'],
    [{ disposition: 'unresolved', issues: ['ACCOUNT_CODE_MISSING'] }, 'Needs review'],
  ])('labels %o as its status', (patch, label) => {
    expect(rowStatusLabel({ ...accepted(2, '1'), ...patch } as CandidateRow)).toBe(label);
  });

  it('pages 120 rows as 50, 50 and 20, unresolved rows first', () => {
    const rows = Array.from({ length: 120 }, (_, i) => ({ ...accepted(i + 2, '1'), ...(i === 100 ? { disposition: 'unresolved' as const } : {}) }));
    expect(pageCount(rows)).toBe(3);
    expect([0, 1, 2].map((p) => rowPage(rows, p).length)).toEqual([50, 50, 20]);
    expect(rowPage(rows, 0)[0].sourceRowNumber).toBe(102);
  });
});
