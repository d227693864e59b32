import { describe, expect, it } from 'vitest';
import { stableNameCode } from './blankPolicy';
import { buildClientCandidate, type CandidateChoices } from './candidate';
import { numberBits, sealedText } from './seal';
import type { ImportSelection } from './selection';
import { readOpeningWorkbook } from './workbook';
import { row, workbookBytes } from './workbookFixture';

describe('the sealed canonical form', () => {
  it.each([
    [1, '3ff0000000000000'],
    [0, '0000000000000000'],
    [-0, '0000000000000000'],
    [-2.5, 'c004000000000000'],
    [0.1, '3fb999999999999a'],
  ])('seals %d as its binary64 bits %s', (value, bits) => {
    expect(numberBits(value)).toBe(bits);
  });

  it('sorts members, drops the absent ones, keeps nulls and escapes only what it must', () => {
    expect(sealedText({ b: [2, null], a: 'é"\\\n\u0001/', c: undefined, d: null, e: true })).toBe(
      '{"a":"é\\"\\\\\\n\\u0001/","b":[{"$number":"4000000000000000"},null],"d":null,"e":true}',
    );
  });
});

describe('codes of accounts listed by name only', () => {
  it.each([
    ['Bank', 'BANK'],
    ['Trade debtors', 'TRADE-DEBTORS'],
    ['Loans - directors', 'LOANS-DIRECTORS'],
    ['Loans-directors', 'LOANS-DIRECTORS-5e09165d07e662d8'],
    ['Café sales', 'CAF-SALES-959ca754a48c3609'],
    ['Ûñ', 'UNCODED-48f034c5fe4aec6b'],
    ['  Cash on hand ', 'CASH-ON-HAND'],
    ['Cash & cash equivalents', 'CASH-CASH-EQUIVALENTS-fab420479dd4d28e'],
  ])('%s gets %s', (name, code) => {
    expect(stableNameCode(name)).toBe(code);
  });
});

const DATE = '2023-02-28';
const CHOICES: CandidateChoices = { basename: 'tb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' };
const SELECTION: ImportSelection = {
  role: 'clientOpeningComparative',
  provider: 'client',
  sheetName: 'TB',
  balanceDate: DATE,
  reportDate: null,
  headerRow: 3,
  firstDataRow: 4,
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

type Rows = (string | number | null)[][];
const HEADED: Rows = [['Trial balance'], ['Acme (Pty) Ltd'], ['Account', 'Description', 'Balance at 28 February 2023']];
const ACCOUNTS: Rows = [['1000', 'Cash', 100], ['1100', 'Petty cash', null], [null, 'Cash on hand', 25], ['2000', 'Loan', -125]];

async function candidate(rows: Rows, patch: Partial<ImportSelection> = {}, choices: Partial<CandidateChoices> = {}) {
  const book = await readOpeningWorkbook(workbookBytes({ sheets: [{ name: 'TB', rows: rows.map((v, i) => row(i + 1, v)).join('') }] }), 'clientOpeningComparative');
  return buildClientCandidate(book, { ...SELECTION, ...patch }, DATE, { ...CHOICES, ...choices }, 1);
}

describe('a client sheet recognised from its own headings', () => {
  it('reads its blanks as zero, codes its name-only account and seals the selection', async () => {
    const built = await candidate([...HEADED, ...ACCOUNTS]);
    expect(built.issues).toEqual([]);
    const selection = built.source!.selection;
    expect(Object.keys(selection).slice(0, 3)).toEqual(['recognizedBlankPolicy', 'nameOnlyIdentity', 'measureEvidence']);
    expect(selection.blankAsZero).toBe(true);
    expect(selection.recognizedBlankPolicy).toMatchObject({ version: 1, sealEncoding: 'ieee754HexV1', recognition: 'sourceHeadings', merges: [], rowNumbers: [4, 5, 6, 7] });
    expect(selection.recognizedBlankPolicy!.headingCells.map((c) => c.address)).toEqual(['A1', 'A2', 'A3', 'B3', 'C3']);
    expect(selection.nameOnlyIdentity!.rows).toEqual([{ sourceRowNumber: 6, rawName: 'Cash on hand', generatedCode: 'CASH-ON-HAND' }]);
    expect(built.rows.map((r) => [r.accountCode, r.amount, r.disposition])).toEqual([
      ['1000', '100', 'accepted'],
      ['1100', '0', 'accepted'],
      ['CASH-ON-HAND', '25', 'accepted'],
      ['2000', '-125', 'accepted'],
    ]);
    // The same reading again gives the same fingerprint.
    expect((await candidate([...HEADED, ...ACCOUNTS])).source!.selectionFingerprint).toBe(built.source!.selectionFingerprint);
  });

  it.each([
    ['no title', [['Balances'], ...HEADED.slice(1), ...ACCOUNTS], {}, {}],
    ['a partial listing', [['Trial balance'], ['Partial listing'], HEADED[2], ...ACCOUNTS], {}, {}],
    ['a balance sheet only scope', [...HEADED, ...ACCOUNTS], {}, { scope: 'balanceSheetOnly' as const }],
    ['an unconfirmed reading', [...HEADED, ...ACCOUNTS], { confirmed: false }, {}],
    ['a gap below the header row', [...HEADED, [], ...ACCOUNTS], { firstDataRow: 5 }, {}],
    ['a row holding only a number in a column no one chose', [...HEADED, ...ACCOUNTS, [null, null, null, 7]], {}, {}],
  ])('holds no policy for %s', async (_case, rows, patch, choices) => {
    const built = await candidate(rows as Rows, patch, choices);
    const selection = (built.draft ?? { selection: undefined }).selection;
    expect(selection?.recognizedBlankPolicy).toBeUndefined();
    expect(selection?.nameOnlyIdentity).toBeUndefined();
    const blank = built.rows.find((r) => r.description === 'Petty cash');
    expect(blank?.issues).toContain('AMOUNT_MISSING');
  });

  it.each([
    ['its code cell is a formula', '<c r="A4" t="str"><f>"10"&amp;"00"</f><v>1000</v></c><c r="B4" t="inlineStr"><is><t>Cash</t></is></c><c r="C4"><v>100</v></c>', 'ACCOUNT_IDENTITY_UNREADABLE'],
    ['its amount cell is a boolean', '<c r="A4" t="inlineStr"><is><t>1000</t></is></c><c r="B4" t="inlineStr"><is><t>Cash</t></is></c><c r="C4" t="b"><v>1</v></c>', 'AMOUNT_UNSUPPORTED'],
  ])('under the policy marks an account when %s', async (_case, xml, issue) => {
    const rows = HEADED.map((v, i) => row(i + 1, v)).join('') + `<row r="4">${xml}</row>` + ACCOUNTS.slice(1).map((v, i) => row(i + 5, v)).join('');
    const book = await readOpeningWorkbook(workbookBytes({ sheets: [{ name: 'TB', rows }] }), 'clientOpeningComparative');
    const built = await buildClientCandidate(book, SELECTION, DATE, CHOICES, 1);
    expect(built.draft!.selection.recognizedBlankPolicy).toBeDefined();
    const first = built.rows.find((r) => r.sourceRowNumber === 4)!;
    expect(first).toMatchObject({ disposition: 'unresolved' });
    expect(first.issues).toContain(issue);
  });

  it('leaves two names whose codes meet, and a code the code column holds, for the user', async () => {
    const rows: Rows = [...HEADED, ['1000', 'Cash', 100], [null, 'Cash on hand', 1], [null, 'Cashon hand', 2], [null, 'Bank', 3], ['bank', 'Bank loan', -106], [null, 'Petty cash', 0]];
    const built = await candidate(rows);
    expect(built.draft!.selection.recognizedBlankPolicy).toBeDefined();
    expect(built.draft!.selection.nameOnlyIdentity!.rows.map((r) => r.generatedCode)).toEqual(['PETTY-CASH']);
    expect(built.rows.filter((r) => r.disposition === 'unresolved').map((r) => r.description)).toEqual(['Cash on hand', 'Cashon hand', 'Bank']);
  });
});
