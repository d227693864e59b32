import { describe, expect, it } from 'vitest';
import { stateOf } from '../decisions/decisions.fixtures';
import { applyDecision } from '../decisions/handlers';
import { deriveViews } from '../decisions/views';
import type { IssueGroup } from '../issues/model';
import { heldRowsText, issueSubtitle, validLeaseTerm } from './cards';
import { correctedMappings } from '../issues/buildIssueGroups';
import { reviewCard } from './index';

const rateHeader = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Dep rate'];
const lifeHeader = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Useful life'];

const handIssue = (over: Partial<IssueGroup> & Pick<IssueGroup, 'affectedRowIds'>): IssueGroup => ({
  id: 'hand',
  issueType: 'missing_cost',
  severity: 'high',
  issueLevel: 'blocking',
  title: 'Hand',
  description: 'Hand issue.',
  affectedRowCount: over.affectedRowIds.length,
  suggestedFixes: [],
  ...over,
});

describe('card source statements', () => {
  it.each([
    ['sources over several sheets prefix each part', ['Computers_2', 'Office_2'], 3, 'Source: Computers: Cost 15000 (column D); Office: Cost 9000 (column D).'],
    ['one sheet names no sheet', ['Office_2'], 3, 'Source: Cost 9000 (column D).'],
    ['a column blank on every affected row " is blank"', ['Computers_2', 'Office_2'], 6, 'Source: Computers: Useful life is blank (column G); Office: Useful life is blank (column G).'],
  ])('%s', async (_name, rowIds, column, text) => {
    const state = await stateOf({
      Computers: [lifeHeader, ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '']],
      Office: [lifeHeader, ['O1', 'Desk', '2021-03-01', '9000', '3000', '6000', '']],
    });
    const views = deriveViews(state);
    const card = reviewCard(state, views, handIssue({ affectedRowIds: rowIds, currentMapping: { field: 'cost', columnIndex: column, label: 'Column' } }));
    expect(card.source).toBe(text);
  });
});

describe('card narratives', () => {
  it.each([
    [
      'with a completion row on the sheet the F2 sentence follows and that row is not counted',
      ['C2', 'HP laptop', '2015-03-01', '9000', '9000', '0', '20%'],
      'If unchanged: useful life stays blank — 1 row BLOCKED for missing life. 1 further row is covered by F2 depreciation-completion evidence and does not add to that missing-life count.',
    ],
    ['without one, no F2 sentence', ['C2', 'HP laptop', '2015-03-01', '9000', '3000', '6000', '20%'], 'If unchanged: useful life stays blank — 2 rows BLOCKED for missing life.'],
  ])('a depreciation-terms card %s', async (_name, second, first) => {
    const state = await stateOf({ Computers: [rateHeader, ['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '20%'], second] });
    const views = deriveViews(state);
    const terms = views.issues.find((i) => i.issueType === 'depreciation_terms')!;
    const card = reviewCard(state, views, terms);
    expect(card.narrative).toEqual([
      first,
      '“Convert dep rate to useful life”: useful life = 5 years (100 ÷ 20).',
      `“Leave useful life blank”: useful life stays blank — ${terms.suggestedFixes.find((f) => f.depreciationTreatment === 'leave_blank')!.warning}`,
      '“Review rows”: opens the affected source rows; no value changes until you confirm an action.',
    ]);
    expect(card.badge).toBe('Blocks export until decided');
  });

  it('an acknowledged duplicate loses its accept fix and reads "Accepted — included in clean template" once all its rows are written', async () => {
    const state = await stateOf({ Computers: [lifeHeader, ['D1', 'Dell Latitude laptop', '2021-03-01', '15000', '6000', '9000', '5'], ['D1', 'Dell Latitude laptop', '2021-03-01', '15000', '6000', '9000', '5']] });
    const before = deriveViews(state);
    const dup = before.issues.find((i) => i.issueType === 'duplicate_asset')!;
    const open = reviewCard(state, before, dup);
    expect([open.badge, open.acceptedLabel, open.fixes.map((f) => f.fix.action)]).toEqual(['Acknowledge this group to import', undefined, ['accept_warning']]);
    expect(open.narrative[0]).toBe('If unchanged: 2 rows stay out of the template until this duplicate group is acknowledged.');
    const after = applyDecision(state, { type: 'apply_fix', issue: dup, fix: dup.suggestedFixes.find((f) => f.action === 'accept_warning')! }).state;
    const views = deriveViews(after);
    const card = reviewCard(after, views, views.issues.find((i) => i.id === dup.id)!);
    expect([card.badge, card.acceptedLabel, card.fixes]).toEqual(['Will import as shown', 'Accepted — included in clean template', []]);
  });
});

describe('held rows', () => {
  const row = (n: number, description: string) => ({ sourceSheet: 'Leases', sourceRow: n, values: { description }, assetDescription: description }) as never;
  it.each([
    ['a lease term and review this row offer both controls', 'Lease term required for Leasehold Improvements. Review this row before it can be written.', true, true],
    ['a lease term alone', 'LEASE TERM missing.', true, false],
    ['review alone', 'Please review this row.', false, true],
    ['neither', 'Cost could not be parsed.', false, false],
  ])('%s', (_name, reason, lease, reviewed) => {
    const t = heldRowsText([row(4, 'Shopfit')], reason);
    expect([t.leaseTerm, t.markReviewed]).toEqual([lease, reviewed]);
  });

  it('a single row and a reason group', () => {
    expect(heldRowsText([row(4, 'Shopfit')], 'R')).toEqual({ heading: 'Leases · row 4 · Shopfit', reason: 'R', lines: [], leaseTerm: false, markReviewed: false });
    expect(heldRowsText([row(4, 'Shopfit'), row(5, '')], 'R')).toEqual({
      heading: '2 rows · Leases',
      reason: 'R',
      fold: 'Same reason for all 2 rows — open to see them.',
      lines: ['row 4 · Shopfit', 'row 5'],
      leaseTerm: false,
      markReviewed: false,
    });
  });

  it.each([['3', 3], ['0', undefined], ['2.5', undefined], ['', undefined], [' 12 ', 12]])('lease term %j', (text, n) => {
    expect(validLeaseTerm(text)).toBe(n);
  });
});

describe('card subtitles', () => {
  it.each([
    ['one suspicious row gives its advisory', [['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '20']], "Source: 20 in 'Useful life' (unit not confirmed) = 20 years — outside the usual Computer range of 3–5."],
    [
      'several ask to review each row',
      [['C1', 'Dell laptop', '2021-03-01', '15000', '6000', '9000', '20'], ['C2', 'HP laptop', '2021-03-01', '15000', '6000', '9000', '25']],
      "Review each row's true source value, source column, confirmed unit when known, and calculated useful life below. Ledvik changes nothing unless you choose an action.",
    ],
  ])('%s', async (_name, body, text) => {
    const state = await stateOf({ Computers: [lifeHeader, ...body] });
    const views = deriveViews(state, { reviewMode: 'comprehensive' });
    const life = views.issues.find((i) => i.issueType === 'suspicious_useful_life')!;
    expect(issueSubtitle(life, views.plan.prepared.rows, correctedMappings(state.sheetMappings, state.columnOverrides))).toBe(text);
    expect(reviewCard(state, views, life).description).toBe(text);
  });
});
