import { describe, expect, it } from 'vitest';
import {
  adHocAmounts,
  buildModificationPayload,
  entryValid,
  expandTranches,
  initialDialogState,
  tranchesValid,
  withStepped,
  withType,
  type DialogState,
} from './modification';

const lease = { originalPayment: 1500, leaseStartDate: '2024-03-01', contractEndDate: '2029-02-28' };
const basis = 'Implicit rate stated in the contract';
const opened = () => initialDialogState(lease);

describe('the dialog on opening', () => {
  it('proposes a floating rate change on the start date at the Day 1 payment', () => {
    const state = opened();
    expect(state).toMatchObject({ type: 'floatingRateChange', effectiveDate: '2024-03-01', newPaymentAmount: '1500', newRate: null, stepped: false });
    expect(state.tranches).toEqual([{ periods: 1, amount: '1500' }]);
    expect(entryValid(state)).toBe(true);
  });

  it('applying without a rate stops with the message and sends nothing', () => {
    expect(buildModificationPayload(opened(), basis)).toEqual({ message: 'Please enter a revised discount rate.' });
    expect(buildModificationPayload({ ...opened(), newRate: 0 }, basis)).toEqual({
      payload: {
        modificationType: 'floatingRateChange',
        effectiveDate: '2024-03-01',
        newPaymentAmount: '1500',
        newBorrowingRatePercent: 0,
        description: 'Floating rate change — effective 2024-03-01 — Implicit rate stated in the contract',
      },
    });
  });
});

describe('payloads', () => {
  it('early termination sends a zero payment and the settlement, no rate', () => {
    const state = withType(opened(), 'earlyTermination');
    expect(buildModificationPayload(state, basis)).toEqual({
      payload: {
        modificationType: 'earlyTermination',
        effectiveDate: '2024-03-01',
        newPaymentAmount: '0',
        settlementAmount: '0',
        description: 'Early termination — full derecognition — effective 2024-03-01 — Implicit rate stated in the contract',
      },
    });
  });

  it('a bank total of 2000.00 over 1500.00 sends 500 extra', () => {
    const state: DialogState = {
      ...withType(opened(), 'adHocPayment'),
      adHocMode: 'bankTotal',
      bankTotal: '2000.00',
      newPaymentAmount: '1450',
      note: '  VAT refund  ',
      adHocPreview: { periodLabel: 'Mar 2024', period: 1, scheduledPayment: 1500, settlementAmount: 80000, steppedSchedule: false },
    };
    expect(adHocAmounts(state)).toEqual({ extra: '500', totalDebit: '2000', noExtra: false, tooMuch: false, valid: true });
    expect(entryValid(state)).toBe(true);
    expect(buildModificationPayload(state, basis)).toEqual({
      payload: {
        modificationType: 'adHocPayment',
        effectiveDate: '2024-03-01',
        newPaymentAmount: '1450',
        adHocPaymentAmount: '500',
        description: 'Additional / bulk payment — effective 2024-03-01 — Implicit rate stated in the contract — VAT refund',
      },
    });
  });

  it.each([
    ['bankTotal', '1500.00', '0', { scheduledPayment: 1500, settlementAmount: 80000 }, { extra: '0', noExtra: true, tooMuch: false, valid: false }],
    ['bankTotal', '90000', '0', { scheduledPayment: 1500, settlementAmount: 80000 }, { extra: '88500', noExtra: false, tooMuch: true, valid: false }],
    ['bankTotal', '2000', '0', null, { extra: '0', noExtra: false, tooMuch: false, valid: false }],
    ['extra', '0', '250.10', null, { extra: '250.1', noExtra: false, tooMuch: false, valid: true }],
    ['extra', '0', '0.1', { scheduledPayment: 0.2, settlementAmount: 0.3 }, { extra: '0.1', noExtra: false, tooMuch: false, valid: true }],
  ] as const)('mode %s, bank %s, extra %s over %j', (adHocMode, bankTotal, extraCash, preview, expected) => {
    const adHocPreview = preview ? { periodLabel: 'P', period: 1, steppedSchedule: false, ...preview } : null;
    expect(adHocAmounts({ adHocMode, bankTotal, extraCash, adHocPreview })).toMatchObject(expected);
  });

  it('tranches 2, 1, 3 at 1000, 1100, 1200 send six payments and the first amount', () => {
    const state: DialogState = {
      ...withStepped(withType(opened(), 'structuralModification'), true, 1500),
      newRate: 10,
      newContractEndDate: '2030-02-28',
      tranches: [
        { periods: 2, amount: '1000' },
        { periods: 1, amount: '1100' },
        { periods: 3, amount: '1200' },
      ],
    };
    expect(entryValid(state)).toBe(true);
    const outcome = buildModificationPayload(state, basis);
    expect(outcome).toEqual({
      payload: {
        modificationType: 'structuralModification',
        effectiveDate: '2024-03-01',
        newPaymentAmount: '1000',
        newBorrowingRatePercent: 10,
        newContractEndDate: '2030-02-28',
        remainingPayments: [
          { period: 1, amount: '1000' },
          { period: 2, amount: '1000' },
          { period: 3, amount: '1100' },
          { period: 4, amount: '1200' },
          { period: 5, amount: '1200' },
          { period: 6, amount: '1200' },
        ],
        description: 'Structural modification / term extension — effective 2024-03-01 — Implicit rate stated in the contract',
      },
    });
    expect(tranchesValid([...state.tranches, { periods: 0, amount: '1000' }])).toBe(false);
    expect(entryValid({ ...state, tranches: [...state.tranches, { periods: 0, amount: '1000' }] })).toBe(false);
    expect(expandTranches([{ periods: 2.9, amount: '5' }])).toEqual([{ period: 1, amount: '5' }, { period: 2, amount: '5' }]);
  });

  it('a structural end date equal to the effective date cannot apply', () => {
    const state = { ...withType(opened(), 'structuralModification'), newRate: 9 };
    expect(entryValid({ ...state, newContractEndDate: '2024-03-01' })).toBe(false);
    expect(entryValid({ ...state, newContractEndDate: '2024-03-02' })).toBe(true);
    // No lease runs past the last day of 2199.
    expect(entryValid({ ...state, newContractEndDate: '2199-12-31' })).toBe(true);
    expect(entryValid({ ...state, newContractEndDate: '2200-01-01' })).toBe(false);
  });

  it('tranches counting more periods than any lease has are never expanded', () => {
    expect(expandTranches([{ periods: 3000, amount: '5' }, { periods: 600, amount: '6' }])).toHaveLength(3600);
    for (const periods of [3601, 1e9, Number.POSITIVE_INFINITY, Number.NaN]) {
      expect(expandTranches([{ periods, amount: '5' }]), String(periods)).toEqual([]);
      expect(tranchesValid([{ periods, amount: '5' }]), String(periods)).toBe(false);
    }
  });

  it('switching type unticks stepped payments', () => {
    const stepped = withStepped(withType(opened(), 'structuralModification'), true, 1500);
    expect(stepped.stepped).toBe(true);
    expect(withType(withType(stepped, 'floatingRateChange'), 'structuralModification').stepped).toBe(false);
  });

  it('ticking stepped payments with a zero new payment starts at the Day 1 payment', () => {
    const zero = { ...withType(opened(), 'structuralModification'), newPaymentAmount: '0' };
    expect(withStepped(zero, true, 1500).tranches).toEqual([{ periods: 1, amount: '1500' }]);
  });

  it.each([
    ['partialTermination', { scopeDecrease: 40 }, true],
    ['partialTermination', { scopeDecrease: 100 }, false],
    ['scopeIncrease', { scopeIncrease: 0 }, false],
    ['floatingRateChange', { effectiveDate: '' }, false],
    ['cpiIndexEscalation', { newPaymentAmount: '0' }, false],
  ] as const)('%s with %j is valid: %s', (type, change, valid) => {
    expect(entryValid({ ...withType(opened(), type), newRate: 9, ...change })).toBe(valid);
  });
});
