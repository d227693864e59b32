import { describe, expect, it } from 'vitest';
import {
  addDecision,
  blankToNone,
  buildManualImportRequest,
  decisionLine,
  decisionSummary,
  defaultLayoutForm,
  emptyDecisionForm,
  mergeProposalIntoForm,
  noDecisions,
  parseColumnNumber,
  parseCustomRiskColumns,
  parseWholeNumber,
  splitList,
  type LayoutForm,
} from './layoutForm';

const scan = { path: '/client/gl.xlsx', fileFingerprint: 'f'.repeat(64) };

describe('parseWholeNumber and parseColumnNumber', () => {
  it.each([
    ['7', 7],
    ['  12 ', 12],
    ['9007199254740991', 9007199254740991],
  ])('reads %j as %d', (text, value) => expect(parseWholeNumber(text, 'Source row')).toBe(value));

  it.each(['0', '-3', '2.5', 'seven', '', '   ', '9007199254740992'])('refuses %j with the label', (text) => {
    expect(() => parseWholeNumber(text, 'Source row')).toThrow('Source row must be a whole number of at least 1.');
  });

  it('gives columns zero-based, null for a blank optional one and the column label otherwise', () => {
    expect(parseColumnNumber('1', 'Debit', true)).toBe(0);
    expect(parseColumnNumber(' ', 'Description', false)).toBeNull();
    expect(() => parseColumnNumber('', 'Debit', true)).toThrow('Debit column must be a whole number of at least 1.');
    expect(() => parseColumnNumber('0', 'Debit', true)).toThrow('Debit column must be a whole number of at least 1.');
    expect(() => parseColumnNumber('x', 'Posting date', false)).toThrow('Posting date column must be a whole number of at least 1.');
  });
});

describe('lists and blanks', () => {
  it('splits, trims, drops blanks and repeats', () => {
    expect(splitList(' D , Debit,, D ,')).toEqual(['D', 'Debit']);
    expect(splitList('')).toEqual([]);
  });
  it('turns blank text into null', () => {
    expect(blankToNone('  ')).toBeNull();
    expect(blankToNone(' , ')).toBe(',');
  });
});

describe('parseCustomRiskColumns', () => {
  it('maps names to zero-based columns, the last colon splitting', () => {
    expect(parseCustomRiskColumns('approval:11, channel:12')).toEqual({ approval: 10, channel: 11 });
    expect(parseCustomRiskColumns(' a:b : 3 ,')).toEqual({ 'a:b': 2 });
    expect(parseCustomRiskColumns('')).toEqual({});
  });
  it.each([
    [':11', "Custom risk mapping ':11' must use the format stable name:column number."],
    ['approval:', "Custom risk mapping 'approval:' must use the format stable name:column number."],
    ['approval', "Custom risk mapping 'approval' must use the format stable name:column number."],
    [' :4', "Custom risk mapping ':4' must use the format stable name:column number."],
    ['  x :4', null],
    ['approval:11, approval:12', "Custom risk mapping name 'approval' is duplicated."],
    ['approval:0', "Custom risk 'approval' column must be a whole number of at least 1."],
  ])('%j', (text, message) => {
    if (message === null) expect(parseCustomRiskColumns(text)).toEqual({ x: 3 });
    else expect(() => parseCustomRiskColumns(text)).toThrow(message);
  });
});

describe('mergeProposalIntoForm', () => {
  const start: LayoutForm = {
    ...defaultLayoutForm,
    sheetName: 'GL',
    headerRow: '3',
    counterpartyCodeColumn: '9',
    preparerColumn: '10',
    journalColumn: '4',
    debitIndicators: 'Dr',
  };

  it('shows every proposed column plus one and clears those the proposal lacks', () => {
    const merged = mergeProposalIntoForm(start, {
      headerRow: 2,
      accountAssignment: { mode: 'section_headers' },
      columns: { date: 0, description: 2, reference: 3, account_name: 1, running_balance: 6, counterparty: 7, source_type: 8 },
      amount: { mode: 'debit_credit', debitColumn: 4, creditColumn: 5, sign: 'credit_positive' },
    });
    expect(merged).toMatchObject({
      headerRow: '2',
      accountAssignment: 'section_headers',
      transactionDateColumn: '1',
      descriptionColumn: '3',
      documentColumn: '4',
      journalColumn: '',
      accountColumn: '',
      accountNameColumn: '2',
      counterpartyColumn: '8',
      sourceTypeColumn: '9',
      runningBalanceColumn: '7',
      counterpartyCodeColumn: '',
      preparerColumn: '',
      amountMode: 'debit_credit',
      debitColumn: '5',
      creditColumn: '6',
      sign: 'credit_positive',
      debitIndicators: 'Dr',
    });
  });

  it('takes a signed amount with its positive side, and an indicator layout without touching the indicator texts', () => {
    const signed = mergeProposalIntoForm(start, { columns: {}, amount: { mode: 'signed', amountColumn: 5, positiveIs: 'credit_positive' } });
    expect(signed).toMatchObject({ amountMode: 'signed', amountColumn: '6', sign: 'credit_positive', headerRow: '3' });
    const indicator = mergeProposalIntoForm(start, {
      columns: {},
      amount: { mode: 'amount_and_indicator', amountColumn: 5, indicatorColumn: 6, debitIndicators: ['X'], creditIndicators: ['Y'], sign: 'debit_positive' },
    });
    expect(indicator).toMatchObject({ amountMode: 'amount_and_indicator', amountColumn: '6', indicatorColumn: '7', debitIndicators: 'Dr', creditIndicators: 'C,Credit' });
  });

  it('keeps the heading row and every amount member without a heading row or an amount', () => {
    const kept = mergeProposalIntoForm({ ...start, debitColumn: '5', amountMode: 'signed', amountColumn: '2' }, { headerRow: null, amount: null, columns: { date: 0 } });
    expect(kept).toMatchObject({ headerRow: '3', debitColumn: '5', amountMode: 'signed', amountColumn: '2', transactionDateColumn: '1', journalColumn: '' });
  });
});

describe('buildManualImportRequest', () => {
  const form: LayoutForm = {
    ...defaultLayoutForm,
    sheetName: 'Ledger',
    headerRow: ' 2 ',
    debitColumn: '5',
    creditColumn: '6',
    transactionDateColumn: '1',
    accountColumn: '2',
    descriptionColumn: '3',
    thousandsSeparator: ' ',
    currencies: 'ZAR, R, ZAR',
    dateFrom: '2024-03-01',
    requiredDateField: '',
    customRiskColumns: 'approval:11',
  };

  it('sends every member in the program order, one row per transaction and nulls for blanks', () => {
    const request = buildManualImportRequest(form, scan, noDecisions);
    expect(Object.keys(request)).toEqual([
      'path', 'expectedWorkbookFingerprint', 'sheetName', 'headerRow', 'mapping', 'conventions', 'requirements', 'decisions',
    ]);
    expect(request).toEqual({
      path: scan.path,
      expectedWorkbookFingerprint: scan.fileFingerprint,
      sheetName: 'Ledger',
      headerRow: 2,
      mapping: {
        accountAssignment: { mode: 'columns' },
        rowJoin: { mode: 'one_row_per_transaction' },
        amount: { mode: 'debit_credit', debitColumn: 4, creditColumn: 5, sign: 'debit_positive' },
        transactionDate: 0,
        postingDate: null,
        documentDate: null,
        journalNumber: null,
        documentNumber: null,
        batchNumber: null,
        description: 2,
        accountCode: 1,
        accountName: null,
        counterparty: null,
        counterpartyCode: null,
        preparer: null,
        sourceType: null,
        branch: null,
        costCentre: null,
        currency: null,
        runningBalance: null,
        customGroupKey: null,
        customRiskColumns: { approval: 10 },
      },
      conventions: {
        decimal: { decimalSeparator: '.', thousandsSeparator: null },
        acceptedCurrencyTokens: ['ZAR', 'R'],
        dates: { convention: 'auto_safe', requiredField: null, expectedFrom: '2024-03-01', expectedTo: null, outsideRangeAction: 'review' },
      },
      requirements: { samplingUnit: 'line', requireDescriptionOrReference: true },
      decisions: { userExclusions: [], structuralInclusionOverrides: [] },
    });
  });

  it('builds the two other amount layouts with their own labels', () => {
    const signed = buildManualImportRequest({ ...form, amountMode: 'signed', amountColumn: '7', sign: 'credit_positive' }, scan, noDecisions);
    expect((signed.mapping as { amount: unknown }).amount).toEqual({ mode: 'signed', amountColumn: 6, positiveIs: 'credit_positive' });
    const indicator = buildManualImportRequest(
      { ...form, amountMode: 'amount_and_indicator', amountColumn: '7', indicatorColumn: '8', debitIndicators: ' D, ,Debit, D' },
      scan,
      noDecisions,
    );
    expect((indicator.mapping as { amount: unknown }).amount).toEqual({
      mode: 'amount_and_indicator', amountColumn: 6, indicatorColumn: 7, debitIndicators: ['D', 'Debit'], creditIndicators: ['C', 'Credit'], sign: 'debit_positive',
    });
    expect(() => buildManualImportRequest({ ...form, amountMode: 'signed', amountColumn: '' }, scan, noDecisions)).toThrow(
      'Signed amount column must be a whole number of at least 1.',
    );
    expect(() => buildManualImportRequest({ ...form, amountMode: 'amount_and_indicator', amountColumn: '3', indicatorColumn: '0' }, scan, noDecisions)).toThrow(
      'Debit/credit indicator column must be a whole number of at least 1.',
    );
  });

  it('refuses without a scan, a bad heading row or a bad required column', () => {
    expect(() => buildManualImportRequest(form, null, noDecisions)).toThrow('Read the workbook before describing its layout.');
    expect(() => buildManualImportRequest({ ...form, headerRow: '0' }, scan, noDecisions)).toThrow('Heading row must be a whole number of at least 1.');
    expect(() => buildManualImportRequest({ ...form, debitColumn: '0' }, scan, noDecisions)).toThrow('Debit column must be a whole number of at least 1.');
    expect(() => buildManualImportRequest({ ...form, customGroupColumn: 'k' }, scan, noDecisions)).toThrow('Custom group column must be a whole number of at least 1.');
  });
});

describe('row decisions', () => {
  const now = new Date(Date.UTC(2025, 2, 4, 5, 6, 7, 89));

  it('records an exclusion and a restoration with a UTC time in milliseconds', () => {
    const one = addDecision(noDecisions, { kind: 'exclude', rowNumber: ' 7 ', reason: '  Duplicate of row 6 ' }, 'AB', now);
    const two = addDecision(one, { kind: 'restore', rowNumber: '3', reason: 'A real posting' }, 'AB', now);
    expect(two).toEqual({
      userExclusions: [{ rowNumber: 7, reason: 'Duplicate of row 6', actor: 'AB', decidedAt: '2025-03-04T05:06:07.089Z' }],
      structuralInclusionOverrides: [{ rowNumber: 3, reason: 'A real posting', actor: 'AB', decidedAt: '2025-03-04T05:06:07.089Z' }],
    });
    expect(decisionSummary(noDecisions)).toBe('Exclude or restore a specific row');
    expect(decisionSummary(two)).toBe('Exclude or restore a specific row · 2 recorded');
    expect(decisionLine(two.userExclusions[0]!)).toBe('Row 7: Duplicate of row 6 · AB');
    expect(buildManualImportRequest({ ...defaultLayoutForm, debitColumn: '1', creditColumn: '2' }, scan, two).decisions).toEqual(two);
  });

  it('refuses a bad row number before the reason, and a blank reason', () => {
    expect(() => addDecision(noDecisions, { ...emptyDecisionForm, rowNumber: '0', reason: '' }, 'AB', now)).toThrow(
      'Source row must be a whole number of at least 1.',
    );
    expect(() => addDecision(noDecisions, { ...emptyDecisionForm, rowNumber: 'x', reason: 'r' }, 'AB', now)).toThrow(
      'Source row must be a whole number of at least 1.',
    );
    expect(() => addDecision(noDecisions, { ...emptyDecisionForm, rowNumber: '4', reason: '   ' }, 'AB', now)).toThrow(
      'A row-decision reason is required.',
    );
  });
});
