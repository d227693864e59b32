import { describe, expect, it, vi } from 'vitest';

import type { TradePaper } from '../rules/document';
import { comparisonCurrent, setPriorSource, type ComparisonRow } from '../rules/priorComparison';
import { digest, paper, partyRow, report, source } from '../rules/tradeFixture.test-support';
import {
  changeItemReview,
  comparisonCountSentence,
  importPriorSource,
  moneyFigure,
  inputsChanged,
  noPriorOptions,
  prepareComparison,
  preparedAgain,
  prepareOnShowing,
  reconfirmOverrides,
  recordGroupPerformed,
  setPreparedDifferently,
  type StageOperations,
} from './comparisonActions';

const now = '2025-04-01T08:00:00.000Z';
const reading = (asOf: string, total: string) =>
  report([partyRow({}, total, { account_id: 'A', name: 'Acme' })], { side: 'receivables', as_of: asOf, currency: 'ZAR', net_total: total });
const prior = () => source(reading('2024-02-29', '100'), digest('b'));

function tied(): TradePaper {
  const p = paper('debtors', (q) => {
    q.source = source(reading('2025-02-28', '150'));
    q.scope = { ...q.scope, control: '150', reconciling: '0', ageingSign: '1', currency: 'ZAR', description: 'Debtors', evidence: 'TB' };
    q.material = '1000';
  });
  const set = setPriorSource(p, prior(), now);
  if (!set.ok) throw new Error(set.message);
  return set.paper;
}

const result = {
  schema_version: 1,
  status: 'reconciled',
  accounts: [{ account_id: 'A', current: { name: 'Acme', total: '150' }, prior: { name: 'Acme', total: '100' }, match_status: 'exact_code_match', movement: '50', flags: [] }],
  issues: [],
  unresolved_current: [],
  unresolved_prior: [],
  current_source_sha256: digest('a'),
  prior_source_sha256: digest('b'),
};

const operations = (): StageOperations & { compare: ReturnType<typeof vi.fn>; importPrior: ReturnType<typeof vi.fn> } => ({
  importPrior: vi.fn(async () => prior()),
  compare: vi.fn(async () => structuredClone(result)),
  now: () => now,
});

/** Shows the stage until it settles, as each showing after a refresh shows it again. */
async function show(p: TradePaper, ops: StageOperations): Promise<TradePaper> {
  let current = p;
  for (let i = 0; i < 3; i += 1) current = (await prepareOnShowing(current, ops)).paper;
  return current;
}

describe('the prior-year comparison stage', () => {
  it('refuses to record Gone as performed with a blank conclusion and keeps its status', () => {
    const p = tied();
    const refused = recordGroupPerformed(p, 'Gone', 'Agreed to the prior file', '  ');
    expect(refused.message).toBe('Write what was tested and the conclusion for Gone before recording it as performed.');
    expect(refused.paper.comparison.groupProcedures.Gone.response.status).toBe('not_started');
    const done = recordGroupPerformed(p, 'Gone', 'Agreed to the prior file', 'No exception');
    expect(done.message).toBe("Gone recorded as performed. This year's test is unchanged.");
    expect(done.paper.comparison.groupProcedures.Gone.response).toEqual({ status: 'completed', evidence: 'Agreed to the prior file', finding: 'No exception' });
  });

  it('changing the prepared-differently tick after a prepared comparison archives it, and the next showing prepares again', async () => {
    const ops = operations();
    const prepared = await show(tied(), ops);
    expect(comparisonCurrent(prepared)).toBe(true);
    expect(ops.compare).toHaveBeenCalledTimes(1);

    const ticked = setPreparedDifferently(prepared, true, now);
    const withNote = { ...ticked.paper, comparison: { ...ticked.paper.comparison, assumptions: { ...ticked.paper.comparison.assumptions, preparedDifferentlyNote: 'New ledger' } } };
    expect(ticked.message).toBe(inputsChanged);
    expect(ticked.paper.comparison.prepared).toBeNull();
    expect(ticked.paper.comparison.archives.at(-1)?.reason).toBe('Comparison assumptions changed');

    const again = await show(withNote, ops);
    expect(ops.compare).toHaveBeenCalledTimes(2);
    expect(comparisonCurrent(again)).toBe(true);
  });

  it('an override without the reconfirmation tick refuses the prior import before it runs', async () => {
    const ops = operations();
    for (const options of [{ ...noPriorOptions, asOf: '2024-02-29' }, { ...noPriorOptions, scale: '1000' as const }, { ...noPriorOptions, dateOrder: 'DMY' as const }]) {
      const out = await importPriorSource(tied(), options, ops);
      expect(out.message).toBe(reconfirmOverrides);
    }
    expect(ops.importPrior).not.toHaveBeenCalled();
    const accepted = await importPriorSource(tied(), { ...noPriorOptions, scale: '1000', reconfirmed: true }, ops);
    expect(ops.importPrior).toHaveBeenCalledWith({ sheet: '', dateOrder: 'strict', threshold: 90, facts: { currency: 'ZAR', scale: 1000 } });
    expect(accepted.paper.comparison.prior?.sha256).toBe(digest('b'));
  });
});

describe('preparing the comparison by hand', () => {
  it('takes the material as the movement threshold, prepares, and says when earlier responses were archived', async () => {
    const ops = operations();
    const first = await prepareComparison({ ...tied(), material: '500' }, ops);
    expect(first).toMatchObject({ message: '' });
    expect(first.error).toBeUndefined();
    expect(first.paper.comparison.assumptions.movementThreshold).toBe('500');
    expect(comparisonCurrent(first.paper)).toBe(true);
    const again = await prepareComparison(first.paper, ops);
    expect(again.message).toBe(preparedAgain);
    expect(again.paper.comparison.archives.at(-1)?.reason).toBe('Comparison prepared again');
    expect(ops.compare).toHaveBeenCalledTimes(2);
  });

  it('is refused with the blocker and asks nothing of the reader', async () => {
    const ops = operations();
    const unconfirmed = { ...tied(), scope: { ...tied().scope, control: '999' } };
    const out = await prepareComparison(unconfirmed, ops);
    expect(out.error).toBe(true);
    expect(out.message).toBe('The age analysis does not yet equal the trial-balance control. Finish that on the first page.');
    expect(ops.compare).not.toHaveBeenCalled();
  });
});

describe('the comparison stage as drawn', () => {
  it('shows the heading, both sources, every group section and the archive list', async () => {
    const { renderToStaticMarkup } = await import('react-dom/server');
    const { createElement } = await import('react');
    const { ComparisonStage, stageHeading } = await import('./ComparisonStage');
    const ticked = setPreparedDifferently(await show(tied(), operations()), true, now).paper;
    const html = renderToStaticMarkup(createElement(ComparisonStage, { paper: ticked, onChange: () => {}, operations: operations() }));
    expect(html).toContain(`<h2>${stageHeading}</h2>`);
    expect(html).toContain('Prior source: ageing.xlsx · 29/02/2024 · ZAR');
    for (const g of ['New', 'Gone', 'Big movements', 'Sign flips']) expect(html).toContain(`Record ${g} as performed`);
    expect(html).toContain('Say how the prior year was prepared differently.');
    expect(html).toContain('1 archived comparisons and their responses');
  });
});

describe('the current comparison on the stage', () => {
  const row = (code: string, lookAt: ComparisonRow['lookAt'], inCurrentTest: boolean): ComparisonRow => ({
    id: `account:${code}`,
    code,
    name: code,
    category: 'Matched code',
    current: null,
    prior: null,
    movement: null,
    currency: 'ZAR',
    flags: [],
    currentRecords: [],
    priorRecords: [],
    sourceOutcome: 'exact_code_match',
    ageShift: '',
    lookAt,
    inCurrentTest,
  });
  it.each([
    [[], 'None of these is already in this year\'s test.', '0 new, 0 gone, 0 big movements, 0 sign flips.'],
    [[row('A', ['New'], true), row('B', [], true)], "1 of these is already in this year's test and is not a second sample.", '1 new, 0 gone, 0 big movements, 0 sign flips.'],
    [
      [row('A', ['Big movements', 'Sign flips'], true), row('B', ['Gone'], true), row('A', ['New'], true)],
      "2 of these are already in this year's test and are not a second sample.",
      '1 new, 1 gone, 1 big movement, 1 sign flip.',
    ],
  ])('counts the groups and the distinct codes already tested (%#)', (rows, test, counts) => {
    expect(comparisonCountSentence(rows)).toBe(`${counts} ${test} A balance in more than one group is still one balance.`);
  });

  it('writes money with its currency, its minus and two decimals, and says what it does not know', () => {
    expect(moneyFigure('ZAR', '-1250.5')).toBe('ZAR -1,250.50');
    expect(moneyFigure('unknown', '3')).toBe('Unknown currency 3.00');
    expect(moneyFigure('ZAR', 'n/a')).toBe('ZAR Unknown amount');
  });

  it("records an item's identity and review without touching the comparison it belongs to", async () => {
    const shown = await show(tied(), operations());
    const reviewed = changeItemReview(shown, 'account:A', { identity: 'same_party', identityEvidence: 'Statement', status: 'in_progress', finding: 'Open' });
    expect(reviewed.comparison.reviews['account:A']).toEqual({ identity: 'same_party', identityEvidence: 'Statement', response: { status: 'in_progress', evidence: '', finding: 'Open' } });
    expect(comparisonCurrent(reviewed)).toBe(true);
    expect(reviewed.comparison.prepared).toBe(shown.comparison.prepared);
    expect(reviewed.work).toBe(shown.work);
  });

  it('draws the count sentence, the category filter and one table row per item', async () => {
    const { renderToStaticMarkup } = await import('react-dom/server');
    const { createElement } = await import('react');
    const { ComparisonStage } = await import('./ComparisonStage');
    const shown = await show(tied(), operations());
    const html = renderToStaticMarkup(createElement(ComparisonStage, { paper: shown, onChange: () => {}, operations: operations() }));
    expect(html).toContain("0 new, 0 gone, 0 big movements, 0 sign flips. None of these is already in this year&#x27;s test.");
    expect(html).toContain('<option value="" selected="">All comparison items</option>');
    expect(html).toContain('Review comparison A');
    expect(html).toContain('<td>ZAR 150.00</td><td>ZAR 100.00</td><td>ZAR 50.00</td><td>50.00%</td>');
    expect(html).toContain('<option value="account:A">A · Acme · Matched code</option>');
    expect(html).toContain('These balances moved by at least 1000.');
    expect(html).toContain('<details><summary>Comparison sources and assumptions</summary><div><p>Current source: ageing.xlsx · 28/02/2025 · ZAR · The file adds up</p><p>Debtors</p><p>Control: ZAR 150.00</p>');
    expect(html).toContain('The prior total is the prior file total (ZAR 100.00). Big movements are movements of at least ZAR 1,000.00.');
  });
});
