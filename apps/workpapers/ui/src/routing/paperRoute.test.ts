import { describe, expect, it } from 'vitest';
import { choosePaper, IdentityUnverified, identityUnverifiedText, type RoutingAnswers } from './paperRoute';

const failing = () => Promise.reject({ code: 'RUNTIME_UNAVAILABLE', message: 'x' });

/** The page in a plain browser: every call fails. */
const browser: RoutingAnswers = { desktop: false, toolRoute: failing, statementKind: failing };

/** The desktop program answering `route` and then each statement_kind call in turn (an Error rejects). */
function desktop(route: unknown, ...kinds: unknown[]): RoutingAnswers & { asked: string[] } {
  const asked: string[] = [];
  const answer = (value: unknown) => (value instanceof Error ? Promise.reject(value) : Promise.resolve(value));
  return {
    asked,
    desktop: true,
    toolRoute: () => (asked.push('tool_route'), answer(route)),
    statementKind: () => (asked.push('statement_kind'), answer(kinds.shift())),
  };
}

describe('the router in a browser', () => {
  it.each([
    ['?tool=cash-and-bank', { family: 'tool', route: 'cash-and-bank', title: 'Cash and Bank WP' }],
    ['?trade=creditors', { family: 'trade', kind: 'creditors', title: 'Trade creditors WP' }],
    ['?balance=prepayments', { family: 'balance', kind: 'prepayments', title: 'Prepayments' }],
    ['?tool=wages', { family: 'statement', kind: 'revenue', title: 'Workpapers' }],
    ['?trade=Debtors', { family: 'statement', kind: 'revenue', title: 'Workpapers' }],
    ['', { family: 'statement', kind: 'revenue', title: 'Workpapers' }],
  ])('%j', async (search, expected) => {
    expect(await choosePaper(browser, search)).toEqual(expected);
  });
});

describe('the router in the desktop program', () => {
  it.each([
    ['gl-analyser', ['gl-analyser'], { family: 'tool', route: 'gl-analyser', title: 'GL Analyser' }],
    [null, ['debtors', 'debtors', 'debtors'], { family: 'trade', kind: 'debtors', title: 'Trade debtors WP' }],
    [null, ['loans-from-group', 'loans-from-group'], { family: 'balance', kind: 'loans-from-group', title: 'Loans from Group Companies' }],
    [null, ['otherIncome', 'otherIncome', 'otherIncome'], { family: 'statement', kind: 'otherIncome', title: 'Other Income WP' }],
    [null, ['cost-of-sales', 'cost-of-sales', 'cost-of-sales'], { family: 'statement', kind: 'costOfSales', title: 'Cost of Sales WP' }],
    [null, ['revenue', 'revenue', 'wages'], { family: 'statement', kind: 'revenue', title: 'Workpapers' }],
    // A failed call while the statement kind itself is looked up gives revenue.
    [null, ['ppe', 'ppe', new Error('gone')], { family: 'statement', kind: 'revenue', title: 'Workpapers' }],
    ['not-a-route', ['ppe', 'ppe', 'ppe'], { family: 'statement', kind: 'ppe', title: 'PPE WP' }],
  ])('tool_route %j, statement_kind %j', async (route, kinds, expected) => {
    expect(await choosePaper(desktop(route, ...kinds), '?tool=cash-and-bank&trade=creditors')).toEqual(expected);
  });

  it('falls back to the page address when tool_route fails', async () => {
    expect(await choosePaper(desktop(new Error('gone'), 'revenue'), '?tool=disclosure-checklist')).toEqual({
      family: 'tool',
      route: 'disclosure-checklist',
      title: 'Disclosure Checklist WP',
    });
  });

  it.each([
    ['at the trade step', [new Error('gone')]],
    ['at the balance step', ['revenue', new Error('gone')]],
  ])('a failed statement_kind %s leaves the identity unverified', async (_step, kinds) => {
    const failure = await choosePaper(desktop(null, ...kinds), '').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(IdentityUnverified);
    expect((failure as Error).message).toBe(identityUnverifiedText);
    expect(identityUnverifiedText).toBe('The working-paper identity could not be verified. Close and reopen this window.');
  });

  it('asks one after another: the route, then the kind three times', async () => {
    const calls = desktop(null, 'revenue', 'revenue', 'revenue');
    await choosePaper(calls, '');
    expect(calls.asked).toEqual(['tool_route', 'statement_kind', 'statement_kind', 'statement_kind']);
  });
});
