import { describe, expect, it } from 'vitest';

import type { AgeingRecord, ComparisonReview, TradePaper } from './document';
import { newResponse } from './document';
import {
  acceptComparison,
  bigMovementsExplanation,
  changeAndPercent,
  changeAssumptions,
  comparisonBasis,
  comparisonBlocker,
  comparisonCurrent,
  comparisonRequest,
  comparisonRows,
  comparisonTotals,
  refreshAssumptions,
  resultMismatch,
  setPriorSource,
} from './priorComparison';
import { digest, paper, report, source } from './tradeFixture.test-support';

const now = '2025-04-01T08:00:00.000Z';
const later = '2025-04-03T10:00:00.000Z';

const rec = (id: string, accountId: string, name: string, total: string, more: Partial<AgeingRecord> = {}): AgeingRecord => ({
  id,
  kind: 'transaction',
  row: 1,
  account_id: accountId,
  name,
  total,
  buckets: {},
  ...more,
});

const priorSource = (more: Parameters<typeof report>[1] = {}, records = [rec('p1', 'A', '', '100'), rec('p2', 'B', 'Beta', '200')]) =>
  source(report(records, { side: 'receivables', as_of: '2024-02-29', currency: 'ZAR', net_total: '300', ...more }), digest('b'));

/** A debtors paper that ties and has a prior file, so a comparison may be asked for. */
function comparable(change: (p: TradePaper) => void = () => {}): TradePaper {
  let p = paper('debtors', (q) => {
    q.source = source(
      report([rec('c1', 'A', 'Acme', '150'), rec('c2', 'C', 'Gamma', '150'), rec('c9', '', 'Loose', '0')], {
        side: 'receivables',
        as_of: '2025-02-28',
        currency: 'ZAR',
        net_total: '300',
      }),
    );
    q.scope = { ...q.scope, control: '300', reconciling: '0', ageingSign: '1', currency: 'ZAR', description: 'Debtors', evidence: 'TB' };
    q.material = '1000';
  });
  const set = setPriorSource(p, priorSource(), now);
  if (!set.ok) throw new Error(set.message);
  p = set.paper;
  change(p);
  return p;
}

const exactA = {
  account_id: 'A',
  current: { name: 'Acme', total: '150', record_ids: ['c1'] },
  prior: { name: '', total: '100', record_ids: ['p1'] },
  match_status: 'exact_code_match',
  movement: '50',
  flags: ['movement_at_or_above_review_threshold'],
};
const result = (more: Record<string, unknown> = {}) => ({
  schema_version: 1,
  status: 'review_required',
  accounts: [
    exactA,
    { account_id: 'B', current: null, prior: { name: 'Beta', total: '200', record_ids: ['p2'] }, match_status: 'absent_from_current_report', movement: null, flags: [] },
    { account_id: 'C', current: { name: 'Gamma', total: '150', record_ids: ['c2'] }, prior: null, match_status: 'new_to_current_report', movement: null, flags: [] },
  ],
  issues: [],
  unresolved_current: [{ reason: ['missing_account_code'], record_ids: ['c9'] }],
  unresolved_prior: [],
  current_source_sha256: digest('a'),
  prior_source_sha256: digest('b'),
  ...more,
});

function prepared(change: (p: TradePaper) => void = () => {}): TradePaper {
  const accepted = acceptComparison(comparable(change), result(), now);
  if (!accepted.ok) throw new Error(accepted.message);
  return accepted.paper;
}

const review = (identity: ComparisonReview['identity'], identityEvidence: string): ComparisonReview => ({ identity, identityEvidence, response: newResponse() });
const withReview = (p: TradePaper, r: ComparisonReview): TradePaper => ({ ...p, comparison: { ...p.comparison, reviews: { 'account:A': r } } });

describe('when a comparison may be asked for', () => {
  it.each<[string, (p: TradePaper) => void, string, string]>([
    ['no current report', (p) => (p.source = null), "Import this year's age analysis first.", 'Ageing & scope'],
    ['no prior report', (p) => (p.comparison.prior = null), 'Import the prior-year age analysis.', 'Prior-year comparison'],
    ['a current report in review', (p) => (p.source!.report.status = 'review_required'), "This year's age analysis still needs review.", 'Ageing & scope'],
    ['a prior report with issues', (p) => (p.comparison.prior!.report.issues = ['x']), 'The prior-year age analysis still needs review.', 'Prior-year comparison'],
    ['a payables file', (p) => (p.source!.report.side = 'payables'), 'This file is not an age analysis of customers.', 'Ageing & scope'],
    ['a prior payables file', (p) => (p.comparison.prior!.report.side = 'payables'), 'The prior file is not an age analysis of customers.', 'Prior-year comparison'],
    ['a current date off the year end', (p) => (p.source!.report.as_of = '2025-02-27'), "This year's age analysis must be dated at this year end.", 'Ageing & scope'],
    ['a prior without a date', (p) => (p.comparison.prior!.report.as_of = '2024-02-30'), 'The prior age analysis has no date.', 'Prior-year comparison'],
    ['a prior dated on the year end', (p) => (p.comparison.prior!.report.as_of = '2025-02-28'), 'The prior age analysis must be dated before this year.', 'Prior-year comparison'],
    [
      'no currency anywhere',
      (p) => {
        p.scope.currency = '';
        p.source!.report.currency = null;
        p.comparison.prior!.report.currency = null;
      },
      "Choose the currency on this year's age analysis.",
      'Ageing & scope',
    ],
    ['a current report in USD', (p) => (p.source!.report.currency = 'USD'), 'The age analysis is in USD and this paper is in ZAR.', 'Ageing & scope'],
    ['a prior balance in USD', (p) => (p.comparison.prior!.report.records[0]!.currency = 'USD'), 'A balance in the age analysis is in a different currency from the file.', 'Prior-year comparison'],
    [
      'a prior balance in USD without a file currency',
      (p) => {
        p.comparison.prior!.report.currency = null;
        p.comparison.prior!.report.records[0]!.currency = 'USD';
      },
      'A balance is in USD and this paper is in ZAR.',
      'Prior-year comparison',
    ],
    ['a tie still open', (p) => (p.scope.control = '301'), 'The age analysis does not yet equal the trial-balance control. Finish that on the first page.', 'Lead'],
    ['an unexplained reconciling amount', (p) => Object.assign(p.scope, { control: '310', reconciling: '10' }), 'Say what the reconciling items are.', 'Lead'],
    ['prepared differently without a note', (p) => (p.comparison.assumptions.preparedDifferently = true), 'Say how the prior year was prepared differently.', 'Prior-year comparison'],
    ['a negative movement threshold', (p) => (p.comparison.assumptions.movementThreshold = '-1'), 'The movement threshold must be a positive amount, or left blank.', 'Prior-year comparison'],
  ])('%s', (_, change, sentence, stage) => {
    expect(comparisonBlocker(comparable())).toBeNull();
    expect(comparisonBlocker(comparable(change))).toEqual({ sentence, stage });
    expect(comparisonRequest(comparable(change))).toEqual({ ok: false, message: sentence });
  });
});

describe('the request', () => {
  it('fills missing currencies and sends control and reconciling under the ageing sign', () => {
    const p = comparable((q) => {
      q.source!.report.net_total = '-290';
      q.source!.report.currency = undefined;
      q.scope = { ...q.scope, ageingSign: '-1', control: '300', reconciling: '10', explanation: 'Cash in transit', description: ' ', evidence: '' };
      q.comparison.prior!.report.records[0]!.currency = 'xx';
    });
    const request = comparisonRequest(p);
    expect(request.ok).toBe(true);
    const value = (request as Extract<typeof request, { ok: true }>).value;
    expect(value.current.report.currency).toBe('ZAR');
    expect([...value.current.report.records, ...value.prior.report.records].map((r) => r.currency)).toEqual(['ZAR', 'ZAR', 'ZAR', 'ZAR', 'ZAR']);
    expect(p.comparison.prior!.report.records[0]!.currency).toBe('xx');
    expect(value.options.currentScope).toMatchObject({
      control: '-300',
      reconciling: '-10',
      currency: 'ZAR',
      normalSign: '-1',
      confirmed: true,
      description: "This year's age analysis and the trial-balance control.",
      evidence: "Taken from this year's age analysis and trial balance.",
    });
    expect(value.options.assumptions).toMatchObject({
      priorSign: '-1',
      priorCurrency: 'ZAR',
      priorDate: '2024-02-29',
      priorControl: '300',
      priorReconciling: '0',
      sameEntity: true,
      comparableScope: true,
      codeNamespace: true,
      priorConfirmed: true,
      scopeReason: "Reused this year's entity, scope and account codes.",
    });
    expect(value.options).toMatchObject({ kind: 'debtors', yearEnd: '2025-02-28' });
  });
});

describe('accepting and keeping a result', () => {
  it('refuses a result for another prior file or of another shape', () => {
    for (const bad of [result({ prior_source_sha256: digest('c') }), result({ schema_version: 2 }), result({ issues: null }), 'x']) {
      expect(acceptComparison(comparable(), bad, now)).toEqual({ ok: false, message: resultMismatch });
    }
    expect(acceptComparison(comparable((p) => (p.comparison.prior = null)), result(), now)).toEqual({ ok: false, message: 'Import the prior-year age analysis.' });
  });

  it('keeps an accepted result with its basis and time, current until an input changes', () => {
    const p = prepared();
    expect(p.comparison.prepared).toMatchObject({ basis: comparisonBasis(p), preparedAt: now, currentScope: { control: '300' } });
    expect(comparisonCurrent(p)).toBe(true);
    const moved = { ...p, scope: { ...p.scope, description: 'Debtors and staff loans' } };
    expect(comparisonCurrent(moved)).toBe(false);
    expect(comparisonCurrent({ ...moved, scope: p.scope })).toBe(true);
  });

  it('archives a prepared comparison with its reviews when the movement threshold changes, and only then', () => {
    const p = withReview(prepared(), review('same_party', 'Letter'));
    expect(changeAssumptions(p, { movementThreshold: '1000' }, later)).toBe(p);
    const changed = changeAssumptions(p, { movementThreshold: '500' }, later);
    expect(changed.comparison.prepared).toBeNull();
    expect(changed.comparison.reviews).toEqual({});
    expect(changed.comparison.assumptions.movementThreshold).toBe('500');
    const archived = changed.comparison.archives.at(-1)!;
    expect(archived).toMatchObject({ reason: 'Comparison assumptions changed', archivedAt: later, reviews: { 'account:A': { identity: 'same_party' } } });
    expect(archived.prepared?.preparedAt).toBe(now);
  });

  it('names the prepared-differently note as the scope reason, and restores the reused reason when it is turned off', () => {
    const on = changeAssumptions(comparable(), { preparedDifferently: true, preparedDifferentlyNote: 'Prior year used a new ledger.' }, now);
    expect(on.comparison.assumptions.scopeReason).toBe('Prior year used a new ledger.');
    const off = changeAssumptions(on, { preparedDifferently: false }, later);
    expect(off.comparison.assumptions).toMatchObject({ preparedDifferentlyNote: '', scopeReason: "Reused this year's entity, scope and account codes." });
  });

  it('archives the work on a new prior file and defaults the assumptions for it', () => {
    const p = prepared();
    const set = setPriorSource(p, priorSource({ net_total: '310.5' }), later);
    expect(set.ok).toBe(true);
    const next = (set as Extract<typeof set, { ok: true }>).paper;
    expect(next.comparison.archives.at(-1)).toMatchObject({ reason: 'Prior ageing replaced', prior: { sha256: digest('b') } });
    expect(next.comparison.prepared).toBeNull();
    expect(next.comparison.assumptions).toMatchObject({ priorControl: '310.5', priorConfirmed: true, movementThreshold: '1000', priorScope: 'Debtors' });
    expect(next.comparison.archives.length).toBe(p.comparison.archives.length + 1);
  });

  it('refreshes the derived assumptions and leaves a typed one alone', () => {
    const p = comparable((q) => Object.assign(q.comparison.assumptions, { sameEntity: false, movementThreshold: '', priorScope: 'Typed' }));
    const refreshed = refreshAssumptions(p, now);
    expect(refreshed.comparison.assumptions).toMatchObject({ sameEntity: true, movementThreshold: '1000', priorScope: 'Typed' });
    expect(refreshAssumptions(refreshed, later)).toBe(refreshed);
  });

  it('shows the threshold in the Big movements explanation', () => {
    expect(bigMovementsExplanation(comparable())).toBe("These balances moved by at least 1000. A balance already in this year's test is named here and is not tested a second time.");
    expect(bigMovementsExplanation(comparable((p) => Object.assign(p, { material: '' })))).toMatch(/at least 1000\./);
  });
});

describe('rows', () => {
  it('holds an exact match with a blank prior name for identity review until the same party is evidenced', () => {
    const [a, b, c, u] = comparisonRows(prepared(), false);
    expect(a).toMatchObject({ id: 'account:A', category: 'Identity review', movement: null, lookAt: [], name: 'Acme', current: '150', prior: '100', currency: 'ZAR' });
    expect(a!.flags).toEqual(['movement_at_or_above_review_threshold', 'party_name_missing_verify_identity']);
    expect(b).toMatchObject({ category: 'Absent from current report', lookAt: ['Gone'], ageShift: 'There is no current balance to compare.', sourceOutcome: 'absent_from_current_report' });
    expect(c).toMatchObject({ category: 'New to current report', lookAt: ['New'], ageShift: 'There is no prior balance to compare.', priorRecords: [] });
    expect(u).toEqual({
      id: 'unresolved:current:["c9"]',
      code: 'No code',
      name: 'Current unresolved: Loose',
      category: 'Unresolved',
      current: null,
      prior: null,
      movement: null,
      currency: 'unknown',
      flags: ['current_source_unresolved', 'missing_account_code'],
      currentRecords: ['c9'],
      priorRecords: [],
      sourceOutcome: 'unresolved_source_records',
      ageShift: '',
      lookAt: [],
      inCurrentTest: false,
    });
    expect(comparisonRows(withReview(prepared(), review('same_party', '  ')), false)[0]!.category).toBe('Identity review');
    expect(comparisonRows(withReview(prepared(), review('same_party', 'Letter')), false)[0]).toMatchObject({ category: 'Matched code', movement: '50', lookAt: ['Big movements'] });
  });

  it('makes a row marked different party a reused code without movement or groups', () => {
    const a = comparisonRows(withReview(prepared(), review('different_party', '')), false)[0]!;
    expect(a).toMatchObject({ category: 'Reused code', movement: null, lookAt: [] });
    expect(a.flags).toContain('reviewer_identified_different_party_or_reused_code');
  });

  it('shows an out-of-date result only when asked, flagged and without movements', () => {
    const p = withReview(prepared(), review('same_party', 'Letter'));
    const moved = { ...p, scope: { ...p.scope, evidence: 'TB v2' } };
    expect(comparisonRows(moved, false)).toEqual([]);
    const [a] = comparisonRows(moved, true);
    expect(a).toMatchObject({ category: 'Matched code', movement: null, lookAt: [] });
    expect(a!.flags).toContain('comparison_stale_not_current_evidence');
    expect(comparisonRows(comparable(), true)).toEqual([]);
  });

  it('writes the age shift of a published long-balance change', () => {
    const shifted = (change: unknown) => {
      const accepted = acceptComparison(comparable(), result({ accounts: [{ ...exactA, prior: { ...exactA.prior, name: 'Acme' }, published_long_balance_change: change }] }), now);
      return comparisonRows((accepted as Extract<typeof accepted, { ok: true }>).paper, false)[0]!.ageShift;
    };
    expect(shifted({ positive: '20', credit: '-5', note: ' Compares classified amounts. ' })).toBe('Long outstanding positive 20; credit -5. Compares classified amounts.');
    expect(shifted({ positive: '20' })).toBe('Long outstanding positive 20; credit 0. This compares classified amounts; it does not prove the same invoices remained unpaid.');
  });
});

describe('change and percentage', () => {
  it.each<[string | null, string | null, string | null, string]>([
    ['150', '100', '50', '50.00%'],
    ['-20', '100', '-120', 'sign flip'],
    [null, '80', '-80', '-100.00%'],
    ['100', '300', '-200', '-66.66%'],
    ['100', '0', '100', 'new'],
    ['100', null, '100', 'new'],
    [null, null, null, ''],
    ['0', '100', '-100', '-100.00%'],
    ['100.00', '100', '0', '0.00%'],
    ['-150', '-100', '-50', '50.00%'],
    ['100.005', '300', '-199.995', '-66.66%'],
  ])('current %s against prior %s', (current, prior, change, percent) => {
    expect(changeAndPercent(current, prior)).toEqual({ change, percent });
  });

  it('totals the two reports', () => {
    expect(comparisonTotals(comparable())).toEqual({ prior: '300', current: '300', movement: '0' });
    expect(comparisonTotals(comparable((p) => (p.comparison.prior!.report.net_total = 'n/a')))).toBeNull();
  });
});
