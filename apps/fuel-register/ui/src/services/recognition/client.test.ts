import { describe, expect, it } from 'vitest';
import {
  createHandwritingRecognizer,
  ERR_CANCELLED,
  ERR_WORKER_STOPPED,
  RecognitionCancelled,
  type RecognitionRequest,
  type RecognitionWorkerPort,
} from './client';
import type { WorkerReply, WorkerRequest } from './workerCore';

class FakeWorker implements RecognitionWorkerPort {
  posted: { message: WorkerRequest; transfer: Transferable[] }[] = [];
  terminated = false;
  onmessage: ((event: { data: WorkerReply }) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  postMessage(message: WorkerRequest, transfer: Transferable[]) {
    this.posted.push({ message, transfer });
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: WorkerReply) {
    this.onmessage?.({ data });
  }
}

const harness = () => {
  const workers: FakeWorker[] = [];
  const recognizer = createHandwritingRecognizer(() => {
    const w = new FakeWorker();
    workers.push(w);
    return w;
  });
  return { workers, recognizer };
};

const request = (key = '1:1:litres'): RecognitionRequest => ({
  key,
  image: { width: 2, height: 1, data: new Uint8ClampedArray([1, 2, 3, 4, 5, 6, 7, 8]) },
  charClass: 'numeric',
});

const ok = (id: number): WorkerReply => ({ id, ok: true, results: [{ key: 'k', rawText: '250', modelConfidence: 0.9 }], modelLoadMs: 5, inferenceMs: 2 });

describe('recognizer client', () => {
  it('fails an aborted signal at once and answers an empty list at once, starting no worker', async () => {
    const { workers, recognizer } = harness();
    const aborted = new AbortController();
    aborted.abort();
    await expect(recognizer.recognize([request()], aborted.signal)).rejects.toThrow(new RecognitionCancelled(ERR_CANCELLED));
    await expect(recognizer.recognize([])).resolves.toEqual({ results: [], modelLoadMs: 0, inferenceMs: 0 });
    expect(workers).toHaveLength(0);
  });

  it('numbers calls from 1, transfers fresh copies of the pixels and resolves on its own id', async () => {
    const { workers, recognizer } = harness();
    const r = request();
    const first = recognizer.recognize([r]);
    const second = recognizer.recognize([request('2:1:date')]);
    const [w] = workers;
    expect(w.posted.map((p) => p.message.id)).toEqual([1, 2]);
    const sent = w.posted[0].message as Extract<WorkerRequest, { type: 'recognize' }>;
    expect(w.posted[0].transfer).toEqual([sent.crops[0].rgba]);
    expect(sent.crops[0].rgba).not.toBe(r.image.data.buffer);
    expect([...new Uint8Array(sent.crops[0].rgba)]).toEqual([...r.image.data]);
    w.reply(ok(2));
    w.reply({ id: 1, ok: false, error: 'The handwriting model returned no output.', cancelled: false });
    await expect(second).resolves.toMatchObject({ modelLoadMs: 5, inferenceMs: 2 });
    await expect(first).rejects.toThrow('The handwriting model returned no output.');
    expect(workers).toHaveLength(1);
  });

  it('cancels: posts "cancel" for the id, fails at once and drops the late reply', async () => {
    const { workers, recognizer } = harness();
    const controller = new AbortController();
    const call = recognizer.recognize([request()], controller.signal);
    controller.abort();
    await expect(call).rejects.toBeInstanceOf(RecognitionCancelled);
    expect(workers[0].posted.map((p) => p.message)).toEqual([expect.objectContaining({ id: 1, type: 'recognize' }), { id: 1, type: 'cancel' }]);
    workers[0].reply(ok(1));
    const next = recognizer.recognize([request()]);
    workers[0].reply(ok(2));
    await expect(next).resolves.toMatchObject({ inferenceMs: 2 });
  });

  it('treats a cancelled reply as a cancellation', async () => {
    const { workers, recognizer } = harness();
    const call = recognizer.recognize([request()]);
    workers[0].reply({ id: 1, ok: false, error: 'Recognition was cancelled.', cancelled: true });
    await expect(call).rejects.toBeInstanceOf(RecognitionCancelled);
  });

  it('fails every waiting call when the worker stops, and starts a new worker for the next call', async () => {
    const { workers, recognizer } = harness();
    const a = recognizer.recognize([request()]);
    const b = recognizer.recognize([request()]);
    workers[0].onerror?.({});
    await expect(a).rejects.toThrow(ERR_WORKER_STOPPED);
    await expect(b).rejects.toThrow(ERR_WORKER_STOPPED);
    expect(workers[0].terminated).toBe(true);
    const c = recognizer.recognize([request()]);
    expect(workers).toHaveLength(2);
    workers[1].reply(ok(3));
    await expect(c).resolves.toMatchObject({ modelLoadMs: 5 });
  });

  it('dispose cancels the waiting calls and ends the worker', async () => {
    const { workers, recognizer } = harness();
    const a = recognizer.recognize([request()]);
    recognizer.dispose();
    await expect(a).rejects.toBeInstanceOf(RecognitionCancelled);
    expect(workers[0].terminated).toBe(true);
  });
});
