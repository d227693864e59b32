// Changes to the loan store document. Each operation is pure: it returns a
// new document (or refuses, leaving the input as it was).

import { formatDateLong, parseIsoDate } from './calendar';
import { formatCents, formatCentsPlain } from './money';
import { defaultTaxRates, type TaxRates } from './rates';
import {
  userEvent, type Counterparty, type Entity, type EventContext, type Loan, type LoanAuditEvent, type LoanStore,
} from './types';

export class CorrectionError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'CorrectionError';
  }
}

export interface StoreIssue {
  code: string;
  id: string;
  message: string;
}

export type StoreChange = { kind: 'changed'; store: LoanStore } | { kind: 'issues'; store: LoanStore; issues: StoreIssue[] };

export const maximumEntitiesInUse = 5;
const largestRevision = Number.MAX_SAFE_INTEGER;

export function newLoanStore(now: string): LoanStore {
  return {
    schemaVersion: 1,
    revision: 0,
    activeEntityId: null,
    updatedAt: now,
    entities: [],
    counterparties: [],
    loans: [],
    auditEvents: [],
    taxRates: defaultTaxRates(),
  };
}

/** The revision a save stores, or null when none is possible. */
export function nextRevision(revision: number): number | null {
  if (!Number.isInteger(revision) || revision < 0) return null;
  const next = revision + 1;
  return next > largestRevision ? null : next;
}

const inUse = (e: Entity): boolean => e.archived === null;

function replaceOrAppend<T extends { id: string }>(records: readonly T[], record: T): T[] {
  const at = records.findIndex((r) => r.id === record.id);
  if (at < 0) return [...records, record];
  const next = [...records];
  next[at] = record;
  return next;
}

export function putEntity(store: LoanStore, entity: Entity, now: string): StoreChange {
  const exists = store.entities.some((e) => e.id === entity.id);
  if (!exists && inUse(entity) && store.entities.filter(inUse).length >= maximumEntitiesInUse) {
    return {
      kind: 'issues',
      store,
      issues: [{
        code: 'entity-limit-reached',
        id: entity.id,
        message: `Loan Book tracks a maximum of 5 active entities. Archive or delete one before adding "${entity.name}".`,
      }],
    };
  }
  return {
    kind: 'changed',
    store: {
      ...store,
      entities: replaceOrAppend(store.entities, entity),
      activeEntityId: !exists && store.activeEntityId === null ? entity.id : store.activeEntityId,
      updatedAt: now,
    },
  };
}

export function selectEntity(store: LoanStore, entityId: string | null, now: string): StoreChange {
  if (entityId !== null && !store.entities.some((e) => e.id === entityId)) {
    return {
      kind: 'issues',
      store,
      issues: [{ code: 'active-entity-unknown', id: entityId, message: 'That entity is not in this store, so it cannot be selected.' }],
    };
  }
  return { kind: 'changed', store: { ...store, activeEntityId: entityId, updatedAt: now } };
}

export function putCounterparty(store: LoanStore, counterparty: Counterparty, now: string): LoanStore {
  return { ...store, counterparties: replaceOrAppend(store.counterparties, counterparty), updatedAt: now };
}

export function putLoan(store: LoanStore, loan: Loan, now: string): LoanStore {
  return { ...store, loans: replaceOrAppend(store.loans, loan), updatedAt: now };
}

export function setTaxRates(store: LoanStore, taxRates: TaxRates, now: string): LoanStore {
  return { ...store, taxRates, updatedAt: now };
}

export function appendEvent(store: LoanStore, event: LoanAuditEvent, now: string): LoanStore {
  return { ...store, auditEvents: [...store.auditEvents, event], updatedAt: now };
}

export function referenceIssues(store: LoanStore): StoreIssue[] {
  const issues: StoreIssue[] = [];
  const entities = new Set(store.entities.map((e) => e.id));
  const counterparties = new Set(store.counterparties.map((c) => c.id));
  if (store.activeEntityId !== null && !entities.has(store.activeEntityId)) {
    issues.push({ code: 'active-entity-unknown', id: store.activeEntityId, message: 'The selected entity is not in this store.' });
  }
  for (const c of store.counterparties) {
    if (c.linkedEntityId !== null && !entities.has(c.linkedEntityId)) {
      issues.push({ code: 'counterparty-linked-entity-unknown', id: c.id, message: `Counterparty "${c.name}" is linked to an entity that is not in this store.` });
    }
  }
  for (const loan of store.loans) {
    if (!entities.has(loan.entityId)) {
      issues.push({ code: 'loan-entity-unknown', id: loan.id, message: `Loan "${loan.name}" belongs to an entity that is not in this store.` });
    }
    if (!counterparties.has(loan.counterpartyId)) {
      issues.push({ code: 'loan-counterparty-unknown', id: loan.id, message: `Loan "${loan.name}" names a counterparty that is not in this store.` });
    }
  }
  return issues;
}

function findLoan(store: LoanStore, loanId: string): Loan {
  const loan = store.loans.find((l) => l.id === loanId);
  if (!loan) throw new CorrectionError('That loan is no longer in this register.');
  return loan;
}

function findEntity(store: LoanStore, entityId: string): Entity {
  const entity = store.entities.find((e) => e.id === entityId);
  if (!entity) throw new CorrectionError('That entity is no longer in this workspace.');
  return entity;
}

export function loanWithdrawalOutcome(store: LoanStore, loanId: string): 'delete' | 'archive' {
  const loan = store.loans.find((l) => l.id === loanId);
  if (!loan || loan.movements.length > 0) return 'archive';
  const named = store.auditEvents.some((e) => e.loanId === loanId && e.kind !== 'loan-created');
  return named ? 'archive' : 'delete';
}

export function withdrawLoan(
  store: LoanStore,
  loanId: string,
  reason: string | null,
  context: EventContext,
  outcome: 'delete' | 'archive' = loanWithdrawalOutcome(store, loanId),
): LoanStore {
  const loan = findLoan(store, loanId);
  if (loan.archived !== null) throw new CorrectionError('That loan is already archived.');
  if (outcome === 'delete') {
    const event = userEvent(context, 'loan-archived', loan.entityId, null, {
      outcome: 'deleted', loanId: loan.id, loanName: loan.name, counterpartyId: loan.counterpartyId,
      direction: loan.direction, verifiedBalance: formatCents(loan.verifiedBalance.amountCents), reason,
    });
    const loans = store.loans.filter((l) => l.id !== loanId);
    const named = new Set(loans.map((l) => l.counterpartyId));
    return {
      ...store,
      loans,
      counterparties: store.counterparties.filter((c) => named.has(c.id)),
      auditEvents: [...store.auditEvents.filter((e) => e.loanId !== loanId), event],
      updatedAt: context.now,
    };
  }
  const archived = { ...loan, archived: { archivedAt: context.now, reason }, updatedAt: context.now };
  const event = userEvent(context, 'loan-archived', loan.entityId, loan.id, {
    outcome: 'archived', loanName: loan.name, movements: loan.movements.length, termVersions: loan.termVersions.length, reason,
  });
  return { ...putLoan(store, archived, context.now), auditEvents: [...store.auditEvents, event] };
}

export function restoreLoan(store: LoanStore, loanId: string, context: EventContext): LoanStore {
  const loan = findLoan(store, loanId);
  if (loan.archived === null) throw new CorrectionError('That loan is not archived.');
  const event = userEvent(context, 'loan-restored', loan.entityId, loan.id, { loanName: loan.name, archivedAt: loan.archived.archivedAt });
  const restored = { ...loan, archived: null, updatedAt: context.now };
  return appendEvent(putLoan(store, restored, context.now), event, context.now);
}

export interface LoanDetailsDraft {
  name: string;
  inceptionDate: string;
  originalAmount: string;
  secured: boolean;
  securityDetails: string;
}

export function correctLoanDetails(
  store: LoanStore,
  loanId: string,
  draft: LoanDetailsDraft,
  parseAmount: (text: string) => bigint,
  context: EventContext,
): LoanStore {
  const loan = findLoan(store, loanId);
  const name = draft.name.trim();
  if (name === '') throw new CorrectionError('Enter a loan name or reference.');
  const inceptionDate = draft.inceptionDate.trim() === '' ? null : parseIsoDate(draft.inceptionDate);
  const originalAmountCents = draft.originalAmount.trim() === '' ? null : parseAmount(draft.originalAmount);
  const details = draft.securityDetails.trim();
  if (draft.secured && details === '') throw new CorrectionError('Describe the security, or mark the loan as unsecured.');
  const next: Loan = {
    ...loan, name, inceptionDate, originalAmountCents, secured: draft.secured,
    securityDetails: draft.secured ? details : null, updatedAt: context.now,
  };
  const event = userEvent(context, 'loan-details-updated', loan.entityId, loan.id, {
    previousName: loan.name, name,
    previousInceptionDate: loan.inceptionDate, inceptionDate,
    previousOriginalAmount: loan.originalAmountCents === null ? null : formatCentsPlain(loan.originalAmountCents),
    originalAmount: originalAmountCents === null ? null : formatCentsPlain(originalAmountCents),
    previousSecured: loan.secured, secured: draft.secured,
  });
  return appendEvent(putLoan(store, next, context.now), event, context.now);
}

export interface RestatementDraft {
  asAtDate: string;
  amount: string;
  evidence: string;
  reason: string;
}

export function restateTrustedBalance(
  store: LoanStore,
  loanId: string,
  draft: RestatementDraft,
  parseAmount: (text: string) => bigint,
  context: EventContext,
): LoanStore {
  const loan = findLoan(store, loanId);
  const reason = draft.reason.trim();
  if (reason === '') {
    throw new CorrectionError('Say what the trusted balance is being restated to match. This is the figure every later calculation is built on.');
  }
  const asAtDate = parseIsoDate(draft.asAtDate);
  const amountCents = parseAmount(draft.amount);
  const live = loan.movements.filter((m) => !m.reversed).map((m) => m.date).sort();
  if (live.length > 0 && live[0]! <= asAtDate) {
    throw new CorrectionError(
      `A capital movement is already recorded on ${formatDateLong(live[0]!)}, which the new anchor date would swallow. Reverse that import first, or restate to a date before it.`,
    );
  }
  const evidence = draft.evidence.trim() === '' ? null : draft.evidence.trim();
  const previous = loan.verifiedBalance;
  const next: Loan = { ...loan, verifiedBalance: { amountCents, asAtDate, evidence, recordedAt: context.now }, updatedAt: context.now };
  const event = userEvent(context, 'verified-balance-recorded', loan.entityId, loan.id, {
    previousAmount: formatCents(previous.amountCents), amount: formatCents(amountCents),
    previousAsAtDate: previous.asAtDate, asAtDate, previousEvidence: previous.evidence, evidence, reason,
  });
  return appendEvent(putLoan(store, next, context.now), event, context.now);
}

export function correctCounterparty(store: LoanStore, counterparty: Counterparty, context: EventContext): LoanStore {
  const previous = store.counterparties.find((c) => c.id === counterparty.id);
  if (!previous) throw new CorrectionError('That counterparty is no longer in this register.');
  const name = counterparty.name.trim();
  if (name === '') throw new CorrectionError('Enter the counterparty name.');
  if (counterparty.linkedEntityId !== null && !store.entities.some((e) => e.id === counterparty.linkedEntityId)) {
    throw new CorrectionError('The linked entity is not in this workspace.');
  }
  const firstLoan = store.loans.find((l) => l.counterpartyId === counterparty.id);
  const event = userEvent(context, 'counterparty-updated', firstLoan?.entityId ?? null, null, {
    counterpartyId: counterparty.id, previousName: previous.name, name,
    previousClassification: previous.classification, classification: counterparty.classification,
  });
  return appendEvent(putCounterparty(store, { ...counterparty, name }, context.now), event, context.now);
}

const yearEndText = (e: Entity): string => `${e.financialYearEnd.day}/${e.financialYearEnd.month}`;

export function correctEntity(store: LoanStore, entity: Entity, context: EventContext): LoanStore {
  const previous = findEntity(store, entity.id);
  const event = userEvent(context, 'entity-updated', entity.id, null, {
    previousName: previous.name, name: entity.name,
    previousFinancialYearEnd: yearEndText(previous), financialYearEnd: yearEndText(entity),
  });
  return appendEvent({ ...store, entities: replaceOrAppend(store.entities, entity), updatedAt: context.now }, event, context.now);
}

export function entityWithdrawalOutcome(store: LoanStore, entityId: string): 'delete' | 'archive' {
  return store.loans.some((l) => l.entityId === entityId) ? 'archive' : 'delete';
}

export function withdrawEntity(store: LoanStore, entityId: string, reason: string | null, context: EventContext): LoanStore {
  const entity = findEntity(store, entityId);
  if (entityWithdrawalOutcome(store, entityId) === 'delete') {
    const event = userEvent(context, 'entity-archived', null, null, { outcome: 'deleted', entityId, entityName: entity.name, reason });
    const entities = store.entities.filter((e) => e.id !== entityId);
    const active = store.activeEntityId === entityId ? (entities.find(inUse)?.id ?? null) : store.activeEntityId;
    return {
      ...store,
      entities,
      activeEntityId: active,
      counterparties: store.counterparties.map((c) => (c.linkedEntityId === entityId ? { ...c, linkedEntityId: null } : c)),
      auditEvents: [...store.auditEvents.filter((e) => e.entityId !== entityId), event],
      updatedAt: context.now,
    };
  }
  const archived = { ...entity, archived: { archivedAt: context.now, reason } };
  const entities = replaceOrAppend(store.entities, archived);
  const active = store.activeEntityId === entityId ? (entities.find((e) => e.id !== entityId && inUse(e))?.id ?? null) : store.activeEntityId;
  const event = userEvent(context, 'entity-archived', entityId, null, {
    outcome: 'archived', entityName: entity.name, loans: store.loans.filter((l) => l.entityId === entityId).length, reason,
  });
  return appendEvent({ ...store, entities, activeEntityId: active, updatedAt: context.now }, event, context.now);
}

export function restoreEntity(store: LoanStore, entityId: string, context: EventContext): LoanStore {
  const entity = findEntity(store, entityId);
  if (entity.archived === null) throw new CorrectionError('That entity is not archived.');
  const event = userEvent(context, 'entity-restored', entityId, null, { entityName: entity.name, archivedAt: entity.archived.archivedAt });
  const entities = replaceOrAppend(store.entities, { ...entity, archived: null });
  return appendEvent({ ...store, entities, updatedAt: context.now }, event, context.now);
}

let idCounter = 0;

/** `<prefix>-<uuid>`, or `<prefix>-<ms>-<counter>` where no UUID source exists. */
export function makeId(prefix: string): string {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (source && typeof source.randomUUID === 'function') return `${prefix}-${source.randomUUID()}`;
  idCounter += 1;
  return `${prefix}-${Date.now()}-${idCounter}`;
}
