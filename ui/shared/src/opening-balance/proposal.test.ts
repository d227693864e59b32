import { describe, expect, it } from 'vitest';
import { chooseClientSheet, choosePriorSheet, headingBandValid, measureCatalogue, measureEvidence, proposeClientSelection, recognizeCasewareSheet, reportingDates } from './proposal';
import { selectionIssues } from './selection';
import type { SourceCell, SourceSheet } from './workbook';

const letters = (column: number) => String.fromCharCode(64 + column);

function sheetOf(name: string, rows: (string | number)[][], merges: string[] = []): SourceSheet {
  const cells: SourceCell[] = [];
  rows.forEach((values, r) =>
    values.forEach((value, c) => {
      if (value === '') return;
      const cell: SourceCell = {
        address: `${letters(c + 1)}${r + 1}`,
        rowNumber: r + 1,
        columnNumber: c + 1,
        formatted: String(value),
        raw: value,
        cellType: typeof value === 'number' ? 'n' : 's',
        hasCachedValue: true,
      };
      cells.push(cell);
    }),
  );
  const width = Math.max(...rows.map((r) => r.length));
  return { sheetName: name, usedRange: `A1:${letters(width)}${rows.length}`, merges, cells, visibility: { hiddenRows: [], hiddenColumnRanges: [], hiddenSheet: false } };
}

const FEB_2024 = '2024-02-29';

function casewareReport(options: { title?: boolean; yearEnd?: string | null; header?: (string | number)[] } = {}): SourceSheet {
  const rows: (string | number)[][] = [
    [options.title === false ? 'Trial balance listing' : 'Final Trial Balance - Acme Trading'],
    [options.yearEnd === null ? 'Prepared by the client' : (options.yearEnd ?? 'Year end: February 28, 2025')],
    [],
    options.header ?? ['Account', 'Prelim', "Adj's", 'Reclass', 'Rep', 'Rep 02/24', 'Annotation'],
    ['1000 Cash at bank', 120, 0, 0, 120, 100, ''],
    ['2000 Trade payables', -80, 0, 0, -80, -60, ''],
  ];
  return sheetOf('FTB', rows);
}

describe('recognising a CaseWare final trial balance', () => {
  it('takes rep 02/24 as the comparative column for a February 2024 balance date', () => {
    const result = recognizeCasewareSheet(casewareReport(), FEB_2024);
    expect(result.status).toBe('recognized');
    expect(result.reasons).toEqual(['Selected the comparative reporting balance because its month and year match the required prior close.']);
    expect(result.eligibleColumns).toEqual([6]);
    expect(result.reportYearEnd).toBe('2025-02-28');
    expect(result.selection).toMatchObject({
      role: 'priorAuditedClosing',
      provider: 'caseware',
      headerRow: 4,
      firstDataRow: 5,
      combinedColumn: 1,
      signedBalanceColumn: 6,
      reportDate: '2025-02-28',
      reportDateEvidence: { address: 'A2', text: 'Year end: February 28, 2025' },
    });
  });

  it("takes the report's own rep column when its year end is the balance date", () => {
    const result = recognizeCasewareSheet(casewareReport({ yearEnd: 'Year end: February 29, 2024', header: ['Account', 'Prelim', "Adj's", 'Rep', 'Rep 02/23'] }), FEB_2024);
    expect([result.status, result.selection.signedBalanceColumn, result.reasons]).toEqual([
      'recognized',
      4,
      ["Selected this report's own reporting balance because its year-end matches the required prior close."],
    ]);
    const issues = selectionIssues(casewareReport({ yearEnd: 'Year end: February 29, 2024', header: ['Account', 'Prelim', "Adj's", 'Rep', 'Rep 02/23'] }), { ...result.selection, confirmed: true }, FEB_2024);
    expect(issues).toEqual([]);
  });

  it('needs confirmation with two matching reporting columns or none', () => {
    const two = recognizeCasewareSheet(casewareReport({ yearEnd: 'Year end: February 29, 2024', header: ['Account', 'Prelim', "Adj's", 'Rep', 'Rep 2/2024'] }), FEB_2024);
    expect([two.status, two.eligibleColumns, two.selection.signedBalanceColumn, two.reasons]).toEqual([
      'needsConfirmation',
      [4, 5],
      null,
      ['Several reporting columns match the required period.'],
    ]);
    const none = recognizeCasewareSheet(casewareReport(), '2023-02-28');
    expect([none.status, none.reasons]).toEqual(['needsConfirmation', ['No reporting column matches the required prior close.']]);
  });

  it.each([
    ['a missing title', { title: false, yearEnd: null, header: ['Account', 'Balance'] }, 'Report title was not recognized.'],
    ['a missing year end', { yearEnd: null, header: ['Account', 'Balance'] }, 'Report year-end needs confirmation.'],
    ['a missing header', { header: ['Account', 'Balance'] }, 'The column header is ambiguous.'],
  ])('gives %s its reason, in precedence', (_name, options, reason) => {
    const result = recognizeCasewareSheet(casewareReport(options), FEB_2024);
    expect([result.status, result.reasons]).toEqual(['needsAssistance', [reason]]);
  });

  it('does not confirm a report found on two sheets', () => {
    const one = casewareReport();
    const chosen = choosePriorSheet([{ ...one, sheetName: 'FTB' }, { ...one, sheetName: 'FTB (2)' }], FEB_2024);
    expect(chosen?.sheetIndex).toBe(0);
    expect(chosen?.recognition.status).toBe('needsConfirmation');
    expect(chosen?.recognition.selection.confirmed).toBe(false);
    expect(chosen?.recognition.reasons).toEqual(['Several worksheets contain a matching report. Choose the intended worksheet.']);
    const single = choosePriorSheet([sheetOf('Notes', [['x']]), one], FEB_2024);
    expect([single?.sheetIndex, single?.recognition.status, single?.recognition.selection.confirmed]).toEqual([1, 'recognized', true]);
  });
});

describe("proposing a client's trial balance", () => {
  it('recognises Balance over "Period: 01/03/23 .. 29/02/24" at 29 February 2024 from its headings', () => {
    const sheet = sheetOf('TB', [
      ['Acme Trading'],
      ['', '', 'Balance', 'Movement'],
      ['Code', 'Description', 'Period: 01/03/23 .. 29/02/24', 'YTD'],
      ['1000', 'Cash at bank', 120, 20],
      ['2000', 'Trade payables', -80, -5],
    ]);
    const result = proposeClientSelection(sheet, FEB_2024);
    expect(result.catalogue.headerRow).toBe(3);
    expect(result.catalogue.accountColumns).toEqual({ code: 1, description: 2, combined: null });
    expect(result.selection).toMatchObject({ role: 'clientOpeningComparative', provider: 'client', signedBalanceColumn: 3, confirmed: false, reportDate: null });
    expect(result.status).toBe('needsConfirmation');
    // The same heading for another balance date is not a match.
    expect(proposeClientSelection(sheet, '2024-02-28').selection.signedBalanceColumn).toBeNull();
    // Selecting the YTD column is a movement.
    expect(selectionIssues(sheet, { ...result.selection, signedBalanceColumn: 4, confirmed: true }, FEB_2024)).toEqual(['MOVEMENT_COLUMN_SELECTED']);
  });

  it('reads closing measures by date and refuses a CaseWare report whose year end precedes the balance date', () => {
    const sheet = sheetOf('TB', [
      ['Account code', 'Account name', 'Closing 2024-02-29', 'Closing 2023-02-28', 'Budget 2024-02-29'],
      ['1000', 'Cash', 5, 4, 3],
    ]);
    const result = proposeClientSelection(sheet, FEB_2024);
    expect(result.selection.signedBalanceColumn).toBe(3);
    expect(result.catalogue.measures.map((m) => [m.columns, m.role, m.period])).toEqual([
      [[3], 'closing', { kind: 'asOf', date: FEB_2024, provenance: 'explicit' }],
      [[4], 'closing', { kind: 'asOf', date: '2023-02-28', provenance: 'explicit' }],
      [[5], 'budget', { kind: 'asOf', date: FEB_2024, provenance: 'explicit' }],
    ]);
    const early = proposeClientSelection(casewareReport({ yearEnd: 'Year end: February 28, 2023', header: ['Account', 'Prelim', "Adj's", 'Rep 02/24'] }), FEB_2024);
    expect([early.status, early.selection.signedBalanceColumn, early.reasons]).toEqual([
      'needsConfirmation',
      null,
      ['Report year-end precedes the selected balance date. Check the worksheet and period.'],
    ]);
  });

  it('pairs debit and credit columns and names their conflicts and questions', () => {
    const sheet = sheetOf('TB', [
      ['Code', 'Name', 'Debit', 'Credit', 'Dr'],
      ['1000', 'Cash', -5, 5, 1],
    ]);
    const measures = measureCatalogue(sheet).measures;
    expect(measures.map((m) => [m.columns, m.representation, m.conflicts])).toEqual([
      [[3, 4], 'debitCredit', ['SIGNED_DEBIT_AND_CREDIT']],
      [[5], 'signed', ['UNPAIRED_SIDE']],
    ]);
    expect(measures[0].questions).toEqual([
      'Do these debit and credit columns state closing balances or movement for a period?',
      'What exact date or reporting interval does this measure cover?',
      'Is the negative debit a reversal, or a signed balance with the credit repeated?',
    ]);
  });
});

describe('measure evidence of a selection', () => {
  const fingerprint = 'a'.repeat(64);
  const base = {
    role: 'clientOpeningComparative' as const,
    provider: 'client' as const,
    sheetName: 'TB',
    balanceDate: FEB_2024,
    reportDate: null,
    headerRow: 1,
    firstDataRow: 2,
    codeColumn: 1,
    descriptionColumn: 2,
    combinedColumn: null,
    signedBalanceColumn: 3 as number | null,
    debitColumn: null as number | null,
    creditColumn: null as number | null,
    blankAsZero: false,
    dashAsZero: false,
    confirmed: true,
  };
  const sheet = sheetOf('TB', [
    ['Code', 'Name', 'Closing 2024-02-29', 'YTD movement', 'Closing 2023-02-28', 'Debit', 'Credit', 'Empty balance'],
    ['1000', 'Cash', 5, 1, 4, -7, 7, ''],
    ['2000', 'Loan', -5, 1, -4, -3, 3, ''],
  ]);

  it('records source headings for a closing measure at the balance date', () => {
    const { issues, evidence } = measureEvidence(sheet, base, fingerprint);
    expect(issues).toEqual([]);
    expect(evidence).toEqual({
      version: 1,
      measureId: 'v1:TB:1:3',
      sourceFingerprint: fingerprint,
      columns: [3],
      role: 'closing',
      asOf: FEB_2024,
      decision: 'sourceHeadings',
      headings: [{ address: 'C1', text: 'Closing 2024-02-29' }],
    });
  });

  it.each<[string, Partial<typeof base>, string[], string]>([
    ['a movement column', { signedBalanceColumn: 4 }, ['MOVEMENT_COLUMN_SELECTED'], 'confirmedPriorClose'],
    ['another date', { signedBalanceColumn: 5 }, ['SELECTED_COLUMN_PERIOD_MISMATCH'], 'confirmedPriorClose'],
    ['one side of a pair', { signedBalanceColumn: 7 }, ['INCOMPLETE_MEASURE_SIDES', 'SELECTED_MEASURE_CONFLICT'], 'confirmedPriorClose'],
    ['the debit of a signed pair with the credit repeated', { signedBalanceColumn: 6 }, [], 'confirmedPriorClose'],
    ['an empty amount column', { signedBalanceColumn: 9 }, ['EMPTY_AMOUNT_COLUMN'], 'confirmedPriorClose'],
  ])('%s', (_name, change, issues, decision) => {
    const result = measureEvidence(sheet, { ...base, ...change }, fingerprint);
    expect([result.issues, result.evidence.decision]).toEqual([issues, decision]);
  });

  it('finds a repeated credit that is not the negated debit', () => {
    const broken = sheetOf('TB', [
      ['Code', 'Name', 'Debit', 'Credit'],
      ['1000', 'Cash', -7, 7],
      ['2000', 'Loan', -2, 3],
    ]);
    expect(measureEvidence(broken, { ...base, signedBalanceColumn: 3 }, fingerprint).issues).toEqual(['REPEATED_CREDIT_MISMATCH']);
  });

  it('records a balance over a one-year period heading as source headings', () => {
    const periodSheet = sheetOf('TB', [
      ['', '', 'Balance'],
      ['Code', 'Description', 'Period: 01/03/23 .. 29/02/24'],
      ['1000', 'Cash', 120],
    ]);
    const result = measureEvidence(periodSheet, { ...base, headerRow: 2, firstDataRow: 3 }, fingerprint);
    expect([result.issues, result.evidence.decision, result.evidence.role, result.evidence.headings.map((h) => h.address)]).toEqual([[], 'sourceHeadings', 'closing', ['C1', 'C2']]);
  });
});

describe("choosing the client side's sheet", () => {
  const tb = (name: string) =>
    sheetOf(name, [
      ['Code', 'Description', 'Closing 2024-02-29'],
      ['1000', 'Cash', 5],
    ]);

  it('confirms a single sheet whose headings name the balance, and asks when several do', () => {
    const one = chooseClientSheet([sheetOf('Notes', [['Notes']]), tb('TB')], FEB_2024, 'a'.repeat(64));
    expect([one?.sheetIndex, one?.confirmed, one?.recognition.selection.confirmed]).toEqual([1, true, true]);
    const two = chooseClientSheet([tb('TB'), tb('TB copy')], FEB_2024, 'a'.repeat(64));
    expect([two?.sheetIndex, two?.confirmed, two?.recognition.status, two?.recognition.reasons]).toEqual([
      0,
      false,
      'needsConfirmation',
      [
        'Several worksheets contain a matching client balance. Confirm the displayed worksheet is the intended one, or change it in the technical settings before checking the reading.',
      ],
    ]);
    const none = chooseClientSheet([sheetOf('A', [['x']]), sheetOf('B', [['y']])], FEB_2024, 'a'.repeat(64));
    expect([none?.sheetIndex, none?.confirmed]).toEqual([0, false]);
  });

  it('prefers a CaseWare report, confirmed only when recognised', () => {
    const report = casewareReport();
    const chosen = chooseClientSheet([tb('TB'), report], FEB_2024, 'a'.repeat(64));
    expect([chosen?.sheetIndex, chosen?.confirmed, chosen?.recognition.selection.role, chosen?.recognition.selection.signedBalanceColumn]).toEqual([
      1,
      true,
      'clientOpeningComparative',
      6,
    ]);
  });

  it('refuses a heading band with a stray cell above an amount column', () => {
    const stray = sheetOf('TB', [
      ['', '', 'Note 4'],
      ['Code', 'Description', 'Closing 2024-02-29'],
      ['1000', 'Cash', 5],
    ]);
    const proposal = proposeClientSelection(stray, FEB_2024);
    const { evidence } = measureEvidence(stray, proposal.selection, 'a'.repeat(64));
    expect(headingBandValid(stray, proposal.selection, evidence)).toBe(false);
    expect(chooseClientSheet([stray], FEB_2024, 'a'.repeat(64))?.confirmed).toBe(false);
  });
});

describe("a client CaseWare report that needs confirmation", () => {
  it('keeps the recognition under the client role, unconfirmed', () => {
    const two = casewareReport({ yearEnd: 'Year end: February 29, 2024', header: ['Account', 'Prelim', "Adj's", 'Rep', 'Rep 2/2024'] });
    const chosen = chooseClientSheet([two], FEB_2024, 'a'.repeat(64));
    expect([chosen?.confirmed, chosen?.recognition.status, chosen?.recognition.selection.role, chosen?.recognition.reasons]).toEqual([
      false,
      'needsConfirmation',
      'clientOpeningComparative',
      ['Several reporting columns match the required period.'],
    ]);
  });
});

describe('the dates a sheet reports', () => {
  const sheetOf = (rows: (string | number | null)[][]): SourceSheet => ({
    sheetName: 'TB',
    usedRange: null,
    merges: [],
    visibility: { hiddenRows: [], hiddenColumnRanges: [], hiddenSheet: false },
    cells: rows.flatMap((values, r) =>
      values.flatMap((v, c) => (v === null ? [] : [{ address: `${'ABC'[c]}${r + 1}`, rowNumber: r + 1, columnNumber: c + 1, formatted: String(v), raw: v, cellType: typeof v === 'number' ? ('n' as const) : ('s' as const), hasCachedValue: true }])),
    ),
  });
  it.each([
    ['an "as at" title', [['Trial balance as at 31 March 2022'], ['Account', 'Description', 'Balance'], ['1000', 'Cash', 1]], null, ['2022-03-31']],
    ['a day/month reading that could be month/day', [['Year end 05/03/2022'], ['Account', 'Description', 'Balance']], null, []],
    ['a day above 12', [['Year end 28/02/2022'], ['Account', 'Description', 'Balance']], null, ['2022-02-28']],
    ['a dated balance heading and the report year end', [['Account', 'Description', 'Balance 28 Feb 2023']], '2023-02-28', ['2023-02-28']],
    ['a budget column', [['Account', 'Description', 'Budget 28 Feb 2024']], null, []],
    ['a date without the wording', [['Printed 01/03/2023'], ['Account', 'Description', 'Balance']], null, []],
  ])('%s', (_case, rows, reportDate, dates) => {
    const sheet = sheetOf(rows as (string | number | null)[][]);
    const header = (rows as unknown[][]).findIndex((r) => r[0] === 'Account') + 1;
    expect(reportingDates(sheet, header, reportDate as string | null)).toEqual(dates);
  });
});
