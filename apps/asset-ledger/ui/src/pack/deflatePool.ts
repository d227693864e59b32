// Helper workers that deflate the audit pack's workbook parts side by side,
// each part to the helper with the fewest characters waiting. A part whose
// helper fails (it cannot be started, or reports an error) is deflated on
// the writer's own thread instead, and that helper is asked nothing more.
//
//   const pool = deflatePool(3);
//   try { bytes = await writeFinishedWorkbook(book, {}, { deflater: pool?.deflate }); } finally { pool?.close(); }

import { deflatedNatively, type DeflatedPart, type PartDeflater } from '@ledvik/ui-shared/workbook/finishing';

interface Helper {
  worker: Worker | null;
  waiting: number;
  pending: Map<number, { part: string | Uint8Array; resolve: (done: DeflatedPart) => void }>;
}

type DeflateReply = { id: number; ok: true; deflated: Uint8Array; crc: number; size: number } | { id: number; ok: false; message: string };

/** How many helpers a write may use: the cores beside this thread, three at most; none where there are no workers. */
export function helperCount(): number {
  if (typeof Worker === 'undefined') return 0;
  const cores = typeof navigator === 'object' ? (navigator.hardwareConcurrency ?? 1) : 1;
  return Math.max(0, Math.min(3, cores - 1));
}

/** `count` helpers and their deflater; null when there are none to make. */
export function deflatePool(count: number = helperCount()): { deflate: PartDeflater; close: () => void } | null {
  if (count <= 0 || typeof Worker === 'undefined') return null;
  const helpers: Helper[] = [];
  let nextId = 0;
  // The parts a helper still held, deflated here; the helper is done with.
  const giveUp = (helper: Helper) => {
    helper.worker?.terminate();
    helper.worker = null;
    for (const { part, resolve } of helper.pending.values()) void deflatedNatively(part).then(resolve);
    helper.pending.clear();
    helper.waiting = 0;
  };
  for (let k = 0; k < count; k += 1) {
    const helper: Helper = { worker: null, waiting: 0, pending: new Map() };
    try {
      helper.worker = new Worker(new URL('./deflateWorker.ts', import.meta.url), { type: 'module', name: 'ledvik-pack-deflate' });
    } catch {
      continue;
    }
    helper.worker.onmessage = ({ data }: MessageEvent<DeflateReply>) => {
      const asked = helper.pending.get(data.id);
      if (!asked) return;
      if (!data.ok) {
        giveUp(helper);
        return;
      }
      helper.pending.delete(data.id);
      helper.waiting -= typeof asked.part === 'string' ? asked.part.length : asked.part.length;
      asked.resolve({ deflated: data.deflated, crc: data.crc, size: data.size });
    };
    helper.worker.onerror = (event) => {
      event.preventDefault();
      giveUp(helper);
    };
    helpers.push(helper);
  }
  const deflate: PartDeflater = (part) => {
    const live = helpers.filter((helper) => helper.worker !== null);
    if (live.length === 0) return deflatedNatively(part);
    const helper = live.reduce((least, other) => (other.waiting < least.waiting ? other : least));
    const id = (nextId += 1);
    helper.waiting += part.length;
    return new Promise<DeflatedPart>((resolve) => {
      helper.pending.set(id, { part, resolve });
      helper.worker!.postMessage({ id, part });
    });
  };
  return { deflate, close: () => helpers.forEach((helper) => helper.worker?.terminate()) };
}
