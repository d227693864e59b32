// The lease screen's rules: the rate-basis choices, the checks on a draft
// before it is compiled or saved, how an engine or save failure becomes an
// issue the user can act on, the copy of a lease, finding a saved lease in
// the register, and the state machine between the inputs and the results.

import { parseDecimal } from '@ledvik/ui-shared/decimal';
import { amountDecimalText } from '../model/amounts';
import { failureText } from '../failure';
import { EARLIEST_LEASE_DATE, LATEST_LEASE_DATE, leaseDateRangeMessage } from '../generated/leaseDates';
import type { LeaseInput, LeaseRegisterEntry, RateSource } from '../records';
import { elections } from '../model/form';
import { entityPrimeSet, type EntityPrime } from './prime';
import { checkPaymentScheduleInput } from '../model/schedule';
import { readDateText, type PeriodEntryMode } from '../model/term';

export const RATE_BASIS_OPTIONS: ReadonlyArray<{ id: RateSource; label: string; description: string }> = [
  {
    id: 'implicitCalculated',
    label: "Implicit rate — derived from the asset's cash price and lease cash flows",
    description: "Use when the underlying asset's cash price is known and you want the system to calculate the implicit rate.",
  },
  {
    id: 'implicitContract',
    label: 'Implicit rate — taken from the contract',
    description: 'Use when the contract states a rate that you accept as the implicit rate without re-derivation.',
  },
  {
    id: 'incrementalBorrowing',
    label: 'Incremental borrowing rate (IBR)',
    description: 'Use when the implicit rate is not readily determinable — typically office leases and premises rentals.',
  },
];

export const LEASE_FIELD_IDS = {
  leaseNumber: 'lease-number',
  provider: 'provider',
  startDate: 'start-date',
  leaseTermMonths: 'lease-term-months',
  contractEndDate: 'contract-end-date',
  rateSource: 'rate-source',
  borrowingRate: 'borrowing-rate',
  paymentAmount: 'payment-amount',
  paymentSchedule: 'payment-schedule',
  usefulLife: 'useful-life',
  ibrJustification: 'ibr-justification',
  cashPrice: 'cash-price',
  deferredPeriod: 'deferred-period',
  firstPaymentDate: 'first-payment-date',
  followEntityPrime: 'follow-entity-prime',
  terminalCashFlows: 'terminal-cash-flows',
  assetValue: 'asset-value',
  smeClassification: 'sme-classification',
  shortTermExemption: 'short-term-exemption',
  initialMeasurement: 'initial-measurement',
} as const;

export type LeaseField = keyof typeof LEASE_FIELD_IDS;
export type IssueSection = 'contract' | 'financial' | 'paymentSchedule' | 'classification' | 'initialMeasurement' | 'general';

export interface ValidationIssue {
  code: string;
  fieldId: string | null;
  section: IssueSection;
  message: string;
  remedy: string;
  severity: 'error';
  blocking: true;
  focusTarget: string | null;
}

function issue(code: string, field: LeaseField | null, section: IssueSection, message: string, remedy: string): ValidationIssue {
  const fieldId = field ? LEASE_FIELD_IDS[field] : null;
  return { code, fieldId, section, message, remedy, severity: 'error', blocking: true, focusTarget: fieldId };
}

// ---- Checks on the draft ----------------------------------------------------------

export interface DraftCheckContext {
  action: 'compile' | 'save' | string;
  periodEntry: { mode: PeriodEntryMode; rawTerm: string };
  existingLeases: ReadonlyArray<Pick<LeaseRegisterEntry, 'id' | 'companyId' | 'input'>>;
  currentLeaseId: string | null;
  activeCompanyId: string | null;
  followEntityPrime: boolean;
  entityPrimePercent?: number | null;
  entityPrimeAsAt?: string | null;
}

/** A lease number as compared: trimmed, A to Z folded to lower case. */
export const leaseNumberKey = (text: string | null | undefined) => (text ?? '').trim().replace(/[A-Z]/g, (c) => c.toLowerCase());

const blank = (text: string | null | undefined) => (text ?? '').trim() === '';
// A stored lease's amounts come back from the register as JSON numbers, the
// form's as decimal text: both are read by their shortest text.
const decimalOf = (value: string | number | null | undefined) => {
  const text = amountDecimalText(typeof value === 'string' ? value.trim() : value);
  return text === null ? null : parseDecimal(text);
};
const positiveDecimal = (value: string | number | null | undefined) => (decimalOf(value)?.units ?? 0n) > 0n;
const finiteText = (value: string | number | null | undefined) => decimalOf(value) !== null;
const negativeText = (value: string | number | null | undefined) => (decimalOf(value)?.units ?? 0n) < 0n;
const serial = (text: string) => {
  const d = readDateText(text)!;
  return d.year * 10000 + d.month * 100 + d.day;
};
/** A date that reads but lies outside the dates a lease may carry. */
const outsideLeaseDates = (text: string | null | undefined) => {
  const iso = (text ?? '').trim();
  return readDateText(iso) !== null && (iso < EARLIEST_LEASE_DATE || iso > LATEST_LEASE_DATE);
};

export function validateLeaseDraft(draft: LeaseInput, context: DraftCheckContext): ValidationIssue[] {
  const saving = context.action === 'save';
  const out: ValidationIssue[] = [];
  const { contract, financial } = draft;
  const termMode = context.periodEntry.mode === 'term';
  const rateSource = financial.rateSource ?? 'implicitContract';

  if (blank(contract.leaseNumber)) {
    out.push(issue('lease_number_required', 'leaseNumber', 'contract', 'Enter a lease number.', 'Use the reference that identifies this lease in the local register.'));
  } else if (saving) {
    const key = leaseNumberKey(contract.leaseNumber);
    const clash = context.existingLeases.some(
      (lease) => lease.id !== context.currentLeaseId && lease.companyId === context.activeCompanyId && leaseNumberKey(lease.input.contract.leaseNumber) === key,
    );
    if (clash) {
      out.push(
        issue('lease_number_duplicate', 'leaseNumber', 'contract', `Lease number “${contract.leaseNumber.trim()}” already exists.`, 'Enter a different lease number, or open the existing lease from the register.'),
      );
    }
  }
  if (blank(contract.provider)) {
    out.push(issue('provider_required', 'provider', 'contract', 'Enter a provider / lessor.', 'Enter the legal or trading name shown in the lease agreement.'));
  }
  const hasStart = !blank(contract.startDate);
  if (!hasStart) out.push(issue('start_date_required', 'startDate', 'contract', 'Choose a lease start date.', 'Choose the commencement date stated in the agreement.'));
  const rawTerm = context.periodEntry.rawTerm.trim();
  if (termMode) {
    if (rawTerm === '') {
      out.push(issue('lease_term_required', 'leaseTermMonths', 'contract', 'Enter the lease term in whole months.', 'Enter a positive whole number, for example 36.'));
    } else if (!/^\d+$/.test(rawTerm) || Number(rawTerm) < 1) {
      out.push(issue('lease_term_invalid', 'leaseTermMonths', 'contract', 'Lease term must be a positive whole number of months.', 'Remove letters, decimals or minus signs and enter at least 1 month.'));
    } else if (hasStart && blank(contract.contractEndDate)) {
      out.push(issue('contract_end_date_invalid', 'leaseTermMonths', 'contract', 'The contract end date could not be calculated.', 'Re-enter the start date and lease term.'));
    }
  } else if (blank(contract.contractEndDate)) {
    out.push(issue('contract_end_date_required', 'contractEndDate', 'contract', 'Choose a contract end date.', 'Choose a date on or after the lease start date.'));
  }
  const startValid = readDateText(contract.startDate) !== null;
  const endValid = readDateText(contract.contractEndDate) !== null;
  if (outsideLeaseDates(contract.startDate)) {
    out.push(issue('start_date_out_of_range', 'startDate', 'contract', leaseDateRangeMessage('Start date'), 'Choose the commencement date stated in the agreement.'));
  }
  if (outsideLeaseDates(contract.contractEndDate)) {
    out.push(
      issue('contract_end_date_out_of_range', termMode ? 'leaseTermMonths' : 'contractEndDate', 'contract', leaseDateRangeMessage('Contract end date'), termMode ? 'Check the start date and enter a shorter lease term.' : 'Choose the end date stated in the agreement.'),
    );
  }
  if (startValid && endValid && serial(contract.contractEndDate) < serial(contract.startDate)) {
    out.push(
      termMode
        ? issue('contract_end_before_start', 'leaseTermMonths', 'contract', 'Contract end date must be on or after the lease start date.', 'Check the start date and enter a positive lease term.')
        : issue('contract_end_before_start', 'contractEndDate', 'contract', 'Contract end date must be on or after the lease start date.', 'Choose a later contract end date.'),
    );
  }
  const first = financial.firstPaymentDate ?? '';
  if (!blank(first)) {
    const code = 'first_payment_date_invalid';
    if (readDateText(first) === null) {
      out.push(issue(code, 'firstPaymentDate', 'financial', 'Enter a valid first payment date.', 'Use a calendar date on or after the lease start date.'));
    } else if (outsideLeaseDates(first)) {
      out.push(issue(code, 'firstPaymentDate', 'financial', leaseDateRangeMessage('First payment date'), 'Use a calendar date on or after the lease start date.'));
    } else if (startValid && serial(first) < serial(contract.startDate)) {
      out.push(issue(code, 'firstPaymentDate', 'financial', 'First payment date cannot be before the lease start date.', 'Choose the first instalment date on or after commencement.'));
    } else if (endValid && serial(first) > serial(contract.contractEndDate)) {
      out.push(issue(code, 'firstPaymentDate', 'financial', 'First payment date cannot be after the contract end date.', 'Choose an earlier first payment date or extend the term.'));
    }
  }
  const prime: EntityPrime = { entityPrimePercent: context.entityPrimePercent, entityPrimeAsAt: context.entityPrimeAsAt };
  if (saving && context.followEntityPrime && !entityPrimeSet(prime)) {
    out.push(
      issue('entity_prime_required', 'followEntityPrime', 'financial', 'Set entity prime first before saving a prime-linked lease.', 'Open Entity prime, enter the rate and effective date, then save this lease as a follower.'),
    );
  }
  if (saving && financial.rateSource == null) {
    out.push(
      issue('rate_source_required', 'rateSource', 'financial', 'Select a rate basis.', 'Choose the calculated implicit rate, contract-stated implicit rate, or incremental borrowing rate.'),
    );
  }
  if (!positiveDecimal(financial.paymentAmount)) {
    out.push(issue('payment_amount_required', 'paymentAmount', 'financial', 'Enter a payment amount greater than zero.', 'Enter the contractual recurring payment as a positive amount.'));
  }
  if (!Number.isFinite(financial.borrowingRatePercent)) {
    out.push(issue('borrowing_rate_invalid', 'borrowingRate', 'financial', 'Enter a valid annual discount rate.', 'Enter a finite percentage, using zero only when the lease terms support it.'));
  } else if (financial.borrowingRatePercent < 0) {
    out.push(issue('borrowing_rate_invalid', 'borrowingRate', 'financial', 'Borrowing rate cannot be negative.', 'Enter an annual discount rate of zero or more.'));
  }
  const scheduleProblem = checkPaymentScheduleInput(draft);
  if (scheduleProblem) {
    out.push(issue('payment_schedule_invalid', 'paymentSchedule', 'paymentSchedule', scheduleProblem, 'Review the payment pattern and correct the highlighted schedule values.'));
  }
  if (rateSource === 'implicitCalculated' && !positiveDecimal(financial.cashPriceOfAsset)) {
    out.push(issue('cash_price_required', 'cashPrice', 'financial', 'Enter a cash price greater than zero.', 'Enter the underlying asset cash price used to derive the implicit rate.'));
  }
  const terminal = [financial.balloonPayment, financial.guaranteedResidual, financial.unguaranteedResidual].filter((v) => v != null);
  const deferred = financial.deferredPeriodMonths;
  const terminalCode = 'terminal_cash_flow_invalid';
  const terminalRemedy = 'Enter zero or a positive finite amount for each terminal cash flow.';
  if (terminal.some((v) => !finiteText(v))) {
    out.push(issue(terminalCode, 'terminalCashFlows', 'financial', 'Balloon and residual values must be finite numbers.', terminalRemedy));
  } else if (terminal.some(negativeText)) {
    out.push(issue(terminalCode, 'terminalCashFlows', 'financial', 'Balloon and residual values cannot be negative.', terminalRemedy));
  } else if (rateSource === 'implicitCalculated' && deferred != null && (!Number.isInteger(deferred) || deferred < 0)) {
    out.push(issue(terminalCode, 'deferredPeriod', 'financial', 'Deferred period must be a whole number of months (zero or more).', 'Enter zero or a positive whole number of months.'));
  }
  const elected = elections(draft.ifrs16Exemptions);
  const exempt = draft.framework !== 'ifrsSme' && (elected.shortTerm || elected.lowValue);
  if (saving && rateSource === 'incrementalBorrowing' && !exempt && (financial.ibrJustification ?? '').trim().length < 20) {
    out.push(issue('ibr_justification_required', 'ibrJustification', 'financial', 'IBR justification must be at least 20 characters.', 'Briefly record how the incremental borrowing rate was determined.'));
  }
  return out;
}

// ---- Engine failures ---------------------------------------------------------------

const hasAny = (text: string, words: readonly string[]) => words.some((w) => text.includes(w));

export function issueFromEngineMessage(failure: unknown, draft: LeaseInput): ValidationIssue {
  const raw = failure == null ? '' : failureText(failure);
  const text = raw.toLowerCase();
  if (text.includes('invalid date')) {
    const start = draft.contract.startDate;
    return start !== '' && raw.includes(`'${start}'`)
      ? issue('start_date_invalid', 'startDate', 'contract', 'Enter a valid lease start date.', 'Choose a valid calendar date in YYYY-MM-DD format.')
      : issue('contract_end_date_invalid', 'contractEndDate', 'contract', 'Enter a valid contract end date.', 'Choose a valid calendar date in YYYY-MM-DD format.');
  }
  // Dates outside the range a lease may carry: the engine's own words, on the field they name.
  if (raw.startsWith(leaseDateRangeMessage('Start date'))) {
    return issue('start_date_out_of_range', 'startDate', 'contract', raw, 'Choose the commencement date stated in the agreement.');
  }
  if (raw.startsWith(leaseDateRangeMessage('Contract end date'))) {
    return issue('contract_end_date_out_of_range', 'contractEndDate', 'contract', raw, 'Choose the end date stated in the agreement.');
  }
  if (raw.startsWith(leaseDateRangeMessage('First payment date'))) {
    return issue('first_payment_date_invalid', 'firstPaymentDate', 'financial', raw, 'Use a calendar date on or after the lease start date.');
  }
  if (hasAny(text, ['contract end date must be on or after', 'start_date must be on or before end_date'])) {
    return issue('contract_end_before_start', 'contractEndDate', 'contract', 'Contract end date must be on or after the lease start date.', 'Choose a later contract end date.');
  }
  if (text.includes('payment amount') && hasAny(text, ['greater than zero', 'negative'])) {
    return issue('payment_amount_required', 'paymentAmount', 'financial', 'Enter a payment amount greater than zero.', 'Enter the contractual recurring payment as a positive amount.');
  }
  if (hasAny(text, ['borrowing rate', 'discount rate'])) {
    return issue('borrowing_rate_invalid', 'borrowingRate', 'financial', 'Enter a valid annual discount rate.', 'Review the selected rate basis and enter a non-negative finite percentage.');
  }
  if (hasAny(text, ['known index', 'fixed annual escalation', 'custom payment', 'custom cash-flow', 'duplicate custom cash-flow'])) {
    return issue('payment_schedule_invalid', 'paymentSchedule', 'paymentSchedule', raw, 'Review the payment pattern and correct the schedule before compiling again.');
  }
  if (hasAny(text, ['rent-free', 'deferred period'])) {
    return issue('payment_schedule_invalid', 'deferredPeriod', 'paymentSchedule', 'The deferred period leaves no contractual payments in the lease term.', 'Reduce the deferred period or extend the lease term.');
  }
  if (hasAny(text, ['cash price', 'could not derive the implicit rate', 'implicit rate did not converge'])) {
    return issue(
      'cash_price_required',
      'cashPrice',
      'financial',
      text.includes('requires a cash price') ? 'Enter a cash price greater than zero.' : 'The implicit rate could not be derived from these cash flows.',
      'Review the cash price, payment schedule and terminal cash flows, then try again.',
    );
  }
  if (hasAny(text, ['balloon payment', 'residual value', 'terminal cash'])) {
    return issue('terminal_cash_flow_invalid', 'terminalCashFlows', 'financial', 'Enter valid balloon and residual amounts.', 'Use zero or positive finite amounts for contractual terminal cash flows.');
  }
  if (hasAny(text, ['useful life', 'ownership of the asset transfers'])) {
    return issue(
      'useful_life_invalid',
      'usefulLife',
      'contract',
      text.includes('record the useful life') ? 'Complete the useful-life information required for this ownership treatment.' : 'Enter a valid useful life in months.',
      "Enter the asset's useful life as a supported positive whole number of months.",
    );
  }
  if (text.includes('ifrs for smes classification test')) {
    return issue('classification_invalid', 'smeClassification', 'classification', 'Complete the IFRS for SMEs classification test.', 'Answer each Section 20 classification question before compiling.');
  }
  if (text.includes('short-term lease exemption')) {
    return issue('classification_invalid', 'shortTermExemption', 'classification', 'The short-term exemption is not available for this lease term.', 'Clear the exemption or correct the lease dates and term.');
  }
  if (hasAny(text, ['initial rou asset', 'prepayments at commencement', 'initial direct costs', 'lease incentive received', 'restoration cost estimate'])) {
    return issue(
      'initial_measurement_invalid',
      'initialMeasurement',
      'initialMeasurement',
      text.includes('initial rou asset') ? 'The initial measurement would produce a negative right-of-use asset.' : 'Enter valid non-negative initial measurement amounts.',
      'Review prepayments, direct costs, incentives and restoration amounts.',
    );
  }
  if (hasAny(text, ['asset value', 'finance-charge allocation rate', 'capped liability'])) {
    return issue('initial_measurement_invalid', 'assetValue', 'initialMeasurement', 'The fair value and payment stream cannot produce a valid opening measurement.', 'Review the asset fair value, discount rate and contractual payment amounts.');
  }
  return issue('compile_failed', null, 'general', 'Ledvik could not calculate this lease from the current inputs.', 'Review the lease terms and try Compile again.');
}

// ---- Save failures -------------------------------------------------------------------

export interface SaveError {
  code: 'duplicate_lease_number' | 'active_company_changed' | 'saved_elsewhere' | 'register_invalid' | 'register_unavailable' | 'save_failed';
  message: string;
  remedy: string;
  retryable: boolean;
  technicalMessage: string;
}

const unwritableWords = [
  'cannot resolve app data',
  'cannot create app data',
  'cannot create directory',
  'cannot write temp file',
  'cannot flush temp file',
  'cannot replace file',
  'serialisation error',
  'permission denied',
  'read-only file system',
  'no space left',
];

export function saveErrorFromMessage(failure: unknown): SaveError {
  const technicalMessage = failure == null ? '' : failureText(failure);
  const text = technicalMessage.toLowerCase();
  const save = (code: SaveError['code'], message: string, remedy: string, retryable: boolean): SaveError => ({ code, message, remedy, retryable, technicalMessage });
  if (text.includes('lease with number') && text.includes('already exists for this entity')) {
    return save('duplicate_lease_number', 'A lease with this number already exists for the active entity.', 'Enter a different lease number, or open the existing lease from the register.', false);
  }
  if (text.includes('another window saved this lease')) {
    return save(
      'saved_elsewhere',
      'Another window saved this lease after this window read it, so this change was not saved.',
      'Reload the register to see that window\'s change; your changes are kept here.',
      false,
    );
  }
  if (text.includes('active company changed')) {
    return save('active_company_changed', 'The active company changed before this lease could be saved.', 'Return to the intended company, review the draft, and retry.', true);
  }
  if (hasAny(text, ['invalid json', 'contains invalid json', 'cannot read lease portfolio', 'is not a lease register'])) {
    return save('register_invalid', 'Ledvik could not open the local lease register.', 'Check that the register is available and restore a known-good backup if necessary.', false);
  }
  if (hasAny(text, unwritableWords)) {
    return save(
      'register_unavailable',
      'Ledvik could not save this lease to the local register.',
      'Check that the local data folder is available and writable, then retry. Your entered values are still here.',
      true,
    );
  }
  return save('save_failed', 'Ledvik could not save this lease to the local register.', 'Keep this lease open and retry. If the problem continues, check the local data folder.', true);
}

// ---- The copy of a lease and the saved lease ------------------------------------------

export function copyOfLease(draft: LeaseInput): LeaseInput {
  const copy = structuredClone(draft);
  const number = draft.contract.leaseNumber.trim();
  copy.contract.leaseNumber = `${number === '' ? 'LEASE' : number}-COPY`;
  return copy;
}

export const duplicateNotice = (originalNumber: string): string =>
  `This is a new unsaved copy of ${originalNumber.trim() || 'the original lease'}. Review the terms, compile, and save it to add it to the register.`;

/** The saved lease in the register the save answered: by id, or a new lease by its number within the company. */
export function findSavedLease<E extends Pick<LeaseRegisterEntry, 'id' | 'companyId' | 'input'>>(
  leases: readonly E[],
  leaseId: string | null,
  activeCompanyId: string,
  leaseNumber: string,
): E | undefined {
  if (leaseId) return leases.find((lease) => lease.id === leaseId);
  const key = leaseNumberKey(leaseNumber);
  return leases.find((lease) => lease.companyId === activeCompanyId && leaseNumberKey(lease.input.contract.leaseNumber) === key);
}

export const savedLeaseMissingText = 'The local register did not return the saved lease and its verified calculations.';

// ---- The screen state -------------------------------------------------------------------

export type ResultState = 'missing' | 'stale' | 'current';

export interface LeaseScreenState {
  draft: LeaseInput;
  screen: 'inputs' | 'results';
  resultState: ResultState;
  openResultsAfterCompile: boolean;
}

export type LeaseScreenAction =
  | { type: 'draftChanged'; draft: LeaseInput }
  | { type: 'openCalculations' }
  | { type: 'compileSucceeded' }
  | { type: 'compileFailed' }
  | { type: 'backToInputs' };

export type LeaseScreenEffect = 'none' | 'compileCurrentDraft';

export const freshScreenState = (draft: LeaseInput, resultState: ResultState): LeaseScreenState => ({
  draft,
  screen: 'inputs',
  resultState,
  openResultsAfterCompile: false,
});

export function leaseScreenReducer(state: LeaseScreenState, action: LeaseScreenAction): { state: LeaseScreenState; effect: LeaseScreenEffect } {
  switch (action.type) {
    case 'draftChanged':
      return {
        state: { ...state, draft: action.draft, screen: 'inputs', resultState: state.resultState === 'missing' ? 'missing' : 'stale', openResultsAfterCompile: false },
        effect: 'none',
      };
    case 'openCalculations':
      return state.resultState === 'current'
        ? { state: { ...state, screen: 'results', openResultsAfterCompile: false }, effect: 'none' }
        : { state: { ...state, screen: 'inputs', openResultsAfterCompile: true }, effect: 'compileCurrentDraft' };
    case 'compileSucceeded':
      return { state: { ...state, screen: state.openResultsAfterCompile ? 'results' : state.screen, resultState: 'current', openResultsAfterCompile: false }, effect: 'none' };
    case 'compileFailed':
      return { state: { ...state, screen: state.openResultsAfterCompile ? 'inputs' : state.screen, openResultsAfterCompile: false }, effect: 'none' };
    case 'backToInputs':
      return { state: { ...state, screen: 'inputs', openResultsAfterCompile: false }, effect: 'none' };
  }
}

export const resultStatusLabel: Record<ResultState, string> = { current: 'Current', stale: 'Stale', missing: 'Not calculated' };
