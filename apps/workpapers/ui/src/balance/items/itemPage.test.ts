import { describe, expect, it } from 'vitest';

import { item, line, paperLedger, readyPaper, source } from '../rules/balanceFixture.test-support';
import type { BalancePaper } from '../rules/document';
import { recordSelection } from '../rules/selection';
import { recordItemSignoff, staleReason } from '../rules/working';
import {
  addAnotherItem,
  backgroundHeading,
  backgroundLabel,
  chooserEntries,
  confirmSuggestion,
  confirmedText,
  editItem,
  fillFromLedger,
  itemSummary,
  ledgerUnreadText,
  localTimeText,
  nextItemToTest,
  nothingBlankText,
  openingHelp,
  rollForwardLabel,
  shownFigure,
  suggestionLineText,
} from './itemPage';

const selected = (p: BalancePaper, ids: string[]): BalancePaper => {
  const withReasons = { ...p, items: p.items.map((i) => ({ ...i, selectionReason: 'Large balance' })) };
  const out = recordSelection(withReasons, 'targeted', ids, 'Largest loans', '', '2025-03-01T08:00:00.000Z');
  if (!out.ok) throw new Error(out.message);
  return out.paper;
};

describe('the chooser and the summary of the open item', () => {
  it('numbers the items from 1 and names an unnamed one', () => {
    const p = readyPaper();
    p.items[1] = { ...p.items[1]!, counterparty: '  ' };
    expect(chooserEntries(p).map((e) => e.label)).toEqual(['1. Party a', '2. Unnamed item', '3. Party c']);
  });

  it.each([
    ['a selected item', ['a'], 'a', 'SELECTED FOR TESTING', 'Party a · account 7100/201 · book closing R100.00 · selected for testing'],
    ['an item outside the selection', ['a'], 'b', 'POPULATION ITEM · SELECTION NOT CURRENT', 'Party b · account 7100/201 · book closing R100.00 · not selected'],
    ['an item without a selection', [], 'c', 'POPULATION ITEM · SELECTION NOT CURRENT', 'Party c · account 7100/201 · book closing R100.00 · not selected'],
  ])('%s', (_, ids, id, eyebrow, text) => {
    const p = ids.length > 0 ? selected(readyPaper(), ids) : readyPaper();
    expect(itemSummary(p, p.items.find((i) => i.id === id)!)).toEqual({ eyebrow, line: text });
  });

  it('a stale selection counts as none, and an unknown closing reads unknown', () => {
    const p = selected(readyPaper(), ['a']);
    const stale = { ...p, currency: 'USD', items: p.items.map((i) => (i.id === 'a' ? { ...i, closing: '' } : i)) };
    expect(itemSummary(stale, stale.items[0]!)).toEqual({
      eyebrow: 'POPULATION ITEM · SELECTION NOT CURRENT',
      line: 'Party a · account 7100/201 · book closing unknown · not selected',
    });
  });

  it('shows a payable closing as the amount owed, a debit as an overpayment', () => {
    expect(shownFigure('loans-from-group', -120000n)).toBe('R1,200.00');
    expect(shownFigure('financial-liabilities', 5000n)).toBe('(R50.00), an overpayment / debit balance');
    expect(shownFigure('loans-to-group', -5000n)).toBe('(R50.00)');
  });

  it('goes to the next selected item, or the next item without a selection', () => {
    const p = selected(readyPaper(), ['a', 'c']);
    expect(nextItemToTest(p, 'a')).toBe('c');
    expect(nextItemToTest(p, 'b')).toBe('c');
    expect(nextItemToTest(p, 'c')).toBeNull();
    expect(nextItemToTest(readyPaper(), 'a')).toBe('b');
    expect(nextItemToTest(readyPaper(), null)).toBe('a');
  });
});

describe('labels by kind', () => {
  it.each([
    ['prepayments', 'advances', 'Service paid this year'],
    ['prepayments', 'repayments', 'Released or consumed'],
    ['loans-to-group', 'advances', 'Advances / additions'],
    ['financial-liabilities', 'repayments', 'Repayments'],
    ['prepayments', 'closing', 'Book closing'],
  ] as const)('on %s the %s line is "%s"', (kind, field, label) => {
    expect(rollForwardLabel(kind, field)).toBe(label);
  });

  it.each([
    ['loans-from-group', 'relationship', 'Group relationship / related-party assessment'],
    ['financial-liabilities', 'relationship', 'Counterparty relationship / related-party assessment'],
    ['other-financial-assets', 'purpose', 'Instrument type, purpose and specialist scope'],
    ['prepayments', 'purpose', 'Service or benefit purchased'],
    ['loans-to-group', 'purpose', 'Purpose'],
    ['prepayments', 'terms', 'Service agreement terms'],
    ['loans-to-group', 'terms', 'Contractual terms and amendments'],
  ] as const)('on %s the %s field is "%s"', (kind, field, label) => {
    expect(backgroundLabel(kind, field)).toBe(label);
  });

  it('counts the filled background fields, blanks not counted', () => {
    expect(backgroundHeading(item('a', '7100/201', '', { purpose: 'Funding', agreement: ' ', security: 'Bond' }))).toBe('Item background · 2 of 7 filled');
  });
});

describe('an item edit', () => {
  const suggestion = {
    fields: { interest: { amount: '120', lines: [{ date: '2024-12-31', reference: 'J1', description: 'Interest', amount: '120' }] } },
    setToNil: [],
    questions: [],
    confirmedBy: 'T. Mokoena',
    confirmedAt: '2025-03-01T10:00:00.000Z',
  };

  it('keeps the suggestion honest: a hand-changed interest leaves it, and the last line gone removes it', () => {
    const p = readyPaper();
    p.items[0] = { ...p.items[0]!, interest: '120', movementSuggestion: suggestion };
    const after = editItem(p, 'a', (i) => ({ ...i, interest: '125' }));
    expect('movementSuggestion' in after.items[0]!).toBe(false);
    expect(after.items[0]!.interest).toBe('125');
    expect(after.items.slice(1)).toEqual(p.items.slice(1));
  });

  it('adding an item to a full selection makes it stale and archives the paper as it stood', () => {
    const out = recordSelection(readyPaper(), 'full', [], 'Every loan', '', '2025-03-01T08:00:00.000Z');
    if (!out.ok) throw new Error(out.message);
    const added = addAnotherItem(out.paper, 'd');
    expect(added?.change.items.map((i) => i.id)).toEqual(['a', 'b', 'c', 'd']);
    expect(added?.change.history.map((h) => [h.reason, h.paper.items.length])).toEqual([[staleReason, 3]]);
    expect(addAnotherItem(readyPaper(), 'd')?.change.history).toEqual([]);
    expect(addAnotherItem({ ...readyPaper(), accounts: [] }, 'd')).toBeNull();
  });

  it('an edit that makes a current sign-off stale archives the paper once', () => {
    const signed = recordItemSignoff(selected(readyPaper(), ['a']), 'a');
    const once = { ...signed, ...editItem(signed, 'a', (i) => ({ ...i, conclusion: 'Agreed to the loan agreement' })) };
    expect(once.history.map((h) => h.reason)).toEqual([staleReason]);
    expect(once.history[0]!.paper.items[0]!.conclusion).toBe('');
    const twice = { ...once, ...editItem(once, 'a', (i) => ({ ...i, conclusion: 'Agreed' })) };
    expect(twice.history).toHaveLength(1);
  });
});

describe('filling from the general ledger', () => {
  const rows = [
    ['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'],
    ['2024-04-01', '7100/201', 'Loan advance', 'J1', '10000.00', ''],
    ['2024-09-30', '7100/201', 'Repayment received', 'J2', '', '2500.00'],
  ];
  const withLedger = (): BalancePaper => ({ ...readyPaper(), ledger: paperLedger(rows) });

  it('fills the blank lines as a suggestion and says what it did', () => {
    const p = withLedger();
    const filled = fillFromLedger(p, p.items[0]!);
    expect(filled.item).toMatchObject({ advances: '10000', repayments: '-2500', interest: '0', fees: '0', otherMovement: '0' });
    expect(filled.item?.movementSuggestion?.confirmedBy).toBe('');
    expect(filled.notice).toBe(
      'Blank movement lines were filled from the general ledger. Advances R10,000.00, Repayments R2,500.00. Set to R0.00 because the general ledger has no movement on that line: Interest, Fees, Other movement. Interest wording stays in Interest, not in principal. These figures are a suggestion until you confirm them.',
    );
  });

  it('adds to an earlier suggestion and empties its confirmation', () => {
    const p = withLedger();
    const earlier = { fields: { interest: { amount: '50', lines: [] } }, setToNil: ['fees' as const], questions: [], confirmedBy: 'T. M', confirmedAt: '2025-03-01T10:00:00.000Z' };
    const open = { ...p.items[0]!, interest: '50', fees: '0', movementSuggestion: earlier };
    const s = fillFromLedger(p, open).item?.movementSuggestion;
    expect(Object.keys(s?.fields ?? {}).sort()).toEqual(['advances', 'interest', 'repayments']);
    expect(s?.setToNil).toEqual(['fees', 'otherMovement']);
    expect(s?.confirmedBy).toBe('');
  });

  it.each([
    ['the account cannot be read', (p: BalancePaper) => ({ ...p, ledger: paperLedger([['Date', 'Account', 'Description'], ['2024-04-01', '7100/201', 'Advance']]) }), ledgerUnreadText],
    ['the paper has no ledger', (p: BalancePaper) => p, ledgerUnreadText],
    [
      'every line has an amount',
      (p: BalancePaper) => ({
        ...p,
        ledger: paperLedger(rows),
        items: p.items.map((i) => ({ ...i, advances: '1', repayments: '-1', interest: '0', fees: '0', otherMovement: '0' })),
      }),
      nothingBlankText,
    ],
  ])('only a notice when %s', (_, shape, notice) => {
    const p = shape(readyPaper());
    expect(fillFromLedger(p, p.items[0]!)).toEqual({ item: null, notice });
  });

  it('confirms with a name only, and shows when in local time', () => {
    const p = withLedger();
    const filled = fillFromLedger(p, p.items[0]!).item!;
    expect(confirmSuggestion(filled, '  ', '2025-03-01T10:00:00.000Z')).toBe(filled);
    const at = new Date(2025, 2, 1, 9, 5).toISOString();
    const confirmed = confirmSuggestion(filled, ' Thandi Mokoena ', at);
    expect(confirmedText(confirmed.movementSuggestion!)).toBe('Confirmed by Thandi Mokoena at 1 Mar 2025, 09:05.');
    expect(localTimeText('not a time')).toBe('not a time');
  });

  it('lists a ledger line behind a figure by date, reference, description and rand amount', () => {
    expect(suggestionLineText({ date: '2024-09-30', reference: 'J2', description: 'Repayment received', amount: '-2500' })).toBe('30/09/2024 · J2 · Repayment received · (R2,500.00)');
  });
});

describe('the opening help', () => {
  const paperWith = (prior: string, items: BalancePaper['items']): BalancePaper => ({ ...readyPaper(), source: source([line('7100/201', '300', prior)]), items });

  it.each([
    ['agrees', '100', [item('a', '7100/201', '300', { opening: '100.00' })], 'Prior-year trial balance for account 7100/201 at 29/02/2024: R100.00. The book opening agrees to it.'],
    ['offer', '100', [item('a', '7100/201', '300', { opening: '90' })], 'Prior-year trial balance for account 7100/201 at 29/02/2024: R100.00.', '100'],
    [
      'shared',
      '100',
      [item('a', '7100/201', '200'), item('b', '7100/201', '100')],
      'Prior-year trial balance for account 7100/201 at 29/02/2024: R100.00. This account holds more than one item, so the opening is not taken over for you.',
    ],
    ['none', '', [item('a', '7100/201', '300')], 'The trial balance has no exact prior-year amount for account 7100/201, so type the book opening from the prior-year support.'],
    ['none', '100.005', [item('a', '7100/201', '300')], 'The trial balance has no exact prior-year amount for account 7100/201, so type the book opening from the prior-year support.'],
  ] as const)('%s with a comparative of "%s"', (state, prior, items, text, opening?: string) => {
    const p = paperWith(prior, [...items]);
    expect(openingHelp(p, p.items[0]!)).toEqual(opening === undefined ? { state, text } : { state, text, opening });
  });
});
