import { afterEach, describe, expect, it, vi } from 'vitest';
import { BackgroundClient, type BackgroundMessage } from './client';
import { serveBackgroundRequests } from './serve';

type Body = { kind: 'piece'; text: string } | { kind: 'join' } | { kind: 'fail' };
type Request = Body & { id: number };
type Reply = { id: number; ok: true; joined: string };
type Message = BackgroundMessage<Reply, number>;

/**
 * A worker served in this thread by serveBackgroundRequests: the page's
 * messages cloned into its scope, its posts cloned back, an error it raises
 * reported as the page's onerror.
 */
function servedWorker() {
  const listeners: Array<(event: MessageEvent<Request>) => void> = [];
  const posted: unknown[] = [];
  const worker = {
    onmessage: null as ((event: MessageEvent<Message>) => void) | null,
    onerror: null as ((event: ErrorEvent) => void) | null,
    onmessageerror: null as ((event: MessageEvent) => void) | null,
    terminated: false,
    postMessage(message: Request) {
      const data = structuredClone(message);
      for (const listener of listeners) listener({ data } as MessageEvent<Request>);
    },
    terminate() {
      this.terminated = true;
    },
  };
  const held = new Map<number, string[]>();
  serveBackgroundRequests<Request, Reply, number>(
    async (request, progress) => {
      if (request.kind === 'piece') {
        held.set(request.id, [...(held.get(request.id) ?? []), request.text]);
        progress(held.get(request.id)!.length);
        return null;
      }
      if (request.kind === 'fail') throw new Error('the answer failed');
      return { reply: { id: request.id, ok: true, joined: (held.get(request.id) ?? []).join('') }, transfer: [] };
    },
    {
      addEventListener: (_type, listener) => listeners.push(listener),
      postMessage: (message) => {
        posted.push(message);
        worker.onmessage?.({ data: structuredClone(message) } as MessageEvent<Message>);
      },
    },
  );
  return { worker, posted };
}

describe('a background worker and its client', () => {
  afterEach(() => vi.useRealTimers());

  it('starts its worker when prepared, once, and answers the first request with that worker', async () => {
    const { worker } = servedWorker();
    const made = vi.fn(() => worker);
    const client = new BackgroundClient<Body, Reply, number>(made);
    client.prepare();
    client.prepare();
    expect(made).toHaveBeenCalledTimes(1);
    await expect(client.send({ kind: 'join' })).resolves.toMatchObject({ ok: true, joined: '' });
    expect(made).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['offers none', () => null],
    [
      'throws making it',
      () => {
        throw new Error('no workers here');
      },
    ],
  ])('prepared where the page %s, throws nothing and answers a request with null', async (_, factory) => {
    const made = vi.fn(factory);
    const client = new BackgroundClient<Body, Reply, number>(made);
    expect(() => client.prepare()).not.toThrow();
    await expect(client.send({ kind: 'join' })).resolves.toBeNull();
  });

  it('posts the pieces in order under the request id, tells their progress and resolves with the reply', async () => {
    const { worker, posted } = servedWorker();
    const client = new BackgroundClient<Body, Reply, number>(() => worker);
    const seen: number[] = [];
    const pieces: Body[] = ['a', 'b', 'c'].map((text) => ({ kind: 'piece', text }));
    expect(await client.send({ kind: 'join' }, { pieces, onProgress: (p) => seen.push(p) })).toEqual({ id: 1, ok: true, joined: 'abc' });
    expect(seen).toEqual([1, 2, 3]);
    // The next request has an id of its own; a piece's null answer posts nothing but progress.
    expect(await client.send({ kind: 'join' })).toEqual({ id: 2, ok: true, joined: '' });
    expect(posted).toEqual([
      { id: 1, progress: 1 },
      { id: 1, progress: 2 },
      { id: 1, progress: 3 },
      { id: 1, ok: true, joined: 'abc' },
      { id: 2, ok: true, joined: '' },
    ]);
  });

  it('raises an answer that fails as the worker error: the request has no answer and no worker is used again', async () => {
    vi.useFakeTimers();
    const { worker } = servedWorker();
    const raised: unknown[] = [];
    let made = 0;
    const client = new BackgroundClient<Body, Reply, number>(() => {
      made += 1;
      return worker;
    });
    const reply = client.send({ kind: 'fail' });
    // The worker's scope throws the failure from a timer of its own, as a worker's uncaught error.
    try {
      await vi.runAllTimersAsync();
    } catch (error) {
      raised.push(error);
    }
    expect(raised.map((e) => (e as Error).message)).toEqual(['the answer failed']);
    worker.onerror?.({ message: 'the answer failed', preventDefault: () => {} } as ErrorEvent);
    expect(await reply).toBeNull();
    expect(worker.terminated).toBe(true);
    expect(await client.send({ kind: 'join' })).toBeNull();
    expect(made).toBe(1);
  });

  it('lets its worker go once no request waits, when made to, and makes a new one for the next', async () => {
    const made: Array<ReturnType<typeof servedWorker>['worker']> = [];
    const client = new BackgroundClient<Body, Reply, number>(() => {
      made.push(servedWorker().worker);
      return made.at(-1)!;
    }, true);
    const both = await Promise.all([client.send({ kind: 'join' }), client.send({ kind: 'join' })]);
    expect(both.map((r) => r?.id)).toEqual([1, 2]);
    expect(made.map((w) => w.terminated)).toEqual([true]);
    expect(await client.send({ kind: 'join' })).toEqual({ id: 3, ok: true, joined: '' });
    expect(made.map((w) => w.terminated)).toEqual([true, true]);
    // Kept for the page's life otherwise.
    const kept = servedWorker().worker;
    const keeping = new BackgroundClient<Body, Reply, number>(() => kept);
    await keeping.send({ kind: 'join' });
    expect(kept.terminated).toBe(false);
  });

  it('answers null at once when no worker is offered or making one throws', async () => {
    for (const make of [() => null, () => { throw new Error('no workers'); }]) {
      expect(await new BackgroundClient<Body, Reply, number>(make).send({ kind: 'join' })).toBeNull();
    }
  });
});
