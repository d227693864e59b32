// The new-loan wizard's logic apart from its page: the counterparties it
// offers, the existing record a typed name matches, the header line and
// the store the finished draft makes.

import {
  appendEvent, createLoanFromDraft, makeId, normaliseCounterpartyName, putCounterparty, putLoan, relationshipLabel,
  type Counterparty, type LoanDraft, type LoanStore, type WizardStep,
} from '@ledvik/ui-shared/loan-model';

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

export function stepHeader(steps: readonly WizardStep[], step: WizardStep, draft: LoanDraft): string {
  return `Step ${steps.indexOf(step) + 1} of ${steps.length} · ${draft.direction === 'receivable' ? 'Loan receivable' : 'Loan payable'}`;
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
