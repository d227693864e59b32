import { describe, expect, it } from 'vitest';

import type { AgeingRecord, TradePaper } from './document';
import { newPartyWork } from './document';
import {
  confirmSelection,
  drawReadiness,
  drawRequest,
  drawnIds,
  namedIds,
  partyInTest,
  recordDraw,
  recordNamedChoice,
  routeCounts,
  routeSummary,
  sampleDecided,
  selectionBasis,
  selectionConfirmed,
  selectionCurrent,
  tradeParties,
} from './sampleSelection';
import { paper, report, source } from './tradeFixture.test-support';

const now = '2025-04-01T08:00:00.000Z';
const later = '2025-04-02T09:30:00.000Z';

let n = 0;
function row(accountId: string | null, total: unknown, more: Partial<AgeingRecord> = {}): AgeingRecord {
  n += 1;
  return { id: `t${n}`, kind: 'transaction', row: n, account_id: accountId, name: `Party ${accountId}`, total, buckets: {}, age_analysis: { threshold_met: false, uncertain_bucket_count: 0 }, ...more };
}

/** A debtors paper ready for a draw, over the given records (net total is their sum as typed in `net`). */
function ready(records: AgeingRecord[], net: string, change: (p: TradePaper) => void = () => {}): TradePaper {
  return paper('debtors', (p) => {
    p.source = source(report(records, { side: 'receivables', as_of: '2025-02-28', currency: 'ZAR', net_total: net, analysis_threshold: { days: 90 } }));
    p.scope = { ...p.scope, description: 'Debtors ledger', evidence: 'TB 2025', confirmed: true, control: net, reconciling: '0', ageingSign: '1', currency: 'ZAR' };
    p.material = '1000';
    p.specificMateriality = '500';
    p.longDays = 90;
    p.judgements = [{ assertion: 'existence_and_occurrence', rmm: 'medium', assuranceObtained: 'none' }];
    p.seed = 'ab'.repeat(32);
    change(p);
  });
}

const mixed = () => [
  row('A', '100.00'),
  row('B', '250.50'),
  row('C', '1500.00'),
  row('D', '0.00'),
  row('E', '40', { age_analysis: { threshold_met: true } }),
  row('F', 'n/a'),
];
const drawOf = (...ids: string[]) => ({ plan: { sampleSize: ids.length }, selection: { selectedUnitIds: ids } });
const started = (p: TradePaper, id: string): TradePaper => ({ ...p, work: { ...p.work, [id]: { ...newPartyWork(), impairment: 'Letter sent' } } });

describe('parties and their marks', () => {
  it('groups records by account code and sums exact totals', () => {
    const p = ready([row('A', '10.25'), row('B', '5'), row('A', '4.75')], '20');
    const parties = tradeParties(p);
    expect(parties.map((x) => [x.id, x.code, x.total, x.rows.length])).toEqual([
      ['account:A', 'A', '15', 2],
      ['account:B', 'B', '5', 1],
    ]);
    expect(parties[0]!.flags).toEqual([]);
  });

  it.each<[string, AgeingRecord[], (p: TradePaper) => void, string[]]>([
    ['a second record of kind party_summary', [row('A', '10'), row('A', '5', { kind: 'party_summary' })], () => {}, ['Identity / amount review']],
    ['a name that differs', [row('A', '10'), row('A', '5', { name: 'Other' })], () => {}, ['Identity / amount review']],
    ['a blank name', [row('A', '10', { name: ' ' })], () => {}, ['Identity / amount review']],
    ['a currency that differs from the paper', [row('A', '10', { currency: 'USD' })], () => {}, ['Identity / amount review']],
    ['no account code', [row(null, '10')], () => {}, ['Identity / amount review']],
    ['a total that is not exact', [row('A', '1.234')], () => {}, ['Identity / amount review']],
    ['a total equal to material', [row('A', '1000.00')], () => {}, ['Material']],
    ['a credit equal to material', [row('A', '-1000')], () => {}, ['Material', 'Opposite sign']],
    ['a total just below material', [row('A', '999.99')], () => {}, []],
    ['a positive total under ageing sign -1', [row('A', '10')], (p) => (p.scope.ageingSign = '-1'), ['Opposite sign']],
    ['threshold met', [row('A', '10', { age_analysis: { threshold_met: true } })], () => {}, ['Long outstanding']],
    ['threshold null', [row('A', '10', { age_analysis: { threshold_met: null } })], () => {}, ['Age uncertainty']],
    ['no age analysis', [row('A', '10', { age_analysis: undefined })], () => {}, ['Age uncertainty']],
    ['an uncertain bucket', [row('A', '10', { age_analysis: { threshold_met: false, uncertain_bucket_count: 1 } })], () => {}, ['Age uncertainty']],
    ['related "yes"', [row('A', '10')], (p) => (p.work['account:A'] = { ...newPartyWork(), related: 'yes' }), ['Related party']],
    ['a zero total over exact rows', [row('A', '5'), row('A', '-5')], () => {}, ['Zero balance']],
  ])('%s', (_, records, change, flags) => {
    expect(tradeParties(ready(records, '0', change))[0]!.flags).toEqual(flags);
  });

  it('leaves the total empty when a row is not exact, and names an unresolved party by its record', () => {
    const [a, u] = tradeParties(ready([row('A', '10'), row('A', ''), row('', '3', { id: 'x9' })], '0'));
    expect(a!.total).toBe('');
    expect(u!.id).toBe('unresolved:x9');
  });

  it('routes a mixed paper and sums it up in a sentence', () => {
    const p = recordDraw(ready(mixed(), '1890.50'), drawOf('account:B'), now);
    expect(routeCounts(p)).toEqual({
      'Directed review': 2,
      'Review required': 1,
      'MUS selected': 1,
      'Judgement selected': 0,
      'MUS not selected': 1,
      'Zero balance': 1,
    });
    expect(routeSummary(routeCounts(p))).toBe(
      'Items you must test (negative, long outstanding, material, related party): 2; Items you chose: 0; Items drawn at random: 1; Not drawn: 1; Zero balances: 1; Needs a decision before it can be tested: 1',
    );
    expect(['C', 'E', 'B', 'A', 'D'].map((c) => partyInTest(p, c))).toEqual([true, true, true, false, false]);
  });
});

describe('the basis of a selection', () => {
  it('sorts the related triples as comma-joined texts and orders keys by code units', () => {
    const p = ready([row('A', '10')], '10', (q) => {
      q.work = {
        'account:b': { ...newPartyWork(), related: 'no', relatedReason: 'x' },
        'account:B': { ...newPartyWork(), related: 'yes', relatedReason: '' },
        'account:A,1': { ...newPartyWork(), related: 'no', relatedReason: '' },
        'account:A': { ...newPartyWork(), related: 'unknown', relatedReason: 'asked' },
        'account:Z': newPartyWork(),
      };
    });
    const basis = JSON.parse(selectionBasis(p)) as { related: string[][] };
    expect(basis.related).toEqual([
      ['account:A,1', 'no', ''],
      ['account:A', 'unknown', 'asked'],
      ['account:B', 'yes', ''],
      ['account:b', 'no', 'x'],
    ]);
    expect(selectionBasis(p).startsWith('{"judgements":')).toBe(true);
  });

  it('takes the control from the lead and includes the lead only when present', () => {
    const p = ready([row('A', '10')], '10');
    expect(JSON.parse(selectionBasis(p))).not.toHaveProperty('tbLead');
    expect((JSON.parse(selectionBasis(p)) as { scope: { control: string } }).scope.control).toBe('10');
  });
});

describe('recording a selection', () => {
  it('stops a draw being current when a party is ticked related, and restores it when the tick is undone', () => {
    const drawn = recordDraw(ready(mixed(), '1890.50'), drawOf('account:A'), now);
    expect(drawnIds(drawn)).toEqual(['account:A']);
    const ticked = { ...drawn, work: { 'account:B': { ...newPartyWork(), related: 'yes' } } };
    expect(selectionCurrent(ticked)).toBe(false);
    expect(drawnIds(ticked)).toEqual([]);
    expect(routeCounts(ticked)['MUS selected']).toBe(0);
    expect(selectionCurrent({ ...ticked, work: {} })).toBe(true);
  });

  it('keeps one selection when the same draw is recorded twice', () => {
    const once = recordDraw(ready(mixed(), '1890.50'), drawOf('account:A'), now);
    const twice = recordDraw(once, drawOf('account:A'), later);
    expect(twice.selection).toEqual(once.selection);
    expect(twice.selection!.superseded).toBeUndefined();
  });

  it('lists the drawn parties already worked on when a different draw replaces the recorded one', () => {
    let p = recordDraw(ready(mixed(), '1890.50'), drawOf('account:A', 'account:B'), now);
    p = confirmSelection(p, now);
    expect(selectionConfirmed(p)).toBe(true);
    p = started(p, 'account:A');
    p = { ...p, seed: 'cd'.repeat(32), work: { ...p.work, 'account:B': newPartyWork() } };
    const redrawn = recordDraw(p, drawOf('account:B'), later);
    expect(redrawn.selection!.confirmed).toBe(false);
    expect(redrawn.selection!.superseded).toEqual([
      { basis: p.selection!.basis, result: drawOf('account:A', 'account:B'), seed: 'ab'.repeat(32), replacedAt: later, startedUnitIds: ['account:A'] },
    ]);
    expect(drawnIds(redrawn)).toEqual(['account:B']);
  });

  it.each([
    ['only directed parties', ['account:C', 'account:E'], 'Because', 'Choose at least one remaining balance.'],
    ['unknown ids', ['account:Q'], 'Because', 'Choose at least one remaining balance.'],
    ['a blank reason', ['account:A'], '  ', 'Write why these balances were chosen.'],
  ])('refuses a named choice of %s', (_, ids, reason, message) => {
    expect(recordNamedChoice(ready(mixed(), '1890.50'), ids, reason, now)).toEqual({ ok: false, message });
  });

  it('records a named choice of the eligible ids given, once each, with the reason trimmed', () => {
    const chosen = recordNamedChoice(ready(mixed(), '1890.50'), ['account:A', 'account:C', 'account:A'], '  Largest unsampled ', now);
    expect(chosen.ok).toBe(true);
    const chosenPaper = (chosen as Extract<typeof chosen, { ok: true }>).paper;
    expect(chosenPaper.selection).toMatchObject({
      result: { plan: { method: 'named selection' }, selection: { selectedUnitIds: [] } },
      judgement: { ids: ['account:A'], reason: 'Largest unsampled' },
    });
    expect(namedIds(chosenPaper)).toEqual(['account:A']);
    expect(routeCounts(chosenPaper)['Judgement selected']).toBe(1);
    expect(sampleDecided(chosenPaper)).toBe(true);
  });

  it.each<[string, () => TradePaper, boolean]>([
    ['nothing eligible', () => ready([row('C', '1500'), row('D', '0')], '1500'), true],
    ['no selection', () => ready(mixed(), '1890.50'), false],
    ['a stale selection', () => ({ ...recordDraw(ready(mixed(), '1890.50'), drawOf('account:A'), now), material: '900' }), false],
    ['a draw selecting nothing', () => recordDraw(ready(mixed(), '1890.50'), drawOf(), now), false],
    ['a draw selecting a party', () => recordDraw(ready(mixed(), '1890.50'), drawOf('account:A'), now), true],
    ['a confirmation without a draw', () => confirmSelection(ready(mixed(), '1890.50'), now), false],
  ])('sample decided with %s', (_, make, decided) => {
    expect(sampleDecided(make())).toBe(decided);
  });
});

describe('readiness and the draw request', () => {
  const fine = () => ready([row('A', '100'), row('B', '-20.5', { age_analysis: { threshold_met: false } }), row('C', '200')], '279.50');
  const fail: [string, (p: TradePaper) => void][] = [
    ['The ageing reader requires review.', (p) => (p.source!.report.issues = ['x'])],
    ['Confirm the report side through the reader.', (p) => (p.source!.report.side = 'payables')],
    ['Ageing as-at date must agree to this paper’s year end.', (p) => (p.source!.report.as_of = '2025-02-27')],
    ['Confirm the currency and match the control-balance currency.', (p) => (p.scope.currency = 'USD')],
    ['Document and confirm the ageing/control scope with evidence.', (p) => (p.scope.evidence = ' ')],
    ['Ageing plus signed reconciling items must equal the control balance exactly.', (p) => (p.scope.control = '279.51')],
    ['Explain the reconciling amount.', (p) => Object.assign(p.scope, { reconciling: '1', control: '280.50' })],
    ['Enter positive material and specific-materiality thresholds.', (p) => (p.specificMateriality = '')],
    ['Re-import the ageing with the selected long-outstanding threshold.', (p) => (p.longDays = 60)],
    ['Select assertions and assess RMM and assurance explicitly.', (p) => (p.judgements[0]!.rmm = 'unknown')],
    ['Generate a reproducible sampling seed.', (p) => (p.seed = 'AB'.repeat(32))],
  ];

  it.each(fail)('%s', (message, change) => {
    const p = fine();
    expect(drawReadiness(p)).toEqual([]);
    change(p);
    expect(drawReadiness(p)).toEqual([message]);
  });

  it('lists the messages in order and joins them with single spaces in a refusal', () => {
    const p = fine();
    p.seed = '';
    p.source!.report.status = 'review_required';
    expect(drawRequest(p)).toEqual({ ok: false, message: 'The ageing reader requires review. Generate a reproducible sampling seed.' });
    expect(drawReadiness(paper()).length).toBe(10);
  });

  it('sends the eligible parties with absolute totals', () => {
    // B is a credit on a debtors paper, so it is directed; a credit under sign -1 is eligible.
    const p = fine();
    expect(drawRequest(p)).toEqual({
      ok: true,
      value: {
        units: [
          { unitId: 'account:A', amount: '100' },
          { unitId: 'account:C', amount: '200' },
        ],
        seed: 'ab'.repeat(32),
        specificMateriality: '500',
        judgements: p.judgements,
      },
    });
    const credits = ready([row('A', '-100'), row('C', '-20.05')], '-120.05', (q) => {
      q.scope.ageingSign = '-1';
      q.scope.control = '120.05';
    });
    expect(drawRequest(credits)).toMatchObject({ ok: true, value: { units: [{ unitId: 'account:A', amount: '100' }, { unitId: 'account:C', amount: '20.05' }] } });
  });

  it('refuses when no residual balance remains', () => {
    expect(drawRequest(ready([row('C', '1500'), row('D', '0')], '1500'))).toEqual({
      ok: false,
      message: 'No eligible residual balances remain. Review the directed groups.',
    });
  });
});
