// The page's side of the recognition worker: one worker per recogniser,
// started on first use; calls are numbered, cancellable at once, and a worker
// that stops fails every waiting call and is replaced on the next one.

import type { CharClass, LexiconEntry } from './ctc';
import type { Reading, WorkerReply, WorkerRequest } from './workerCore';

export const ERR_CANCELLED = 'Handwriting recognition was cancelled.';
export const ERR_WORKER_STOPPED = 'The local handwriting recognition worker stopped.';
export const ERR_NO_WORKER = 'This app runtime does not provide a local recognition worker.';

export interface RecognitionRequest {
  key: string;
  image: { width: number; height: number; data: Uint8Array | Uint8ClampedArray };
  charClass: CharClass;
  lexicon?: LexiconEntry[];
}

export interface RecognitionCallResult {
  results: Reading[];
  modelLoadMs: number;
  inferenceMs: number;
}

export interface HandwritingRecognizer {
  recognize(requests: readonly RecognitionRequest[], signal?: AbortSignal): Promise<RecognitionCallResult>;
  dispose(): void;
}

/** A failure that stops the import rather than becoming a page warning. */
export class RecognitionCancelled extends Error {
  constructor(message = ERR_CANCELLED) {
    super(message);
    this.name = 'RecognitionCancelled';
  }
}

export const isCancellation = (e: unknown) => e instanceof RecognitionCancelled;

/** What the client needs of a worker. */
export interface RecognitionWorkerPort {
  postMessage(message: WorkerRequest, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: { data: WorkerReply }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type WorkerFactory = () => RecognitionWorkerPort;

const defaultWorkerFactory: WorkerFactory = () => {
  if (typeof Worker === 'undefined') throw new Error(ERR_NO_WORKER);
  return new Worker(new URL('./handwritingWorker.ts', import.meta.url), {
    type: 'module',
    name: 'ledvik-handwriting-recognition',
  }) as unknown as RecognitionWorkerPort;
};

interface Waiting {
  resolve(result: RecognitionCallResult): void;
  reject(error: Error): void;
}

export function createHandwritingRecognizer(factory: WorkerFactory = defaultWorkerFactory): HandwritingRecognizer {
  let worker: RecognitionWorkerPort | null = null;
  let nextId = 1;
  const waiting = new Map<number, Waiting>();

  const failAll = (error: () => Error) => {
    const calls = [...waiting.values()];
    waiting.clear();
    for (const call of calls) call.reject(error());
  };

  const stop = () => {
    const w = worker;
    worker = null;
    if (w) {
      w.onmessage = null;
      w.onerror = null;
      w.terminate();
    }
  };

  const ensureWorker = () => {
    if (worker) return worker;
    const w = factory();
    w.onmessage = (event) => {
      const reply = event.data;
      const call = waiting.get(reply.id);
      if (!call) return;
      waiting.delete(reply.id);
      if (reply.ok) call.resolve({ results: reply.results, modelLoadMs: reply.modelLoadMs, inferenceMs: reply.inferenceMs });
      else call.reject(reply.cancelled ? new RecognitionCancelled() : new Error(reply.error));
    };
    w.onerror = () => {
      stop();
      failAll(() => new Error(ERR_WORKER_STOPPED));
    };
    worker = w;
    return w;
  };

  return {
    recognize(requests, signal) {
      if (signal?.aborted) return Promise.reject(new RecognitionCancelled());
      if (!requests.length) return Promise.resolve({ results: [], modelLoadMs: 0, inferenceMs: 0 });
      let w: RecognitionWorkerPort;
      try {
        w = ensureWorker();
      } catch (e) {
        return Promise.reject(e instanceof Error ? e : new Error(ERR_NO_WORKER));
      }
      const id = nextId++;
      const buffers: ArrayBuffer[] = [];
      const crops = requests.map((r) => {
        const copy = new Uint8Array(r.image.data.length);
        copy.set(r.image.data);
        buffers.push(copy.buffer);
        return {
          key: r.key,
          charClass: r.charClass,
          width: r.image.width,
          height: r.image.height,
          rgba: copy.buffer,
          lexicon: r.lexicon,
        };
      });
      return new Promise<RecognitionCallResult>((resolve, reject) => {
        const onAbort = () => {
          if (!waiting.delete(id)) return;
          worker?.postMessage({ id, type: 'cancel' }, []);
          reject(new RecognitionCancelled());
        };
        waiting.set(id, {
          resolve: (r) => {
            signal?.removeEventListener('abort', onAbort);
            resolve(r);
          },
          reject: (e) => {
            signal?.removeEventListener('abort', onAbort);
            reject(e);
          },
        });
        signal?.addEventListener('abort', onAbort, { once: true });
        w.postMessage({ id, type: 'recognize', crops }, buffers);
      });
    },
    dispose() {
      failAll(() => new RecognitionCancelled());
      stop();
    },
  };
}

/** A recogniser that reads nothing, for when only cell previews are wanted. */
export const nullRecognizer: HandwritingRecognizer = {
  recognize: async (_requests, signal) => {
    if (signal?.aborted) throw new RecognitionCancelled();
    return { results: [], modelLoadMs: 0, inferenceMs: 0 };
  },
  dispose() {},
};
