import { describe, expect, it } from 'vitest';

import {
  materialityText,
  accountKey,
  agreeTbShownDone,
  amountCents,
  analyticalReview,
  centsText,
  clickAgreeTb,
  compareAccountCodes,
  comparisonRows,
  comparisonTotals,
  differencesExportRefusal,
  displayAmount,
  freshAgreeTbMemory,
  invalidDifferences,
  isSignificant,
  newReconcilingItem,
  outcomeLabel,
  randDisplay,
  randTyped,
  readImportedAmount,
  readNonNegativeEntry,
  readSignedEntry,
  reconciliationFigures,
  reconWithEvidenceTotals,
  rememberAgreement,
  signedEntryRefusal,
  sumAmountTexts,
  thresholdText,
  withThresholds,
} from './amounts';
import { emptyPaper, line, procedure, tbLine } from './paperFixture.test-support';
import type { Paper, PlannerAccountEvidence, TrialBalanceReading } from './records';

describe('amount texts', () => {
  it.each([
    ['1234.5', 123450n, '1234.50'],
    ['7.00', 700n, '7'],
    ['0.999', 99n, '0.99'],
    ['-12.3', -1230n, '-12.30'],
    ['', 0n, '0'],
    ['-0.05', -5n, '-0.05'],
  ])('%j reads as %s cents and writes %j', (text, cents, written) => {
    expect(amountCents(text)).toBe(cents);
    expect(centsText(amountCents(text)!)).toBe(written);
  });

  it('refuses grouped or lettered text and sums in cents', () => {
    expect(amountCents('1 234')).toBeNull();
    expect(amountCents('R5')).toBeNull();
    expect(sumAmountTexts(['0.1', '0.2', '-0.3'])).toBe('0');
    expect(sumAmountTexts(['1', 'x'])).toBeNull();
  });

  it.each([
    ['1234.5', '1 234.50', 'R 1,234.50'],
    ['-1234.5', '(1 234.50)', 'R (1,234.50)'],
    ['0', '0', 'R 0'],
    ['0.00', '0', 'R 0'],
    ['1000000', '1 000 000.00', 'R 1,000,000'],
    ['-0.00', '0', 'R 0'],
    ['abc', 'abc', 'abc'],
  ])('%j shows as %j and in rand %j', (text, shown, rand) => {
    expect(displayAmount(text)).toBe(shown);
    expect(randDisplay(text)).toBe(rand);
  });

  it('stores a typed rand figure without R and grouping', () => {
    expect(randTyped('R 1,234.50')).toBe('1234.50');
    expect(randTyped('(1 234)')).toBe('-1234');
    expect(randTyped('r\u00a012\u00a0000')).toBe('12000');
    expect(randTyped('1 234,56')).toBe('1234.56');
    expect(randTyped('12o,500')).toBe('12o,500');
  });
});

describe('typed amounts', () => {
  it.each([
    ['1 234.5', '1234.50'],
    ['(12)', '-12'],
    ['R 1,000', '1000'],
    ['r-5.5', '-5.50'],
    ['\u22127', '-7'],
    ['+3.01', '3.01'],
    ['  42  ', '42'],
  ])('signed %j stores %j', (typed, stored) => {
    expect(readSignedEntry(typed)).toMatchObject({ kind: 'amount', text: stored });
  });

  it.each(['1,23.45', '1.234', '--5', '(5', '5-', '1,234 567', '(-5)', '1.2.3', 'abc', '12,34'])('signed %j is refused', (typed) => {
    expect(readSignedEntry(typed)).toEqual({ kind: 'invalid', message: signedEntryRefusal });
  });

  it('a blank signed entry stays blank', () => {
    expect(readSignedEntry('   ')).toEqual({ kind: 'blank' });
  });

  it.each([
    ['', 'Please enter an amount.'],
    ['R ', 'Please enter an amount.'],
    ['-5', 'An amount cannot be negative.'],
    ['1.2.3', 'That amount has more than one decimal point.'],
    ['1,23.45', 'Please enter an amount using digits only.'],
    ['12.345', 'Please enter an amount using digits only.'],
    ['1,234 567', 'Please enter an amount using digits only.'],
  ])('non-negative %j is refused with %j', (typed, problem) => {
    expect(readNonNegativeEntry(typed)).toEqual({ problem });
  });

  it('non-negative entries keep the text without R, commas and spaces', () => {
    expect(readNonNegativeEntry('R 1,234.5')).toEqual({ value: '1234.5' });
    expect(readNonNegativeEntry('1\u00a0234')).toEqual({ value: '1234' });
  });
});

describe('imported amount cells', () => {
  it.each([
    [null, true, { ok: true, text: '0' }],
    [null, false, { ok: false, code: 'AMOUNT_MISSING' }],
    ['  ', false, { ok: false, code: 'AMOUNT_MISSING' }],
    ['\u2014', true, { ok: true, text: '0' }],
    ['\u2013', false, { ok: false, code: 'AMOUNT_DASH' }],
    [Number.NaN, true, { ok: false, code: 'AMOUNT_UNSUPPORTED' }],
    [Number.POSITIVE_INFINITY, true, { ok: false, code: 'AMOUNT_UNSUPPORTED' }],
    ['5-', true, { ok: false, code: 'AMOUNT_SIGN' }],
    ['(5', true, { ok: false, code: 'AMOUNT_SIGN' }],
    ['1.234', true, { ok: false, code: 'AMOUNT_FORMAT' }],
    ['1,2', true, { ok: false, code: 'AMOUNT_FORMAT' }],
    [1e17, true, { ok: false, code: 'AMOUNT_UNSAFE_NUMBER' }],
    ['90071992547409.92', true, { ok: false, code: 'AMOUNT_UNSAFE_NUMBER' }],
    ['(1 234.50)', true, { ok: true, text: '-1234.50' }],
    [1234.5, true, { ok: true, text: '1234.50' }],
    [-7, true, { ok: true, text: '-7' }],
    // Three or more decimals: rounded only when the number lies within the tolerance of its cents.
    [0.1 + 0.2, true, { ok: true, text: '0.30' }],
    [1.005, true, { ok: false, code: 'AMOUNT_FORMAT' }],
    [12.344, true, { ok: false, code: 'AMOUNT_FORMAT' }],
    [0.001, true, { ok: false, code: 'AMOUNT_FORMAT' }],
    [1e-300, true, { ok: false, code: 'AMOUNT_FORMAT' }],
  ])('%j (blank is zero: %s) reads %j', (value, blankIsZero, expected) => {
    expect(readImportedAmount(value as string | number | null, blankIsZero)).toMatchObject(expected);
  });
});

describe('saved sample differences', () => {
  it('lists invalid differences by reference, groups prefixed, and refuses the export', () => {
    const group = emptyPaper({ debits: [line('g1', { reference: '', difference: '1,00' })] });
    const paper = emptyPaper({
      credits: [line('c1', { reference: 'INV-1', difference: '' }), line('c2', { reference: 'INV-2', difference: '1.234' })],
      cutoff: [line('k1', { difference: '-5.50' })],
      expenseGroups: [{ groupId: 'g', name: 'Travel', accountCodes: [], paper: group }],
    });
    expect(invalidDifferences(paper)).toEqual(['INV-2', 'Travel: g1']);
    expect(differencesExportRefusal(paper)).toBe(
      'Correct the saved sample differences before saving or exporting: INV-2, Travel: g1. No invalid amount has been treated as zero.',
    );
    expect(differencesExportRefusal(emptyPaper())).toBeNull();
  });
});

describe('significance', () => {
  it.each([
    ['120', '100', '150', true],
    ['120', '0', '150', true],
    ['105', '100', '150', false], // 5 per cent
    ['130', '100', '1000', false], // 30 does not exceed the floor of 100
    ['120', '', '150', false],
    ['', '100', '150', false],
    ['abc', '100', '150', false],
    ['0', '0', '150', false],
  ])('current %j prior %j with materiality %j: %s', (current, prior, pm, significant) => {
    expect(isSignificant({ current, prior }, pm, '10', '10')).toBe(significant);
  });

  it.each([
    ['150', '100'],
    ['0', '1'],
    ['12.6', '13'],
    ['25%', '25'],
    ['', '10'],
    ['lots', '10'],
  ])('threshold typed %j stores %j', (typed, stored) => {
    expect(thresholdText(typed)).toBe(stored);
  });

  it('recomputes every line when the thresholds change', () => {
    const paper = emptyPaper({ trialBalance: [tbLine('4000', '120', '100'), tbLine('4100', '200', '100', { significant: true })] });
    const tight = withThresholds(paper, '150', '0', '150');
    expect(tight.movementPercent).toBe('100');
    expect(tight.movementOfPmPercent).toBe('1');
    expect(tight.trialBalance.map((l) => l.significant)).toEqual([false, false]);
    const loose = withThresholds(paper, '12.6', '1', '150');
    expect(loose.trialBalance.map((l) => l.significant)).toEqual([true, true]);
  });
});

describe('account keys and order', () => {
  it('matches codes without slashes, hyphens, white space and case', () => {
    expect(accountKey('4000/01')).toBe(accountKey('4000-01'));
    expect(accountKey(' Ab 12 ')).toBe('ab12');
    expect(accountKey(' -/ ')).toBe('-/');
  });

  it('sorts digit runs by their value', () => {
    expect(['A10', 'A9', '100', '20', 'A9b'].sort(compareAccountCodes)).toEqual(['20', '100', 'A9', 'A9b', 'A10']);
  });
});

const evidence = (accountCode: string, extra: Partial<PlannerAccountEvidence> = {}): PlannerAccountEvidence => ({
  accountCode, accountName: null, materialDebits: '0', materialCredits: '0', nonMaterialDebits: '0', nonMaterialCredits: '0',
  trialBalance: null, priorBalance: null, ledgerMovement: null, difference: null, outcome: '', ...extra,
});

const manual = (currentRole: string): Pick<Paper, 'reconSource' | 'manualTrialBalanceEvidence'> => ({
  reconSource: 'manual',
  manualTrialBalanceEvidence: { selection: { currentRole, currentDate: '2025-02-28', sourceFingerprint: 'f' } },
});

describe('account comparison', () => {
  it('adds lines of one account and compares them with the ledger', () => {
    const paper = emptyPaper({
      trialBalance: [tbLine('4000/01', '100', '50'), tbLine('4000-01', '25.50', '', { accountName: '' }), tbLine('4100', '10')],
      ledgerSource: 'planner',
      ledgerMoved: [{ accountCode: '400001', ledgerMoved: '125.50' }, { accountCode: '4100', ledgerMoved: '9' }],
    });
    const rows = comparisonRows({ paper, basis: 'movement' });
    expect(rows.map((r) => [r.accountCode, r.trialBalance, r.difference, r.outcome])).toEqual([
      ['4000/01', 12550n, 0n, 'agrees'],
      ['4100', 1000n, 100n, 'differs'],
    ]);
    expect(comparisonTotals(rows, 'movement')).toEqual({ trialBalance: 13550n, ledgerMoved: 13450n, difference: 100n });
  });

  it.each([
    ['pending', [{ accountCode: '4000', ledgerMoved: '100' }]],
    ['unavailable', [{ accountCode: '4000', ledgerMoved: '100' }]],
    ['planner', []],
  ])('ledger source %j gives missing evidence', (ledgerSource, ledgerMoved) => {
    const paper = emptyPaper({ trialBalance: [tbLine('4000', '100')], ledgerSource, ledgerMoved });
    const rows = comparisonRows({ paper, basis: 'movement' });
    expect(rows.map((r) => r.outcome)).toEqual(['missingEvidence']);
    expect(outcomeLabel(rows[0]!.outcome)).toBe('Missing evidence');
    expect(reconciliationFigures({ ...paper, recon: { ...paper.recon, materialDebits: '100', leadSheetTotal: '100' } }, rows, 'movement').agrees).toBe(false);
  });

  it('a cleaned ledger without lines for an account reads as no ledger movement, not missing', () => {
    const paper = emptyPaper({ trialBalance: [tbLine('4000', '0')], ledgerSource: 'cleaned-gl' });
    expect(comparisonRows({ paper, basis: 'movement' })[0]).toMatchObject({ ledgerMoved: null, outcome: 'missingEvidence' });
  });

  it('a hand-read closing column on the movement basis gives differentBasis', () => {
    const paper = emptyPaper({ trialBalance: [tbLine('4000', '100')], ledgerSource: 'planner', ledgerMoved: [{ accountCode: '4000', ledgerMoved: '100' }], ...manual('closing') });
    expect(comparisonRows({ paper, basis: 'movement' })[0]).toMatchObject({ difference: null, outcome: 'differentBasis' });
  });

  it('planner evidence adds its accounts and marks no postings', () => {
    const paper = emptyPaper({
      trialBalance: [tbLine('4000', '0')],
      ledgerSource: 'planner',
      ledgerMoved: [{ accountCode: '4000', ledgerMoved: '0' }, { accountCode: '4200', ledgerMoved: '5' }],
      accountEvidence: [evidence('4000', { outcome: 'No postings — no movement' }), evidence('4200', { accountName: 'Fees', trialBalance: '5' })],
    });
    const rows = comparisonRows({ paper, basis: 'movement' });
    expect(rows.map((r) => [r.accountCode, r.accountName, r.outcome])).toEqual([
      ['4000', 'Account 4000', 'noPostingsNoMovement'],
      ['4200', 'Fees', 'agrees'],
    ]);
    expect(outcomeLabel('noPostingsNoMovement')).toBe('No postings — no movement');
  });

  describe('opening plus movement', () => {
    const ppe = (extra: Partial<Paper>) =>
      emptyPaper({ ledgerSource: 'planner', ledgerMoved: [{ accountCode: '1000', ledgerMoved: '40' }], ...extra });

    it('compares the closing with opening plus movement', () => {
      const rows = comparisonRows({ paper: ppe({ trialBalance: [tbLine('1000', '140', '100')] }), basis: 'opening_plus_movement' });
      expect(rows[0]).toMatchObject({ opening: 10000n, expectedClosing: 14000n, difference: 0n, outcome: 'agrees' });
      expect(comparisonTotals(rows, 'opening_plus_movement')).toEqual({
        trialBalance: 14000n, ledgerMoved: 4000n, opening: 10000n, expectedClosing: 14000n, difference: 0n,
      });
    });

    it('a hand-read movement column gives movementNotClosing', () => {
      const rows = comparisonRows({ paper: ppe({ trialBalance: [tbLine('1000', '140', '100')], ...manual('movement') }), basis: 'opening_plus_movement' });
      expect(rows[0]).toMatchObject({ expectedClosing: null, difference: null, outcome: 'movementNotClosing' });
    });

    it('no opening gives openingNotStated; evidence supplies the opening and its nil flag', () => {
      expect(comparisonRows({ paper: ppe({ trialBalance: [tbLine('1000', '140')] }), basis: 'opening_plus_movement' })[0]!.outcome).toBe('openingNotStated');
      const withEvidence = ppe({
        trialBalance: [tbLine('1000', '40')],
        accountEvidence: [evidence('1000', { priorBalance: '0', openingBlankReadAsNil: true })],
      });
      expect(comparisonRows({ paper: withEvidence, basis: 'opening_plus_movement' })[0]).toMatchObject({ opening: 0n, openingBlankReadAsNil: true, outcome: 'agrees' });
    });

    it('reads a frozen nil opening from the shared reading when there is no account evidence', () => {
      const reading = (basis: string, current: string): TrialBalanceReading => ({
        version: 1,
        context: { version: 1, projectId: 'p', accountId: 'a', snapshotId: 's', snapshotFingerprint: 'f' },
        readingReference: { readingId: 'r1', basis, scopeAccountCodes: ['1000'] },
        measureEvidence: { selection: { currentRole: 'closing', currentDate: '2025-02-28', sourceFingerprint: 'x' } },
        sourceFile: 'tb.xlsx', sheetName: 'TB', actor: 'AB', reconciledAt: '2025-03-01',
        comparisons: [{ accountCode: '1000', accountName: null, current, prior: null, opening: '0', ledgerMovement: '40', expectedClosing: '40', openingBlankReadAsNil: true }],
      });
      const paperWith = (r: TrialBalanceReading) =>
        ppe({ reconSource: 'planner', trialBalance: [tbLine('1000', '40', '0')], trialBalanceProvenance: { version: 1, source: 'planner', readings: [r] } });
      expect(comparisonRows({ paper: paperWith(reading('opening_plus_movement', '40')), basis: 'opening_plus_movement' })[0]!.openingBlankReadAsNil).toBe(true);
      expect(comparisonRows({ paper: paperWith(reading('opening_plus_movement', '41')), basis: 'opening_plus_movement' })[0]!.openingBlankReadAsNil).toBe(false);
      expect(comparisonRows({ paper: paperWith(reading('movement', '40')), basis: 'opening_plus_movement' })[0]!.openingBlankReadAsNil).toBe(false);
    });
  });
});

describe('reconciliation', () => {
  const agreeing = emptyPaper({
    trialBalance: [tbLine('4000', '-100')],
    ledgerSource: 'planner',
    ledgerMoved: [{ accountCode: '4000', ledgerMoved: '-100' }],
  });

  it('the difference is the population, items and opening less the lead total', () => {
    const paper: Paper = { ...agreeing, recon: { ...agreeing.recon, materialCredits: '-90', nonMaterialCredits: '-20', items: [{ id: 'r1', description: 'Accrual', amount: '10' }] } };
    const rows = comparisonRows({ paper, basis: 'movement' });
    const figures = reconciliationFigures(paper, rows, 'movement');
    expect(figures.leadSheetTotal).toBe(-10000n); // the trial balance, since the saved total is zero
    expect(figures.difference).toBe(0n);
    expect(figures.agrees).toBe(true);
    const off = { ...paper, recon: { ...paper.recon, leadSheetTotal: '-100.01' } };
    expect(reconciliationFigures(off, rows, 'movement')).toMatchObject({ difference: 1n, agrees: false });
  });

  it('a zero difference with no accounts does not agree', () => {
    expect(reconciliationFigures(emptyPaper(), [], 'movement')).toMatchObject({ difference: 0n, agrees: false });
  });

  it('uses the evidence totals when the four amounts are zero and the ledger source is empty, and stores them once', () => {
    const paper = emptyPaper({
      trialBalance: [tbLine('4000', '-150')],
      accountEvidence: [evidence('4000', { materialCredits: '100', nonMaterialCredits: '50', trialBalance: '-150' })],
    });
    const rows = comparisonRows({ paper, basis: 'movement' });
    const figures = reconciliationFigures(paper, rows, 'movement');
    expect(figures).toMatchObject({ fromEvidence: true, materialCredits: -10000n, nonMaterialCredits: -5000n, difference: 0n });
    expect(figures.agrees).toBe(false); // no ledger figures: missing evidence
    const stored = reconWithEvidenceTotals(paper)!;
    expect(stored).toMatchObject({ materialDebits: '0', materialCredits: '-100', nonMaterialCredits: '-50', leadSheetTotal: '-150' });
    expect(reconWithEvidenceTotals({ ...paper, recon: stored })).toBeNull();
    expect(reconWithEvidenceTotals({ ...paper, ledgerSource: 'planner' })).toBeNull();
  });

  it('an unreadable saved amount leaves the difference unknown', () => {
    const paper = { ...agreeing, recon: { ...agreeing.recon, materialDebits: 'R 5' } };
    expect(reconciliationFigures(paper, comparisonRows({ paper, basis: 'movement' }), 'movement')).toMatchObject({ difference: null, agrees: false });
  });

  it('new reconciling items never repeat an id', () => {
    expect(newReconcilingItem([])).toEqual({ id: 'r1', description: '', amount: '0' });
    expect(newReconcilingItem([{ id: 'r2', description: '', amount: '0' }]).id).toBe('r3');
  });

  it('"agree-tb" shows done while agreeing until the user clears it', () => {
    const box = procedure('agree-tb', { answerMode: 'checkbox', destination: 'recon' });
    let memory = rememberAgreement(freshAgreeTbMemory, true);
    expect(agreeTbShownDone(box, memory, true, false)).toBe(true);
    expect(agreeTbShownDone(box, memory, true, true)).toBe(false); // an expense group's paper
    const cleared = clickAgreeTb(box, memory, false);
    memory = rememberAgreement(cleared.memory, true);
    expect(agreeTbShownDone(cleared.procedure, memory, true, false)).toBe(false);
    memory = rememberAgreement(rememberAgreement(memory, false), true); // agrees again: the clearing is forgotten
    expect(agreeTbShownDone(cleared.procedure, memory, true, false)).toBe(true);
    expect(agreeTbShownDone(cleared.procedure, memory, false, false)).toBe(false);
    expect(clickAgreeTb(box, memory, true).procedure.ticked).toBe(true);
  });
});

describe('analytical review', () => {
  it('finds lines by code and name and totals them', () => {
    const paper = emptyPaper({
      trialBalance: [tbLine('4000', '120', '100', { accountName: 'Sales', significant: true }), tbLine('4100', '5', '', { accountName: 'Sales returns' }), tbLine('5000', '1', '1', { accountName: 'Rent' })],
    });
    const all = analyticalReview(paper, ' ');
    expect(all.lines.map((l) => l.state)).toEqual(['query', 'Prior balance unavailable', 'Not significant']);
    expect([all.currentTotal, all.priorTotal]).toEqual(['126.00', 'Incomplete']);
    const rent = analyticalReview(paper, 'RENT');
    expect(rent.lines.map((l) => l.line.accountCode)).toEqual(['5000']);
    expect([rent.currentTotal, rent.priorTotal, rent.lines[0]!.prior]).toEqual(['1.00', '1.00', '1.00']);
  });
});

describe('materiality on the papers', () => {
  it.each([
    ['250000', 'R 250,000.00'],
    ['250000.00', 'R 250,000.00'],
    ['1234.5', 'R 1,234.50'],
    ['-5000', '-R 5,000.00'],
    ['0', 'R 0.00'],
    ['', 'not entered yet'],
    ['  ', 'not entered yet'],
    [null, 'not entered yet'],
    ['12,5 rand', 'cannot be read'],
  ])('%s reads %s', (text, shown) => {
    expect(materialityText(text)).toBe(shown);
  });
});
