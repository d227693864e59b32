import { describe, expect, it } from 'vitest';
import { defaultLeaseInput } from '../model/form';
import type { LeaseInput, LeaseRegisterEntry } from '../records';
import {
  copyOfLease,
  duplicateNotice,
  findSavedLease,
  freshScreenState,
  issueFromEngineMessage,
  leaseScreenReducer,
  saveErrorFromMessage,
  validateLeaseDraft,
  type DraftCheckContext,
  type LeaseScreenAction,
  type ResultState,
} from './screen';

function draftOf(change: (d: LeaseInput) => void = () => undefined): LeaseInput {
  const d = defaultLeaseInput('fullIfrs');
  d.contract.leaseNumber = 'L-1';
  d.contract.provider = 'Bank';
  d.contract.startDate = '2026-01-01';
  d.contract.contractEndDate = '2028-12-31';
  d.financial.paymentAmount = '1000';
  change(d);
  return d;
}

const context = (change: Partial<DraftCheckContext> = {}): DraftCheckContext => ({
  action: 'compile',
  periodEntry: { mode: 'term', rawTerm: '36' },
  existingLeases: [],
  currentLeaseId: null,
  activeCompanyId: 'c1',
  followEntityPrime: false,
  entityPrimePercent: null,
  entityPrimeAsAt: null,
  ...change,
});

const codes = (d: LeaseInput, c: Partial<DraftCheckContext> = {}) => validateLeaseDraft(d, context(c)).map((i) => `${i.code}@${i.fieldId ?? '-'}: ${i.message}`);

const stored = (id: string, companyId: string, leaseNumber: string) =>
  ({ id, companyId, input: draftOf((d) => (d.contract.leaseNumber = leaseNumber)) }) as Pick<LeaseRegisterEntry, 'id' | 'companyId' | 'input'>;

describe('validateLeaseDraft', () => {
  it('passes a complete draft', () => {
    expect(codes(draftOf())).toEqual([]);
  });

  it('asks an IBR lease for its justification only without an exemption under fullIfrs', () => {
    const ibr = (change: (d: LeaseInput) => void = () => undefined) =>
      draftOf((d) => {
        d.financial.rateSource = 'incrementalBorrowing';
        change(d);
      });
    const needs = ['ibr_justification_required@ibr-justification: IBR justification must be at least 20 characters.'];
    const cases: Array<[string, LeaseInput, string, string[]]> = [
      ['low value elected, no justification', ibr((d) => (d.ifrs16Exemptions = { shortTerm: false, lowValue: true })), 'save', []],
      ['long-key low value elected', ibr((d) => (d.ifrs16Exemptions = { lowValueExemption: true })), 'save', []],
      ['no election, no justification', ibr(), 'save', needs],
      ['19 characters inside blanks', ibr((d) => (d.financial.ibrJustification = '   1234567890123456789   ')), 'save', needs],
      ['20 characters', ibr((d) => (d.financial.ibrJustification = ' 12345678901234567890 ')), 'save', []],
      ['under ifrsSme the election does not count', ibr((d) => ((d.framework = 'ifrsSme'), (d.ifrs16Exemptions = { lowValue: true }))), 'save', needs],
      ['compiling never asks', ibr(), 'compile', []],
    ];
    for (const [name, d, action, want] of cases) expect(codes(d, { action }), name).toEqual(want);
  });

  it('refuses dates outside the range a lease may carry, naming the field and the range', () => {
    const range = 'must be between 1900-01-01 and 2199-12-31.';
    const cases: Array<[string, (d: LeaseInput) => void, Partial<DraftCheckContext>, string[]]> = [
      ['the first and last days of the range', (d) => ((d.contract.startDate = '1900-01-01'), (d.contract.contractEndDate = '2199-12-31')), {}, []],
      ['a start a day early', (d) => (d.contract.startDate = '1899-12-31'), {}, [`start_date_out_of_range@start-date: Start date ${range}`]],
      ['an end a day late, typed', (d) => (d.contract.contractEndDate = '2200-01-01'), { periodEntry: { mode: 'endDate', rawTerm: '' } }, [`contract_end_date_out_of_range@contract-end-date: Contract end date ${range}`]],
      ['an end from a long term', (d) => (d.contract.contractEndDate = '9999-12-31'), {}, [`contract_end_date_out_of_range@lease-term-months: Contract end date ${range}`]],
      ['a first payment in the year 1', (d) => (d.financial.firstPaymentDate = '0001-01-01'), {}, [`first_payment_date_invalid@first-payment-date: First payment date ${range}`]],
    ];
    for (const [name, change, c, want] of cases) expect(codes(draftOf(change), c), name).toEqual(want);
  });

  it('refuses on save a number another lease of the company holds, by trimmed case-folded text', () => {
    const d = draftOf((x) => (x.contract.leaseNumber = '  l-7 '));
    const dup = ['lease_number_duplicate@lease-number: Lease number “l-7” already exists.'];
    expect(codes(d, { action: 'save', existingLeases: [stored('a', 'c1', 'L-7')] })).toEqual(dup);
    expect(codes(d, { action: 'save', existingLeases: [stored('a', 'c2', 'L-7')] })).toEqual([]);
    expect(codes(d, { action: 'save', existingLeases: [stored('a', 'c1', 'L-7')], currentLeaseId: 'a' })).toEqual([]);
    expect(codes(d, { action: 'compile', existingLeases: [stored('a', 'c1', 'L-7')] })).toEqual([]);
  });

  it('gives one issue for each chain: first payment date, rate, terminal cash flows', () => {
    const cases: Array<[string, (d: LeaseInput) => void, string[]]> = [
      ['first date unreadable', (d) => (d.financial.firstPaymentDate = '2026-02-30'), ['first_payment_date_invalid@first-payment-date: Enter a valid first payment date.']],
      ['first date before start', (d) => (d.financial.firstPaymentDate = '2025-12-31'), ['first_payment_date_invalid@first-payment-date: First payment date cannot be before the lease start date.']],
      ['first date after end', (d) => (d.financial.firstPaymentDate = '2029-01-01'), ['first_payment_date_invalid@first-payment-date: First payment date cannot be after the contract end date.']],
      ['rate not finite', (d) => (d.financial.borrowingRatePercent = Number.NaN), ['borrowing_rate_invalid@borrowing-rate: Enter a valid annual discount rate.']],
      ['rate negative', (d) => (d.financial.borrowingRatePercent = -1), ['borrowing_rate_invalid@borrowing-rate: Borrowing rate cannot be negative.']],
      [
        'balloon unreadable and residual negative and deferred bad',
        (d) => {
          d.financial.rateSource = 'implicitCalculated';
          d.financial.cashPriceOfAsset = '50000';
          d.financial.balloonPayment = 'abc';
          d.financial.guaranteedResidual = '-5';
          d.financial.deferredPeriodMonths = 1.5;
        },
        ['terminal_cash_flow_invalid@terminal-cash-flows: Balloon and residual values must be finite numbers.'],
      ],
      [
        'residual negative and deferred bad',
        (d) => {
          d.financial.rateSource = 'implicitCalculated';
          d.financial.cashPriceOfAsset = '50000';
          d.financial.guaranteedResidual = '-5';
          d.financial.deferredPeriodMonths = -1;
        },
        ['terminal_cash_flow_invalid@terminal-cash-flows: Balloon and residual values cannot be negative.'],
      ],
      [
        'deferred period not whole',
        (d) => {
          d.financial.rateSource = 'implicitCalculated';
          d.financial.cashPriceOfAsset = '50000';
          d.financial.deferredPeriodMonths = 1.5;
        },
        ['terminal_cash_flow_invalid@deferred-period: Deferred period must be a whole number of months (zero or more).'],
      ],
    ];
    for (const [name, change, want] of cases) expect(codes(draftOf(change)), name).toEqual(want);
  });

  it('reads a stored lease whose amounts came back as numbers', () => {
    const stored = draftOf((x) => {
      (x.financial as { paymentAmount: unknown }).paymentAmount = 5000;
      (x.financial as { balloonPayment: unknown }).balloonPayment = 0;
    });
    expect(codes(stored)).toEqual([]);
    expect(codes(draftOf((x) => ((x.financial as { paymentAmount: unknown }).paymentAmount = 0)))).toEqual([
      'payment_amount_required@payment-amount: Enter a payment amount greater than zero.',
    ]);
  });

  it('refuses a missing rate basis on save only', () => {
    const d = draftOf((x) => (x.financial.rateSource = null));
    expect(codes(d, { action: 'compile' })).toEqual([]);
    expect(codes(d, { action: 'save' })).toEqual(['rate_source_required@rate-source: Select a rate basis.']);
  });

  it('checks the contract fields and the term in their order', () => {
    const d = draftOf((x) => {
      x.contract.leaseNumber = ' ';
      x.contract.provider = '';
      x.contract.startDate = '';
      x.financial.paymentAmount = '0';
    });
    expect(codes(d, { periodEntry: { mode: 'term', rawTerm: '3.5' } })).toEqual([
      'lease_number_required@lease-number: Enter a lease number.',
      'provider_required@provider: Enter a provider / lessor.',
      'start_date_required@start-date: Choose a lease start date.',
      'lease_term_invalid@lease-term-months: Lease term must be a positive whole number of months.',
      'payment_amount_required@payment-amount: Enter a payment amount greater than zero.',
    ]);
    expect(codes(draftOf((x) => (x.contract.contractEndDate = '')), { periodEntry: { mode: 'endDate', rawTerm: '' } })).toEqual([
      'contract_end_date_required@contract-end-date: Choose a contract end date.',
    ]);
    expect(codes(draftOf((x) => (x.contract.contractEndDate = '2025-01-01')), { periodEntry: { mode: 'endDate', rawTerm: '' } })).toEqual([
      'contract_end_before_start@contract-end-date: Contract end date must be on or after the lease start date.',
    ]);
    expect(codes(draftOf(), { action: 'save', followEntityPrime: true })).toEqual([
      'entity_prime_required@follow-entity-prime: Set entity prime first before saving a prime-linked lease.',
    ]);
    expect(codes(draftOf(), { action: 'save', followEntityPrime: true, entityPrimePercent: 10.5, entityPrimeAsAt: '2026-01-01' })).toEqual([]);
  });
});

describe('issueFromEngineMessage', () => {
  const draft = draftOf((d) => (d.contract.startDate = '2026-02-30'));
  const cases: Array<[unknown, string, string | null, string, string]> = [
    [
      'Custom cash-flow period 0 is only valid for payments in advance.',
      'payment_schedule_invalid',
      'payment-schedule',
      'Custom cash-flow period 0 is only valid for payments in advance.',
      'Review the payment pattern and correct the schedule before compiling again.',
    ],
    [
      'First payment date leaves no contractual payments inside the lease term. Choose an earlier first payment date or extend the term.',
      'compile_failed',
      null,
      'Ledvik could not calculate this lease from the current inputs.',
      'Review the lease terms and try Compile again.',
    ],
    [
      'The rent-free period leaves no contractual payments in the lease term.',
      'payment_schedule_invalid',
      'deferred-period',
      'The deferred period leaves no contractual payments in the lease term.',
      'Reduce the deferred period or extend the lease term.',
    ],
    [{ message: "Invalid date '2026-02-30'" }, 'start_date_invalid', 'start-date', 'Enter a valid lease start date.', 'Choose a valid calendar date in YYYY-MM-DD format.'],
    ["Invalid date '2028-13-01'", 'contract_end_date_invalid', 'contract-end-date', 'Enter a valid contract end date.', 'Choose a valid calendar date in YYYY-MM-DD format.'],
    ['Payment amount must be greater than zero.', 'payment_amount_required', 'payment-amount', 'Enter a payment amount greater than zero.', 'Enter the contractual recurring payment as a positive amount.'],
    ['Implicit rate calculation requires a cash price of the asset.', 'cash_price_required', 'cash-price', 'Enter a cash price greater than zero.', 'Review the cash price, payment schedule and terminal cash flows, then try again.'],
    ['Implicit rate did not converge.', 'cash_price_required', 'cash-price', 'The implicit rate could not be derived from these cash flows.', 'Review the cash price, payment schedule and terminal cash flows, then try again.'],
    ['Initial ROU asset cannot be negative', 'initial_measurement_invalid', 'initial-measurement', 'The initial measurement would produce a negative right-of-use asset.', 'Review prepayments, direct costs, incentives and restoration amounts.'],
    [null, 'compile_failed', null, 'Ledvik could not calculate this lease from the current inputs.', 'Review the lease terms and try Compile again.'],
    // A date the page cannot read but the engine can ('-122026-01-01') comes back in the engine's words.
    ['Start date must be between 1900-01-01 and 2199-12-31.', 'start_date_out_of_range', 'start-date', 'Start date must be between 1900-01-01 and 2199-12-31.', 'Choose the commencement date stated in the agreement.'],
    [
      { message: 'Contract end date must be between 1900-01-01 and 2199-12-31.' },
      'contract_end_date_out_of_range',
      'contract-end-date',
      'Contract end date must be between 1900-01-01 and 2199-12-31.',
      'Choose the end date stated in the agreement.',
    ],
    ['First payment date must be between 1900-01-01 and 2199-12-31.', 'first_payment_date_invalid', 'first-payment-date', 'First payment date must be between 1900-01-01 and 2199-12-31.', 'Use a calendar date on or after the lease start date.'],
  ];
  it('maps each engine message by the first rule that matches', () => {
    for (const [failure, code, field, message, remedy] of cases) {
      const got = issueFromEngineMessage(failure, draft);
      expect([got.code, got.fieldId, got.focusTarget, got.message, got.remedy], String(failure)).toEqual([code, field, field, message, remedy]);
    }
  });
});

describe('saveErrorFromMessage', () => {
  const cases: Array<[string, string, boolean]> = [
    ['A lease with number L-1 already exists for this entity.', 'duplicate_lease_number', false],
    ['Active company changed. Refresh the workspace and try saving again.', 'active_company_changed', true],
    ['Lease portfolio contains invalid JSON: expected value at line 1 column 1', 'register_invalid', false],
    ['Cannot read lease portfolio: denied', 'register_invalid', false],
    [
      'The file reads, but what it holds is not a lease register: its leases are missing or stand under another name, or it is another program\'s file.',
      'register_invalid',
      false,
    ],
    [
      'Another window saved this lease after this window read it, so this change was not saved. Reload the register to see that window\'s change; your changes are kept here.',
      'saved_elsewhere',
      false,
    ],
    ['Cannot replace file: Permission denied (os error 13)', 'register_unavailable', true],
    ['No space left on device', 'register_unavailable', true],
    ['Something else', 'save_failed', true],
  ];
  it('maps each failure, keeping its text', () => {
    for (const [text, code, retryable] of cases) {
      const got = saveErrorFromMessage({ message: text });
      expect([got.code, got.retryable, got.technicalMessage], text).toEqual([code, retryable, text]);
    }
    expect(saveErrorFromMessage('Cannot replace file: x')).toEqual({
      code: 'register_unavailable',
      message: 'Ledvik could not save this lease to the local register.',
      remedy: 'Check that the local data folder is available and writable, then retry. Your entered values are still here.',
      retryable: true,
      technicalMessage: 'Cannot replace file: x',
    });
  });
});

describe('leaseScreenReducer', () => {
  const draft = draftOf();
  const edited = draftOf((d) => (d.contract.provider = 'Other'));
  const states: ResultState[] = ['missing', 'stale', 'current'];
  const actions: LeaseScreenAction[] = [
    { type: 'draftChanged', draft: edited },
    { type: 'openCalculations' },
    { type: 'compileSucceeded' },
    { type: 'compileFailed' },
    { type: 'backToInputs' },
  ];
  // [resultState, action] → [screen, resultState, openResultsAfterCompile, effect], from results with a pending open.
  const want: Record<string, [string, ResultState, boolean, string]> = {
    'missing draftChanged': ['inputs', 'missing', false, 'none'],
    'stale draftChanged': ['inputs', 'stale', false, 'none'],
    'current draftChanged': ['inputs', 'stale', false, 'none'],
    'missing openCalculations': ['inputs', 'missing', true, 'compileCurrentDraft'],
    'stale openCalculations': ['inputs', 'stale', true, 'compileCurrentDraft'],
    'current openCalculations': ['results', 'current', false, 'none'],
    'missing compileSucceeded': ['results', 'current', false, 'none'],
    'stale compileSucceeded': ['results', 'current', false, 'none'],
    'current compileSucceeded': ['results', 'current', false, 'none'],
    'missing compileFailed': ['inputs', 'missing', false, 'none'],
    'stale compileFailed': ['inputs', 'stale', false, 'none'],
    'current compileFailed': ['inputs', 'current', false, 'none'],
    'missing backToInputs': ['inputs', 'missing', false, 'none'],
    'stale backToInputs': ['inputs', 'stale', false, 'none'],
    'current backToInputs': ['inputs', 'current', false, 'none'],
  };
  it('gives each action from each result state', () => {
    for (const resultState of states) {
      for (const action of actions) {
        const from = { ...freshScreenState(draft, resultState), screen: 'results' as const, openResultsAfterCompile: true };
        const { state, effect } = leaseScreenReducer(from, action);
        expect([state.screen, state.resultState, state.openResultsAfterCompile, effect], `${resultState} ${action.type}`).toEqual(want[`${resultState} ${action.type}`]);
        expect(state.draft).toBe(action.type === 'draftChanged' ? edited : draft);
      }
    }
  });
  it('opens a stale result only after its compile succeeds', () => {
    const opened = leaseScreenReducer(freshScreenState(draft, 'stale'), { type: 'openCalculations' });
    expect([opened.state.screen, opened.effect]).toEqual(['inputs', 'compileCurrentDraft']);
    expect(leaseScreenReducer(opened.state, { type: 'compileSucceeded' }).state.screen).toBe('results');
    expect(leaseScreenReducer(opened.state, { type: 'compileFailed' }).state).toEqual({ ...opened.state, openResultsAfterCompile: false });
    // Without a pending open a compile leaves the pane where it was.
    expect(leaseScreenReducer(freshScreenState(draft, 'stale'), { type: 'compileSucceeded' }).state.screen).toBe('inputs');
  });
});

describe('the copy and the saved lease', () => {
  it('copies a lease with "-COPY" after its trimmed number', () => {
    const original = draftOf((d) => {
      d.contract.leaseNumber = '  L-9 ';
      d.ifrs16Exemptions = { shortTermExemption: true, lowValue: false };
    });
    const copy = copyOfLease(original);
    expect(copy.contract.leaseNumber).toBe('L-9-COPY');
    expect({ ...copy, contract: { ...copy.contract, leaseNumber: original.contract.leaseNumber } }).toEqual(original);
    expect(copy.contract).not.toBe(original.contract);
    expect(copyOfLease(draftOf((d) => (d.contract.leaseNumber = '   '))).contract.leaseNumber).toBe('LEASE-COPY');
    expect(duplicateNotice('  ')).toBe('This is a new unsaved copy of the original lease. Review the terms, compile, and save it to add it to the register.');
    expect(duplicateNotice(' L-9 ')).toBe('This is a new unsaved copy of L-9. Review the terms, compile, and save it to add it to the register.');
  });
  it('finds a new lease again by its trimmed, case-folded number within the company', () => {
    const leases = [stored('x', 'c2', 'ab-1'), stored('y', 'c1', '  AB-1 '), stored('z', 'c1', 'ab-1')];
    expect(findSavedLease(leases, null, 'c1', 'ab-1 ')?.id).toBe('y');
    expect(findSavedLease(leases, null, 'c3', 'ab-1')).toBeUndefined();
    expect(findSavedLease(leases, 'z', 'c1', 'other')?.id).toBe('z');
  });
});
