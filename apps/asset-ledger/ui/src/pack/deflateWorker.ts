// A helper of the audit pack's workbook writer: deflates the parts it is
// handed, as the writer itself would, each reply carrying the request's id.

import { deflatedNatively } from '@ledvik/ui-shared/workbook/finishing';

interface DeflateRequest {
  id: number;
  part: string | Uint8Array;
}

const scope = self as unknown as { onmessage: ((event: MessageEvent<DeflateRequest>) => void) | null; postMessage(message: unknown, transfer: Transferable[]): void };

scope.onmessage = ({ data: { id, part } }) => {
  deflatedNatively(part).then(
    (done) => scope.postMessage({ id, ok: true, ...done }, [done.deflated.buffer]),
    (error: unknown) => scope.postMessage({ id, ok: false, message: error instanceof Error ? error.message : String(error) }, []),
  );
};
