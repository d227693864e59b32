import { describe, expect, it } from 'vitest';
import {
  makeEntityRecord, newEntityForm, newLoanDraft, newLoanStore, putEntity, selectEntity, addManualMovement, parseRandAmount,
  type Entity, type LoanDraft, type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import type { LoanStoreFiles, SaveResult } from '../store/loanStoreFiles';
import { applyLoanChange, changedStore, commitStore, eventContext, taxRatesChange } from '../book/commit';
import { atEntityLimit, correctedEntity, cutEntityNotice } from '../entities/entityForms';
import { managerRules } from '../entities/EntityDialogs';
import { withdrawalTexts, loanHoldsText } from '../dialogs/WithdrawalDialog';
import { cycleIndex } from '../dialogs/focus';
import { backLabel, homeStack, pop, push } from '../navigation/routes';
import { matchNotice, matchingCounterparty, offeredCounterparties, reviewSections, storeWithNewLoan } from '../wizard/wizardLogic';
import { healthLine, openLoan, withdrawalChoices, workspaceTabs, calculateThrough, noValidPeriod } from '../workspace/workspaceLogic';
import { movementChange, verificationChange } from '../workspace/WorkspaceDialogs';
import { correctedDetails, detailsFormOf } from '../workspace/CorrectionDialogs';
import { needsMechanics, newRateChange, rateChange } from '../workspace/RateChangeDialog';
import { withdrawEntity, restoreEntity, withdrawLoan } from '@ledvik/ui-shared/loan-model';

const now = '2026-03-01T10:00:00.000Z';

function entity(name: string, id = `entity-${name}`): Entity {
  return makeEntityRecord({ ...newEntityForm(), name, entityType: 'company' }, id);
}

function storeWith(...names: string[]): LoanStore {
  let store = newLoanStore(now);
  for (const name of names) store = changedStore(putEntity(store, entity(name), now));
  return changedStore(selectEntity(store, `entity-${names[0]}`, now));
}

/** A store kept in memory, with the revision check of the real protocol. */
function memoryFiles(initial: LoanStore | null): LoanStoreFiles & { saved: () => LoanStore | null; refuseWith?: string } {
  let current = initial;
  const files = {
    load: async () => (current ? { kind: 'loaded' as const, store: current, recoveryNotice: null } : { kind: 'absent' as const }),
    saveIfRevision: async (store: LoanStore, expected: number): Promise<SaveResult> => {
      if ((current?.revision ?? 0) !== expected) {
        return { kind: 'refused', code: 'LOAN_STORE_REVISION_CONFLICT', message: 'The loan store changed in another open Loan Book window. No stale data was saved. Reload Ledvik before continuing.' };
      }
      current = { ...store, revision: expected + 1 };
      return { kind: 'saved', store: current };
    },
    saved: () => current,
  };
  return files;
}

function draft(fields: Partial<LoanDraft>): LoanDraft {
  return {
    ...newLoanDraft('receivable'), counterpartyName: 'Acme Holdings', classification: 'shareholder', loanName: 'Shareholder loan',
    repaymentChoice: 'on-demand', verifiedBalance: '100000', verifiedDate: '2025-02-28', bearsInterest: 'no', ...fields,
  };
}

describe('the commit path', () => {
  it('saves with the revision the page read, and a second window saving from a stale revision writes nothing', async () => {
    const files = memoryFiles(null);
    const first = await commitStore(files, newLoanStore(now), storeWith('Alpha'));
    expect(first.ok).toBe(true);
    const saved = files.saved()!;
    expect(saved.revision).toBe(1);
    const stale = await commitStore(files, newLoanStore(now), storeWith('Beta'));
    expect(stale).toEqual({ ok: false, message: expect.stringContaining('another open Loan Book window') });
    expect(files.saved()).toBe(saved);
  });

  it('switching the active entity is a saved change that raises the revision', async () => {
    const files = memoryFiles(null);
    const start = newLoanStore(now);
    const one = await commitStore(files, start, storeWith('Alpha', 'Beta'));
    if (!one.ok) throw new Error(one.message);
    const switched = await commitStore(files, one.store, changedStore(selectEntity(one.store, 'entity-Beta', now)));
    if (!switched.ok) throw new Error(switched.message);
    expect(switched.store.revision).toBe(one.store.revision + 1);
    expect(files.saved()!.activeEntityId).toBe('entity-Beta');
  });

  it('a thrown save is a refusal, not a success', async () => {
    const files: LoanStoreFiles = { load: async () => ({ kind: 'absent' }), saveIfRevision: async () => { throw new Error('disk full'); } };
    expect(await commitStore(files, newLoanStore(now), storeWith('Alpha'))).toEqual({ ok: false, message: 'disk full' });
  });

  it('a loan change is the loan put back and each event appended in order; the rate save records one event', () => {
    const store = storeWithNewLoan(storeWith('Alpha'), draft({}), 'entity-Alpha', now).store;
    const loan = store.loans[0]!;
    const context = eventContext(store, 'event-movement');
    expect(context.revision).toBe(store.revision + 1);
    const made = addManualMovement(loan, { date: '2025-03-10', effect: 'increase', amount: '5000', description: 'Advance', reference: '' }, parseRandAmount,
      { ...context, movementId: 'movement-1' });
    const next = applyLoanChange(store, { loan: made.loan, events: [made.event, { ...made.event, id: 'second' }] }, now);
    expect(next.loans[0]!.movements).toHaveLength(1);
    expect(next.auditEvents.slice(-2).map((e) => e.id)).toEqual([made.event.id, 'second']);
    const rated = taxRatesChange(store, { ...store.taxRates, dividendsTaxRateScaled: 150000n }, 'Dividends tax rate', eventContext(store, 'event-rate'));
    expect(rated.taxRates.dividendsTaxRateScaled).toBe(150000n);
    expect(rated.auditEvents.at(-1)).toMatchObject({ kind: 'official-rate-changed', entityId: 'entity-Alpha', loanId: null, payload: { change: 'Dividends tax rate' } });
  });
});

describe('entities', () => {
  it('checks set-up in order: name, month, day (30 February refused, 29 accepted)', () => {
    const cases: [Partial<ReturnType<typeof newEntityForm>>, string | null][] = [
      [{ name: '  ', financialYearEndMonth: '13' }, 'Enter the entity name.'],
      [{ name: 'A', financialYearEndMonth: '13' }, 'Choose a valid financial year-end month.'],
      [{ name: 'A', financialYearEndMonth: '2', financialYearEndDay: '30' }, 'Enter a valid financial year-end day.'],
      [{ name: 'A', financialYearEndMonth: '2', financialYearEndDay: '29' }, null],
    ];
    for (const [fields, message] of cases) {
      const make = () => makeEntityRecord({ ...newEntityForm(), ...fields }, 'entity-x');
      if (message === null) expect(make().financialYearEnd).toEqual({ month: 2, day: 29 });
      else expect(make).toThrow(message);
    }
  });

  it('a correction keeps the recorded day when the typed one is not 1 to 31', () => {
    const recorded = entity('Alpha');
    expect(correctedEntity(recorded, { ...newEntityForm(), name: 'Alpha', financialYearEndMonth: '2', financialYearEndDay: '' }).financialYearEnd.day).toBe(28);
    expect(() => correctedEntity(recorded, { ...newEntityForm(), name: 'Alpha', financialYearEndMonth: '2', financialYearEndDay: '31' })).toThrow('Enter a valid financial year-end day.');
  });

  it('five in use disables Add and Restore; archiving one enables both; the last one in use cannot be withdrawn', () => {
    let store = storeWithNewLoan(storeWith('A', 'B', 'C', 'D', 'E'), draft({}), 'entity-E', now).store;
    store = withdrawEntity(store, 'entity-E', 'sold', eventContext(store, 'event-correction'));
    expect(store.entities.find((e) => e.id === 'entity-E')!.archived).not.toBeNull();
    store = changedStore(putEntity(store, entity('F'), now));
    expect(atEntityLimit(store)).toBe(true);
    expect(managerRules({ store }).canRestore).toBe(false);
    store = withdrawEntity(store, 'entity-A', null, eventContext(store, 'event-correction'));
    expect(atEntityLimit(store)).toBe(false);
    expect(managerRules({ store }).canRestore).toBe(true);
    store = restoreEntity(store, 'entity-E', eventContext(store, 'event-correction'));
    expect(atEntityLimit(store)).toBe(true);
    expect(managerRules({ store: storeWith('Only') }).canWithdraw).toBe(false);
  });
});

describe('navigation and modal keys', () => {
  it('pushes, pops never past home, and names the back destination', () => {
    const stack = push(push(homeStack, { kind: 'direction', direction: 'payable' }), { kind: 'loan', loanId: 'l' });
    expect(backLabel(stack)).toBe('Back to Loans payable');
    expect(backLabel(homeStack)).toBeNull();
    expect(pop(pop(pop(stack)))).toEqual(homeStack);
  });

  it('Tab and Shift+Tab wrap at both ends', () => {
    expect([cycleIndex(3, 2, false), cycleIndex(3, 0, true), cycleIndex(3, -1, false), cycleIndex(3, -1, true), cycleIndex(0, 0, false)]).toEqual([0, 2, 0, 2, -1]);
  });
});

describe('entity fields cut to their limits', () => {
  it('says at the field how much of a long text was cut', () => {
    expect(cutEntityNotice('name', 'x'.repeat(300))).toBe('Only the first 200 characters are kept. The last 100 were cut.');
    expect(cutEntityNotice('name', 'x'.repeat(200))).toBeNull();
    expect(cutEntityNotice('financialYearEndDay', '2a8')).toBeNull();
  });
});

describe('the wizard', () => {
  it('offers the existing counterparty for a name that differs in case, hyphens and points', () => {
    const store = storeWithNewLoan(storeWith('Alpha'), draft({}), 'entity-Alpha', now).store;
    const offered = offeredCounterparties(store, 'entity-Alpha');
    const match = matchingCounterparty(offered, 'ACME-Holdings.');
    expect(match?.name).toBe('Acme Holdings');
    expect(matchNotice(match!)).toBe('Acme Holdings is already recorded for this entity as a shareholder. Using the same record keeps both loans under one counterparty; creating a second one splits them.');
    expect(matchingCounterparty(offered, 'Acme Holdings Two')).toBeNull();
  });

  it('an interest-free loan gets two term versions on the verified date; an interest-bearing one three', () => {
    const free = storeWithNewLoan(storeWith('Alpha'), draft({}), 'entity-Alpha', now).store.loans[0]!;
    expect(free.termVersions.map((v) => [v.kind, v.effectiveFrom])).toEqual([['repayment-terms', '2025-02-28'], ['interest-rate', '2025-02-28']]);
    const bearing = storeWithNewLoan(storeWith('Alpha'), draft({ bearsInterest: 'prime', primeMarginDirection: 'less', ratePercent: '1', rateEffectiveDate: '2025-02-28' }), 'entity-Alpha', now).store.loans[0]!;
    expect(bearing.termVersions.map((v) => v.kind)).toEqual(['repayment-terms', 'interest-rate', 'interest-terms']);
  });

  it('refuses a counterparty no longer offered, changed details and a group link to its own entity', () => {
    const base = storeWithNewLoan(storeWith('Alpha', 'Beta'), draft({}), 'entity-Alpha', now).store;
    const existing = base.counterparties[0]!.id;
    const cases: [Partial<LoanDraft>, string][] = [
      [{ existingCounterpartyId: 'counterparty-gone' }, 'The selected counterparty is not available for this entity. Select it again.'],
      [{ existingCounterpartyId: existing, counterpartyName: 'Someone else' }, 'Existing counterparty details cannot be changed while creating a loan. Select it again or create a separate counterparty.'],
      [{ classification: 'group-company', linkedEntityId: 'entity-Alpha' }, 'Link a group company to another entity in this workspace, or leave the link blank.'],
      [{ classification: 'shareholder', linkedEntityId: 'entity-Beta' }, 'Link a group company to another entity in this workspace, or leave the link blank.'],
    ];
    for (const [fields, message] of cases) {
      expect(() => storeWithNewLoan(base, draft(fields), 'entity-Alpha', now)).toThrow(message);
    }
    expect(storeWithNewLoan(base, draft({ classification: 'group-company', linkedEntityId: 'entity-Beta' }), 'entity-Alpha', now).store.loans).toHaveLength(2);
  });

  it('reviews every term in the words the wizard asked it in, amounts as the loan book shows them', () => {
    const context = { inceptionDate: '2024-03-01', entity: { financialYearEnd: { month: 2, day: 28 } } };
    const prime = draft({
      inceptionDate: '2024-03-01', originalAmount: '1200000', verifiedBalance: '1 200 000,00', secured: true, securityDetails: 'Bond over erf 12',
      repaymentChoice: 'fixed-maturity', maturityDate: '2029-02-28', bearsInterest: 'prime', primeMarginDirection: 'less', ratePercent: '1',
      rateEffectiveDate: '2025-02-28', capitalizationFrequency: 'annual', capitalizationBoundary: 'entity-year-end',
    });
    const lines = Object.fromEntries(reviewSections(prime, undefined, context).map((s) => [s.title, s.lines]));
    expect(lines).toEqual({
      Counterparty: ['Acme Holdings · Shareholder'],
      Agreement: ['Shareholder loan', 'Inception date 1 March 2024', 'Original amount R 1 200 000.00', 'Secured: Bond over erf 12'],
      Repayment: ['Fixed maturity', 'Matures on 28 February 2029'],
      'Trusted balance': ['R 1 200 000.00 as at 28 February 2025'],
      Interest: [
        'Interest at prime less 1%', 'Effective from 28 February 2025', 'Day-count basis: Actual days / 365', 'Accrual: Daily',
        'Capitalisation: Annual, on the financial year-end (28 February)',
      ],
    });
    const words = (fields: Partial<LoanDraft>, title: string) => reviewSections(draft(fields), undefined, context).find((s) => s.title === title)!.lines;
    expect(words({ bearsInterest: 'yes', ratePercent: '11.75', rateEffectiveDate: '2025-02-28' }, 'Interest')[0]).toBe('Interest at 11.75% a year');
    expect(words({ bearsInterest: 'prime', primeMarginDirection: 'plus', ratePercent: '2' }, 'Interest')[0]).toBe('Interest at prime plus 2%');
    expect(words({ loanName: 'Bare', inceptionDate: '', originalAmount: ' ' }, 'Agreement')).toEqual([
      'Bare', 'Inception date not given', 'Original amount not given', 'Unsecured',
    ]);
    expect(words({}, 'Interest')).toEqual(['Interest-free']);
    expect(words({}, 'Repayment')).toEqual(['Repayable on demand']);
    expect(words({ repaymentChoice: 'no-plan', noPlanNote: 'No signed agreement' }, 'Repayment')).toEqual(['No documented terms', 'What is missing: No signed agreement']);
    expect(words({ repaymentChoice: 'fixed-instalment', instalmentAmount: '5000', paymentFrequency: 'quarterly', firstPaymentDate: '2025-05-31' }, 'Repayment')).toEqual([
      'Scheduled instalments', 'R 5 000.00 quarterly, the first on 31 May 2025', 'Each instalment is capital and interest', 'No maturity date entered',
    ]);
  });

  it('"Create loan" runs every earlier check again, first failure first', () => {
    expect(() => storeWithNewLoan(storeWith('Alpha'), draft({ loanName: '', verifiedBalance: '' }), 'entity-Alpha', now)).toThrow('Enter a loan name or reference.');
  });
});

describe('the workspace', () => {
  const created = () => {
    const made = storeWithNewLoan(storeWith('Alpha'), draft({ bearsInterest: 'yes', ratePercent: '10', rateEffectiveDate: '2025-02-28' }), 'entity-Alpha', now);
    return { store: made.store, loan: made.store.loans[0]! };
  };

  it('opens only a live loan with its counterparty', () => {
    const { store, loan } = created();
    expect(openLoan(store, loan.id).kind).toBe('open');
    expect(openLoan(store, 'loan-gone').kind).toBe('missing-loan');
    expect(openLoan({ ...store, counterparties: [] }, loan.id).kind).toBe('missing-counterparty');
  });

  it('offers only removal before any history and both after one movement; removing the only loan removes its counterparty', () => {
    const { store, loan } = created();
    expect(withdrawalChoices(store, loan.id).offers).toEqual(['delete']);
    const change = movementChange(store, loan, { date: '2025-03-10', effect: 'increase', amount: '5000', description: 'Advance', reference: '' });
    const moved = applyLoanChange(store, change, now);
    expect(withdrawalChoices(moved, loan.id).offers).toEqual(['delete', 'archive']);
    const removed = withdrawLoan(store, loan.id, null, eventContext(store, 'event-correction'), 'delete');
    expect(removed.loans).toHaveLength(0);
    expect(removed.counterparties).toHaveLength(0);
  });

  it('refuses a movement on the trusted balance date with its text', () => {
    const { store, loan } = created();
    expect(() => movementChange(store, loan, { date: '2025-02-28', effect: 'reduce', amount: '1', description: 'x', reference: '' }))
      .toThrow('A movement must fall after the trusted balance date, 28 February 2025. Anything earlier is already inside that balance.');
  });

  it('has no Official rate tab for a payable or an unrelated receivable', () => {
    const { store, loan } = created();
    const party = store.counterparties[0]!;
    expect(workspaceTabs(loan, party)).toContain('Official rate');
    expect(workspaceTabs({ ...loan, direction: 'payable' }, party)).not.toContain('Official rate');
    expect(workspaceTabs(loan, { ...party, classification: 'bank' })).not.toContain('Official rate');
  });

  it('shows the health line in its three forms', () => {
    const { store, loan } = created();
    const alpha = store.entities[0]!;
    expect(healthLine(store, loan, alpha, '2026-02-28')).toBe('As at 28 February 2026');
    expect(healthLine(store, loan, alpha, '2025-01-01')).toBe('Open the timeline and terms before relying on this balance.');
    const moved = applyLoanChange(store, movementChange(store, loan, { date: '2025-03-10', effect: 'increase', amount: '5000', description: 'Advance', reference: '' }), now);
    const verified = verificationChange(moved, moved.loans[0]!, alpha, '2026-02-28', '0', '2026-02-28');
    const withCheck = applyLoanChange(moved, verified, now);
    expect(healthLine(withCheck, withCheck.loans[0]!, alpha, '2026-02-28')).toMatch(/^Latest external balance does not agree\. Difference R /);
  });

  it('a calculation needs a valid period, and a verification must be on the calculation date', () => {
    const { store, loan } = created();
    const alpha = store.entities[0]!;
    const early = calculateThrough(store, loan, alpha, '2025-01-01');
    expect(early.ok).toBe(false);
    expect(noValidPeriod).toBe('Enter a valid calculation period after the verified balance date.');
    expect(() => verificationChange(store, loan, alpha, '2026-02-28', '100000', '2026-01-31'))
      .toThrow('The verification date must match the calculation end date so both balances refer to the same day.');
  });
});

describe('corrections', () => {
  it('corrects the counterparty only when its name, relationship or registration number changed', () => {
    const made = storeWithNewLoan(storeWith('Alpha'), draft({}), 'entity-Alpha', now).store;
    const loan = made.loans[0]!;
    const party = made.counterparties[0]!;
    const kinds = (fields: Partial<ReturnType<typeof detailsFormOf>>) =>
      correctedDetails(made, loan, party, { ...detailsFormOf(loan, party), ...fields }).auditEvents.slice(1).map((e) => e.kind);
    expect(kinds({ name: 'Renamed loan' })).toEqual(['loan-details-updated']);
    expect(kinds({ classification: 'trust' })).toEqual(['loan-details-updated', 'counterparty-updated']);
    expect(kinds({ registrationNumber: '2001/000001/07' })).toEqual(['loan-details-updated', 'counterparty-updated']);
    expect(() => kinds({ originalAmount: '-5' })).toThrow();
  });
});

describe('the rate change', () => {
  it('asks for the mechanics on an interest-free loan, saves nothing until they are confirmed, then adds rate and basis', () => {
    const made = storeWithNewLoan(storeWith('Alpha'), draft({}), 'entity-Alpha', now).store;
    const loan = made.loans[0]!;
    const state = { ...newRateChange('2025-09-01'), ratePercent: '9' };
    expect(state).toMatchObject({ bearsInterest: 'yes', marginDirection: 'less', mechanics: { accrualBasis: 'actual/365', accrualFrequency: 'monthly', capitalizationFrequency: 'never' } });
    expect(needsMechanics(loan, state)).toBe(true);
    expect(rateChange({ store: made }, loan, state)).toBeNull();
    const change = rateChange({ store: made }, loan, { ...state, confirmed: true })!;
    expect(change.loan.termVersions.slice(2).map((v) => [v.kind, v.effectiveFrom])).toEqual([['interest-rate', '2025-09-01'], ['interest-terms', '2025-09-01']]);
    expect(change.events.map((e) => e.kind)).toEqual(['interest-rate-changed', 'interest-terms-changed']);
    const reviewed = rateChange({ store: made }, loan, { ...state, confirmed: true }, '2025-09-01')!;
    expect(reviewed.events.at(-1)).toMatchObject({ kind: 'terms-reviewed', payload: { reviewDate: '2025-09-01', outcome: 'terms-changed' } });
  });
});

describe('withdrawal texts', () => {
  it('names the outcome and what the record holds', () => {
    expect(withdrawalTexts('loan', 'delete', false, loanHoldsText(0))).toEqual({
      title: 'Remove this loan', intro: 'Nothing has been recorded against this loan yet, so it can be removed outright.', confirm: 'Remove loan',
    });
    expect(withdrawalTexts('loan', 'delete', true, loanHoldsText(1)).intro).toBe('Removing this loan deletes it from the register. This loan carries 1 capital movement. This cannot be restored.');
    expect(withdrawalTexts('entity', 'archive', true, 'This entity holds 2 loan(s).')).toEqual({
      title: 'Archive this entity', intro: 'This entity holds 2 loan(s). Archiving takes it out of every list, total and report, and keeps all of it. You can restore it later.', confirm: 'Archive entity',
    });
  });
});
