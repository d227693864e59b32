import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { purchasesStage, setupAction, setupStage } from './setupGuidance';

const now = new Date('2025-04-02T08:00:00.000Z');
const period = { id: 'p-1', periodType: 'Monthly', startDate: '2025-03-01', endDate: '2025-03-31', label: '2025-03', status: 'Draft', reviewerNotes: '' };

function company(change: Partial<DieselDocument> = {}): DieselDocument {
  const base = newClaimDocument(now);
  return {
    ...base,
    business: { ...base.business, name: 'Rivier', vatNumber: '4123456789', dieselRefundRegistered: true },
    tanks: [{ id: 't', active: true }],
    assets: [{ id: 'a', active: true }],
    activities: [{ id: 'c', active: true }],
    ...change,
  };
}

describe('the first steps of the period guidance', () => {
  it.each([
    ['a new company', newClaimDocument(now), 'company', 'company'],
    ['an unregistered company', company({ business: { ...company().business, dieselRefundRegistered: false } }), 'company', 'company'],
    ['no active tank', company({ tanks: [{ id: 't', active: false }] }), 'first-tank', 'tanks'],
    ['no machine', company({ assets: [] }), 'first-asset', 'assets'],
    ['no activity', company({ activities: [] }), 'first-activity', 'activities'],
    ['no period', company(), 'select-period', 'client'],
    ['a period without purchases', company({ periods: [period], selectedPeriodId: 'p-1' }), 'record-purchase', 'setup'],
  ])('%s: %s on the %s page', (_what, doc, id, page) => {
    const action = setupAction(doc);
    expect([action?.id, action?.page]).toEqual([id, page]);
  });

  it('words the purchase action with the period dates', () => {
    const action = setupAction(company({ periods: [period], selectedPeriodId: 'p-1' }))!;
    expect(action).toMatchObject({ kind: 'purchases', stage: 'purchases', severity: 'review', title: 'Record purchase', buttonLabel: 'Record purchase' });
    expect(action.reason).toBe('No supplier purchase falls inside 01/03/2025 to 31/03/2025. If none was bought, say so on the Purchases page and the workflow moves on.');
    expect(action.hint).toBe(action.reason);
  });

  it('skips the purchase action for a period declared without purchases, and the stage says so', () => {
    const doc = company({ periods: [{ ...period, noPurchasesDeclaredAt: '2025-04-01T10:00:00.000Z' }], selectedPeriodId: 'p-1' });
    expect(setupAction(doc)).toBeNull();
    expect(purchasesStage(doc)).toMatchObject({ status: 'complete', fact: 'No diesel bought in this period, recorded by the operator.', page: 'setup' });
  });

  it('counts the period purchases and the set-up registers', () => {
    const doc = company({ periods: [period], selectedPeriodId: 'p-1', purchases: [{ id: 'b1', date: '2025-03-04', litresMl: 1_500_250 }, { id: 'b0', date: '2025-02-28', litresMl: 9 }] });
    expect(setupAction(doc)).toBeNull();
    expect(purchasesStage(doc)).toMatchObject({ status: 'complete', fact: '1 purchase · 1,500.25 L' });
    expect(purchasesStage(company())).toMatchObject({ status: 'blocked', fact: 'Select a period before assessing purchases.' });
    expect(setupStage(company({ assets: [] }))).toMatchObject({ status: 'needs_attention', fact: '1 active tank · 0 assets · 1 activity code', page: 'assets' });
    expect(setupStage(company())).toMatchObject({ status: 'complete' });
  });
});
