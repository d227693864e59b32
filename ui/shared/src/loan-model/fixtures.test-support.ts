// Small loans and term versions the tests build on.

import type { InterestRateVersion, InterestTerms, InterestTermsVersion, Loan, RepaymentTerms, RepaymentTermsVersion } from './types';

export const stamp = '2026-01-01T00:00:00.000Z';

export function rate(effectiveFrom: string, rateType: InterestRateVersion['rateType'], rateScaled: bigint | null, marginScaled: bigint | null = null, id = `rate-${effectiveFrom}`): InterestRateVersion {
  return { kind: 'interest-rate', id, effectiveFrom, rateType, rateScaled, marginScaled, note: null, recordedAt: stamp };
}

export function basis(effectiveFrom: string, terms: Partial<InterestTerms> = {}, id = `terms-${effectiveFrom}`): InterestTermsVersion {
  return {
    kind: 'interest-terms', id, effectiveFrom, note: null, recordedAt: stamp,
    terms: {
      accrualBasis: 'actual/365', accrualFrequency: 'monthly', capitalizationFrequency: 'never',
      capitalizationBoundary: null, capitalizationFirstDate: null, ...terms,
    },
  };
}

export function repayment(effectiveFrom: string, terms: RepaymentTerms, id = `repay-${effectiveFrom}`): RepaymentTermsVersion {
  return { kind: 'repayment-terms', id, effectiveFrom, terms, note: null, recordedAt: stamp };
}

export function loan(fields: Partial<Loan> = {}): Loan {
  return {
    id: 'loan-1', entityId: 'entity-1', counterpartyId: 'counterparty-1', direction: 'receivable', name: 'Shareholder loan',
    inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 12_000_000n, asAtDate: '2025-12-31', evidence: null, recordedAt: stamp },
    termVersions: [], movements: [], archived: null, createdAt: stamp, updatedAt: stamp, ...fields,
  };
}
