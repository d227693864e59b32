import { describe, expect, it } from 'vitest';
import {
  autoCorrected,
  chooseOwnership,
  defaultLeaseInput,
  editContract,
  editElections,
  editFinancial,
  elections,
  rateBasisLocked,
  setUsefulLife,
  usefulLifeShown,
} from './form';
import type { LeaseInput } from '../records';

const open = { locked: false };
const locked = { locked: true };

describe('a new lease', () => {
  it('starts from the default input', () => {
    expect(defaultLeaseInput('ifrsSme')).toEqual({
      framework: 'ifrsSme',
      contract: { leaseNumber: '', provider: '', startDate: '', contractEndDate: '', assetValue: 0, ownershipTransfer: true, underlyingAssetKind: 'movable' },
      financial: {
        borrowingRatePercent: 8.5,
        paymentFrequency: 'arrears',
        paymentInterval: 'monthly',
        paymentAmount: '0',
        paymentSchedule: { kind: 'level' },
        rateSource: 'implicitContract',
      },
      ifrs16Exemptions: { shortTerm: false, lowValue: false },
      smeTest: { transfersOwnership: true, bargainPurchaseOption: false, leaseTermPercentOfLife: 0, pvPercentOfFairValue: 0 },
      smeOperatingLeaseExpenseBasis: 'straightLine',
      modifications: [],
      prepaymentsAtCommencement: '0',
      initialDirectCosts: '0',
      leaseIncentiveReceived: '0',
      restorationCostEstimate: '0',
    });
    expect(defaultLeaseInput().framework).toBe('fullIfrs');
  });
});

describe('ownership and useful life', () => {
  it('no removes the contract answer, records false and hides the life field unless Show more', () => {
    const no = chooseOwnership(defaultLeaseInput(), false, open);
    expect('ownershipTransfer' in no.contract).toBe(false);
    expect(no.smeTest?.transfersOwnership).toBe(false);
    expect(usefulLifeShown(no, false)).toBe(false);
    expect(usefulLifeShown(no, true)).toBe(true);
    const yes = chooseOwnership(no, true, open);
    expect(yes.contract.ownershipTransfer).toBe(true);
    expect(yes.smeTest?.transfersOwnership).toBe(true);
  });

  it('creates the classification answers when absent', () => {
    const input = { ...defaultLeaseInput(), smeTest: null };
    expect(chooseOwnership(input, false, open).smeTest).toEqual({ transfersOwnership: false, bargainPurchaseOption: false, leaseTermPercentOfLife: 0, pvPercentOfFairValue: 0 });
  });

  it.each([
    ['0', undefined],
    ['-5', undefined],
    ['', undefined],
    ['abc', undefined],
    ['59.9', 59],
    ['60', 60],
  ])('useful life %j stores %j', (typed, life) => {
    const input = setUsefulLife({ ...defaultLeaseInput(), contract: { ...defaultLeaseInput().contract, usefulLifeMonths: 12 } }, typed, open);
    expect(input.contract.usefulLifeMonths).toBe(life);
    expect('usefulLifeMonths' in input.contract).toBe(life !== undefined);
  });
});

describe('a saved lease', () => {
  const saved: LeaseInput = { ...defaultLeaseInput(), contract: { ...defaultLeaseInput().contract, leaseNumber: 'LSE-1', provider: 'WesBank' } };

  it('discards edits of the lease number and provider', () => {
    expect(editContract(saved, { leaseNumber: 'LSE-2' }, locked)).toBe(saved);
    expect(editContract(saved, { provider: 'Other' }, locked)).toBe(saved);
    expect(editContract(saved, { provider: 'Other' }, open).contract.provider).toBe('Other');
    expect(chooseOwnership(saved, false, locked)).toBe(saved);
  });

  it('without a recorded basis still takes a basis and its justification, nothing else', () => {
    const legacy: LeaseInput = { ...saved, financial: { ...saved.financial, rateSource: null } };
    expect(rateBasisLocked(legacy, locked)).toBe(false);
    expect(editFinancial(legacy, { rateSource: 'incrementalBorrowing' }, locked).financial.rateSource).toBe('incrementalBorrowing');
    expect(editFinancial(legacy, { ibrJustification: 'Prime plus two for secured vehicle finance.' }, locked).financial.ibrJustification).toBe(
      'Prime plus two for secured vehicle finance.',
    );
    expect(editFinancial(legacy, { rateSource: 'incrementalBorrowing', paymentAmount: '5' }, locked)).toBe(legacy);
    expect(rateBasisLocked(saved, locked)).toBe(true);
    expect(editFinancial(saved, { rateSource: 'incrementalBorrowing' }, locked)).toBe(saved);
  });
});

describe('corrections and elections', () => {
  const dated = (end: string, shortTerm: boolean): LeaseInput => ({
    ...defaultLeaseInput(),
    contract: { ...defaultLeaseInput().contract, startDate: '2026-01-01', contractEndDate: end },
    ifrs16Exemptions: { shortTerm, lowValue: false },
  });

  it('13 months clears an elected short-term exemption, 12 keeps it', () => {
    expect(elections(autoCorrected(dated('2027-01-31', true), open).ifrs16Exemptions).shortTerm).toBe(false);
    expect(elections(autoCorrected(dated('2026-12-31', true), open).ifrs16Exemptions).shortTerm).toBe(true);
  });

  it('sets the inflation basis back under IFRS 16 and keeps it under IFRS for SMEs', () => {
    const full = { ...defaultLeaseInput('fullIfrs'), smeOperatingLeaseExpenseBasis: 'asIncurredExpectedInflation' as const };
    const sme = { ...defaultLeaseInput('ifrsSme'), smeOperatingLeaseExpenseBasis: 'asIncurredExpectedInflation' as const };
    expect(autoCorrected(full, open).smeOperatingLeaseExpenseBasis).toBe('straightLine');
    expect(autoCorrected(sme, open)).toBe(sme);
  });

  it("an unsaved copy's toggles write the short keys only", () => {
    const copy: LeaseInput = { ...defaultLeaseInput(), ifrs16Exemptions: { shortTermExemption: true, lowValueExemption: false } };
    expect(elections(copy.ifrs16Exemptions)).toEqual({ shortTerm: true, lowValue: false });
    expect(editElections(copy, { lowValue: true }).ifrs16Exemptions).toEqual({ shortTerm: true, lowValue: true });
    expect(Object.keys(editElections(copy, { shortTerm: false }).ifrs16Exemptions!)).toEqual(['shortTerm', 'lowValue']);
  });
});
