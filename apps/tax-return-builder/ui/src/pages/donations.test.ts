import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import { newDifferenceRow } from './differences';
import { donationRowsTotal, withDonationsFields } from './donations';

describe('the donations worksheet', () => {
  it('writes the whole record: the starting values, the stored record, then the change', () => {
    const d = createDefaultDocument();
    expect(d.currentTax.donations).toBeUndefined();
    const first = withDonationsFields(d, { currentYearDonations: 50000 });
    expect(first.currentTax.donations).toEqual({ currentYearDonations: 50000, broughtForwardExcess: 0, limitBase: 'after_assessed_loss' });
    const second = withDonationsFields(first, { limitBase: 'before_assessed_loss' });
    expect(second.currentTax.donations).toEqual({ currentYearDonations: 50000, broughtForwardExcess: 0, limitBase: 'before_assessed_loss' });
  });

  it('sums the donation rows that already add back, never the carried-forward default row', () => {
    const rows = [
      ...createDefaultDocument().currentTax.temporaryDifferences.map((r) => (r.description === 'Donations carried forward utilised in current year' ? { ...r, amount: 9000 } : r)),
      { ...newDifferenceRow('temporary'), description: 'Donations', amount: 12000 },
      { ...newDifferenceRow('temporary'), description: 'Donations', amount: -3000 },
    ];
    expect(donationRowsTotal(rows)).toBe(12000);
  });
});
