// The new-loan wizard's logic apart from its page: the counterparties it
// offers, the existing record a typed name matches, the header line and
// the review of what was entered and the store the finished draft makes.

import {
  appendEvent, createLoanFromDraft, formatCents, formatDateLong, isIsoDate, makeId, normaliseCounterpartyName, parseRandAmount, putCounterparty, putLoan,
  relationshipLabel, type CapitalizationBoundary, type Classification, type Counterparty, type LoanDraft, type LoanStore, type WizardStep,
} from '@ledvik/ui-shared/loan-model';
import { accruals, bases, boundaryChoiceDate, capitalisations, type BoundaryContext } from './InterestMechanics';

const byName = new Intl.Collator('en');

/** The counterparties of the entity's live loans, sorted by name. */
export function offeredCounterparties(store: LoanStore, entityId: string): Counterparty[] {
  const ids = new Set(store.loans.filter((l) => l.entityId === entityId && l.archived === null).map((l) => l.counterpartyId));
  return store.counterparties.filter((c) => ids.has(c.id)).sort((a, b) => byName.compare(a.name, b.name));
}

/** The offered record whose normalised name equals the typed one, if any. */
export function matchingCounterparty(offered: readonly Counterparty[], typed: string): Counterparty | null {
  const key = normaliseCounterpartyName(typed);
  if (key === '') return null;
  return offered.find((c) => normaliseCounterpartyName(c.name) === key) ?? null;
}

export function matchNotice(match: Counterparty): string {
  return `${match.name} is already recorded for this entity as a ${relationshipLabel(match.classification).toLowerCase()}. Using the same record keeps both loans under one counterparty; creating a second one splits them.`;
}

/**
 * "Step 4 of 8 · Loan payable". The total counts a step a choice not yet made
 * may still add (the interest terms, the repayment details), so that it only
 * falls once an answer rules a step out and never jumps up on the way.
 */
export function stepHeader(steps: readonly WizardStep[], step: WizardStep, draft: LoanDraft): string {
  const undecided = (draft.bearsInterest === '' ? 1 : 0) + (draft.repaymentChoice === '' ? 1 : 0);
  return `Step ${steps.indexOf(step) + 1} of ${steps.length + undecided} · ${draft.direction === 'receivable' ? 'Loan receivable' : 'Loan payable'}`;
}

/** The store with the wizard's loan: the new counterparty (only when new), the loan, its creation event. */
export function storeWithNewLoan(store: LoanStore, draft: LoanDraft, entityId: string, now: string = new Date().toISOString()): { store: LoanStore; loanId: string } {
  const created = createLoanFromDraft(draft, {
    entityId,
    offeredCounterparties: offeredCounterparties(store, entityId),
    counterpartyId: makeId('counterparty'),
    loanId: makeId('loan'),
    eventId: makeId('event'),
    termIds: { repayment: makeId('term-repayment'), rate: makeId('term-rate'), interest: makeId('term-interest') },
    now,
    revision: store.revision + 1,
    entityIds: store.entities.map((e) => e.id),
  });
  let next = draft.existingCounterpartyId === '' ? putCounterparty(store, created.counterparty, now) : store;
  next = appendEvent(putLoan(next, created.loan, now), created.auditEvent, now);
  return { store: next, loanId: created.loan.id };
}

/** One part of the review step: its heading, the step that edits it and its lines. */
export interface ReviewSection {
  title: string;
  target: WizardStep;
  lines: string[];
}

/** An amount as the loan book shows it ("R 1 200 000.00"); a text that does not read stays as entered. */
function randWords(text: string): string {
  try {
    return `R ${formatCents(parseRandAmount(text))}`;
  } catch {
    return text.trim();
  }
}

/** A review line's value, or "not given" for a field left blank. */
const orNotGiven = (text: string): string => (text === '' ? 'not given' : text);
const dateWords = (text: string): string => (isIsoDate(text.trim()) ? formatDateLong(text.trim()) : text.trim());
const labelOf = (list: readonly (readonly [string, string])[], value: string): string => list.find(([v]) => v === value)?.[1] ?? value;
const frequencyWords: Record<string, string> = { monthly: 'monthly', quarterly: 'quarterly', 'semi-annual': 'every six months', annual: 'annually' };

function repaymentLines(draft: LoanDraft): string[] {
  const maturity = draft.maturityDate.trim();
  switch (draft.repaymentChoice) {
    case 'on-demand':
      return ['Repayable on demand'];
    case 'fixed-maturity':
      return ['Fixed maturity', `Matures on ${maturity === '' ? 'a date not entered' : dateWords(maturity)}`];
    case 'fixed-instalment':
      return [
        'Scheduled instalments',
        `${randWords(draft.instalmentAmount)} ${frequencyWords[draft.paymentFrequency] ?? draft.paymentFrequency}, the first on ${dateWords(draft.firstPaymentDate)}`,
        draft.instalmentComposition === 'capital-only' ? 'Each instalment is capital only' : 'Each instalment is capital and interest',
        maturity === '' ? 'No maturity date entered' : `Matures on ${dateWords(maturity)}`,
      ];
    case 'no-plan':
      return ['No documented terms', ...(draft.noPlanNote.trim() === '' ? [] : [`What is missing: ${draft.noPlanNote.trim()}`])];
    default:
      return ['Not chosen'];
  }
}

function interestLines(draft: LoanDraft, context: BoundaryContext): string[] {
  const rate = draft.ratePercent.trim().replace(/\s*%$/, '');
  let first: string;
  switch (draft.bearsInterest) {
    case 'yes':
      first = `Interest at ${rate}% a year`;
      break;
    case 'official':
      first = 'Interest at the SARS official rate';
      break;
    case 'prime':
      first = `Interest at prime ${draft.primeMarginDirection === 'less' ? 'less' : 'plus'} ${rate}%`;
      break;
    case 'no':
      return ['Interest-free'];
    default:
      return ['Not chosen'];
  }
  const capitalised = draft.capitalizationFrequency;
  const yearly = capitalised === 'annual' || capitalised === 'semi-annual';
  const boundary = (draft.capitalizationBoundary || 'entity-year-end') as CapitalizationBoundary;
  return [
    first,
    `Effective from ${dateWords(draft.rateEffectiveDate)}`,
    `Day-count basis: ${labelOf(bases, draft.accrualBasis)}`,
    `Accrual: ${labelOf(accruals, draft.accrualFrequency)}`,
    `Capitalisation: ${labelOf(capitalisations, capitalised)}${yearly ? `, ${boundaryChoiceDate(boundary, context, draft.capitalizationFirstDate).replace(/^On /, 'on ')}` : ''}`,
  ];
}

/** Every term the wizard took, in the words it asked them in. */
export function reviewSections(draft: LoanDraft, chosen: Counterparty | undefined, context: BoundaryContext): ReviewSection[] {
  const who = chosen
    ? `${chosen.name} · ${relationshipLabel(chosen.classification)}`
    : `${draft.counterpartyName}${draft.classification ? ` · ${relationshipLabel(draft.classification as Classification)}` : ''}`;
  const verified = `${draft.verifiedBalance.trim() === '' ? 'No balance entered' : randWords(draft.verifiedBalance)} as at ${dateWords(draft.verifiedDate)}`;
  return [
    { title: 'Counterparty', target: 'counterparty', lines: [who] },
    {
      title: 'Agreement',
      target: 'agreement',
      lines: [
        draft.loanName,
        `Inception date ${orNotGiven(dateWords(draft.inceptionDate))}`,
        `Original amount ${orNotGiven(randWords(draft.originalAmount))}`,
        draft.secured ? `Secured: ${draft.securityDetails}` : 'Unsecured',
      ],
    },
    { title: 'Repayment', target: 'repayment', lines: repaymentLines(draft) },
    { title: 'Trusted balance', target: 'anchor', lines: [verified, ...(draft.evidence.trim() === '' ? [] : [`Evidence: ${draft.evidence.trim()}`])] },
    { title: 'Interest', target: 'interest-choice', lines: interestLines(draft, context) },
  ];
}
