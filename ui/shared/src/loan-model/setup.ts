// The new-loan wizard's draft, its step checks and the loan it creates; the
// entity form's checks. Pure: identities and the clock come from the caller.

import { daysInMonth, parseIsoDate } from './calendar';
import { amountSignMessage } from './balances';
import { parseNonNegativeAmount, parseRatePercent } from './money';
import { SetupValidationError, checkTermVersions, repaymentTermsFromForm } from './terms';
import {
  entityTypes, userEvent,
  type AccrualBasis, type AccrualFrequency, type CapitalizationBoundary, type CapitalizationFrequency, type Classification,
  type Counterparty, type Direction, type Entity, type EntityType, type InstalmentComposition, type Loan, type LoanAuditEvent,
  type PaymentFrequency, type TermVersion,
} from './types';

export const textLimits = {
  entityName: 200, registrationNumber: 20, taxReferenceNumber: 20, reportingContact: 200, address: 300,
  counterpartyName: 200, note: 300, evidence: 300, textDefault: 300,
} as const;

export const relatedClassifications: readonly Classification[] = ['shareholder', 'group-company', 'trust', 'other-related-party'];

export interface LoanDraft {
  direction: Direction;
  existingCounterpartyId: string;
  linkedEntityId: string;
  counterpartyName: string;
  classification: string;
  connectedPerson: string;
  naturalPersonInstigated: string;
  loanName: string;
  inceptionDate: string;
  originalAmount: string;
  secured: boolean;
  securityDetails: string;
  repaymentChoice: string;
  noPlanNote: string;
  verifiedBalance: string;
  verifiedDate: string;
  evidence: string;
  bearsInterest: string;
  primeMarginDirection: string;
  ratePercent: string;
  rateEffectiveDate: string;
  accrualBasis: string;
  accrualFrequency: string;
  capitalizationFrequency: string;
  capitalizationBoundary: string;
  capitalizationFirstDate: string;
  instalmentAmount: string;
  paymentFrequency: string;
  firstPaymentDate: string;
  maturityDate: string;
  instalmentComposition: string;
}

export function newLoanDraft(direction: Direction): LoanDraft {
  return {
    direction, existingCounterpartyId: '', linkedEntityId: '', counterpartyName: '', classification: '', connectedPerson: '',
    naturalPersonInstigated: '', loanName: '', inceptionDate: '', originalAmount: '', secured: false, securityDetails: '',
    repaymentChoice: '', noPlanNote: '', verifiedBalance: '', verifiedDate: '', evidence: '', bearsInterest: '',
    primeMarginDirection: 'plus', ratePercent: '', rateEffectiveDate: '', accrualBasis: 'actual/365', accrualFrequency: 'daily',
    capitalizationFrequency: 'never', capitalizationBoundary: '', capitalizationFirstDate: '', instalmentAmount: '',
    paymentFrequency: 'monthly', firstPaymentDate: '', maturityDate: '', instalmentComposition: 'total-payment',
  };
}

/** Lower case; . , ' ’ ` and - as spaces; white space collapsed; trimmed. */
export function normaliseCounterpartyName(name: string): string {
  return name.toLowerCase().replace(/[.,'\u2019`-]/g, ' ').replace(/\s+/g, ' ').trim();
}

export type WizardStep = 'counterparty' | 'agreement' | 'repayment' | 'anchor' | 'interest-choice' | 'interest-terms' | 'repayment-details' | 'review';

export function wizardSteps(draft: LoanDraft): WizardStep[] {
  const steps: WizardStep[] = ['counterparty', 'agreement', 'repayment', 'anchor', 'interest-choice'];
  if (['yes', 'official', 'prime'].includes(draft.bearsInterest)) steps.push('interest-terms');
  if (draft.repaymentChoice === 'fixed-instalment' || draft.repaymentChoice === 'fixed-maturity') steps.push('repayment-details');
  steps.push('review');
  return steps;
}

function fail(message: string, field: string): never {
  throw new SetupValidationError(message, field);
}

function dateField(text: string, field: string): string {
  try {
    return parseIsoDate(text);
  } catch (error) {
    return fail((error as Error).message, field);
  }
}

function amountField(text: string, direction: Direction, name: 'original amount' | 'verified balance', field: string): bigint {
  try {
    return parseNonNegativeAmount(text, amountSignMessage(direction, name));
  } catch (error) {
    return fail((error as Error).message, field);
  }
}

function capitalisationBoundary(draft: LoanDraft): CapitalizationBoundary | null {
  if (draft.capitalizationFrequency !== 'annual' && draft.capitalizationFrequency !== 'semi-annual') return null;
  return (draft.capitalizationBoundary || 'entity-year-end') as CapitalizationBoundary;
}

/** Checks one wizard step; throws the first failure with its field. */
export function checkWizardStep(step: WizardStep, draft: LoanDraft): void {
  switch (step) {
    case 'counterparty':
      if (draft.existingCounterpartyId !== '') return;
      if (draft.counterpartyName.trim() === '') fail('Enter the counterparty name.', 'counterpartyName');
      if (draft.classification === '') fail('Choose the relationship to the entity.', 'classification');
      return;
    case 'agreement':
      if (draft.loanName.trim() === '') fail('Enter a loan name or reference.', 'loanName');
      if (draft.inceptionDate.trim() !== '') dateField(draft.inceptionDate, 'inceptionDate');
      if (draft.originalAmount.trim() !== '') amountField(draft.originalAmount, draft.direction, 'original amount', 'originalAmount');
      if (draft.secured && draft.securityDetails.trim() === '') fail('Describe the security, or mark the loan as unsecured.', 'securityDetails');
      return;
    case 'repayment':
      if (!['on-demand', 'fixed-maturity', 'fixed-instalment', 'no-plan'].includes(draft.repaymentChoice)) {
        fail('Choose how the loan is repayable.', 'repaymentChoice');
      }
      return;
    case 'anchor':
      if (draft.verifiedBalance.trim() === '') fail('Enter the last verified balance.', 'verifiedBalance');
      amountField(draft.verifiedBalance, draft.direction, 'verified balance', 'verifiedBalance');
      if (draft.verifiedDate.trim() === '') fail('Enter the date the balance was verified.', 'verifiedDate');
      dateField(draft.verifiedDate, 'verifiedDate');
      return;
    case 'interest-choice':
      if (!['yes', 'official', 'prime', 'no'].includes(draft.bearsInterest)) fail('Choose whether the loan bears interest.', 'bearsInterest');
      return;
    case 'interest-terms': {
      if (draft.bearsInterest === 'yes' || draft.bearsInterest === 'prime') {
        if (draft.ratePercent.trim() === '') {
          fail(draft.bearsInterest === 'yes' ? 'Enter the annual interest rate.' : 'Enter the margin from prime (0 for prime itself).', 'ratePercent');
        }
        try {
          parseRatePercent(draft.ratePercent);
        } catch (error) {
          fail((error as Error).message, 'ratePercent');
        }
      }
      if (draft.rateEffectiveDate.trim() === '') fail('Enter the date this rate took effect.', 'rateEffectiveDate');
      dateField(draft.rateEffectiveDate, 'rateEffectiveDate');
      const boundary = capitalisationBoundary(draft);
      if (boundary === 'loan-anniversary' && draft.inceptionDate.trim() === '') {
        fail('Annual or six-monthly capitalisation on the loan anniversary needs the inception date. Record it on the agreement step, or name the capitalisation date.', 'capitalizationBoundary');
      }
      if (boundary === 'explicit-date') {
        if (draft.capitalizationFirstDate.trim() === '') fail('Enter the date the agreement adds unpaid interest to the balance.', 'capitalizationFirstDate');
        dateField(draft.capitalizationFirstDate, 'capitalizationFirstDate');
      }
      return;
    }
    case 'repayment-details':
      try {
        repaymentTermsFromForm({
          kind: draft.repaymentChoice as 'fixed-maturity' | 'fixed-instalment', note: '', maturityDate: draft.maturityDate,
          instalmentAmount: draft.instalmentAmount, frequency: draft.paymentFrequency as PaymentFrequency,
          firstPaymentDate: draft.firstPaymentDate, instalmentComposition: draft.instalmentComposition as InstalmentComposition,
        });
      } catch (error) {
        const field = (error as SetupValidationError).field ?? 'repaymentDetails';
        fail((error as Error).message, field);
      }
      return;
    case 'review':
      for (const earlier of wizardSteps(draft)) if (earlier !== 'review') checkWizardStep(earlier, draft);
      return;
  }
}

export interface CreateLoanOptions {
  entityId: string;
  offeredCounterparties: readonly Counterparty[];
  counterpartyId: string;
  loanId: string;
  eventId: string;
  termIds: { repayment: string; rate: string; interest: string };
  now: string;
  revision: number;
  /** The entities of the store, for the group-company link check. */
  entityIds?: readonly string[];
}

const answer = (text: string): boolean | null => (text === 'yes' ? true : text === 'no' ? false : null);
const blankToNull = (text: string): string | null => (text.trim() === '' ? null : text.trim());

export function createLoanFromDraft(draft: LoanDraft, options: CreateLoanOptions): { counterparty: Counterparty; loan: Loan; auditEvent: LoanAuditEvent } {
  checkWizardStep('review', draft);
  let counterparty: Counterparty;
  const reused = draft.existingCounterpartyId !== '';
  if (reused) {
    const chosen = options.offeredCounterparties.find((c) => c.id === draft.existingCounterpartyId);
    if (!chosen) throw new SetupValidationError('The selected counterparty is not available for this entity. Select it again.', 'existingCounterpartyId');
    const differs =
      (draft.counterpartyName.trim() !== '' && draft.counterpartyName.trim() !== chosen.name) ||
      (draft.classification !== '' && draft.classification !== chosen.classification) ||
      (draft.linkedEntityId !== '' && draft.linkedEntityId !== (chosen.linkedEntityId ?? ''));
    if (differs) {
      throw new SetupValidationError('Existing counterparty details cannot be changed while creating a loan. Select it again or create a separate counterparty.', 'existingCounterpartyId');
    }
    counterparty = chosen;
  } else {
    const classification = draft.classification as Classification;
    const link = blankToNull(draft.linkedEntityId);
    if (link !== null && (classification !== 'group-company' || link === options.entityId || (options.entityIds && !options.entityIds.includes(link)))) {
      throw new SetupValidationError('Link a group company to another entity in this workspace, or leave the link blank.', 'linkedEntityId');
    }
    counterparty = {
      id: options.counterpartyId, name: draft.counterpartyName.trim(), classification, registrationNumber: null, linkedEntityId: link,
      contactName: null, contactEmail: null, connectedPerson: answer(draft.connectedPerson),
      naturalPersonInstigated: classification === 'trust' ? answer(draft.naturalPersonInstigated) : null,
    };
  }
  const verifiedDate = parseIsoDate(draft.verifiedDate);
  const verifiedCents = parseNonNegativeAmount(draft.verifiedBalance, amountSignMessage(draft.direction, 'verified balance'));
  const versions: TermVersion[] = [];
  const repaymentTerms = repaymentTermsFromForm({
    kind: draft.repaymentChoice as 'on-demand' | 'no-plan' | 'fixed-maturity' | 'fixed-instalment', note: draft.noPlanNote,
    maturityDate: draft.maturityDate, instalmentAmount: draft.instalmentAmount, frequency: draft.paymentFrequency as PaymentFrequency,
    firstPaymentDate: draft.firstPaymentDate, instalmentComposition: draft.instalmentComposition as InstalmentComposition,
  });
  versions.push({
    kind: 'repayment-terms', id: options.termIds.repayment, effectiveFrom: verifiedDate, terms: repaymentTerms,
    note: 'Initial terms confirmed during guided setup.', recordedAt: options.now,
  });
  if (draft.bearsInterest === 'no') {
    versions.push({
      kind: 'interest-rate', id: options.termIds.rate, effectiveFrom: verifiedDate, rateType: 'none', rateScaled: null, marginScaled: null,
      note: 'Interest-free terms confirmed during guided setup.', recordedAt: options.now,
    });
  } else {
    const effectiveFrom = parseIsoDate(draft.rateEffectiveDate);
    const typed = draft.bearsInterest === 'official' ? null : parseRatePercent(draft.ratePercent);
    versions.push({
      kind: 'interest-rate', id: options.termIds.rate, effectiveFrom,
      rateType: draft.bearsInterest === 'yes' ? 'fixed' : draft.bearsInterest === 'prime' ? 'prime-linked' : 'official-rate-linked',
      rateScaled: draft.bearsInterest === 'yes' ? typed : null,
      marginScaled: draft.bearsInterest === 'prime' ? (draft.primeMarginDirection === 'less' ? -typed! : typed) : null,
      note: 'Initial rate confirmed during guided setup.', recordedAt: options.now,
    });
    const boundary = capitalisationBoundary(draft);
    versions.push({
      kind: 'interest-terms', id: options.termIds.interest, effectiveFrom,
      terms: {
        accrualBasis: draft.accrualBasis as AccrualBasis,
        accrualFrequency: draft.accrualFrequency as AccrualFrequency,
        capitalizationFrequency: draft.capitalizationFrequency as CapitalizationFrequency,
        capitalizationBoundary: boundary,
        capitalizationFirstDate: boundary === 'explicit-date' ? parseIsoDate(draft.capitalizationFirstDate) : null,
      },
      note: 'Initial interest basis confirmed during guided setup.', recordedAt: options.now,
    });
  }
  const issues = checkTermVersions(versions);
  if (issues.length > 0) throw new SetupValidationError(issues[0]!.message);
  const loan: Loan = {
    id: options.loanId, entityId: options.entityId, counterpartyId: counterparty.id, direction: draft.direction,
    name: draft.loanName.trim(),
    inceptionDate: draft.inceptionDate.trim() === '' ? null : parseIsoDate(draft.inceptionDate),
    originalAmountCents: draft.originalAmount.trim() === ''
      ? null
      : parseNonNegativeAmount(draft.originalAmount, amountSignMessage(draft.direction, 'original amount')),
    secured: draft.secured, securityDetails: draft.secured ? draft.securityDetails.trim() : null,
    verifiedBalance: { amountCents: verifiedCents, asAtDate: verifiedDate, evidence: blankToNull(draft.evidence), recordedAt: options.now },
    termVersions: versions, movements: [], archived: null, createdAt: options.now, updatedAt: options.now,
  };
  const auditEvent = userEvent({ now: options.now, eventId: options.eventId, revision: options.revision }, 'loan-created', options.entityId, loan.id, {
    direction: draft.direction, counterparty: counterparty.name, classification: counterparty.classification, counterpartyId: counterparty.id,
    counterpartyReused: reused, linkedEntityId: counterparty.linkedEntityId, verifiedBalance: draft.verifiedBalance.trim(), verifiedDate: draft.verifiedDate,
  });
  return { counterparty, loan, auditEvent };
}

export interface EntityForm {
  name: string;
  entityType: string;
  registrationNumber: string;
  taxReferenceNumber: string;
  financialYearEndMonth: string;
  financialYearEndDay: string;
  reportingContact: string;
  address: string;
}

export function newEntityForm(): EntityForm {
  return {
    name: '', entityType: '', registrationNumber: '', taxReferenceNumber: '', financialYearEndMonth: '2', financialYearEndDay: '28',
    reportingContact: '', address: '',
  };
}

export function makeEntityRecord(form: EntityForm, id: string): Entity {
  const name = form.name.trim();
  if (name === '') throw new SetupValidationError('Enter the entity name.', 'name');
  const month = /^\d+$/.test(form.financialYearEndMonth.trim()) ? Number(form.financialYearEndMonth.trim()) : NaN;
  if (!(month >= 1 && month <= 12)) throw new SetupValidationError('Choose a valid financial year-end month.', 'financialYearEndMonth');
  const day = /^\d+$/.test(form.financialYearEndDay.trim()) ? Number(form.financialYearEndDay.trim()) : NaN;
  if (!(day >= 1 && day <= daysInMonth(2000, month))) throw new SetupValidationError('Enter a valid financial year-end day.', 'financialYearEndDay');
  const type = (entityTypes as readonly string[]).includes(form.entityType) ? (form.entityType as EntityType) : null;
  return {
    id, name,
    registrationNumber: blankToNull(form.registrationNumber),
    taxReferenceNumber: blankToNull(form.taxReferenceNumber),
    financialYearEnd: { month, day },
    reportingContact: blankToNull(form.reportingContact),
    addressLines: form.address.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== ''),
    entityType: type,
    archived: null,
  };
}
