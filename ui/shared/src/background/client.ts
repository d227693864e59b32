// The page's side of a background worker: one worker for the life of the
// page, made on first use, requests matched to replies by id, and no answer
// (null) whenever no worker can be used (none offered, its creation throws,
// or it reports an error, after which none is used again), so that the
// caller does the work on the page itself.
//
// A request may go in pieces: each piece is posted under the request's id,
// with a turn of the page's event loop between two, so that no single copy
// into the worker holds the window; the request itself goes last. While the
// worker works it may report progress under the request's id. A client made
// to let its worker go ends it once no request waits, so that what a large
// job left in the worker's memory goes with it; the next request makes a
// new one.
//
//   // The bundler finds a worker module only as new Worker(new URL(...), ...) in the page's own code.
//   const client = new BackgroundClient<Body, Reply, Progress>(() => new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }));
//   const reply = await client.send({ kind: 'build', ... }, { pieces, onProgress });
//   if (reply === null) ... build on the page ...

/** A report of how far the worker has come with one request. */
export interface BackgroundProgress<Progress> {
  id: number;
  progress: Progress;
}

/** What a worker posts back: the reply (which always says ok) or progress. */
export type BackgroundMessage<Reply, Progress> = Reply | BackgroundProgress<Progress>;

/** What a client uses of a worker. */
export interface BackgroundWorker<Request, Message> {
  onmessage: ((event: MessageEvent<Message>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
  postMessage(message: Request, transfer?: Transferable[]): void;
  terminate(): void;
}

/** Makes the worker; null when the web view offers none. May throw. */
export type BackgroundWorkerFactory<Request, Message> = () => BackgroundWorker<Request, Message> | null;

export interface SendOptions<Body, Progress> {
  /** Posted before the request, in order, under its id. */
  pieces?: Iterable<Body>;
  /** What the request hands over rather than copies. */
  transfer?: Transferable[];
  onProgress?: (progress: Progress) => void;
}

interface Pending<Reply, Progress> {
  resolve: (reply: Reply) => void;
  reject: (error: Error) => void;
  onProgress?: (progress: Progress) => void;
}

const isProgress = <Progress>(message: unknown): message is BackgroundProgress<Progress> =>
  typeof message === 'object' && message !== null && 'progress' in message && !('ok' in message);

/**
 * One turn of the page's event loop, so that it paints and answers between
 * two pieces of work: a message to itself where it has message channels (a
 * chain of zero timers is slowed to one every 4 ms), else a zero timer.
 * Timers and input due meanwhile run first.
 */
export function nextTurn(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

export class BackgroundClient<Body extends object, Reply extends { id: number }, Progress = never> {
  private worker: BackgroundWorker<Body & { id: number }, BackgroundMessage<Reply, Progress>> | null = null;
  private broken = false;
  private nextId = 1;
  private readonly pending = new Map<number, Pending<Reply, Progress>>();

  constructor(
    private readonly makeWorker: BackgroundWorkerFactory<Body & { id: number }, BackgroundMessage<Reply, Progress>>,
    private readonly letGo = false,
  ) {}

  private fail(message: string | undefined): void {
    this.broken = true;
    this.worker?.terminate();
    this.worker = null;
    const error = new Error(message ? message : 'The background worker stopped.');
    const waiting = [...this.pending.values()];
    this.pending.clear();
    for (const p of waiting) p.reject(error);
  }

  private workerInUse(): BackgroundWorker<Body & { id: number }, BackgroundMessage<Reply, Progress>> | null {
    if (this.broken) return null;
    if (this.worker) return this.worker;
    let worker: BackgroundWorker<Body & { id: number }, BackgroundMessage<Reply, Progress>> | null;
    try {
      worker = this.makeWorker();
    } catch {
      this.broken = true;
      return null;
    }
    if (!worker) return null;
    worker.onmessage = (event) => {
      const message = event.data;
      const waiting = this.pending.get((message as { id?: number } | null)?.id as number);
      if (!waiting) return;
      if (isProgress<Progress>(message)) {
        waiting.onProgress?.(message.progress);
        return;
      }
      this.pending.delete(message.id);
      if (this.letGo && this.pending.size === 0 && this.worker === worker) {
        worker.terminate();
        this.worker = null;
      }
      waiting.resolve(message);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message);
    };
    worker.onmessageerror = () => this.fail(undefined);
    this.worker = worker;
    return worker;
  }

  /** Makes the worker now, if one can be used and none is running, so that the first request finds it started. */
  prepare(): void {
    this.workerInUse();
  }

  /** The worker's reply, or null when there is no worker or it failed meanwhile. */
  async send(body: Body, options: SendOptions<Body, Progress> = {}): Promise<Reply | null> {
    const worker = this.workerInUse();
    if (!worker) return null;
    const id = this.nextId++;
    try {
      return await new Promise<Reply>((resolve, reject) => {
        this.pending.set(id, { resolve, reject, onProgress: options.onProgress });
        const post = async () => {
          for (const piece of options.pieces ?? []) {
            if (!this.pending.has(id)) return;
            worker.postMessage({ ...piece, id });
            await nextTurn();
          }
          if (this.pending.has(id)) worker.postMessage({ ...body, id }, options.transfer ?? []);
        };
        post().catch((error: unknown) => {
          this.pending.delete(id);
          reject(error instanceof Error ? error : new Error(String(error)));
        });
      });
    } catch {
      this.pending.delete(id);
      return null;
    }
  }
}
