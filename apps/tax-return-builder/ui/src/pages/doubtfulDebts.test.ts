import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import { withDoubtfulDebtsFields } from './doubtfulDebts';

const allowanceRow = 'Doubtful debts allowance (section 11(j))';

describe('the section 11(j) worksheet and the deferred tax schedule', () => {
  it('the first active change adds the automatic row; later ones refresh it; an inactive change adds none', () => {
    const d = createDefaultDocument();
    const provisionOnly = withDoubtfulDebtsFields(d, { currentYearProvision: 50000 });
    expect(provisionOnly.deferredTax.schedule).toEqual(d.deferredTax.schedule);
    expect(provisionOnly.currentTax.doubtfulDebts).toMatchObject({ currentYearProvision: 50000 });

    const active = withDoubtfulDebtsFields(provisionOnly, { path: 'ageing', debts120DaysOrMore: 100000 });
    const rows = active.deferredTax.schedule.filter((r) => r.description === allowanceRow);
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ autoPulled: true, deferredLinkKey: 'doubtful_debts' });

    const later = withDoubtfulDebtsFields(active, { debts120DaysOrMore: 200000 });
    const refreshed = later.deferredTax.schedule.filter((r) => r.description === allowanceRow);
    expect(refreshed).toHaveLength(1);
    expect(refreshed[0]!.id).toBe(rows[0]!.id);
    expect(refreshed[0]).not.toEqual(rows[0]);
  });
});
