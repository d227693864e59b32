import { describe, expect, it } from 'vitest';
import { buildClientCandidate, buildPriorCandidate, fingerprintInput, rowId, type CandidateChoices } from './candidate';
import type { ImportSelection } from './selection';
import { readOpeningWorkbook, type SourceRole } from './workbook';
import { sealedFingerprint } from './seal';
import { CASEWARE_PROOFS, CASEWARE_ROWS, casewareSelection, casewareWorkbook, type FixtureRows } from './casewareFixture';
import { row, workbookBytes } from './workbookFixture';

const DATE = '2023-02-28';
const choices = (basename = 'tb.xlsx'): CandidateChoices => ({ basename, scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' });

function selection(patch: Partial<ImportSelection> = {}): ImportSelection {
  return {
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
    ...patch,
  };
}

const book = (rows: (string | number | null)[][], role: SourceRole = 'clientOpeningComparative') =>
  readOpeningWorkbook(workbookBytes({ sheets: [{ name: 'TB', rows: rows.map((values, i) => row(i + 1, values)).join('') }] }), role);

async function client(rows: (string | number | null)[][], patch: Partial<ImportSelection> = {}, basename = 'tb.xlsx') {
  return buildClientCandidate(await book(rows), selection(patch), DATE, choices(basename), 1);
}

const SIGNED = ['Account', 'Description', 'Balance'];

describe('the candidate of a separate signed layout', () => {
  it('accepts clean rows, gives ids from the fingerprint and sheet, and offers a source', async () => {
    const workbook = await book([SIGNED, ['1000', 'Cash', 100], ['2000', 'Payables', -100]]);
    const candidate = await buildClientCandidate(workbook, selection(), DATE, choices(), 3);
    expect(candidate.issues).toEqual([]);
    expect(candidate.rows.map((r) => [r.id, r.disposition, r.amount])).toEqual([
      [rowId(workbook.byteFingerprint, 'TB', 2), 'accepted', '100'],
      [rowId(workbook.byteFingerprint, 'TB', 3), 'accepted', '-100'],
    ]);
    expect(candidate.source).toMatchObject({ sourceRevision: 3, acceptedTotal: '0', auditStatus: 'unaudited' });
    expect(candidate.draft?.reviewRevision).toBe(0);
    expect(candidate.draft?.selectionFingerprint).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    ['a backslash in the file name', 'C\\tb.xlsx', 'SOURCE_NAME_INVALID'],
    ['a slash in the file name', 'a/tb.xlsx', 'SOURCE_NAME_INVALID'],
    ['an empty file name', ' ', 'SOURCE_NAME_INVALID'],
  ])('blocks the candidate for %s', async (_case, basename, code) => {
    const candidate = await client([SIGNED, ['1000', 'Cash', 100]], {}, basename);
    expect(candidate.issues).toContain(code);
    expect(candidate.draft).toBeNull();
    expect(candidate.source).toBeNull();
  });

  it('blocks the candidate of a workbook read for the other side', async () => {
    const candidate = await buildClientCandidate(await book([SIGNED, ['1000', 'Cash', 1]], 'priorAuditedClosing'), selection(), DATE, choices(), 1);
    expect(candidate.issues).toContain('WRONG_SOURCE_ROLE');
    expect(candidate.draft).toBeNull();
  });

  it('keeps a number above the first data row as preamble and a lone number in another column as unresolved', async () => {
    const candidate = await client([['Printed', null, null, 2023], SIGNED, ['1000', 'Cash', 50], [null, null, null, 7], ['2000', 'Loan', -50]], { headerRow: 2, firstDataRow: 3 });
    const by = new Map(candidate.rows.map((r) => [r.sourceRowNumber, r]));
    expect(by.get(1)).toMatchObject({ disposition: 'excluded', issues: ['PREAMBLE_NUMERIC'] });
    expect(by.get(4)).toMatchObject({ disposition: 'unresolved' });
    expect(by.get(4)?.issues).toEqual(expect.arrayContaining(['ACCOUNT_CODE_MISSING', 'DESCRIPTION_MISSING']));
    expect(candidate.issues).toEqual(['UNRESOLVED_NUMERIC_ROWS']);
    expect(candidate.draft).not.toBeNull();
    expect(candidate.source).toBeNull();
  });

  it('excludes a total of all rows above and turns the notes after it into report notes', async () => {
    const candidate = await client([SIGNED, ['1000', 'Cash', 70], ['2000', 'Stock', 30], [null, 'Total', 100], [null, 'Prepared from the ledger', null], ['3000', 'Late', 5]]);
    const by = new Map(candidate.rows.map((r) => [r.sourceRowNumber, r]));
    expect(by.get(4)).toMatchObject({ disposition: 'excluded', issues: ['CORROBORATED_REPORT_TOTAL', 'TOTAL_OF_ALL_ROWS_ABOVE'] });
    expect(by.get(5)).toMatchObject({ disposition: 'excluded', issues: ['REPORT_FOOTER_NOTE'] });
    expect(by.get(6)?.disposition).toBe('accepted');
  });

  it('sets precision version 1 for an amount of 12.345 and puts it in the fingerprint input', async () => {
    const candidate = await client([SIGNED, ['1000', 'Cash', 12.345], ['2000', 'Loan', -12.345]]);
    expect(candidate.rows.map((r) => r.amount)).toEqual(['12.345', '-12.345']);
    expect(candidate.draft?.precisionVersion).toBe(1);
    expect(candidate.source?.precisionVersion).toBe(1);
    const input = fingerprintInput(candidate.draft!.selection, 1, undefined);
    expect(JSON.parse(input)).toEqual({ selection: candidate.draft!.selection, precisionVersion: 1 });
    const plain = await client([SIGNED, ['1000', 'Cash', 12.34]]);
    expect(plain.draft?.precisionVersion).toBeUndefined();
  });
});

describe('the corroborated rows of a precise client export', () => {
  it.each([
    ['an empty parent with its child', [['4100/000', 'Sales', null], ['4100/010', 'Local sales', -12.345], ['1000', 'Bank', 12.345]], [1], 'CORROBORATED_EMPTY_PARENT'],
    ['an empty parent whose only child is elsewhere', [['4100/000', 'Sales', null], ['4200/010', 'Other', -12.345], ['1000', 'Bank', 12.345]], [], ''],
    [
      'a repeated net profit equal to the accounts above',
      [['4000', 'Sales', -12.345], ['5000', 'Costs', 2.345], [null, 'Net profit', -10], [null, null, 0], [null, 'Net profit', -10], ['1000', 'Bank', 10]],
      [3, 4, 5],
      'CORROBORATED_REPEATED_PROFIT_SUMMARY',
    ],
    [
      'a net profit written with two spaces',
      [['4000', 'Sales', -12.345], ['5000', 'Costs', 2.345], [null, 'Net  profit', -10], [null, null, 0], [null, 'Net  profit', -10], ['1000', 'Bank', 10]],
      [],
      '',
    ],
  ])('%s', async (_case, body, excluded, code) => {
    const candidate = await client([SIGNED, ...(body as (string | number | null)[][])]);
    expect(candidate.draft?.precisionVersion).toBe(1);
    const corroborated = candidate.rows.filter((r) => r.disposition === 'excluded');
    expect(corroborated.map((r) => r.sourceRowNumber - 1)).toEqual(excluded);
    for (const r of corroborated) expect(r.issues).toEqual([code]);
  });
});

describe('row ids', () => {
  const print = 'a'.repeat(64);
  it.each([
    ['Trial balance', 7, ':Trial%20balance:7'],
    ['Tréso', 2, ':Tr%C3%A9so:2'],
    ["TB-2023_(final).v2!~*'", 3, ":TB-2023_(final).v2!~*':3"],
    ['50% / R', 4, ':50%25%20%2F%20R:4'],
  ])('writes sheet %s row %i as ...%s', (sheet, rowNumber, tail) => {
    expect(rowId(print, sheet, rowNumber)).toBe(`${print}${tail}`);
  });
});

describe('the candidate of a debit-credit layout', () => {
  const sided = { signedBalanceColumn: null, debitColumn: 3, creditColumn: 4 };

  it('refuses a negative debit beside a readable credit', async () => {
    const candidate = await client([['Account', 'Description', 'Debit', 'Credit'], ['1000', 'Cash', -5, 0]], sided);
    expect(candidate.rows[0]).toMatchObject({ disposition: 'unresolved', issues: ['NEGATIVE_DEBIT_CREDIT'] });
  });

  it('gives a draft and no source when every accepted amount is a debit under unclear headings', async () => {
    const rows = [['Account', 'Description', 'Dr', 'Cr'], ['1000', 'Cash', 5, 0], ['1100', 'Bank', 7, 0]];
    const candidate = await client(rows, sided);
    expect(candidate.issues).toEqual(['ONE_SIDED_DEBIT_CREDIT_AMOUNTS']);
    expect(candidate.draft).not.toBeNull();
    expect(candidate.source).toBeNull();
    const clear = await client([['Account', 'Description', 'Debit', 'Credit'], ['1000', 'Cash', 5, 0], ['1100', 'Bank', 0, 5]], sided);
    expect(clear.issues).toEqual([]);
    expect(clear.rows.map((r) => r.amount)).toEqual(['5', '-5']);
  });
});

describe('the combined code-and-name split', () => {
  const combined = { codeColumn: null, descriptionColumn: null, combinedColumn: 1, signedBalanceColumn: 2 };
  const header = ['Account', 'Balance'];

  it('splits a single reading and keeps two readings ambiguous', async () => {
    const candidate = await client([header, ['1000 Cash at bank', 10], ['1000 01 Cash', -10]], combined);
    expect(candidate.rows[0]).toMatchObject({ accountCode: '1000', description: 'Cash at bank', confidence: 'high', disposition: 'accepted' });
    expect(candidate.rows[1]).toMatchObject({ disposition: 'unresolved', confidence: 'ambiguous', issues: ['COMBINED_SPLIT_AMBIGUOUS'] });
    expect(candidate.rows[1].splitCandidates).toEqual([
      { accountCode: '1000', description: '01 Cash' },
      { accountCode: '1000 01', description: 'Cash' },
    ]);
  });

  it('takes the second reading when at least three rows split so and every row with a candidate does', async () => {
    const rows = [header, ['1000 01 Cash', 10], ['1000 02 Petty cash', 5], ['2000 01 Payables', -15]];
    const candidate = await client(rows, combined);
    expect(candidate.rows.map((r) => [r.accountCode, r.description, r.disposition])).toEqual([
      ['1000 01', 'Cash', 'accepted'],
      ['1000 02', 'Petty cash', 'accepted'],
      ['2000 01', 'Payables', 'accepted'],
    ]);
    const mixed = await client([...rows, ['3000 Sales', 0]], combined);
    expect(mixed.rows.slice(0, 3).every((r) => r.issues.includes('COMBINED_SPLIT_AMBIGUOUS'))).toBe(true);
  });
});

describe('the candidate of the audited side', () => {
  it('holds back a CaseWare working trial balance report that is not titled a final one', async () => {
    const rows = CASEWARE_ROWS.map((r, i) => (i === 0 ? ['Working Trial Balance - Acme'] : r));
    const workbook = await readOpeningWorkbook(casewareWorkbook(rows), 'priorAuditedClosing');
    const candidate = await buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
    expect(candidate.issues).toContain('CASEWARE_REPORT_RECOGNITION_REQUIRED');
    expect(candidate.draft).toBeNull();
  });

  it('classifies a final CaseWare report by its report lines and groups', async () => {
    const workbook = await readOpeningWorkbook(casewareWorkbook(), 'priorAuditedClosing');
    const candidate = await buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
    expect(candidate.issues).toEqual([]);
    expect(candidate.draft).toMatchObject({ casewarePrecisionContext: { displaySubtotalVersion: 1, nestedDisplaySubtotalVersion: 1, reportingColumns: [5] }, precisionVersion: 1 });
    expect(Object.keys(candidate.draft!).slice(0, 2)).toEqual(['casewarePrecisionContext', 'precisionVersion']);
    expect(candidate.rows.map((r) => [r.sourceRowNumber, r.disposition, r.accountCode, r.issues[0] ?? ''])).toEqual([
      [4, 'excluded', null, 'CASEWARE_GROUP_CONTROL'],
      [5, 'excluded', null, 'CASEWARE_GROUP_CONTROL'],
      [6, 'accepted', '1000', ''],
      [7, 'accepted', '1100', ''],
      [8, 'excluded', null, 'CASEWARE_GROUP_CONTROL'],
      [9, 'accepted', '1500', ''],
      [10, 'excluded', null, 'CASEWARE_REPEATED_HEADER'],
      [11, 'excluded', null, 'CASEWARE_GROUP_CONTROL'],
      [12, 'excluded', null, 'CASEWARE_GROUP_CONTROL'],
      [13, 'accepted', '2000', ''],
      [14, 'excluded', null, 'CASEWARE_REPORT_METADATA'],
      [15, 'excluded', null, 'CASEWARE_REPORT_METADATA'],
      [16, 'excluded', null, 'CASEWARE_PROFIT_CONTROL'],
    ]);
    expect(candidate.source).toMatchObject({ acceptedTotal: '270', sourceRevision: 1 });
  });

  const variant = (change: (rows: FixtureRows) => FixtureRows, bold?: number[]) => async () => {
    const workbook = await readOpeningWorkbook(casewareWorkbook(change(CASEWARE_ROWS.map((r) => [...r])), bold), 'priorAuditedClosing');
    return buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
  };
  const at = (rows: FixtureRows, n: number, values: FixtureRows[number]) => rows.map((r, i) => (i === n - 1 ? values : r));

  it.each([
    ['150.00', 'excluded'],
    ['150.0', 'unresolved'],
    ['1,50.00', 'unresolved'],
    ['150.01', 'unresolved'],
  ])('takes a subtotal shown as %s over a cached value of more decimals as %s', async (shown, disposition) => {
    const rows = CASEWARE_ROWS.map((r) => (r[0] === '1.1 Current assets' ? ['1.1 Current assets', null, null, null, 150.0000000000001] : r));
    const workbook = await readOpeningWorkbook(casewareWorkbook(rows), 'priorAuditedClosing');
    workbook.sheets[0].cells.find((c) => c.address === 'E5')!.formatted = shown;
    const candidate = await buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
    const group = candidate.rows.find((r) => r.sourceRowNumber === 5)!;
    expect(group.disposition).toBe(disposition);
    expect(group.issues).toContain(disposition === 'excluded' ? 'CASEWARE_GROUP_DISPLAY_RECONCILED' : 'CASEWARE_GROUP_AMOUNT_UNREADABLE');
  });

  it('keeps a zero group line as an unclassified zero row pinned by the fingerprints of the cells', async () => {
    const rows = CASEWARE_ROWS.flatMap((r) => (r[0] === '1500 Equipment' ? [r, ['1.3 Other reserves', 0, 0, 0, '0.00']] : [r]));
    const workbook = await readOpeningWorkbook(casewareWorkbook(rows, [4, 5, 8, 10, 12, 13]), 'priorAuditedClosing');
    const candidate = await buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
    const zero = candidate.rows.find((r) => r.sourceRowNumber === 10)!;
    expect(zero).toMatchObject({ disposition: 'retainedZero', accountCode: null, amount: '0', confidence: 'ambiguous' });
    expect(zero.issues).toContain('UNCLASSIFIED_ZERO_ROW');
    const source = candidate.source!;
    const context = source.casewarePrecisionContext!;
    expect(Object.keys(context)).toEqual(['retainedZeroVersion', 'retainedZeroEvidence', 'displaySubtotalVersion', 'nestedDisplaySubtotalVersion', 'reportingColumns']);
    expect(context.retainedZeroEvidence!.rows.map((r) => r.sourceRowNumber)).toEqual(source.rows.map((r) => r.sourceRowNumber));
    expect(context.retainedZeroEvidence!.headerFingerprint).toBe(await sealedFingerprint(source.headerCells));
    expect(source.selectionFingerprint).toBe(await sealedFingerprint({ selection: source.selection, precisionVersion: 1, casewarePrecisionContext: context }));
    expect(source.acceptedTotal).toBe('270');

    // A zero written as a word is not an explicit zero: the line is left for the user.
    const formula = await readOpeningWorkbook(
      casewareWorkbook(rows.map((r) => (r[0] === '1.3 Other reserves' ? ['1.3 Other reserves', 0, 0, 0, 'zero'] : r)), [4, 5, 8, 10, 12, 13]),
      'priorAuditedClosing',
    );
    const left = await buildPriorCandidate(formula, casewareSelection(DATE), DATE, choices(), 1);
    expect(left.rows.find((r) => r.sourceRowNumber === 10)!.disposition).toBe('unresolved');
    expect(left.draft!.casewarePrecisionContext!.retainedZeroVersion).toBeUndefined();
  });

  it.each([
    ['a group whose accounts do not add up to it', variant((rows) => at(rows, 9, ['1500 Equipment', 199, 0, 0, 199])), 8, 'unresolved', 'CASEWARE_GROUP_CONTROL_MISMATCH'],
    ['a group waiting for an account', variant((rows) => at(rows, 7, ['Debtors', 50, 0, 0, 50])), 5, 'unresolved', 'CASEWARE_GROUP_DETAIL_NEEDS_REVIEW'],
    ['an account without a code', variant((rows) => at(rows, 7, ['Debtors', 50, 0, 0, 50])), 7, 'unresolved', 'COMBINED_SPLIT_UNRESOLVED'],
    ['an audit adjustment code', variant((rows) => at(rows, 7, ['AUD 123 Audit fees', 50, 0, 0, 50])), 7, 'accepted', undefined],
    ['two profit lines', variant((rows) => at(rows, 15, ['Net Income (Loss)'])), 16, 'unresolved', 'CASEWARE_PROFIT_CONTROL_AMBIGUOUS'],
    ['a group with no accounts', variant((rows) => at(rows, 9, ['1.3 Other', null, null, null, 0]), [4, 5, 8, 9, 11, 12]), 9, 'unresolved', 'CASEWARE_GROUP_WITHOUT_DETAIL'],
    ['a cent of twelve decimals', variant((rows) => at(at(rows, 6, ['1000 Bank', 100, 0, 0, 99.999999999999]), 5, ['1.1 Current assets', null, null, null, 149.999999999999])), 6, 'accepted', undefined],
  ])('leaves %s as its rule says', async (_case, build, rowNumber, disposition, issue) => {
    const candidate = await build();
    const found = candidate.rows.find((r) => r.sourceRowNumber === rowNumber)!;
    expect(found.disposition).toBe(disposition);
    if (issue) expect(found.issues).toContain(issue);
    else expect(found.issues).toEqual([]);
  });

  it.each(CASEWARE_PROOFS.map((c) => [c.name, c] as const))('excludes %s and offers the source', async (_name, proof) => {
    const workbook = await readOpeningWorkbook(casewareWorkbook(proof.rows, proof.bold), 'priorAuditedClosing');
    const candidate = await buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
    expect(candidate.issues).toEqual([]);
    const groups = Object.fromEntries(candidate.rows.filter((r) => proof.bold.includes(r.sourceRowNumber)).map((r) => [r.sourceRowNumber, r.disposition === 'excluded' ? r.issues : [r.disposition, ...r.issues]]));
    expect(groups).toEqual(proof.expect);
    expect(candidate.rows.filter((r) => !proof.bold.includes(r.sourceRowNumber)).map((r) => [r.disposition, r.accountCode])).toEqual(
      proof.rows.slice(3).filter((_r, i) => !proof.bold.includes(i + 4)).map((r) => ['accepted', String(r[0]).split(' ')[0]]),
    );
    expect(candidate.source).not.toBeNull();
  });

  it.each([
    ['without another code of its letters', (rows: FixtureRows) => rows.map((r) => (r[0] === 'FA100 Equipment' ? ['1600 Equipment', 100, 0, 0, 100] : r))],
    ['under a group without a dotted code', (rows: FixtureRows) => rows.filter((r) => r[0] !== '1.1 Fixed assets')],
    [
      'named a report word',
      (rows: FixtureRows) => rows.map((r) => (r[0] === 'FAVEH Motor vehicles' ? ['PROFIT Motor vehicles', 50, 0, 0, 50] : r[0] === 'FA100 Equipment' ? ['PR100 Equipment', 100, 0, 0, 100] : r)),
    ],
  ])('only offers a code of capitals %s', async (_case, change) => {
    const proof = CASEWARE_PROOFS.find((c) => c.name.startsWith('an account code of five capitals'))!;
    const rows = change(proof.rows);
    const bold = rows.map((r, i) => (/^\d+(\.\d+)* /.test(String(r[0])) && r[1] === null ? i + 1 : 0)).filter((n) => n > 0);
    const workbook = await readOpeningWorkbook(casewareWorkbook(rows, bold), 'priorAuditedClosing');
    const candidate = await buildPriorCandidate(workbook, casewareSelection(DATE), DATE, choices(), 1);
    const vehicles = candidate.rows.find((r) => r.description === 'Motor vehicles' || String(r.cells[0]?.formatted).endsWith('Motor vehicles'))!;
    expect(vehicles).toMatchObject({ disposition: 'unresolved', confidence: 'ambiguous' });
    expect(vehicles.issues).toContain('COMBINED_SPLIT_UNRESOLVED');
  });
});
