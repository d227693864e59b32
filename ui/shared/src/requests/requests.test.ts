import { describe, expect, it } from 'vitest';
import type { Problem } from '../failure/problem';
import { RequestGuard, requestRunner, type CommandRequest } from './requests';

/** A call the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

function harness() {
  const busy: Array<string | null> = [];
  const seen: string[] = [];
  const runner = requestRunner(new RequestGuard(), (label) => busy.push(label));
  const request = (name: string, call: Promise<string>, more: Partial<CommandRequest<string>> = {}): CommandRequest<string> => ({
    call: () => call,
    onAnswer: (a) => seen.push(`${name} answered ${a}`),
    onProblem: (p: Problem) => seen.push(`${name} failed ${p.code}`),
    ...more,
  });
  return { busy, seen, runner, request };
}

describe('request runner', () => {
  it('takes only the answer of the newest request, whatever order they settle in', async () => {
    const cases: Array<{ label: string; order: Array<'first' | 'second'>; outcome: 'answer' | 'fail'; seen: string[] }> = [
      { label: 'older settles last', order: ['second', 'first'], outcome: 'answer', seen: ['second answered 2'] },
      { label: 'older settles first', order: ['first', 'second'], outcome: 'answer', seen: ['second answered 2'] },
      { label: 'older fails late', order: ['second', 'first'], outcome: 'fail', seen: ['second answered 2'] },
    ];
    for (const c of cases) {
      const { seen, runner, request } = harness();
      const first = deferred<string>();
      const second = deferred<string>();
      runner.run(request('first', first.promise));
      runner.run(request('second', second.promise));
      for (const which of c.order) {
        if (which === 'second') second.resolve('2');
        else if (c.outcome === 'answer') first.resolve('1');
        else first.reject({ code: 'LATE', message: 'late' });
        await flush();
      }
      expect(seen, c.label).toEqual(c.seen);
    }
  });

  it('shows the busy label while the request runs and clears it only for a taken answer', async () => {
    const { busy, seen, runner, request } = harness();
    const call = deferred<string>();
    runner.run(request('open', call.promise, { busyLabel: 'Reading the workbook.' }));
    expect(busy).toEqual(['Reading the workbook.']);
    call.resolve('x');
    await flush();
    expect(busy).toEqual(['Reading the workbook.', null]);
    expect(seen).toEqual(['open answered x']);

    // A superseded request leaves the label to whatever superseded it.
    const { busy: busy2, runner: runner2, request: request2 } = harness();
    const old = deferred<string>();
    runner2.run(request2('old', old.promise, { busyLabel: 'Reading the postings.' }));
    runner2.guard.start();
    old.resolve('x');
    await flush();
    expect(busy2).toEqual(['Reading the postings.']);
  });

  it('hands every failure over as a Problem, a thrown call included', async () => {
    const cases: Array<[string, () => Promise<string>, string]> = [
      ['command error', () => Promise.reject({ code: 'SOURCE_CHANGED', message: 'm' }), 'SOURCE_CHANGED'],
      ['shell text', () => Promise.reject('Command nope not found'), 'UNEXPECTED_FAILURE'],
      [
        'call that throws',
        () => {
          throw new Error('boom');
        },
        'UNEXPECTED_FAILURE',
      ],
    ];
    for (const [label, call, code] of cases) {
      const { seen, runner } = harness();
      runner.run({ call, onAnswer: () => seen.push('answered'), onProblem: (p) => seen.push(p.code) });
      await flush();
      expect(seen, label).toEqual([code]);
    }
  });

  it('lets a quiet request drop nothing itself, yet drops its answer when the window moves on', async () => {
    const { seen, runner, request } = harness();
    const main = deferred<string>();
    const side = deferred<string>();
    runner.run(request('main', main.promise));
    runner.run(request('side', side.promise, { supersede: false }));
    main.resolve('m');
    side.resolve('s');
    await flush();
    expect(seen).toEqual(['main answered m', 'side answered s']);

    const later = deferred<string>();
    runner.run(request('later', later.promise, { supersede: false }));
    runner.guard.start();
    later.resolve('l');
    await flush();
    expect(seen).toEqual(['main answered m', 'side answered s']);
  });

  it('drops the answer when the screen no longer wants it', async () => {
    const { busy, seen, runner, request } = harness();
    let showing = true;
    const call = deferred<string>();
    runner.run(request('open', call.promise, { busyLabel: 'Reading the workbook.', stillWanted: () => showing }));
    showing = false;
    call.resolve('x');
    await flush();
    expect(seen).toEqual([]);
    expect(busy).toEqual(['Reading the workbook.']);
  });
});
