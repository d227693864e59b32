// The audit-pack worker: builds the pack and its workbook bytes away from the
// page's thread, with the same model and builders the page uses.

import { answerPackRequest, type PackReply, type PackRequest } from './protocol';

const scope = globalThis as unknown as {
  addEventListener: (type: 'message', listener: (event: MessageEvent<PackRequest>) => void) => void;
  postMessage: (message: PackReply, transfer: Transferable[]) => void;
};

scope.addEventListener('message', (event) => {
  void answerPackRequest(event.data).then(({ reply, transfer }) => scope.postMessage(reply, transfer));
});
