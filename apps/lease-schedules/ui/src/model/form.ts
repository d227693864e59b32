// The lease form's rules: a new lease's values, how each edit becomes a new
// input (and which edits a saved lease discards), and the corrections the
// form makes by itself.

import type {
  AccountingFramework,
  ContractDetails,
  FinancialTerms,
  LeaseInput,
  LeasePolicy,
  SmeClassificationTest,
} from '../records';
import { datesRoundTrip, termMonthsBetween } from './term';

export function defaultLeaseInput(framework: AccountingFramework = 'fullIfrs'): LeaseInput {
  return {
    framework,
    contract: {
      leaseNumber: '',
      provider: '',
      startDate: '',
      contractEndDate: '',
      assetValue: 0,
      ownershipTransfer: true,
      underlyingAssetKind: 'movable',
    },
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
  };
}

export interface FormLocks {
  locked: boolean;
  /** The saved lease has no recorded rate basis, so the basis and IBR justification may still be set. */
  allowLegacyRateRemediation?: boolean;
}

export const rateBasisNotRecorded = (input: LeaseInput) => input.financial.rateSource == null;

export const remediationAllowed = (input: LeaseInput, locks: FormLocks) =>
  !!locks.allowLegacyRateRemediation || rateBasisNotRecorded(input);

export const rateBasisLocked = (input: LeaseInput, locks: FormLocks) => locks.locked && !remediationAllowed(input, locks);

/** The new input for a contract edit; the same input while locked. */
export function editContract(input: LeaseInput, change: Partial<ContractDetails>, locks: FormLocks): LeaseInput {
  if (locks.locked) return input;
  return { ...input, contract: { ...input.contract, ...change } };
}

/** The new input for a financial edit; while locked only a rate-basis remediation passes. */
export function editFinancial(input: LeaseInput, change: Partial<FinancialTerms>, locks: FormLocks): LeaseInput {
  if (locks.locked) {
    const remediation = Object.keys(change).every((key) => key === 'rateSource' || key === 'ibrJustification');
    if (!remediation || !remediationAllowed(input, locks)) return input;
  }
  return { ...input, financial: { ...input.financial, ...change } };
}

type TopLevelAmounts = Pick<LeaseInput, 'prepaymentsAtCommencement' | 'initialDirectCosts' | 'leaseIncentiveReceived' | 'restorationCostEstimate'>;

export function editInitialMeasurement(input: LeaseInput, change: Partial<TopLevelAmounts>, locks: FormLocks): LeaseInput {
  if (locks.locked) return input;
  return { ...input, ...change };
}

const absentSme: SmeClassificationTest = { transfersOwnership: false, bargainPurchaseOption: false, leaseTermPercentOfLife: 0, pvPercentOfFairValue: 0 };

export function smeAnswers(input: LeaseInput): SmeClassificationTest {
  return input.smeTest ?? absentSme;
}

export function editSme(input: LeaseInput, change: Partial<SmeClassificationTest>): LeaseInput {
  return { ...input, smeTest: { ...smeAnswers(input), ...change } };
}

/** The ownership answer shown: the contract's, else the classification's; null when neither is recorded. */
export function ownershipAnswer(input: LeaseInput, smeChoice = false): boolean | null {
  if (!smeChoice && typeof input.contract.ownershipTransfer === 'boolean') return input.contract.ownershipTransfer;
  return input.smeTest ? input.smeTest.transfersOwnership : null;
}

export function chooseOwnership(input: LeaseInput, transfers: boolean, locks: FormLocks): LeaseInput {
  if (locks.locked) return input;
  const { ownershipTransfer: _dropped, ...rest } = input.contract;
  const contract: ContractDetails = transfers ? { ...rest, ownershipTransfer: true } : rest;
  return { ...input, contract, smeTest: { ...smeAnswers(input), transfersOwnership: transfers } };
}

/** The useful life that a typed text gives: its integer part when above 0, else none. */
export function usefulLifeOf(typed: string): number | undefined {
  const n = Math.trunc(Number(typed.trim() === '' ? Number.NaN : typed));
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

export function setUsefulLife(input: LeaseInput, typed: string, locks: FormLocks): LeaseInput {
  if (locks.locked) return input;
  const { usefulLifeMonths: _dropped, ...rest } = input.contract;
  const life = usefulLifeOf(typed);
  return { ...input, contract: life === undefined ? rest : { ...rest, usefulLifeMonths: life } };
}

/** The useful-life field shows while ownership transfers or "Show more" is open. */
export const usefulLifeShown = (input: LeaseInput, showMore: boolean) => input.contract.ownershipTransfer === true || showMore;

export interface Elections {
  shortTerm: boolean;
  lowValue: boolean;
}

/** The elections recorded under either key, the short key first. */
export function elections(policy: LeasePolicy | null | undefined): Elections {
  return {
    shortTerm: policy?.shortTerm ?? policy?.shortTermExemption ?? false,
    lowValue: policy?.lowValue ?? policy?.lowValueExemption ?? false,
  };
}

/** A toggle's change: both elections under the short keys only. */
export function editElections(input: LeaseInput, change: Partial<Elections>): LeaseInput {
  const next = { ...elections(input.ifrs16Exemptions), ...change };
  return { ...input, ifrs16Exemptions: { shortTerm: next.shortTerm, lowValue: next.lowValue } };
}

export const leaseTerm = (input: LeaseInput) => termMonthsBetween(input.contract.startDate, input.contract.contractEndDate);

export const shortTermTooLong = (input: LeaseInput) => {
  const term = leaseTerm(input);
  return term !== null && term > 12;
};

/** The corrections the form makes while not locked; the same input when none applies. */
export function autoCorrected(input: LeaseInput, locks: FormLocks): LeaseInput {
  if (locks.locked) return input;
  let next = input;
  if (shortTermTooLong(next) && elections(next.ifrs16Exemptions).shortTerm) next = editElections(next, { shortTerm: false });
  if (next.framework === 'fullIfrs' && (next.smeOperatingLeaseExpenseBasis ?? 'straightLine') !== 'straightLine') {
    next = { ...next, smeOperatingLeaseExpenseBasis: 'straightLine' };
  }
  return next;
}

/** How a saved lease opens: "term" when its dates are a whole-month term apart. */
export function savedPeriodEntry(input: LeaseInput): { mode: 'term' | 'endDate'; termText: string } {
  const term = leaseTerm(input);
  return {
    mode: datesRoundTrip(input.contract.startDate, input.contract.contractEndDate) ? 'term' : 'endDate',
    termText: term === null ? '' : String(term),
  };
}

export const rateSourceLabels = {
  implicitCalculated: 'Rate implicit in the lease — calculated',
  implicitContract: 'Implicit rate stated in the contract',
  incrementalBorrowing: 'Incremental borrowing rate (IBR)',
} as const;

export const legacyRateBasisLabel = 'Rate basis not recorded — legacy lease';

export function rateBasisLabel(input: LeaseInput): string {
  const source = input.financial.rateSource;
  return source ? rateSourceLabels[source] : legacyRateBasisLabel;
}

export const zeroRateNotice =
  'A 0% discount rate is valid, but future payments will not be discounted. Confirm that this is intentional and supported by your working papers.';

/** The rate in use is exactly 0. */
export function zeroRateInUse(input: LeaseInput, solvedImplicitRate: number | null | undefined): boolean {
  const rate = input.financial.rateSource === 'implicitCalculated' && typeof solvedImplicitRate === 'number' ? solvedImplicitRate : input.financial.borrowingRatePercent;
  return rate === 0;
}
