// The reading of a report, in a worker of its own so that the window goes on
// answering while a large report is read. Takes the bytes, the file's name
// and the confirmation; answers with the result.

import { read_journal_report } from './readReport';
import type { ReportConfirmation } from './recognition';

interface Asked {
  bytes: Uint8Array;
  fileName: string;
  confirmation: ReportConfirmation | null;
}

const scope = globalThis as unknown as {
  addEventListener: (type: 'message', listener: (event: MessageEvent<Asked>) => void) => void;
  postMessage: (message: unknown) => void;
};

scope.addEventListener('message', (event) => {
  const { bytes, fileName, confirmation } = event.data;
  void read_journal_report(bytes, fileName, undefined, confirmation).then((result) => scope.postMessage(result));
});
