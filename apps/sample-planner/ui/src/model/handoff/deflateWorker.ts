// A worker that deflates the parts of a workbook package while the page
// writes the rest: each message is { id, bytes }, a whole part,
// { id, piece, last }, a part a piece at a time (its last piece marked), or
// { id, parts }, several parts together; each answer { id, crc, size, data }
// (for several parts { id, parts }, each as that) or { id, failure }, once
// per message's id. { warm: true } asks it to run its deflate once on a
// sample of its own, ahead of the parts to come; it gives no answer.
import { deflatePart, PartDeflater, type DeflatedPart } from './partDeflate';

type Message =
  | { id: number; bytes: Uint8Array }
  | { id: number; piece: Uint8Array; last: boolean }
  | { id: number; parts: Uint8Array[] }
  | { warm: true };

interface Scope {
  addEventListener(type: 'message', listener: (event: MessageEvent<Message>) => void): void;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = globalThis as unknown as Scope;

/** The parts coming in pieces, by id; null for one that failed, whose later pieces are let go. */
const coming = new Map<number, PartDeflater | null>();

const failed = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

/** Whether a warm-up goes on: it stops as soon as a part comes, the part then warming the deflate itself. */
let warming = false;

/**
 * The deflate run on text like a list sheet's rows, a part in pieces and a
 * few whole small parts, a step at a time with the worker free between two
 * steps: a part that comes meanwhile is taken at once, and ends the warm-up.
 */
function warmUp(): void {
  const rows = new TextEncoder().encode(
    Array.from({ length: 2000 }, (_, i) => `<row r="${i + 7}" spans="1:9"><c r="A${i + 7}" s="5" t="s"><v>${(i * 7919) % 60013}</v></c><c r="B${i + 7}" s="6"><v>${i * 31}</v></c></row>`).join(''),
  );
  const deflater = new PartDeflater();
  const steps: (() => void)[] = [];
  for (let at = 0; at < rows.length; at += 16384) steps.push(() => deflater.push(rows.subarray(at, at + 16384)));
  steps.push(() => deflater.finish());
  for (let k = 1; k <= 8; k++) steps.push(() => deflatePart(rows.subarray(k * 4096, k * 5120)));
  let next = 0;
  const step = () => {
    if (!warming) return;
    try {
      steps[next++]();
    } catch {
      next = steps.length;
    }
    if (next < steps.length) setTimeout(step, 0);
    else warming = false;
  };
  warming = true;
  setTimeout(step, 0);
}

scope.addEventListener('message', (event) => {
  const message = event.data;
  if ('warm' in message) {
    warmUp();
    return;
  }
  warming = false;
  const { id } = message;
  if ('piece' in message) {
    let deflater = coming.get(id);
    if (deflater === undefined) coming.set(id, (deflater = new PartDeflater()));
    if (message.last) coming.delete(id);
    if (deflater === null) return;
    try {
      deflater.push(message.piece);
      if (!message.last) return;
      const part = deflater.finish();
      scope.postMessage({ id, ...part }, [part.data.buffer]);
    } catch (failure) {
      if (!message.last) coming.set(id, null);
      scope.postMessage({ id, failure: failed(failure) });
    }
    return;
  }
  try {
    if ('parts' in message) {
      const parts: DeflatedPart[] = message.parts.map(deflatePart);
      scope.postMessage({ id, parts }, parts.map((part) => part.data.buffer));
      return;
    }
    const part = deflatePart(message.bytes);
    scope.postMessage({ id, ...part }, [part.data.buffer]);
  } catch (failure) {
    scope.postMessage({ id, failure: failed(failure) });
  }
});
