// `read_journal_report` away from the page's main thread: CSV and xlsx
// reports are read in a worker; a legacy .xls, whose grid comes from the
// native command, and any page without workers are read in place, as is a
// report whose worker fails to start or to answer. The result is the same.

import { read_journal_report } from './readReport';
import type { JournalReportResult, ReportConfirmation } from './recognition';
import { is_ole_compound_file, type LegacyReader } from './reportGrid';

export function read_journal_report_off_thread(
  bytes: Uint8Array,
  fileName: string,
  legacyReader: LegacyReader | undefined,
  confirmation: ReportConfirmation | null,
): Promise<JournalReportResult> {
  const inPlace = () => read_journal_report(bytes, fileName, legacyReader, confirmation);
  if (typeof Worker === 'undefined' || is_ole_compound_file(bytes)) return inPlace();
  let worker: Worker;
  try {
    worker = new Worker(new URL('./readWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return inPlace();
  }
  return new Promise((resolve) => {
    worker.onmessage = (event: MessageEvent<JournalReportResult>) => {
      worker.terminate();
      resolve(event.data);
    };
    const fallBack = (event: Event) => {
      event.preventDefault();
      worker.terminate();
      resolve(inPlace());
    };
    worker.onerror = fallBack;
    worker.onmessageerror = fallBack;
    // A copy: the bytes stay here for a read in place.
    worker.postMessage({ bytes, fileName, confirmation });
  });
}
