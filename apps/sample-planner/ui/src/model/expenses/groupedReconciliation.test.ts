import { describe, expect, it } from 'vitest';
import { listedGroups } from './expenseGroups';
import { groupedReconciliation, outsideLabel, type ComparisonRow } from './groupedReconciliation';

const groups = listedGroups(
  [
    { groupId: 't', name: 'Travel', accountCodes: ['61-00'] },
    { groupId: 'r', name: 'Rent', accountCodes: ['ACC 7'] },
  ],
  ['61-00', 'ACC 7', '6300'],
);

const row = (accountCode: string, extra: Partial<ComparisonRow> = {}): ComparisonRow => ({
  accountCode,
  trialBalance: '100.00',
  ledgerMovement: '100.00',
  difference: '0.00',
  outcome: 'agrees',
  ...extra,
});

describe('grouped reconciliation rows', () => {
  it.each([
    // Version 2 (and no version) drops "/", "-" and spaces and lower-cases.
    [2, ['6100', 'acc7', '6300', '9999'], [['Travel', 1], ['Rent', 1], ['General expenses', 1], [outsideLabel, 1]]],
    [undefined, ['61 00', 'ACC-7', '6300'], [['Travel', 1], ['Rent', 1], ['General expenses', 1]]],
    // Version 3 trims and lower-cases ASCII capitals only.
    [3, ['6100', ' acc 7 ', '6300'], [['Travel', 0], ['Rent', 1], ['General expenses', 1], [outsideLabel, 1]]],
  ])('under reading identity %s', (version, codes, blocks) => {
    const table = groupedReconciliation(codes.map((c) => row(c)), groups, version)!;
    expect(table.blocks.map((b) => [b.label, b.rows.length])).toEqual(blocks);
  });

  it('is not grouped under another identity version', () => {
    expect(groupedReconciliation([row('6100')], groups, 4)).toBeNull();
  });

  it('places a row by its ledger code first, then by its trial-balance code', () => {
    const table = groupedReconciliation([row('6300', { ledgerAccountCode: '6100' }), row('acc7', { ledgerAccountCode: 'x' })], groups, 2)!;
    expect(table.blocks.map((b) => [b.label, b.rows.map((r) => r.accountCode)])).toEqual([
      ['Travel', ['6300']],
      ['Rent', ['acc7']],
      ['General expenses', []],
    ]);
  });

  it('adds exactly, leaves a column without values empty, and totals the scope without the outside block', () => {
    const table = groupedReconciliation(
      [
        row('6100', { trialBalance: '0.10', ledgerMovement: '0.20', difference: '-0.10', outcome: 'differs', expectedClosing: '1.5' }),
        row('61/00', { trialBalance: '0.20', ledgerMovement: null, difference: null }),
        row('6300', { trialBalance: null, ledgerMovement: null, difference: null, outcome: 'no_postings_no_movement' }),
        row('9999', { trialBalance: '5.00', ledgerMovement: '0', difference: '5.00', outcome: 'missing_from_ledger' }),
      ],
      groups,
      2,
    )!;
    const [travel, , general, outside] = table.blocks;
    expect(travel).toMatchObject({
      heading: 'Travel · 1 account',
      subtotalLabel: 'Travel subtotal',
      totals: { trialBalance: '0.30', priorBalance: '', ledgerMovement: '0.20', expectedClosing: '1.5', difference: '-0.10' },
      unresolved: 1,
      incomplete: 1,
    });
    expect(general).toMatchObject({ totals: { trialBalance: '' }, unresolved: 0, incomplete: 1 });
    expect(outside).toMatchObject({ heading: `${outsideLabel} · 1 account`, unresolved: 1 });
    expect(table.scopeTotal).toEqual({ trialBalance: '0.30', priorBalance: '', ledgerMovement: '0.20', expectedClosing: '1.5', difference: '-0.10' });
  });
});
