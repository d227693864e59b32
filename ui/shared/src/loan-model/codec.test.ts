import { describe, expect, it } from 'vitest';
import { decodeLoanStore, encodeLoanStore } from './codec';
import { basis, loan, rate, repayment, stamp } from './fixtures.test-support';
import { appendEvent, nextRevision, newLoanStore, putCounterparty, putEntity, putLoan, selectEntity, withdrawEntity, withdrawLoan } from './store';
import type { Entity, LoanStore } from './types';
import { userEvent } from './types';

const entity = (id: string, archived = false): Entity => ({
  id, name: `Entity ${id}`, registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: ['1 Main Road'], entityType: 'company',
  archived: archived ? { archivedAt: stamp, reason: null } : null,
});

function oneLoanStore(): LoanStore {
  let store = newLoanStore(stamp);
  const put = putEntity(store, entity('entity-1'), stamp);
  if (put.kind !== 'changed') throw new Error('entity refused');
  const selected = selectEntity(put.store, 'entity-1', stamp);
  if (selected.kind !== 'changed') throw new Error('select refused');
  store = putCounterparty(selected.store, {
    id: 'counterparty-1', name: 'A Shareholder', classification: 'shareholder', registrationNumber: null, linkedEntityId: null,
    contactName: null, contactEmail: null, connectedPerson: true, naturalPersonInstigated: null,
  }, stamp);
  store = putLoan(store, loan({
    termVersions: [
      rate('2025-12-31', 'prime-linked', null, -15_000n), basis('2025-12-31', { capitalizationFrequency: 'annual', capitalizationBoundary: 'entity-year-end' }),
      repayment('2025-12-31', { kind: 'scheduled-capital', repayments: [{ date: '2026-06-30', capitalCents: 500_000n }] }),
    ],
    movements: [{
      id: 'movement-1', date: '2026-02-01', deltaCents: -5n, origin: 'manual', description: 'Repayment', sourceReference: null,
      debitCents: null, creditCents: 5n, importBatchId: null, sourceRowIndex: null, reversed: false, recordedAt: stamp,
    }],
  }), stamp);
  return appendEvent(store, userEvent({ now: stamp, eventId: 'event-1', revision: 1 }, 'loan-created', 'entity-1', 'loan-1', { direction: 'receivable', counterpartyReused: false }), stamp);
}

function storedJson(): Record<string, any> {
  return JSON.parse(encodeLoanStore(oneLoanStore()));
}

function decodeWith(change: (doc: Record<string, any>) => void) {
  const doc = storedJson();
  change(doc);
  return decodeLoanStore(JSON.stringify(doc));
}

describe('loan store codec', () => {
  it('encode, decode and encode again give the same text', () => {
    const text = encodeLoanStore(oneLoanStore());
    const back = decodeLoanStore(text);
    expect(back.kind).toBe('decoded');
    if (back.kind !== 'decoded') return;
    expect(encodeLoanStore(back.store)).toBe(text);
    expect(Object.keys(JSON.parse(text))).toEqual([
      'schemaVersion', 'codecVersion', 'revision', 'activeEntityId', 'updatedAt', 'entities', 'counterparties', 'loans', 'auditEvents', 'taxRates',
    ]);
    expect(text).toContain('\n  "schemaVersion": 1,');
    expect(text).toContain('"marginScaled": "-1.5"');
  });

  const shape = (message: string) => ({ kind: 'refused', code: 'LOAN_STORE_SHAPE_INVALID', message: `The loan store cannot be read. ${message}` });

  it.each([
    ['a money number', (d: any) => (d.loans[0].verifiedBalance.amountCents = 1234.5),
      shape('loans[0].verifiedBalance.amountCents: a money amount must be a decimal string like "1234.56", not a JSON number. Loan Book does not read money through a floating-point number.')],
    ['grouped money', (d: any) => (d.loans[0].verifiedBalance.amountCents = '1 234.50'),
      shape('loans[0].verifiedBalance.amountCents: "1 234.50" is not a canonical decimal amount. Loan Book stores money as "-1234.56": no symbol, no grouping, exactly two decimals.')],
    ['money with R', (d: any) => (d.loans[0].movements[0].deltaCents = 'R12.00'),
      shape('loans[0].movements[0].deltaCents: "R12.00" is not a canonical decimal amount. Loan Book stores money as "-1234.56": no symbol, no grouping, exactly two decimals.')],
    ['five rate decimals', (d: any) => (d.taxRates.officialRates[3].rateScaled = '8.12345'),
      shape('store.taxRates.officialRates[3].rateScaled: "8.12345" is not an interest rate percentage Ledvik can hold exactly.')],
    ['a rate number', (d: any) => (d.taxRates.dividendsTaxRateScaled = 20),
      shape('store.taxRates.dividendsTaxRateScaled: an interest rate must be a percentage string like "8.25", not a JSON number.')],
    ['revision 2.5', (d: any) => (d.revision = 2.5), shape('store.revision: expected a whole number, found number 2.5.')],
    ['no officialRates', (d: any) => delete d.taxRates.officialRates, shape('store.taxRates.officialRates: expected a list.')],
    ['schema as text', (d: any) => (d.schemaVersion = '1'),
      { kind: 'refused', code: 'LOAN_STORE_SCHEMA_VERSION_MISSING', message: 'The loan store\'s schema version must be a whole number, not "1".' }],
    ['no schema', (d: any) => delete d.schemaVersion, { kind: 'refused', code: 'LOAN_STORE_SCHEMA_VERSION_MISSING' }],
    ['schema 2', (d: any) => (d.schemaVersion = 2), { kind: 'refused', code: 'LOAN_STORE_SCHEMA_VERSION_UNSUPPORTED' }],
    ['a sixth entity', (d: any) => {
      for (let i = 2; i <= 6; i++) d.entities.push({ ...d.entities[0], id: `entity-${i}` });
    }, shape('store.entities: The five-entity limit was exceeded.')],
    ['a missing counterparty', (d: any) => (d.loans[0].counterpartyId = 'nobody'),
      shape('store: Loan "Shareholder loan" names a counterparty that is not in this store.')],
    ['two events with one id', (d: any) => d.auditEvents.push(d.auditEvents[0]), shape('store.auditEvents: Duplicate record identifiers cannot be loaded safely.')],
    ['a nested payload', (d: any) => (d.auditEvents[0].payload.extra = { a: 1 }),
      shape('auditEvents[0].payload.extra: an audit payload value must be a string, number, boolean or null, so the event survives serialisation.')],
    ['a bad year-end month', (d: any) => (d.entities[0].financialYearEnd.month = 13),
      shape('entities[0].financialYearEnd.month: a financial year-end month must be 1-12, not 13.')],
    ['an unknown term kind', (d: any) => (d.loans[0].termVersions[0].kind = 'other'),
      shape('loans[0].termVersions[0].kind: "other" is not one of interest-rate, interest-terms, repayment-terms.')],
    ['a missing name', (d: any) => delete d.entities[0].name, shape('entities[0].name: expected text, found nothing.')],
  ])('refuses %s', (_name, change, expected) => {
    expect(decodeWith(change)).toMatchObject(expected);
  });

  it.each([
    ['-0.00 and 12.30', (d: any) => {
      d.loans[0].movements[0].deltaCents = '-0.00';
      d.loans[0].verifiedBalance.amountCents = '12.30';
    }, (s: LoanStore) => expect([s.loans[0]!.movements[0]!.deltaCents, s.loans[0]!.verifiedBalance.amountCents]).toEqual([0n, 1230n])],
    ['8 and 8.2500', (d: any) => {
      d.taxRates.officialRates[0].rateScaled = '8.2500';
      d.taxRates.officialRates[1].rateScaled = '8';
    }, (s: LoanStore) => {
      const text = encodeLoanStore(s);
      expect(text).toContain('"rateScaled": "8.25"');
      expect(text).toContain('"rateScaled": "8"');
    }],
    ['no revision', (d: any) => delete d.revision, (s: LoanStore) => expect(s.revision).toBe(0)],
    ['no taxRates', (d: any) => delete d.taxRates, (s: LoanStore) => expect(s.taxRates.officialRates).toHaveLength(67)],
    ['an empty official list without provenance', (d: any) => {
      d.taxRates.officialRates = [];
      delete d.taxRates.officialRateProvenance;
    }, (s: LoanStore) => {
      expect(s.taxRates.officialRates).toHaveLength(67);
      expect(s.taxRates.officialRateProvenance).toMatchObject({ kind: 'legacy-unspecified', documentLabel: 'Ledvik default official rate' });
    }],
    ['an unknown key', (d: any) => (d.loans[0].colour = 'blue'), (s: LoanStore) => expect(encodeLoanStore(s)).not.toContain('colour')],
  ])('reads %s', (_name, change, check) => {
    const decoded = decodeWith(change);
    expect(decoded.kind).toBe('decoded');
    if (decoded.kind === 'decoded') check(decoded.store);
  });

  it.each([
    ['at the top level', (t: string) => t.replace('"revision": 0,', '"revision": 0,\n  "revision": 1,')],
    ['inside a loan', (t: string) => t.replace('"name": "Shareholder loan",', '"name": "Shareholder loan",\n      "name": "Other",')],
    ['written with an escape', (t: string) => t.replace('"revision": 0,', '"revision": 0,\n  "revisio\\u006e": 1,')],
  ])('refuses a key twice %s', (_name, change) => {
    const text = change(encodeLoanStore(oneLoanStore()));
    const decoded = decodeLoanStore(text);
    expect(decoded).toMatchObject({ kind: 'refused', code: 'LOAN_STORE_JSON_INVALID' });
    if (decoded.kind === 'refused') expect(decoded.message).toMatch(/^The loan store is not valid JSON \(.*\). It cannot be migrated by guessing its format\.$/);
  });

  it('refuses text that is not JSON', () => {
    expect(decodeLoanStore('{')).toMatchObject({ kind: 'refused', code: 'LOAN_STORE_JSON_INVALID' });
  });

  it('the revision stops at 2^53 - 1', () => {
    expect(nextRevision(9_007_199_254_740_990)).toBe(9_007_199_254_740_991);
    expect(nextRevision(9_007_199_254_740_991)).toBeNull();
    expect(nextRevision(-1)).toBeNull();
    expect(nextRevision(1.5)).toBeNull();
  });
});

describe('store operations', () => {
  const context = { now: '2026-03-01T00:00:00.000Z', eventId: 'event-2', revision: 1 };

  it('deleting the only loan of a counterparty removes the counterparty and the loan\'s events', () => {
    const store = withdrawLoan(oneLoanStore(), 'loan-1', null, context, 'delete');
    expect(store.loans).toEqual([]);
    expect(store.counterparties).toEqual([]);
    expect(store.auditEvents.map((e) => [e.kind, e.loanId, e.payload.outcome])).toEqual([['loan-archived', null, 'deleted']]);
  });

  it('deleting an entity keeps counterparties linked to it but clears the link', () => {
    let store = oneLoanStore();
    const second = putEntity(store, entity('entity-2'), stamp);
    if (second.kind !== 'changed') throw new Error('refused');
    store = putCounterparty(second.store, { ...store.counterparties[0]!, id: 'counterparty-2', linkedEntityId: 'entity-2', classification: 'group-company' }, stamp);
    store = withdrawEntity(store, 'entity-2', 'Set up in error', context);
    expect(store.entities.map((e) => e.id)).toEqual(['entity-1']);
    expect(store.counterparties.find((c) => c.id === 'counterparty-2')!.linkedEntityId).toBeNull();
  });

  it('refuses a sixth entity in use', () => {
    let store = newLoanStore(stamp);
    for (let i = 1; i <= 5; i++) {
      const put = putEntity(store, entity(`entity-${i}`), stamp);
      if (put.kind !== 'changed') throw new Error('refused');
      store = put.store;
    }
    expect(putEntity(store, { ...entity('entity-6'), name: 'Sixth' }, stamp)).toMatchObject({
      kind: 'issues',
      issues: [{ code: 'entity-limit-reached', message: 'Loan Book tracks a maximum of 5 active entities. Archive or delete one before adding "Sixth".' }],
    });
    expect(putEntity(store, entity('entity-6', true), stamp).kind).toBe('changed');
  });
});
