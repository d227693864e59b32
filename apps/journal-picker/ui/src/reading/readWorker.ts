// The reading of a report, in a worker of its own so that the window goes on
// answering while a large report is read: takes the bytes, the file's name,
// the confirmation and the settings, and answers in parts (see readHandOver).

import { answer_read, type HandOverMessage, type ReadAsked } from './readHandOver';

const scope = globalThis as unknown as {
  addEventListener: (type: 'message', listener: (event: MessageEvent<ReadAsked>) => void) => void;
  postMessage: (message: HandOverMessage) => void;
};

scope.addEventListener('message', (event) => {
  answer_read(event.data, (message) => scope.postMessage(message)).catch(() => scope.postMessage({ kind: 'broken' }));
});
