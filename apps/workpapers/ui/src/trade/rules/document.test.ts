import { describe, expect, it } from 'vitest';

import { ageingBuckets, recastAgeing, writeRecast } from './ageing';
import { checkTradePaperComplete } from './completion';
import { archiveComparison, checkShape, newPartyWork, newTradePaper, openTradePaper, replaceTradeSource, type TradePaper } from './document';
import { ageingTie, daysBlankReason, leadDifferences, selectedAccounts, settledShare, statementDifference, stillOpen, tradeDays } from './tieOut';
import { digest, paper, partyRow, report, source, tbSource } from './tradeFixture.test-support';

type Doc = Record<string, any>;

const asJson = (p: TradePaper): Doc => JSON.parse(JSON.stringify(p));
const changed = (change: (d: Doc) => void): Doc => {
  const d = asJson(paper());
  change(d);
  return d;
};
const opened = (d: unknown) => openTradePaper(d, 'debtors', 'Acme Trading', '2025-02-28');
const message = (d: unknown) => {
  const r = opened(d);
  return r.ok ? 'opened' : r.message;
};

const preparedResult = (over: Doc = {}) => ({
  basis: '{}',
  preparedAt: '2026-01-01T00:00:00Z',
  currentScope: newTradePaper('debtors', 'x', '2025-02-28').scope,
  result: {
    schema_version: 1,
    status: 'comparison_prepared',
    current_source_sha256: digest('a'),
    prior_source_sha256: digest('b'),
    accounts: [],
    issues: [],
    unresolved_current: [],
    unresolved_prior: [],
    ...over,
  },
});

describe('opening a trade paper', () => {
  it('opens a new paper as it stands', () => {
    const p = paper();
    expect(opened(asJson(p))).toEqual({ ok: true, paper: p });
  });

  it('migrates a first-version paper without a comparison and refuses one that has any', () => {
    const v1 = changed((d) => {
      d.schema = 'ledvik.tradePaper.v1';
      delete d.comparison;
    });
    const r = opened(v1);
    expect(r.ok && r.paper.schema).toBe('ledvik.tradePaper.v2');
    expect(r.ok && r.paper.comparison).toEqual(paper().comparison);
    for (const comparison of [null, {}]) {
      expect(message({ ...v1, comparison })).toBe('Legacy paper contains unrecognised comparison data; existing work is unchanged.');
    }
  });

  it('fills a party record saved without its further settlements, and a group procedure without its response', () => {
    const d = changed((x) => {
      const work = newPartyWork() as Doc;
      delete work.settlement.more;
      delete work.settlement.cutoff;
      x.work['account:1100'] = work;
      delete x.comparison.groupProcedures.Gone.response;
      delete x.comparison.assumptions.priorSign;
    });
    const r = opened(d);
    expect(r.ok).toBe(true);
    if (!r.ok) return;
    expect(r.paper.work['account:1100']!.settlement.more).toEqual([]);
    expect(r.paper.work['account:1100']!.settlement.cutoff).toBe('');
    expect(r.paper.comparison.groupProcedures.Gone.response.status).toBe('not_started');
    expect(r.paper.comparison.assumptions.priorSign).toBe('');
    expect(d.work['account:1100'].settlement.more).toBeUndefined();
  });

  const identity = 'Wrong paper type, client, year or unsupported schema. Existing work is unchanged.';
  const cases: [string, (d: Doc) => void, string][] = [
    ['longDays as text', (d) => (d.longDays = '90'), 'Invalid paper field at paper.longDays.'],
    ['liabilities without sourceBytes', (d) => delete d.liabilities.sourceBytes, 'Incomplete paper at paper.liabilities.sourceBytes.'],
    ['work record with a text settlement', (d) => (d.work.x = { ...newPartyWork(), settlement: 'paid' }), 'Incomplete paper at work.settlement.'],
    ['year end that is no day', (d) => (d.yearEnd = '2025-02-29'), identity],
    ['client of spaces', (d) => (d.client = '   '), identity],
    ['schema v3', (d) => (d.schema = 'ledvik.tradePaper.v3'), identity],
    ['another kind', (d) => (d.kind = 'creditors'), identity],
    [
      'payment of 0',
      (d) =>
        d.liabilities.rows.push({
          id: 'payment:1',
          date: '2025-03-10',
          supplier: 'S',
          amount: '0',
          reference: '',
          selected: false,
          servicePeriod: '',
          recordedAtYearEnd: 'unknown',
          liability: '',
          response: { status: 'not_started', evidence: '', finding: '' },
        }),
      'Invalid retained payment.',
    ],
    ['repeated record id', (d) => (d.source = source(report([{ ...partyRow({}, '1'), id: 'x' }, { ...partyRow({}, '2'), id: 'x' }]))), 'Invalid retained source row.'],
    ['record without buckets', (d) => (d.source = source(report([{ id: 'x', kind: 'transaction', row: 1 } as never]))), 'Invalid retained source row.'],
    ['source digest in capitals', (d) => (d.source = source(report([]), 'A'.repeat(64))), 'Incomplete source evidence.'],
    [
      'parser evidence of another file',
      (d) => (d.source = source(report([], { source_sha256: digest('b') }))),
      'Source identity and parser evidence disagree.',
    ],
    ['prepared result of schema version 2', (d) => (d.comparison.prepared = preparedResult({ schema_version: 2 })), 'Invalid comparison provenance or state.'],
    ['prepared result without accounts', (d) => (d.comparison.prepared = preparedResult({ accounts: null })), 'Invalid retained comparison result.'],
    [
      'repeated comparison account',
      (d) => {
        const a = { account_id: 'C1', flags: [], match_status: 'exact_code_match', movement: null, current: null, prior: null };
        d.comparison.prepared = preparedResult({ accounts: [a, a] });
      },
      'Duplicate retained comparison account.',
    ],
    ['prior sign 2', (d) => (d.comparison.assumptions.priorSign = '2'), 'Invalid prior sign.'],
    ['review of no identity', (d) => (d.comparison.reviews.a = { identity: 'maybe', identityEvidence: '', response: {} }), 'Invalid comparison identity review.'],
    ['missing group procedure', (d) => delete d.comparison.groupProcedures['Sign flips'], 'Incomplete paper at paper.comparison.groupProcedures.Sign flips.'],
    ['group procedure of no status', (d) => (d.comparison.groupProcedures.New.response.status = 'open'), 'Invalid comparison procedure status.'],
    ['days basis monthly', (d) => (d.days.basis = 'monthly'), 'Invalid balance or days basis.'],
    ['lead status done', (d) => (d.lead.casts.status = 'done'), 'Invalid procedure response.'],
    ['judgement without a reason', (d) => (d.selection = { basis: '', result: {}, judgement: { ids: ['a'], reason: ' ' } }), 'Invalid named selection.'],
    ['history entry without work', (d) => d.history.push({ ...asJson(paper()), source: source(), work: null }), 'Incomplete archived work.'],
    ['lead for another year end', (d) => (d.tbLead = { source: tbSource([['1100', 'Debtors', '10', '']], '2024-02-29'), accounts: ['1100'], sign: '1' }), 'Incomplete paper: use the retained backup.'],
  ];
  it.each(cases)('refuses %s', (_name, change, expected) => {
    expect(message(changed(change))).toBe(expected);
  });

  it('reads the bytes of sources saved as lists of numbers as base64, and refuses a list that is not of bytes', () => {
    const listed = { ...source(), bytes: [80, 75, 3, 4] };
    const withArchive = paper('debtors', (p) => {
      p.source = source();
      p.comparison.prior = source();
      p.comparison = archiveComparison(p, 'Prior ageing replaced', true, '2026-01-01T00:00:00Z');
    });
    const d = asJson(withArchive);
    d.source = listed;
    d.history = [{ ...asJson(paper()), source: listed }];
    d.comparison.prior = listed;
    d.comparison.archives[0].current = listed;
    d.comparison.archives[0].prior = listed;
    const r = opened(d);
    expect(r.ok ? '' : r.message).toBe('');
    if (!r.ok) return;
    expect(r.paper.source).toEqual(source());
    expect(r.paper.history[0]!.source).toEqual(source());
    expect(r.paper.comparison.prior).toEqual(source());
    expect(r.paper.comparison.archives[0]!.current).toEqual(source());
    expect(r.paper.comparison.archives[0]!.prior).toEqual(source());
    // What was read is not changed.
    expect((d.source as { bytes: unknown }).bytes).toEqual([80, 75, 3, 4]);
    for (const bytes of [[80, 256], [80, 1.5], ['80'], 'UEsDBA', 'UEsD BA=']) {
      expect(message(changed((x) => (x.source = { ...source(), bytes })))).toBe('Incomplete source evidence.');
    }
  });

  it("reads the payments file's bytes saved as a list of numbers as base64, in the paper and its history, and refuses what is no bytes", () => {
    const d = asJson(paper());
    d.liabilities.sourceBytes = [80, 75, 3, 4];
    d.history = [{ ...asJson(paper()), source: source(), liabilities: { ...asJson(paper()).liabilities, sourceBytes: [1, 2, 3] } }];
    const r = opened(d);
    expect(r.ok ? '' : r.message).toBe('');
    if (!r.ok) return;
    expect(r.paper.liabilities.sourceBytes).toBe('UEsDBA==');
    expect(r.paper.history[0]!.liabilities.sourceBytes).toBe('AQID');
    expect(d.liabilities.sourceBytes).toEqual([80, 75, 3, 4]);
    expect(opened({ ...d, liabilities: { ...d.liabilities, sourceBytes: 'UEsDBA==' } }).ok).toBe(true);
    for (const bytes of [[80, 256], 'UEsDBA', 7]) {
      expect(message(changed((x) => (x.liabilities.sourceBytes = bytes)))).toBe('Invalid paper field at paper.liabilities.sourceBytes.');
    }
  });

  it('compares client and year end only when given', () => {
    const d = asJson(paper());
    expect(openTradePaper(d, 'debtors').ok).toBe(true);
    expect(message({ ...d, client: 'Other' })).toBe(identity);
    expect(openTradePaper({ ...d, client: 'Other' }, 'debtors').ok).toBe(true);
  });

  it('walks the template generically and leaves keys it does not have unchecked', () => {
    const template = { a: '', b: [], c: { d: 0, e: null } };
    expect(checkShape(template, { a: 'x', b: [], c: { d: 1, e: 'any' }, extra: 1 }, 'paper')).toBeNull();
    expect(checkShape(template, { a: 'x', b: {}, c: {} }, 'paper')).toBe('Incomplete paper at paper.b.');
    expect(checkShape(template, { a: 'x', b: [], c: [] }, 'paper')).toBe('Incomplete paper at paper.c.');
    expect(checkShape(template, { a: 'x', b: [], c: { d: '1' } }, 'paper')).toBe('Invalid paper field at paper.c.d.');
  });
});

describe('replacing the age analysis', () => {
  const first = source(report([partyRow({ A: '100' }, '100')]), digest('1'));
  const second = source(report([partyRow({ A: '50' }, '50')], { currency: 'ZAR' }), digest('2'));
  const third = source(report([partyRow({ A: '70' }, '70')]), digest('3'));
  const replace = (p: TradePaper, s = first) => {
    const r = replaceTradeSource(p, s, '2026-01-02T00:00:00Z');
    if (!r.ok) throw new Error(r.message);
    return r.paper;
  };

  it('archives each earlier state in history, older first', () => {
    const p = replace(replace(replace(paper()), second), third);
    expect(p.history.map((h) => h.source?.sha256)).toEqual([digest('1'), digest('2')]);
    expect(p.history.every((h) => !('history' in h))).toBe(true);
    expect(p.source?.sha256).toBe(digest('3'));
  });

  it('starts again the work that rested on the old analysis, and keeps the lead', () => {
    const lead = { source: tbSource([['1100', 'Debtors', '100', '']]), accounts: ['1100'], sign: '1' };
    const before = paper('debtors', (p) => {
      p.source = first;
      p.tbLead = lead;
      p.scope.confirmed = true;
      for (const key of ['casts', 'ageing', 'conclusion', 'prior'] as const) p.lead[key] = { status: 'completed', evidence: 'e', finding: 'f' };
      p.selection = { basis: 'b', result: { plan: {}, selection: { selectedUnitIds: [] } } };
      p.work['account:1100'] = newPartyWork();
    });
    const p = replace(before, source(report([partyRow({ A: '50' }, '51')]), digest('2')));
    expect([p.lead.casts.status, p.lead.ageing.status, p.lead.conclusion.status, p.lead.prior.status]).toEqual(['in_progress', 'in_progress', 'in_progress', 'completed']);
    expect(p.selection).toBeNull();
    expect(p.work).toEqual({});
    expect(p.tbLead).toEqual(lead);
    expect(p.scope.confirmed).toBe(false);
    expect(p.history[0]!.work['account:1100']).toBeDefined();
  });

  it('archives a comparison that holds only a prior file, and clears its assumptions of sameness', () => {
    const before = paper('debtors', (p) => {
      p.source = first;
      p.comparison.prior = source(report([]), digest('9'));
      p.comparison.assumptions.sameEntity = true;
      p.comparison.assumptions.priorDate = '2024-02-29';
    });
    const p = replace(before, second);
    expect(p.comparison.archives).toHaveLength(1);
    expect(p.comparison.archives[0]).toMatchObject({ reason: 'Current ageing replaced', archivedAt: '2026-01-02T00:00:00Z', current: first });
    expect(p.comparison.prior?.sha256).toBe(digest('9'));
    expect(p.comparison.assumptions.sameEntity).toBe(false);
    expect(p.comparison.assumptions.priorDate).toBe('2024-02-29');
    expect(replace(paper(), second).comparison.archives).toEqual([]);
  });

  it('grows by one archive of the comparison alone at each re-import, the held sources shared, not copied', () => {
    const heldSource = (c: string) => ({ ...source(report([partyRow({ A: '1' }, '1')]), digest(c)), bytes: `held:${c.repeat(64)}` });
    const prior = heldSource('9');
    let p = paper('debtors', (x) => {
      x.source = heldSource('1');
      x.comparison.prior = prior;
    });
    const imports = ['2', '3', '4', '5', '6', '7', '8'];
    for (const c of imports) p = replace(p, heldSource(c));
    // One archive per re-import, in order, none holding the archives before it.
    expect(p.comparison.archives.map((a) => a.current?.sha256)).toEqual(['1', ...imports.slice(0, -1)].map(digest));
    expect(p.comparison.archives.every((a) => a.archives.length === 0)).toBe(true);
    expect(p.history.map((h) => h.comparison.archives.length)).toEqual([0, 1, 2, 3, 4, 5, 6]);
    // The prior file is the one object wherever it stands, and so is each archived analysis.
    expect(p.history.every((h) => h.comparison.prior === prior)).toBe(true);
    expect(p.comparison.archives.every((a) => a.prior === prior)).toBe(true);
    p.history.forEach((h, i) => expect(p.comparison.archives[i]!.current).toBe(h.source));
    // What goes to the program grows with the re-imports, not twice over at each.
    const sent = (q: TradePaper) => JSON.stringify(q).length;
    const once = replace(p, heldSource('a'));
    expect(sent(replace(once, heldSource('b'))) - sent(once)).toBeLessThan(2 * (sent(once) - sent(p)));
  });

  it('keeps a comparison holding only a prior file when that alone is not reason enough', () => {
    const p = paper('debtors', (x) => (x.comparison.prior = source(report([]), digest('9'))));
    expect(archiveComparison(p, 'Assumptions changed', false, 'T').archives).toEqual([]);
    expect(archiveComparison(p, 'Assumptions changed', true, 'T').archives).toHaveLength(1);
  });

  it('sets the ageing sign and takes the report currency only when the scope has none', () => {
    const p = replace(paper(), second);
    expect(p.scope.ageingSign).toBe('1');
    expect(p.scope.currency).toBe('ZAR');
    const kept = replace(paper('debtors', (x) => ((x.scope.ageingSign = '-1'), (x.scope.currency = 'usd'))), second);
    expect([kept.scope.ageingSign, kept.scope.currency]).toEqual(['-1', 'usd']);
  });

  it('writes the new recast into the casts procedure and refuses a source that is not sound', () => {
    const p = replace(paper(), second);
    expect(p.lead.casts.evidence.startsWith('Recast performed.')).toBe(true);
    expect(p.lead.casts.finding).toBe(recastAgeing(second.report).headline);
    expect(replaceTradeSource(paper(), { ...second, bytes: 'UEsDBA' })).toEqual({ ok: false, message: 'Incomplete source evidence.' });
  });

  it('gives a paper that opens again', () => {
    const p = replace(replace(paper(), first), second);
    expect(opened(JSON.parse(JSON.stringify(p))).ok).toBe(true);
  });
});

describe('opening a damaged paper', () => {
  // A paper with every kind of record in it: each member in turn is removed
  // or replaced by a value of another kind, and the opening must answer with
  // a paper or a message, never fail on its own.
  const full = (): Doc => {
    const p = paper('creditors', (x) => {
      x.source = source(report([partyRow({ A: '1' }, '1', { age_analysis: { threshold_met: false } })]));
      x.work['account:1'] = newPartyWork();
      x.work['account:1']!.settlement.more = [{ id: 'm', date: '2025-03-01', amount: '1' }];
      x.liabilities.rows = [
        {
          id: 'payment:1',
          date: '2025-03-10',
          supplier: 'S',
          amount: '5',
          reference: '',
          selected: true,
          servicePeriod: '',
          recordedAtYearEnd: 'no',
          liability: '',
          response: { status: 'in_progress', evidence: '', finding: '' },
        },
      ];
      x.selection = { basis: 'b', result: { plan: {}, selection: { selectedUnitIds: [] } }, judgement: { ids: ['a'], reason: 'r' }, confirmed: true, superseded: [] };
      x.tbLead = { source: tbSource([['2000', 'Creditors', '-5', '']]), accounts: ['2000'], sign: '-1' };
      x.comparison.prior = source(report([]), digest('b'));
      x.comparison.reviews.C1 = { identity: 'same_party', identityEvidence: 'e', response: { status: 'completed', evidence: 'e', finding: 'f' } };
    });
    const d = asJson(p);
    d.comparison.prepared = preparedResult({
      accounts: [{ account_id: 'C1', flags: [], match_status: 'exact_code_match', movement: '1', current: { account_id: 'C1', name: null, record_ids: [], total: '1' }, prior: null }],
      unresolved_current: [{ record_ids: [], reason: 'x' }],
    });
    d.comparison.archives = [{ ...JSON.parse(JSON.stringify(d.comparison)), archives: [], current: null, currentScope: d.scope, archivedAt: 'T', reason: 'r' }];
    d.history = [{ ...JSON.parse(JSON.stringify(d)), history: undefined }];
    return JSON.parse(JSON.stringify(d));
  };

  const paths = (value: unknown, at: (string | number)[] = []): (string | number)[][] => {
    if (typeof value !== 'object' || value === null) return [at];
    const keys: (string | number)[] = Array.isArray(value) ? value.map((_, i) => i) : Object.keys(value);
    if (at.length > 0 && at[at.length - 1] === 'bytes') return [at];
    return [at, ...keys.flatMap((k) => paths((value as Record<string | number, unknown>)[k], [...at, k]))];
  };

  it('opens the full paper', () => {
    expect(openTradePaper(full(), 'creditors', 'Acme Trading', '2025-02-28').ok).toBe(true);
  });

  it('answers every removal or change of kind with a paper or a message', () => {
    const base = full();
    const replacements: unknown[] = [undefined, null, 1, 'x', [], {}];
    let refused = 0;
    for (const at of paths(base).filter((p) => p.length > 0)) {
      for (const replacement of replacements) {
        const d = JSON.parse(JSON.stringify(base));
        let parent = d;
        for (const key of at.slice(0, -1)) parent = parent[key];
        const last = at[at.length - 1]!;
        if (replacement === undefined) Array.isArray(parent) ? parent.splice(last as number, 1) : delete parent[last];
        else parent[last] = replacement;
        const r = openTradePaper(d, 'creditors', 'Acme Trading', '2025-02-28');
        if (!r.ok) {
          refused += 1;
          expect(r.message).toMatch(/^[A-Z].*\.$/);
          continue;
        }
        // What opens, every rule of the screens can work with.
        expect(Array.isArray(checkTradePaperComplete(r.paper))).toBe(true);
        expect(ageingTie(r.paper).label).toBeTypeOf('string');
        expect(tradeDays(r.paper) === null || daysBlankReason(r.paper) === null).toBe(true);
        expect(Object.keys(leadDifferences(r.paper))).toHaveLength(4);
        expect(recastAgeing(r.paper.source?.report).headline).toBeTypeOf('string');
        expect(writeRecast(r.paper).lead.casts.status).toBeTypeOf('string');
        expect(selectedAccounts(r.paper)?.rows.length ?? 0).toBeGreaterThanOrEqual(0);
        expect(ageingBuckets(r.paper.source?.report ?? report([]))).toBeInstanceOf(Array);
        for (const work of Object.values(r.paper.work)) {
          expect(settledShare({ total: '10' }, work, '1') === null || stillOpen({ total: '10' }, work, '1') !== undefined).toBe(true);
          expect(statementDifference({ total: '10' }, work)).not.toBeUndefined();
        }
      }
    }
    expect(refused).toBeGreaterThan(0);
  }, 120_000); // every member of a full paper, each six ways, through every rule: seconds on a busy machine
});
