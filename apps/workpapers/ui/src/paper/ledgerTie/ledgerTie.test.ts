import { describe, expect, it } from 'vitest';

import type { Paper, PlannerAccountEvidence } from '../records';
import {
  applyTieResult,
  ledgerTie,
  ledgerUnreadableText,
  markTiePending,
  pendingFreshnessText,
  readLedgerTieResult,
  tieHeldByPlanner,
  tieHint,
  type LedgerTieResult,
} from './ledgerTie';

const paper = (extra: Partial<Paper> = {}): Paper => ({
  reference: '', title: 'Revenue', procedures: [], trialBalance: [], reconReviewRequired: false, reconSource: '',
  ledgerMoved: [], ledgerSource: '', plannerUpdateNotice: '', plannerReplacementPending: false,
  recon: { materialDebits: '0', materialCredits: '0', nonMaterialDebits: '0', nonMaterialCredits: '0', leadSheetTotal: '0', difference: '0', items: [], agrees: true },
  credits: [], debits: [], cutoff: [], notes: [], system: { whoResponsible: '', whatTheySell: '', recognition: '', controls: '' },
  conclusion: '', sampledThroughPlanner: false, movementPercent: '10', movementOfPmPercent: '10', applyIsa240Revised: false,
  revision: 0, ...extra,
});

const tied = (accounts: [string, string][], extra: Partial<LedgerTieResult> = {}): LedgerTieResult => ({
  notice: 'Ledger moved is the cleaned general ledger for these accounts.',
  source: 'cleaned-gl',
  accounts: accounts.map(([accountCode, ledgerMoved]) => ({ accountCode, accountName: '', ledgerMoved })),
  balanced: null, debitTotal: null, creditTotal: null, ...extra,
});
const missing: LedgerTieResult = { notice: 'There is no cleaned general ledger.', source: 'missing', accounts: [], balanced: null, debitTotal: null, creditTotal: null };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

/** A page holding one paper, recording what the runner does. */
function page(start: Paper, answer: (codes: string[]) => Promise<unknown>) {
  let current = start;
  const seen = { calls: [] as string[][], updates: [] as Paper[], notices: [] as string[], problems: [] as string[] };
  const tie = ledgerTie({
    reconcile: (codes) => { seen.calls.push(codes); return answer(codes); },
    paper: () => current,
    update: (next) => { current = next; seen.updates.push(next); },
    showNotice: (t) => seen.notices.push(t),
    showProblem: (t) => seen.problems.push(t),
  });
  return { tie, seen, paper: () => current, set: (p: Paper) => { current = p; } };
}

const evidence = { accountCode: '4000' } as unknown as PlannerAccountEvidence;

describe('when the page asks', () => {
  it('makes no call while the Planner holds the figures', async () => {
    const held: [string, Paper][] = [
      ['replacement pending', paper({ plannerReplacementPending: true, ledgerSource: 'cleaned-gl' })],
      ['account evidence', paper({ accountEvidence: [evidence] })],
      ['planner source', paper({ ledgerSource: 'planner' })],
    ];
    for (const [label, p] of held) {
      expect(tieHeldByPlanner(p), label).toBe(true);
      const { tie, seen, paper: now } = page(p, async () => tied([['4000', '1.00']]));
      await tie.refresh(['4000']);
      expect(seen.calls, label).toEqual([]);
      expect(now(), label).toBe(p);
    }
    expect(tieHeldByPlanner(paper({ accountEvidence: [] }))).toBe(false);
  });

  it('marks cleaned-ledger and unavailable figures pending before the call, never hand-entered ones', () => {
    const cases: [string, string][] = [['cleaned-gl', 'pending'], ['unavailable', 'pending'], ['', ''], ['pending', 'pending']];
    for (const [before, after] of cases) {
      expect(markTiePending(paper({ ledgerSource: before })).ledgerSource, before).toBe(after);
    }
    const manual = paper({ ledgerSource: '' });
    expect(markTiePending(manual)).toBe(manual);
  });
});

describe('what an answer changes', () => {
  it('takes the cleaned ledger unless the paper already holds exactly it', () => {
    const answer = tied([['4000', '120.50'], ['4100', '-3.00']]);
    const lines = [{ accountCode: '4000', ledgerMoved: '120.50' }, { accountCode: '4100', ledgerMoved: '-3.00' }];
    const fresh = applyTieResult(paper({ ledgerSource: 'pending', ledgerMoved: [{ accountCode: '4000', ledgerMoved: '1.00' }] }), answer);
    expect([fresh.ledgerSource, fresh.ledgerMoved]).toEqual(['cleaned-gl', lines]);
    const same = paper({ ledgerSource: 'cleaned-gl', ledgerMoved: lines });
    expect(applyTieResult(same, answer)).toBe(same);
    // The same figures from another source are taken as the cleaned ledger's.
    expect(applyTieResult(paper({ ledgerSource: '', ledgerMoved: lines }), answer).ledgerSource).toBe('cleaned-gl');
  });

  it('marks cleaned-ledger and pending figures unavailable when the ledger is missing', () => {
    const cases: [string, string][] = [['cleaned-gl', 'unavailable'], ['pending', 'unavailable'], ['', ''], ['unavailable', 'unavailable']];
    for (const [before, after] of cases) {
      const p = paper({ ledgerSource: before, ledgerMoved: [{ accountCode: '4000', ledgerMoved: '5.00' }] });
      const next = applyTieResult(p, missing);
      expect(next.ledgerSource, before).toBe(after);
      expect(next.ledgerMoved, before).toEqual(p.ledgerMoved);
    }
  });

  it('reads only a whole tie result', () => {
    expect(readLedgerTieResult(tied([['4000', '1.00']]))).toEqual(tied([['4000', '1.00']]));
    for (const bad of [null, 'text', [], { ...missing, accounts: null }, { ...missing, balanced: 'no' },
      { ...missing, accounts: [{ accountCode: '4000', ledgerMoved: 1 }] }, { ...missing, notice: undefined }]) {
      expect(readLedgerTieResult(bad), JSON.stringify(bad)).toBeNull();
    }
  });

  it('adds the pending sentence to the hint only while pending, then the notice', () => {
    const hint = 'Import the trial balance.';
    expect(tieHint(hint, paper({ ledgerSource: 'pending' }), 'Notice.')).toBe(
      'Import the trial balance. Current cleaned-ledger freshness is pending; saved figures are historical only. Notice.');
    expect(pendingFreshnessText.startsWith(' ')).toBe(true);
    expect(tieHint(hint, paper({ ledgerSource: 'cleaned-gl' }), 'Notice.')).toBe('Import the trial balance. Notice.');
    expect(tieHint(hint, paper({ ledgerSource: 'unavailable' }), '')).toBe(hint);
  });
});

describe('the runner', () => {
  it('marks pending, calls with the codes and takes a cleaned-ledger answer', async () => {
    const { tie, seen, paper: now } = page(paper({ ledgerSource: 'cleaned-gl' }), async () => tied([['4000', '9.00']]));
    await tie.refresh(['4000', '4100']);
    expect(seen.calls).toEqual([['4000', '4100']]);
    expect(seen.updates.map((p) => p.ledgerSource)).toEqual(['pending', 'cleaned-gl']);
    expect(now().ledgerMoved).toEqual([{ accountCode: '4000', ledgerMoved: '9.00' }]);
    expect(seen.notices).toEqual(['Ledger moved is the cleaned general ledger for these accounts.']);
    expect(seen.problems).toEqual([]);
  });

  it('a missing ledger and every failure leave the figures unavailable', async () => {
    const cases: [string, () => Promise<unknown>, string, string[]][] = [
      ['missing', async () => missing, missing.notice, []],
      ['a coded failure', async () => { throw { code: 'PAPERS_ROOT_UNAVAILABLE', message: 'Choose the folder.' }; }, 'Choose the folder.', ['Choose the folder.']],
      ['a failure without a message', async () => { throw { code: 'X', message: '' }; }, ledgerUnreadableText, [ledgerUnreadableText]],
      ['a plain-text failure', async () => { throw 'The step stopped.'; }, 'The step stopped.', ['The step stopped.']],
      ['a malformed answer', async () => ({ source: 'cleaned-gl' }), ledgerUnreadableText, [ledgerUnreadableText]],
    ];
    for (const [label, answer, notice, problems] of cases) {
      const { tie, seen, paper: now } = page(paper({ ledgerSource: 'cleaned-gl', ledgerMoved: [{ accountCode: '4000', ledgerMoved: '5.00' }] }), answer);
      await tie.refresh(['4000']);
      expect(now().ledgerSource, label).toBe('unavailable');
      expect(now().ledgerMoved, label).toEqual([{ accountCode: '4000', ledgerMoved: '5.00' }]);
      expect(seen.notices, label).toEqual([notice]);
      expect(seen.problems, label).toEqual(problems);
    }
  });

  it('drops the answer of an earlier call, of a closed page and of a paper the Planner took meanwhile', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    const calls = [first, second];
    const { tie, seen, paper: now } = page(paper(), () => calls.shift()!.promise);
    const a = tie.refresh(['4000']);
    const b = tie.refresh(['4100']);
    second.resolve(tied([['4100', '2.00']]));
    await b;
    first.resolve(tied([['4000', '1.00']]));
    await a;
    expect(now().ledgerMoved).toEqual([{ accountCode: '4100', ledgerMoved: '2.00' }]);
    expect(seen.notices).toHaveLength(1);

    const late = deferred<unknown>();
    const closing = page(paper(), () => late.promise);
    const pending = closing.tie.refresh(['4000']);
    closing.tie.close();
    late.resolve(tied([['4000', '1.00']]));
    await pending;
    expect(closing.seen.updates).toEqual([]);
    expect(closing.seen.notices).toEqual([]);
    await closing.tie.refresh(['4000']);
    expect(closing.seen.calls).toHaveLength(1);

    const taken = deferred<unknown>();
    const planner = page(paper(), () => taken.promise);
    const running = planner.tie.refresh(['4000']);
    planner.set(paper({ ledgerSource: 'planner' }));
    taken.resolve(tied([['4000', '1.00']]));
    await running;
    expect(planner.paper().ledgerSource).toBe('planner');
    expect(planner.seen.notices).toEqual([]);
  });
});
