import { describe, expect, it } from 'vitest';
import { comparisonRows, type ComparisonRow } from '../comparison/comparison';
import { rowId, source } from '../comparison/testSources';
import {
  baseMapping,
  differencesInViewText,
  keepSeparate,
  matchBlock,
  selectionNames,
  matchLines,
  MATCH_TEXTS,
  onlyInFileBlock,
  selectable,
  viewTotals,
  worksheetModel,
  worksheetStateText,
  worksheetView,
  type ViewChoice,
  type WorksheetModel,
} from './worksheet';

const prior = source('p', [
  ['1000', 'Bank', '500'],
  ['1100', 'Petty cash', '0'],
  ['2000', 'Trade creditors', '-300'],
  ['3000', 'Old loan', '50'],
  ['3100', 'Deposit paid', '70'],
  ['7000', 'Sales', '-1000'],
]);
const client = source('c', [
  ['1000', 'Cash at bank ABSA', '400'],
  ['1100', 'Petty cash', '0'],
  ['2000', 'Trade creditors', '-300'],
  ['6000', 'Suspense', '25'],
  ['7000', 'Sales', '-900'],
]);
const INCOME = new Set(['exact:7000']);
const NO_CLASSES = { prior: new Map<string, string>(), client: new Map<string, string>() };

function modelOf(p = prior, c: typeof client | null = client, mapping = null as Parameters<typeof comparisonRows>[2]): WorksheetModel {
  return worksheetModel({ prior: p, client: c, comparison: comparisonRows(p, c, mapping), explanation: null, incomeKeys: INCOME, rowClasses: NO_CLASSES });
}
const choice = (patch: Partial<ViewChoice> = {}): ViewChoice => ({ search: '', filter: 'review', analyseIncome: false, showNil: false, ...patch });
const keys = (lines: ComparisonRow[]) => lines.map((l) => l.key);
const line = (model: WorksheetModel, key: string) => model.linesByKey.get(key) as ComparisonRow;

describe('the worksheet view', () => {
  const model = modelOf();

  it('counts and totals apart the lines the confirmed bridge carries', () => {
    const lines = worksheetView(model, INCOME, choice({ filter: 'all', analyseIncome: true })).lines;
    const facts = { prior, client };
    expect(differencesInViewText(model, lines)).toBe('5 differences in this view. Review possible reclasses next.');
    expect(viewTotals(model, lines, facts).unexplained).toBe('95');
    const bridged = new Set(['exact:7000']);
    expect(differencesInViewText(model, lines, bridged)).toBe('4 differences in this view. Review possible reclasses next. 1 more is accounted for by the confirmed bridge.');
    // Sales (-1000 audited, -900 client: -100) leaves the unexplained total; the rest stays.
    expect(viewTotals(model, lines, facts, bridged).unexplained).toBe('195');
  });

  it('scopes, hides nil lines, searches member rows and filters', () => {
    const cases: [string, Partial<ViewChoice>, string[]][] = [
      ['needs review, balance sheet', {}, ['exact:1000', `audited:${rowId('p', 5)}`, `audited:${rowId('p', 6)}`, `client:${rowId('c', 5)}`]],
      ['all accounts', { filter: 'all' }, ['exact:1000', 'exact:2000', `audited:${rowId('p', 5)}`, `audited:${rowId('p', 6)}`, `client:${rowId('c', 5)}`]],
      ['nil lines shown', { filter: 'all', showNil: true }, ['exact:1000', 'exact:1100', 'exact:2000', `audited:${rowId('p', 5)}`, `audited:${rowId('p', 6)}`, `client:${rowId('c', 5)}`]],
      ['income analysed', { filter: 'unmatched', analyseIncome: true }, [`audited:${rowId('p', 5)}`, `audited:${rowId('p', 6)}`, `client:${rowId('c', 5)}`]],
      ["a member row's own description", { search: '  ABSA ' }, ['exact:1000']],
      ['a code of either file', { filter: 'all', search: '6000' }, [`client:${rowId('c', 5)}`]],
    ];
    for (const [name, patch, expected] of cases) expect(keys(worksheetView(model, INCOME, choice(patch)).lines), name).toEqual(expected);
  });

  it('counts what is hidden and what each filter holds', () => {
    const view = worksheetView(model, INCOME, choice());
    expect(view).toMatchObject({ counts: { all: 5, review: 4, unmatched: 3 }, hiddenIncome: 1, hiddenIncomeDifferences: 1, hiddenNil: 1, incomeOffered: true, nilOffered: true });
    expect(worksheetView(model, INCOME, choice({ analyseIncome: true })).hiddenIncome).toBe(0);
  });

  it('with one source shows every line, none selectable', () => {
    const alone = modelOf(prior, null);
    const view = worksheetView(alone, new Set(), choice());
    expect(view.lines).toHaveLength(5);
    expect(view.lines.some((l) => selectable(alone, l))).toBe(false);
  });

  it('says when nothing in the scope, or only hidden income lines, still need a review', () => {
    const agreed = source('c', [
      ['1000', 'Bank', '500'],
      ['1100', 'Petty cash', '0'],
      ['2000', 'Trade creditors', '-300'],
      ['3000', 'Old loan', '50'],
      ['3100', 'Deposit paid', '70'],
      ['7000', 'Sales', '-900'],
    ]);
    const m = modelOf(prior, agreed);
    const view = worksheetView(m, INCOME, choice());
    expect(worksheetStateText(m, view, INCOME, false, false)).toBe(
      '1 income and expense difference is outside this balance-sheet view. Tick Analyse income statement, then use Review differences.',
    );
    expect(worksheetStateText(m, view, INCOME, true, false)).toBeNull();
    expect(worksheetStateText(m, view, new Set(['exact:7000', 'exact:1000']), false, true)).toBe(
      'This engagement is saving. Review the differences when the save finishes.',
    );
  });
});

describe('the match bar', () => {
  const model = modelOf();
  const auditedOnly = line(model, `audited:${rowId('p', 5)}`);
  const auditedOther = line(model, `audited:${rowId('p', 6)}`);
  const clientOnly = line(model, `client:${rowId('c', 5)}`);
  const toExplain = line(model, 'exact:1000');

  it('gives the first reason the match stays off', () => {
    const cases: [ComparisonRow[], boolean, string, string | null][] = [
      [[auditedOnly, toExplain], false, 'reason', `${MATCH_TEXTS.notUnmatched} First remove the match of 1000: open its row with Details and use "Remove this match".`],
      [[auditedOnly, clientOnly], true, 'reason', MATCH_TEXTS.saving],
      [[auditedOnly, clientOnly], false, '  ', MATCH_TEXTS.noReason],
      [[auditedOnly, auditedOther], false, 'reason', MATCH_TEXTS.sides],
      [[auditedOnly, clientOnly], false, 'reason', null],
    ];
    for (const [lines, saving, reason, expected] of cases) expect(matchBlock(lines, saving, reason)).toBe(expected);
    expect([onlyInFileBlock(true, ''), onlyInFileBlock(false, ' '), onlyInFileBlock(false, 'x')]).toEqual([MATCH_TEXTS.onlySaving, MATCH_TEXTS.onlyNoReason, null]);
  });

  it('names the two halves of a removed match apart, and leaves other names as they were', () => {
    const removed = { ...auditedOnly, code: '2300', description: 'Accruals' };
    const other = { ...clientOnly, code: '2300', description: 'Accrued leave' };
    const names = selectionNames([removed, other, toExplain]);
    expect([names.get(removed.key), names.get(other.key), names.get(toExplain.key)]).toEqual([
      '2300 Accruals (audited file only)',
      '2300 Accrued leave (client file only)',
      '1000',
    ]);
  });

  it('matches from the exact proposal while provisional, and keeps a pair separate at consecutive revisions', () => {
    const base = baseMapping(prior, client, null);
    const matched = matchLines(base, prior, client, [auditedOnly, clientOnly], '  Same deposit ');
    expect(matched.revision).toBe(1);
    expect(matched.groups.at(-1)).toEqual({ id: 'manual:1', priorRowIds: [rowId('p', 5)], clientRowIds: [rowId('c', 5)], origin: 'manual', note: 'Same deposit' });
    expect(matched.groups.filter((g) => g.origin === 'exact')).toHaveLength(base.groups.length);
    expect(() => matchLines(matched, prior, client, [auditedOnly], 'again')).toThrow('MAPPING_OVERLAP');

    const separate = keepSeparate(base, prior, client, auditedOnly, clientOnly, ' Different accounts ');
    expect(separate.events.map((e) => [e.revision, e.group.id, e.group.priorRowIds.length, e.group.clientRowIds.length, e.group.note])).toEqual([
      [1, 'manual:1', 1, 0, 'Reviewed as separate accounts: Different accounts'],
      [2, 'manual:2', 0, 1, 'Reviewed as separate accounts: Different accounts'],
    ]);
    expect(() => keepSeparate(base, prior, client, auditedOnly, clientOnly, ' ')).toThrow('MAPPING_NOTE_REQUIRED');

    // A confirmed one-sided line can be chosen only while it has something to explain.
    const after = modelOf(prior, client, separate);
    const confirmed = after.comparison.rows.find((l) => l.key === 'manual:1') as ComparisonRow;
    expect([confirmed.confirmedOneSided, selectable(after, confirmed)]).toEqual([true, true]);
    const nil = after.comparison.rows.find((l) => l.key === 'exact:1100') as ComparisonRow;
    expect(selectable(after, nil)).toBe(false);
  });
});
