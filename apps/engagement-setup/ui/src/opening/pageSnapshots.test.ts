// The snapshots the import screens build from small fixture workbooks,
// checked in beside the native snapshot checks: the native test reads the
// same file and must accept every one of them, and refuse each with one cell
// changed. Rewrite it with LEDVIK_WRITE_GENERATED=1 after a deliberate change.

import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  buildClientCandidate,
  buildPriorCandidate,
  decideRow,
  readOpeningWorkbook,
  type CandidateChoices,
  type ImportSelection,
  type ReviewDraft,
  undoRowDecision,
} from '@ledvik/ui-shared/opening-balance';
import { CASEWARE_PROOFS, CASEWARE_ROWS, casewareSelection, casewareWorkbook } from '../../../../../ui/shared/src/opening-balance/casewareFixture';
import { row, workbookBytes } from '../../../../../ui/shared/src/opening-balance/workbookFixture';

const FILE = new URL('../../../src/opening_balance/source/fixtures/page_snapshots.json', import.meta.url);
const DATE = '2023-02-28';
const CHOICES: CandidateChoices = { basename: 'tb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' };

const client = (patch: Partial<ImportSelection> = {}): ImportSelection => ({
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
});
const prior = (patch: Partial<ImportSelection> = {}) => client({ role: 'priorAuditedClosing', provider: 'caseware', ...patch });

interface Case {
  name: string;
  rows: (string | number | null)[][];
  selection: ImportSelection;
  /** Decide the row at this position of the draft before taking it. */
  decide?: number;
  /** Further review steps on the draft, in order: accept or exclude the row at a position, or undo its last decision. */
  steps?: [action: 'accept' | 'exclude' | 'undo', position: number][];
  /** A workbook of its own in place of the rows on a sheet "TB". */
  workbook?: Uint8Array;
  /** Cells shown otherwise than the workbook reader renders them: address and the text shown. */
  shown?: [address: string, formatted: string][];
  kind: 'source' | 'draft';
}

const SIGNED = ['Account', 'Description', 'Balance 28 Feb 2023'];
const CASES: Case[] = [
  { name: 'client signed source', kind: 'source', selection: client(), rows: [SIGNED, ['1000', 'Cash', 100], ['2000', 'Payables', -100]] },
  { name: 'client draft with a row to decide', kind: 'draft', selection: client(), rows: [SIGNED, ['1000', 'Cash', 40], [null, 'Mystery', 60], ['2000', 'Loan', -100]] },
  { name: 'client draft with a decided row', kind: 'draft', decide: 1, selection: client(), rows: [SIGNED, ['1000', 'Cash', 40], [null, 'Mystery', 60], ['2000', 'Loan', -100]] },
  {
    name: 'client debit-credit source',
    kind: 'source',
    selection: client({ signedBalanceColumn: null, debitColumn: 3, creditColumn: 4 }),
    rows: [['Account', 'Description', 'Debit 28 Feb 2023', 'Credit 28 Feb 2023'], ['1000', 'Cash', 5, 0], ['2000', 'Loan', 0, 5]],
  },
  {
    name: 'client combined source',
    kind: 'source',
    selection: client({ codeColumn: null, descriptionColumn: null, combinedColumn: 1, signedBalanceColumn: 2 }),
    rows: [['Account', 'Balance 28 Feb 2023'], ['1000 Cash at bank', 10], ['2000 Trade payables', -10]],
  },
  { name: 'client precise source', kind: 'source', selection: client(), rows: [SIGNED, ['1000', 'Cash', 12.345], ['2000', 'Loan', -12.345]] },
  {
    name: 'client source with a report total and a note',
    kind: 'source',
    selection: client(),
    rows: [SIGNED, ['1000', 'Cash', 70], ['2000', 'Stock', 30], ['3000', 'Loan', -100], [null, 'Total', 0], [null, 'Prepared from the ledger', null]],
  },
  {
    name: 'client draft of precise amounts under a report total',
    kind: 'draft',
    selection: client(),
    rows: [SIGNED, ['1000', 'Cash', 12.345], ['2000', 'Loan', -12.345], [null, 'Total', 0]],
  },
  {
    name: 'client precise source with an empty parent and a repeated profit',
    kind: 'source',
    selection: client(),
    rows: [
      SIGNED,
      ['4100/000', 'Sales', null],
      ['4100/010', 'Local sales', -12.345],
      ['5000', 'Costs', 2.345],
      [null, 'Net profit', -10],
      [null, null, 0],
      [null, 'Net profit', -10],
      ['1000', 'Bank', 10],
    ],
  },
  { name: 'prior signed source', kind: 'source', selection: prior(), rows: [SIGNED, ['1000', 'Cash', 70], ['2000', 'Loan', -70]] },
  {
    name: 'client source recognised from its own headings, blanks as zero and a name-only account',
    kind: 'source',
    selection: client({ headerRow: 3, firstDataRow: 4 }),
    rows: [['Trial balance'], ['Acme (Pty) Ltd'], ['Account', 'Description', 'Balance at 28 February 2023'], ['1000', 'Cash', 100], ['1100', 'Petty cash', null], [null, 'Cash on hand', 25], ['2000', 'Loan', -125]],
  },
  {
    name: 'client draft recognised from its own headings with precise amounts and a decided row',
    kind: 'draft',
    steps: [['exclude', 2]],
    selection: client({ headerRow: 2, firstDataRow: 3 }),
    rows: [['Final Trial Balance'], ['Account', 'Description', 'Balance at 28 February 2023'], ['1000', 'Cash', 100.125], [null, 'Caf\u00e9 sales', -100.125], [null, 'Notes', 'n/a']],
  },
  { name: 'prior CaseWare report', kind: 'source', selection: casewareSelection(DATE), rows: [], workbook: casewareWorkbook() },
  {
    name: 'prior CaseWare draft with an account to decide under its groups',
    kind: 'draft',
    selection: casewareSelection(DATE),
    rows: [],
    workbook: casewareWorkbook(CASEWARE_ROWS.map((r) => (r[0] === '1100 Debtors' ? ['Debtors', 50, 0, 0, 50] : r))),
  },
  {
    name: 'prior CaseWare draft with its undecided account decided and the groups rechecked',
    kind: 'draft',
    steps: [['accept', 3]],
    selection: casewareSelection(DATE),
    rows: [],
    workbook: casewareWorkbook(CASEWARE_ROWS.map((r) => (r[0] === '1100 Debtors' ? ['Debtors', 50, 0, 0, 50] : r))),
  },
  {
    name: 'prior CaseWare report with an audit adjustment account and twelve decimals',
    kind: 'source',
    selection: casewareSelection(DATE),
    rows: [],
    workbook: casewareWorkbook(
      CASEWARE_ROWS.map((r) =>
        r[0] === '1100 Debtors' ? ['AUD 123 Audit fees', 50, 0, 0, 50] : r[0] === '1000 Bank' ? ['1000 Bank', 100, 0, 0, 99.999999999999] : r[0] === '1.1 Current assets'
            ? ['1.1 Current assets', null, null, null, 149.999999999999]
            : r[0] === '1 Assets'
              ? ['1 Assets', null, null, null, 349.999999999999]
              : r[0] === 'Net Income (Loss)'
                ? ['Net Income (Loss)', null, null, null, 269.999999999999]
                : r,
      ),
    ),
  },
  {
    name: 'prior CaseWare draft with a group that does not add up and a group excluded by hand then undone',
    kind: 'draft',
    steps: [['exclude', 4], ['undo', 4], ['exclude', 0]],
    selection: casewareSelection(DATE),
    rows: [],
    workbook: casewareWorkbook(CASEWARE_ROWS.map((r) => (r[0] === '1500 Equipment' ? ['1500 Equipment', 199, 0, 0, 199] : r))),
  },
  {
    name: 'client combined source with repeated page headings',
    kind: 'source',
    selection: client({ codeColumn: null, descriptionColumn: null, combinedColumn: 1, signedBalanceColumn: 2 }),
    rows: [
      ['Account', 'Balance 28 Feb 2023', 'Notes'],
      ['1000 Cash at bank', 10, null],
      ['Acme (Pty) Ltd', '01/03/2023 10:15:00'],
      ['Trial Balance', 'Page 2 of 3'],
      ['Account', 'Balance 28 Feb 2023', 'Notes'],
      ['2000 Trade payables', -4, null],
      ['Acme (Pty) Ltd', '01/03/2023 10:15:00'],
      ['Trial Balance', 'Page 3 of 3'],
      ['Account', 'Balance 28 Feb 2023', 'Notes'],
      ['3000 Loan', -6, null],
    ],
  },
  {
    name: 'prior CaseWare report with a retained zero group line',
    kind: 'source',
    selection: casewareSelection(DATE),
    rows: [],
    workbook: casewareWorkbook(
      CASEWARE_ROWS.flatMap((r) => (r[0] === '1500 Equipment' ? [r, ['1.3 Other reserves', 0, 0, 0, 0]] : [r])),
      [4, 5, 8, 10, 12, 13],
    ),
  },
  {
    name: 'prior CaseWare report with a subtotal shown to the cent over a cached value of more decimals',
    kind: 'source',
    selection: casewareSelection(DATE),
    rows: [],
    workbook: casewareWorkbook(CASEWARE_ROWS.map((r) => (r[0] === '1.1 Current assets' ? ['1.1 Current assets', null, null, null, 150.0000000000001] : r))),
    shown: [['E5', '150.00']],
  },
  {
    name: 'client draft after two decisions and an undo',
    kind: 'draft',
    steps: [['accept', 1], ['exclude', 2], ['undo', 2]],
    selection: client(),
    rows: [SIGNED, ['1000', 'Cash', 40], [null, 'Mystery', 60], [null, 'Other', -100]],
  },
  {
    name: 'client draft decided to one-sided debits',
    kind: 'draft',
    steps: [['accept', 1]],
    selection: client({ signedBalanceColumn: null, debitColumn: 3, creditColumn: 4 }),
    rows: [['Account', 'Description', 'Dr 28 Feb 2023', 'Cr 28 Feb 2023'], ['1000', 'Cash', 5, 0], [null, 'Bank', 7, 0]],
  },
  ...CASEWARE_PROOFS.map(
    (proof): Case => ({ name: `prior CaseWare report with ${proof.name}`, kind: 'source', selection: casewareSelection(DATE), rows: [], workbook: casewareWorkbook(proof.rows, proof.bold) }),
  ),
];

async function build(c: Case): Promise<unknown> {
  const bytes = c.workbook ?? workbookBytes({ sheets: [{ name: 'TB', rows: c.rows.map((v, i) => row(i + 1, v)).join('') }] });
  const book = await readOpeningWorkbook(bytes, c.selection.role);
  for (const [address, formatted] of c.shown ?? []) {
    const cell = book.sheets[0].cells.find((x) => x.address === address);
    if (!cell) throw new Error(`${c.name}: no cell ${address}`);
    cell.formatted = formatted;
  }
  const make = c.selection.role === 'priorAuditedClosing' ? buildPriorCandidate : buildClientCandidate;
  const candidate = await make(book, c.selection, DATE, CHOICES, 1);
  if (c.kind === 'source') {
    if (!candidate.source) throw new Error(`${c.name}: ${candidate.issues.join(', ')}`);
    return candidate.source;
  }
  if (!candidate.draft) throw new Error(`${c.name}: ${candidate.issues.join(', ')}`);
  let draft: ReviewDraft = candidate.draft;
  if (c.decide !== undefined) {
    const result = decideRow(draft, draft.rows[c.decide].id, { disposition: 'accepted', accountCode: '1500', reason: 'Suspense per ledger' });
    if (!result.draft) throw new Error(result.error);
    draft = result.draft;
  }
  for (const [action, position] of c.steps ?? []) {
    const id = draft.rows[position].id;
    const result =
      action === 'undo'
        ? undoRowDecision(draft, id)
        : decideRow(draft, id, action === 'accept' ? { disposition: 'accepted', accountCode: `9${position}00`, description: draft.rows[position].description || 'Named by hand', reason: 'Agreed to the ledger' } : { disposition: 'excluded', reason: 'Not an account' });
    if (!result.draft) throw new Error(result.error);
    draft = result.draft;
  }
  return draft;
}

describe('the snapshots the page builds', () => {
  it('are the checked-in fixtures the native checks read', async () => {
    const built = [];
    for (const c of CASES) built.push({ name: c.name, kind: c.kind, role: c.selection.role, balanceDate: DATE, snapshot: await build(c) });
    const text = `${JSON.stringify(built, null, 2)}\n`;
    if (process.env.LEDVIK_WRITE_GENERATED === '1') writeFileSync(FILE, text);
    expect(readFileSync(FILE, 'utf8')).toBe(text);
  });
});
