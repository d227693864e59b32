import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { ClassifiedRow, LayoutMapping, LayoutReading, LedgerImportSummary, PreviewRow, RowFate, SourceRowEntry } from '../records';
import {
  assignJob,
  basisFromPreview,
  columnFinderLabel,
  dateOrderAsked,
  legacyAlignmentNotice,
  reviewReadingReason,
  signedBasisNotice,
  withoutSheet,
} from './layoutRules';
import {
  blockReasonText,
  cellLines,
  controlsNotSupplied,
  keepRefusal,
  notSuppliedParts,
  uncheckedControlsNote,
  doneHeading,
  evidenceRowText,
  exportBlocks,
  imbalanceLine,
  notSuppliedNote,
  synthesisedCodesNote,
} from './reviewRules';

const mapping: LayoutMapping = {
  sheetName: 'GL',
  headerRow: 3,
  kind: 'flat',
  columns: [
    { column: 0, role: 'date' },
    { column: 2, role: 'debit' },
  ],
  dateOrder: 'source',
  wraps: false,
  yearEnd: '',
  clientName: '',
};

const row = (number: number, ...texts: string[]): PreviewRow => ({ number, cells: texts.map((text) => ({ text })) });

describe('column jobs', () => {
  it('moves a job, replaces a column job, and removes it with Ignore', () => {
    const cases: Array<[string, number, Parameters<typeof assignJob>[2], LayoutMapping['columns']]> = [
      ['job held by another column moves', 4, 'debit', [{ column: 0, role: 'date' }, { column: 4, role: 'debit' }]],
      ['column changes job', 2, 'credit', [{ column: 0, role: 'date' }, { column: 2, role: 'credit' }]],
      ['ignore removes the assignment', 0, 'ignore', [{ column: 2, role: 'debit' }]],
      [
        'new job kept in column order',
        1,
        'accountCode',
        [{ column: 0, role: 'date' }, { column: 1, role: 'accountCode' }, { column: 2, role: 'debit' }],
      ],
    ];
    for (const [label, column, role, columns] of cases) expect(assignJob(mapping, column, role).columns, label).toEqual(columns);
  });
});

describe('sheet choice', () => {
  it('counts a blank sheet as chosen when the workbook has one sheet', () => {
    const opened = { sheetNames: ['Only'] } as never;
    expect(withoutSheet({ ...mapping, sheetName: '' }, opened)).toBe(false);
    expect(withoutSheet({ ...mapping, sheetName: '  ' }, { sheetNames: ['A', 'B'] } as never)).toBe(true);
    expect(withoutSheet(mapping, { sheetNames: ['A', 'B'] } as never)).toBe(false);
  });
});

describe('column finder', () => {
  it('joins the headings from three rows above the header row down to it', () => {
    const rows = [row(1, 'Ledger'), row(2, '', 'Sub'), row(3, ' Date ', 'Ref'), row(4, '2025-01-01', 'X')];
    expect(columnFinderLabel(rows, 0, 3)).toBe('A — Ledger / Date');
    expect(columnFinderLabel(rows, 1, 3)).toBe('B — Sub / Ref');
    expect(columnFinderLabel(rows, 5, 3)).toBe('F — No heading');
  });
});

describe('date order question', () => {
  it('shows for dates that read both ways below the header row, or when the preview asks', () => {
    const cases: Array<[string, string, boolean]> = [
      ['07/08/2025', 'ambiguous', true],
      ['07/07/2025', 'same both ways', false],
      ['2025-07-08', 'ISO', false],
      ['13/08/2025', 'day above 12', false],
      ['7-8-25', 'dashes', true],
    ];
    for (const [text, label, asked] of cases) {
      const rows = [row(3, 'Date'), row(4, text)];
      expect(dateOrderAsked(mapping, rows, null), label).toBe(asked);
    }
    expect(dateOrderAsked(mapping, [row(3, '07/08/2025')], null), 'header row itself').toBe(false);
    const asking = { stillNeeded: ['Choose date order: 07/08/2025 reads both ways'] } as LayoutReading;
    expect(dateOrderAsked({ ...mapping, columns: [] }, [], asking)).toBe(true);
  });
});

describe('review this reading', () => {
  it('gives the first reason that applies', () => {
    const ready = { stillNeeded: [] } as unknown as LayoutReading;
    const needs = { stillNeeded: ['Date'] } as unknown as LayoutReading;
    expect(reviewReadingReason(true, true, null)).toBe('Choose the sheet that holds the ledger, then review this reading.');
    expect(reviewReadingReason(false, true, ready)).toBe('The rows are still loading. Review this reading when they appear.');
    expect(reviewReadingReason(false, false, null)).toBe('Wait for the preview of this sheet, then review this reading.');
    expect(reviewReadingReason(false, false, needs)).toBe('Answer the items listed above, then review this reading.');
    expect(reviewReadingReason(false, false, ready)).toBeNull();
  });
});

describe('amount basis from the preview', () => {
  const reply = (r: Partial<LayoutReading>) => ({ stillNeeded: [], ...r }) as LayoutReading;
  it('drops a stale basis, takes an implied one unless the user chose none', () => {
    const zar = { ...mapping, amountBasis: 'zarAsShown' as const };
    expect(basisFromPreview(zar, reply({ amountBasisStale: true }), false)).toEqual(mapping);
    expect(basisFromPreview(mapping, reply({ amountBasisStale: true }), false)).toBeNull();
    expect(basisFromPreview(mapping, reply({ impliedAmountBasis: 'lcyAsShown' }), false)).toEqual({ ...mapping, amountBasis: 'lcyAsShown' });
    expect(basisFromPreview(mapping, reply({ impliedAmountBasis: 'lcyAsShown' }), true)).toBeNull();
    expect(basisFromPreview(zar, reply({ impliedAmountBasis: 'zarAsShown' }), false)).toBeNull();
  });
});

describe('evidence notices', () => {
  it('describes a signed basis and a magnitude-and-side basis', () => {
    const amount = { column: 3, header: 'Net Amount' };
    const denomination = { column: 4, header: 'Currency' };
    expect(signedBasisNotice({ currency: 'ZAR', amount, denomination, convention: 'debitPositiveCreditNegative' })).toBe(
      'Signed source basis: ZAR as shown. Original amount D: Net Amount; denomination E: Currency. Debit positive and credit negative come from the original header. The companion JSON and XLSX retain every original occurrence, including zeros and repeats. Debit and credit are derived projections.',
    );
    expect(
      signedBasisNotice({
        currency: 'ZAR',
        amount,
        denomination,
        convention: { magnitudeDebitCreditIndicator: { indicator: { column: 5, header: 'D/C' } } },
      }),
    ).toBe(
      'Original amount/side basis: ZAR as shown. Original amount D: Net Amount; denomination E: Currency. Original side F: D/C. D means debit and C means credit; the original amount is a nonnegative magnitude. The companion JSON and XLSX retain every original occurrence, including zeros and repeats. Debit and credit are derived projections.',
    );
  });

  it('names the legacy alignment columns as letters', () => {
    const text = legacyAlignmentNotice({
      printedAmountColumns: [4, 5, 6],
      physicalAmountColumns: [5, 6, 7],
      accounts: 3,
      postings: 12,
      continuityRows: 1,
    });
    expect(text).toContain('labels at E / F / G align with the physical values at F / G / H.');
    expect(text).toContain('3 account sections and 12 postings passed');
  });
});

const summary = (s: Partial<LedgerImportSummary>): LedgerImportSummary => ({
  accounts: 2,
  transactions: 5,
  debitTotal: '100.00',
  creditTotal: '100.00',
  balanced: true,
  accountsReconciled: 1,
  accountsDiverged: 0,
  discarded: {},
  discardedTotal: 0,
  blocked: 0,
  ...s,
});

describe('summary', () => {
  it('says which side exceeds, by the exact difference', () => {
    const cases: Array<[Partial<LedgerImportSummary>, string | null]> = [
      [{ balanced: false, debitTotal: '100.01', creditTotal: '100.00' }, 'Debits exceed by R 0.01'],
      [{ balanced: false, debitTotal: '100.5', creditTotal: '100.25' }, 'Debits exceed by R 0.25'],
      [{ balanced: false, debitTotal: '1000', creditTotal: '1,234.56' }, 'Credits exceed by R 234.56'],
      [{ balanced: false, debitTotal: 'n/a', creditTotal: '1' }, null],
      [{ balanced: true }, null],
    ];
    for (const [s, line] of cases) expect(imbalanceLine(summary(s)), JSON.stringify(s)).toBe(line);
  });

  it('words the missing controls in the singular and plural', () => {
    expect(notSuppliedNote(0)).toBeNull();
    expect(notSuppliedNote(1)).toBe('1 account has no opening/closing control in the source. This is optional and does not block Save.');
    expect(notSuppliedNote(1200)).toMatch(/^1,200 accounts have /);
  });

  it('puts every account in one of agree, differ and not supplied, and says which print no control', () => {
    // [summary, accounts the reading found printing no control, not supplied, of which print none, unchecked]
    const cases: Array<[Partial<LedgerImportSummary>, number | undefined, number, number, number]> = [
      [{ accounts: 2, accountsReconciled: 1, accountsDiverged: 0 }, 0, 1, 0, 1],
      [{ accounts: 3, accountsReconciled: 0, accountsDiverged: 0 }, 3, 3, 3, 0],
      // An opening line on a dated row cannot be checked: its account is not supplied, though it prints a control.
      [{ accounts: 20, accountsReconciled: 0, accountsDiverged: 0 }, 19, 20, 19, 1],
      [{ accounts: 3, accountsReconciled: 1, accountsDiverged: 1 }, undefined, 1, 1, 0],
      [{ accounts: 1, accountsReconciled: 1, accountsDiverged: 1 }, undefined, 0, 0, 0],
    ];
    for (const [s, without, n, none, unchecked] of cases) {
      const label = JSON.stringify([s, without]);
      const full = summary(s);
      expect(controlsNotSupplied(full), label).toBe(n);
      expect(notSuppliedParts(full, without), label).toEqual({ printsNone: none, unchecked });
    }
    expect(uncheckedControlsNote(0)).toBeNull();
    expect(uncheckedControlsNote(1)).toMatch(/^1 account prints an opening, closing or account-total line that could not be checked/);
    expect(uncheckedControlsNote(2)).toMatch(/^2 accounts print /);
  });

  it('says when postings carry account codes the reading made up', () => {
    expect(synthesisedCodesNote(summary({}))).toBeNull();
    expect(synthesisedCodesNote(summary({ synthesisedAccountCodes: 0 }))).toBeNull();
    expect(synthesisedCodesNote(summary({ synthesisedAccountCodes: 1 }))).toBe(
      '1 kept posting carries an account code made from a heading or account name, not read from the source.',
    );
    expect(synthesisedCodesNote(summary({ synthesisedAccountCodes: 1500 }))).toMatch(/^1,500 kept postings carry /);
  });
});

describe('export blocks', () => {
  it('words each reason with its count', () => {
    expect(exportBlocks(summary({ blocked: 1 }), [], true).rowsNeedReview).toBe('1 source row still needs review before this ledger can be saved.');
    expect(exportBlocks(summary({ blocked: 1500 }), [], true).rowsNeedReview).toBe('1,500 source rows still need review before this ledger can be saved.');
    expect(exportBlocks(summary({}), ['Date', 'Year end'], true).unresolved).toBe('Complete the layout in Review before saving: Date, Year end.');
    expect(exportBlocks(summary({ transactions: 0 }), [], true).noPostings).toBe('Keep at least one posting in Review before saving.');
    expect(exportBlocks(summary({ accountsDiverged: 1 }), [], true).controlDifferences).toBe('Resolve source-control differences for 1 account in Review before saving.');
    expect(exportBlocks(summary({ accountsDiverged: 1234 }), [], true).controlDifferences).toBe('Resolve source-control differences for 1234 accounts in Review before saving.');
    expect(exportBlocks(summary({}), [], false).noBridge).toBe('Open the desktop app to save these files.');
    expect(Object.values(exportBlocks(summary({}), [], true)).every((v) => v === null)).toBe(true);
  });
});

describe('done card heading', () => {
  it('names the client folder only under an engagements folder', () => {
    const cases: Array<[string, string]> = [
      ['/home/a/Ledvik/engagements/Acme 2025/cleaned-gl.xlsx', "Saved in this client's Ledvik folder"],
      ['C:\\Users\\a\\Ledvik\\Engagements\\Acme\\cleaned-gl.xlsx', "Saved in this client's Ledvik folder"],
      ['/home/a/engagements-old/cleaned-gl.xlsx', 'Saved'],
      ['/home/a/Documents/ledger.xlsx', 'Saved'],
    ];
    for (const [path, heading] of cases) expect(doneHeading(path), path).toBe(heading);
  });
});

describe('a Keep the row cannot take', () => {
  const row = (fate: RowFate, blockReason: string | null): ClassifiedRow => ({
    identity: { originalRowNumber: 14, continuationRows: [], normalizedRowId: 'r14' },
    fate,
    blockReason,
    accountCode: '10100',
    accountName: 'Bank',
  });
  it('is refused with why and what would let it be kept; a Keep the reading takes is not', () => {
    const taken = [
      row('keep', null),
      row('blocked', 'This dated row is labelled as a balance, not a transaction. Keep it only if it is a real posting in this period; otherwise choose Opening balance or Closing balance to discard it.'),
      row('blocked', 'Account 1200 has no name of its own here. It sits under the section "Bank", which names a different account, and the source names 1200 nowhere else. Its amount is kept. Check the source; choose Keep only if the code alone identifies this account.'),
    ];
    for (const r of taken) expect(keepRefusal(r), r.blockReason ?? r.fate).toBeNull();
    const refused: Array<[ClassifiedRow, RegExp]> = [
      [row('blocked', 'This row has no date that can be read.'), /^Row 14 was not kept: a posting needs a date, and this row has none that can be read\. To keep it, give it a readable date in the source/],
      [row('blocked', 'This row has no account.'), /^Row 14 was not kept\. This row has no account\. Keep does not override this reason;/],
      [row('discardTitle', null), /^Row 14 was not kept: the reading sets it aside as Title, and Keep does not turn a set-aside row into a posting\./],
    ];
    for (const [r, refusal] of refused) expect(keepRefusal(r), r.blockReason ?? r.fate).toMatch(refusal);
  });

  it("says in the user's words what a balance or total line is and what to choose", () => {
    // The reading's own reasons, as the native reading writes them.
    const header = readFileSync(
      join(import.meta.dirname, '../../../../../libs/ledger-source/include/ledvik/ledger_source/mapping/row_classification.hpp'),
      'utf8',
    );
    const nativeReason = (name: string): string => {
      const m = new RegExp(`${name} =\\s*((?:"[^"]*"\\s*)+);`).exec(header);
      if (!m) throw new Error(`${name} is not in the reading's header`);
      return [...m[1]!.matchAll(/"([^"]*)"/g)].map((part) => part[1]).join('');
    };
    const cases: Array<[string, RegExp]> = [
      [nativeReason('kBalancePrefixedReason'), /^This line is labelled as a balance .* Choose Opening balance if it is the balance carried into the period/],
      [nativeReason('kTotalLineReason'), /^This line totals other lines, so it is not a posting\. Choose Audit trail total/],
    ];
    for (const [reason, words] of cases) {
      expect(blockReasonText(reason), reason).toMatch(words);
      expect(blockReasonText(reason)).not.toMatch(/source disposition|balance-prefixed|establish a supported control/);
      expect(keepRefusal(row('blocked', reason))).toMatch(/^Row 14 was not kept\. This line /);
    }
    expect(blockReasonText('This row has no account.')).toBe('This row has no account.');
    expect(blockReasonText(null)).toBe('');
  });
});

describe('evidence rows', () => {
  const entry = (number: number, continuationCount: number): SourceRowEntry => ({
    row: {
      identity: { originalRowNumber: 12, continuationRows: [], normalizedRowId: 'r12' },
      fate: 'blocked',
      blockReason: 'No date',
      accountCode: '4000',
      accountName: 'Sales',
    },
    sourceRow: row(number, 'x', '', 'Sales ', '  '),
    continuationCount,
  });
  it('marks continuation rows and lists the non-empty cells', () => {
    expect(evidenceRowText(entry(12, 0))).toBe('12');
    expect(evidenceRowText(entry(12, 2))).toBe('12 (owns 2 continuation rows)');
    expect(evidenceRowText(entry(13, 2))).toBe('13 (continuation of 12)');
    expect(cellLines(entry(13, 0))).toEqual(['A13: x', 'C13: Sales ']);
  });
});
