// A worker that deflates the large parts of a workbook package while the page
// writes the rest: each message is { id, bytes }, each answer { id, crc,
// size, data } or { id, failure }.
import { deflatePart } from './partDeflate';

interface Scope {
  addEventListener(type: 'message', listener: (event: MessageEvent<{ id: number; bytes: Uint8Array }>) => void): void;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = globalThis as unknown as Scope;

scope.addEventListener('message', (event) => {
  const { id, bytes } = event.data;
  try {
    const part = deflatePart(bytes);
    scope.postMessage({ id, ...part }, [part.data.buffer]);
  } catch (failure) {
    scope.postMessage({ id, failure: failure instanceof Error ? failure.message : String(failure) });
  }
});
