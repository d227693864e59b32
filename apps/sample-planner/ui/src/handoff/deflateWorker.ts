// A worker that deflates the large parts of a workbook package while the page
// writes the rest: each message is { id, bytes }, a whole part, or
// { id, piece, last }, a part a piece at a time (its last piece marked); each
// answer { id, crc, size, data } or { id, failure }, once per part.
import { deflatePart, PartDeflater } from './partDeflate';

type Message = { id: number; bytes: Uint8Array } | { id: number; piece: Uint8Array; last: boolean };

interface Scope {
  addEventListener(type: 'message', listener: (event: MessageEvent<Message>) => void): void;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = globalThis as unknown as Scope;

/** The parts coming in pieces, by id; null for one that failed, whose later pieces are let go. */
const coming = new Map<number, PartDeflater | null>();

const failed = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

scope.addEventListener('message', (event) => {
  const message = event.data;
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
    const part = deflatePart(message.bytes);
    scope.postMessage({ id, ...part }, [part.data.buffer]);
  } catch (failure) {
    scope.postMessage({ id, failure: failed(failure) });
  }
});
