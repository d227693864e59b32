import { describe, expect, it } from 'vitest';
import { reconcilePeriod } from '../../reconciliation/period';
import { emptyVat201Values, type Vat201Values } from '../../vat201/boxes';
import { acceptReviewNotes, recordVat201Source, vat201ReviewItems } from '../../period_import/periodImport';
import { createPeriod, emptyBooks, type PeriodBooks, type PeriodReconcilingItem, type VatPeriod } from '../../document/document';
import { newReconcilingItem } from '../../reconciliation/period';
import {
  acceptedNotesMessage,
  adjustmentFromForm,
  boxEdit,
  booksLineEdit,
  completionChecklist,
  controlFieldEdit,
  editItem,
  engineWarningFacts,
  engineWarnings,
  itemAmountEdit,
  itemEffectLine,
  openNotes,
  periodDateRange,
  recordBox,
  setItemAccepted,
  stepSection,
  clearingOffer,
  componentChoice,
} from './monthlyRules';

const clientVat = '4123456789';
const code = '202503';

function imported(values: Partial<Vat201Values> = {}, warnings: string[] = [], books: Partial<PeriodBooks> = {}, reconItems: PeriodReconcilingItem[] = []): VatPeriod {
  const period = recordVat201Source(
    createPeriod(code, 'monthly'),
    { ...emptyVat201Values(), vatNumber: clientVat, taxPeriod: code, totalOutputTaxBox13: 1500, totalInputTaxBox19: 450, vatPayableRefundableBox20: 1050, ...values },
    { sourceFileName: 'mar.pdf', warnings, importedAt: '2025-04-10T08:00:00.000Z' },
  );
  return { ...period, books: { ...emptyBooks(), ...books }, reconItems };
}

const balanced = { booksStandardRatedTurnover: 10000, booksVatablePurchases: 3000 };

describe('the period date range', () => {
  it.each([
    ['2025-03-01', '2025-03-31', '1 – 31 March 2025'],
    ['2025-02-01', '2025-03-31', '1 February – 31 March 2025'],
    ['2024-12-01', '2025-01-31', '1 December 2024 – 31 January 2025'],
    ['2025-3-1', '2025-03-31', '2025-3-1 to 2025-03-31'],
    ['2025-02-01', '', '2025-02-01 to '],
  ])('%s to %s reads %j', (start, end, text) => {
    expect(periodDateRange(start, end)).toBe(text);
  });
});

describe('editing a VAT201 box', () => {
  const blank19 = () => imported({ totalInputTaxBox19: null }, ['Could not parse box 19 from VAT201.']);

  it('records a value typed into a blank box at once with the default reason, resolving its item', () => {
    const period = blank19();
    expect(vat201ReviewItems(period)[0]).toMatchObject({ boxCode: '19', resolved: false, severity: 'gating' });
    const edit = boxEdit(period, '19', '450,00');
    expect(edit).toEqual({ kind: 'record', value: 450, reason: 'Completed a box the source VAT201 did not provide a readable value for.' });
    if (edit.kind !== 'record') throw new Error('not recorded');
    const outcome = recordBox(period, '19', edit.value, edit.reason);
    expect(outcome.message).toBe('Box 19 recorded. The matching active-source review item is resolved and the original evidence is retained.');
    if (outcome.kind !== 'recorded') throw new Error('refused');
    const after = outcome.change(period);
    expect(after.vat201.totalInputTaxBox19).toBe(450);
    expect(after.vat201ManualOverrides.map((o) => [o.field, o.originalValue, o.currentValue, o.reason, o.actionBy])).toEqual([
      ['totalInputTaxBox19', null, 450, 'Completed a box the source VAT201 did not provide a readable value for.', 'Local user'],
    ]);
    expect(vat201ReviewItems(after)[0]!.resolved).toBe(true);
    expect(reconcilePeriod({ ...after, books: { ...after.books, ...balanced } }, clientVat).derivedStatus).toBe('Reconciled');
    // Changed again: a reason is asked for first.
    expect(boxEdit(after, '19', '460')).toEqual({ kind: 'ask-reason', value: 460 });
    expect(boxEdit(after, '19', '450.00')).toEqual({ kind: 'unchanged' });
  });

  it.each([
    ['', { kind: 'refused', message: 'Box 13 cannot be cleared to blank. Ledvik keeps what the source showed; record a supported value instead.' }],
    ['  ', { kind: 'refused', message: 'Box 13 cannot be cleared to blank. Ledvik keeps what the source showed; record a supported value instead.' }],
    ['12x', { kind: 'invalid', message: 'Not a valid amount. Use a decimal point or a decimal comma.' }],
    ['1 500,00', { kind: 'unchanged' }],
    ['1600', { kind: 'ask-reason', value: 1600 }],
  ])('Box 13 typed %j', (typed, outcome) => {
    expect(boxEdit(imported(), '13', typed)).toEqual(outcome);
  });

  it('records a box no item concerns with source-linked evidence, and a blank box left blank changes nothing', () => {
    const period = imported({ standardRateSuppliesBox1: null });
    expect(boxEdit(period, '1', '')).toEqual({ kind: 'unchanged' });
    expect(recordBox(period, '1', 11500, 'Read off the return').message).toBe('Box 1 recorded with source-linked evidence.');
  });

  it("shows the override's own refusal for a period without an import", () => {
    expect(recordBox(createPeriod(code, 'monthly'), '19', 1, 'x')).toEqual({ kind: 'refused', message: 'Import a VAT201 before recording a manual override.' });
  });
});

describe('the books figures', () => {
  it.each([
    ['Output VAT per books', null, '-1', { kind: 'refused', message: 'Output VAT per books cannot be negative. Record a signed reversal below with a classification and reason.' }],
    ['Input VAT per books', null, 'abc', { kind: 'refused', message: 'Input VAT per books is not a valid amount. Use a decimal point or decimal comma.' }],
    ['Output VAT per books', 100, '', { kind: 'set', value: null }],
    ['Output VAT per books', 100, '100,00', { kind: 'unchanged' }],
    ['Output VAT per books', null, '0', { kind: 'set', value: 0 }],
  ] as const)('%s stored %j typed %j', (label, stored, typed, outcome) => {
    expect(controlFieldEdit(label, stored, typed)).toEqual(outcome);
  });

  it('refuses an unreadable books line in its own words and stores a blank as null', () => {
    expect(booksLineEdit('Revenue', null, '12abc')).toEqual({ kind: 'refused', message: 'Revenue is not a valid amount. Use a decimal point or a decimal comma.' });
    expect(booksLineEdit('Revenue', 5, ' ')).toEqual({ kind: 'set', value: null });
    expect(booksLineEdit('Revenue', null, '-5')).toEqual({ kind: 'set', value: -5 });
  });

  it.each([
    [{ amount: '-500.00', reason: 'Credit note reversed' }, 'recorded', -500],
    [{ amount: '', reason: 'Credit note reversed' }, 'refused', null],
    [{ amount: '0', reason: 'Credit note reversed' }, 'refused', null],
    [{ amount: 'x', reason: 'Credit note reversed' }, 'refused', null],
    [{ amount: '-500.00', reason: '  ' }, 'refused', null],
  ])('the adjustment form %j', (fields, kind, amount) => {
    const outcome = adjustmentFromForm({ component: 'output', classification: 'output_reversal', ...fields }, '2025-04-01T00:00:00.000Z');
    expect(outcome.kind).toBe(kind);
    if (outcome.kind === 'recorded') {
      expect(outcome.adjustment).toMatchObject({ component: 'output', classification: 'output_reversal', amount, reason: 'Credit note reversed' });
      expect(outcome.message).toBe('Classified books VAT adjustment recorded.');
    } else {
      expect(outcome.message).toBe('A classified books adjustment needs a non-zero signed amount and a clear reason.');
    }
  });
});

describe('reconciling items', () => {
  const item = (over: Partial<PeriodReconcilingItem> = {}) => newReconcilingItem(code, { description: 'Cut-off', amount: 100, ...over });

  it('refuses acceptance without an owner and leaves the item open', () => {
    const open = item({ actionBy: ' ' });
    const outcome = setItemAccepted(open, true);
    expect(outcome).toEqual({ kind: 'refused', message: 'Complete this reconciling item before acceptance: Every reconciling item needs a preparer or action owner.' });
  });

  it('accepts a complete item, and an edit of its description reopens it', () => {
    const complete = item();
    const period = imported({}, [], balanced, [complete]);
    const outcome = setItemAccepted(complete, true, '2025-04-02T10:00:00.000Z');
    if (outcome.kind !== 'changed') throw new Error('refused');
    expect(outcome.message).toBe('Reconciling item accepted with its current evidence.');
    const accepted = outcome.change(period);
    expect(accepted.reconItems[0]).toMatchObject({ resolved: true, resolvedAt: '2025-04-02T10:00:00.000Z' });
    const edited = editItem(complete.id, { description: 'Cut-off, invoice 41' })(accepted);
    expect(edited.reconItems[0]).toMatchObject({ description: 'Cut-off, invoice 41', resolved: false, resolvedAt: null });
    expect(reconcilePeriod(edited, clientVat).derivedStatus).toBe('Review required');
    const reopened = setItemAccepted(accepted.reconItems[0]!, false);
    expect(reopened.message).toBe('Reconciling item reopened for review.');
  });

  it.each([
    ['', 100, { kind: 'set', value: 0 }],
    ['x', 100, { kind: 'refused', message: 'Signed amount is not valid. Use a decimal point or decimal comma.' }],
    ['-R 1,000.50', 0, { kind: 'set', value: -1000.5 }],
    ['100', 100, { kind: 'unchanged' }],
  ])('a signed amount typed %j over %j', (typed, stored, outcome) => {
    expect(itemAmountEdit(stored, typed)).toEqual(outcome);
  });

  it.each([
    ['output', 0, 'This item currently has no numerical effect because its amount is zero.'],
    ['input', -12.5, 'Input component: -R 12.50 is added to the input component difference. Net comparison: the same signed amount is subtracted from the net difference.'],
    ['output', 100, 'Output component: R 100.00 is subtracted from the output component difference. The same signed amount is subtracted from the net difference.'],
    ['diesel', 5, 'Net comparison: R 5.00 is subtracted from the net difference. It does not alter the output or input component comparison.'],
  ])('the effect line of a %s item of %d', (area, amount, line) => {
    expect(itemEffectLine(item({ area, amount }))).toBe(line);
  });

  it('offers the amount that clears the input component, with the sign the component needs', () => {
    // Box 19 of 450.00 against books input VAT of 500.00: input unexplained -50.00, cleared by +50.00.
    const open = item({ area: 'input', amount: 0 });
    const period = imported({ vatPayableRefundableBox20: 1000 }, [], { ...balanced, booksVatablePurchases: 3333.33 }, [open]);
    const computed = reconcilePeriod(period, clientVat);
    expect(computed.inputUnexplained).toBe(-50);
    expect(clearingOffer(computed, open)).toEqual({ line: 'R 50.00 of this component is still unexplained.', button: 'Use R 50.00 to clear it', amount: 50 });
    expect(clearingOffer(computed, { ...open, amount: 50 })).toBeNull();
  });

  it('fills in the clearing amount when a component is picked for an item without an amount', () => {
    // Input unexplained -50.00 (cleared by +50.00); output and net agree.
    const open = item({ area: 'other', amount: 0 });
    const period = imported({ vatPayableRefundableBox20: 1000 }, [], { ...balanced, booksVatablePurchases: 3333.33 }, [open]);
    const computed = reconcilePeriod(period, clientVat);
    expect([computed.outputUnexplained, computed.inputUnexplained, computed.unexplained]).toEqual([0, -50, 0]);
    expect.soft(componentChoice(computed, open, 'input')).toEqual({ area: 'input', amount: 50 });
    expect.soft(componentChoice(computed, open, 'diesel')).toEqual({ area: 'diesel' });
    expect.soft(componentChoice(computed, open, 'output')).toEqual({ area: 'output' });
    expect.soft(componentChoice(computed, { ...open, amount: 20 }, 'input')).toEqual({ area: 'input' });
  });
});

describe('review notes', () => {
  it.each([
    [['Could not parse box 5 from VAT201.', 'Could not parse box 6 from VAT201.'], 2],
    [['Could not parse box 5 from VAT201.'], 1],
    [['Could not parse box 5 from VAT201.', 'Could not parse box 19 from VAT201.'], 1],
  ])('%j leaves %i open notes', (warnings, n) => {
    expect(openNotes(vat201ReviewItems(imported({}, warnings)))).toHaveLength(n);
  });

  it('leaves an accepted note out, so one open note of two offers no "Accept all notes"', () => {
    const period = imported({}, ['Could not parse box 5 from VAT201.', 'Could not parse box 6 from VAT201.']);
    const accepted = acceptReviewNotes(period, [vat201ReviewItems(period)[0]!], '2025-04-02T10:00:00.000Z');
    expect(openNotes(vat201ReviewItems(accepted)).map((i) => i.boxCode)).toEqual(['6']);
    expect(acceptedNotesMessage(1)).toBe('1 note accepted and recorded on the working paper.');
    expect(acceptedNotesMessage(2)).toBe('2 notes accepted and recorded on the working paper.');
  });
});

describe('the cards of the engine warnings', () => {
  const cases: [string, VatPeriod, Partial<ReturnType<typeof engineWarningFacts>>][] = [
    [
      'vat number',
      imported({ vatNumber: '4999999999' }, [], balanced),
      {
        title: 'VAT number needs review',
        area: 'VAT201 registration details',
        action: 'Compare the source return to the client VAT number. Replace the source if the return belongs to another vendor.',
        original: '4999999999',
        current: clientVat,
      },
    ],
    [
      'output or input component is missing',
      imported({ totalInputTaxBox19: null }, [], balanced),
      {
        title: 'VAT201 component source value is missing',
        area: 'Input VAT / Box 19',
        original: 'Box 13 R 1,500.00 · Box 19 —',
        current: 'Books output R 1,500.00 · Books input R 450.00',
        action:
          'Check the source VAT201 and record only the supported missing Box 13 or Box 19 value, or replace the source. A reconciling item cannot supply a missing declaration value.',
      },
    ],
    [
      'output vat component',
      imported({ totalOutputTaxBox13: 1600, vatPayableRefundableBox20: 1150 }, [], balanced),
      {
        title: 'Output VAT component difference',
        area: 'Output VAT / Box 13',
        original: 'VAT201 Box 13: R 1,600.00',
        current: 'Books output VAT: R 1,500.00',
        action: 'Correct the source or books value, or record and accept a supported reconciling item in Section E.',
      },
    ],
    [
      'box 20',
      imported({ vatPayableRefundableBox20: null }, [], balanced),
      {
        title: 'VAT201 net VAT needs review',
        area: 'Net VAT / Box 20',
        action: 'Check the source VAT201 and record only the value supported by the return.',
        original: 'VAT201 Box 20: —',
      },
    ],
  ];
  it.each(cases)('a %s warning', (needle, period, facts) => {
    const computed = reconcilePeriod(period, clientVat);
    const warning = engineWarnings(period, computed).find((w) => w.toLowerCase().includes(needle));
    expect(warning).toBeDefined();
    const shown = engineWarningFacts(period, computed, clientVat, warning!);
    expect(shown.text.startsWith(`${code}: `)).toBe(false);
    expect(shown).toMatchObject({ ...facts, note: 'No period note recorded.' });
  });

  it('names the accepted items of the component as references, and the period note', () => {
    const accepted = newReconcilingItem(code, { area: 'output', amount: 40, description: 'Part', resolved: true, resolvedAt: 'x', sourceReference: ' JNL-7 ' });
    const period = { ...imported({ totalOutputTaxBox13: 1600, vatPayableRefundableBox20: 1150 }, [], balanced, [accepted]), notes: 'Asked the client.' };
    const computed = reconcilePeriod(period, clientVat);
    const warning = engineWarnings(period, computed).find((w) => w.includes('output VAT component'))!;
    expect(engineWarningFacts(period, computed, clientVat, warning)).toMatchObject({
      references: 'JNL-7 Supporting references do not resolve this review requirement while the warning remains active.',
      note: 'Asked the client.',
    });
  });

  it('leaves the import warnings to their own cards', () => {
    const period = imported({ otherGoodsInputBox15: null }, ['Could not parse box 15 from VAT201.'], balanced);
    expect(engineWarnings(period, reconcilePeriod(period, clientVat))).toEqual([]);
  });
});

describe('the completion checklist', () => {
  it('starts with the import, without a section link, for a period without one', () => {
    const period = createPeriod(code, 'monthly');
    const list = completionChecklist(period, reconcilePeriod(period, clientVat));
    expect(list.heading).toBe('Monthly reconciliation is incomplete');
    expect(list.steps[0]).toEqual({ text: 'Import the VAT201 for this period.', section: null });
    expect(list.steps[1]).toEqual({ text: 'Enter output VAT and input VAT per books, including an explicit zero where the books support zero.', section: 'B' });
  });

  it('is complete once the period reconciles', () => {
    const period = imported({}, [], balanced);
    expect(completionChecklist(period, reconcilePeriod(period, clientVat))).toEqual({
      complete: true,
      heading: 'Monthly reconciliation complete',
      explanation: 'The current VAT201, books VAT components and reconciling items agree within the existing rounding tolerance.',
      steps: [],
    });
  });

  it('lists the gating boxes, the items and the component differences in order', () => {
    const items = [newReconcilingItem(code, { area: 'other', amount: 0 })];
    const period = imported({ totalOutputTaxBox13: 1600, vatPayableRefundableBox20: null }, ['Could not parse box 20 from VAT201.'], balanced, items);
    const list = completionChecklist(period, reconcilePeriod(period, clientVat));
    expect(list.heading).toBe('Monthly reconciliation needs review');
    expect(list.steps).toEqual([
      { text: 'Review the source VAT201 and record the value shown in Box 20; leave it blank if the source cannot support a value.', section: 'A' },
      { text: 'Check 1 VAT201 box against the source, then correct or accept it.', section: 'A' },
      { text: 'Complete the description, non-zero signed amount and action owner for 1 reconciling item.', section: 'E' },
      { text: 'Review and either accept, correct or remove 1 unresolved reconciling item.', section: 'E' },
      { text: 'Correct or explain the remaining output VAT component difference of R 100.00.', section: 'E' },
    ]);
  });

  it.each([
    ['Correct the books entry: x', 'B'],
    ['Review the VAT number on the active VAT201 against the client VAT number.', 'A'],
    ['Correct or explain the remaining net VAT balance of R 1.00.', 'E'],
  ])('links %j to section %s', (step, section) => {
    expect(stepSection(step)).toBe(section);
  });
});
