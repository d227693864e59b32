import { describe, expect, it } from 'vitest';
import { modelOf, recordOf, twoReturnsStatement } from '../../sars_account/sarsFixture.test-support';
import { defaultYearEndControl } from '../../sars_account/yearEnd';
import { emptyStatementStore, type StatementStore, type YearEndControl } from '../../statements/store';
import { addItemFromForm, booksBalanceEdit, recordPreparation, yearEndMessages } from './yearEndRules';

const client = { financialYear: 2025, financialYearEndMonth: 3 };
const now = new Date('2025-04-08T10:00:00.000Z');

async function setUp(over: Partial<YearEndControl> = {}): Promise<{ store: StatementStore; control: YearEndControl }> {
  const record = recordOf(await modelOf(twoReturnsStatement));
  const control = { ...defaultYearEndControl(client, record.id), ...over };
  return { store: { ...emptyStatementStore(), statements: [record], activeStatementId: record.id, yearEndControls: [control] }, control };
}

describe('the reporting-date control entries', () => {
  it.each([
    ['-50.00', { kind: 'changed', cents: -5000 }],
    ['1 234,5', { kind: 'changed', cents: 123450 }],
    ['', { kind: 'none' }],
    ['12.345', { kind: 'refused', message: 'Enter the books VAT control balance with no more than two decimal places.' }],
  ] as const)('books balance typed %j', async (typed, outcome) => {
    const { store, control } = await setUp();
    const edit = booksBalanceEdit(store, control, typed);
    expect(edit.kind).toBe(outcome.kind);
    if (edit.kind === 'changed' && 'cents' in outcome) expect(edit.store.yearEndControls[0]!.booksVatControlBalanceCents).toBe(outcome.cents);
    if (edit.kind === 'refused' && 'message' in outcome) expect(edit.message).toBe(outcome.message);
  });

  it('adds an item only with every field and a preparer, a zero amount included, and clears the preparation', async () => {
    const form = { description: 'Refund in transit', amount: '0', reason: 'Paid after the date', evidenceReference: 'Bank 14' };
    const unnamed = await setUp();
    expect(addItemFromForm(unnamed.store, unnamed.control, form, now)).toEqual({ kind: 'refused', message: yearEndMessages.itemIncomplete });
    const named = await setUp({ preparedBy: 'Ann Bee', preparedAt: '2025-04-01T00:00:00.000Z' });
    expect(addItemFromForm(named.store, named.control, { ...form, amount: '1.234' }, now)).toEqual({ kind: 'refused', message: yearEndMessages.itemIncomplete });
    expect(addItemFromForm(named.store, named.control, { ...form, reason: ' ' }, now)).toEqual({ kind: 'refused', message: yearEndMessages.itemIncomplete });
    const added = addItemFromForm(named.store, named.control, form, now);
    if (added.kind !== 'changed') throw new Error('refused');
    expect(added.message).toBe('Manual year-end reconciling item recorded with audit evidence.');
    expect(added.store.yearEndControls[0]).toMatchObject({ preparedAt: null, reconcilingItems: [{ amountCents: 0, actionBy: 'Ann Bee', description: 'Refund in transit' }] });
  });

  it('records preparation only for a named preparer', async () => {
    const unnamed = await setUp();
    expect(recordPreparation(unnamed.store, unnamed.control, now.toISOString())).toEqual({ kind: 'refused', message: 'Enter the named year-end preparer first.' });
    const named = await setUp({ preparedBy: 'Ann Bee' });
    const outcome = recordPreparation(named.store, named.control, now.toISOString());
    expect(outcome.kind === 'changed' && [outcome.message, outcome.store.yearEndControls[0]!.preparedAt]).toEqual(['Year-end preparation evidence recorded.', now.toISOString()]);
  });
});
