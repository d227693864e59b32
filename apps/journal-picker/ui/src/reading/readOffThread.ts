// `read_journal_report` away from the page's main thread: CSV and xlsx
// reports are read and their journals flagged in a worker; a legacy .xls,
// whose grid comes from the native command, and any page without workers are
// read in place, as is a report whose worker fails to start or to answer. The
// result is the same; the listener hears how far the reading has come.

import { HandOver, type HandOverMessage, type ReadAnswer } from './readHandOver';
import type { ProgressListener } from '../report/readProgress';
import { read_journal_report } from '../report/readReport';
import type { ReportConfirmation } from '../report/recognition';
import { is_ole_compound_file, type LegacyReader } from '../report/reportGrid';
import type { BackupSettings } from '../selection/selection';

export function read_journal_report_off_thread(
  bytes: Uint8Array,
  fileName: string,
  legacyReader: LegacyReader | undefined,
  confirmation: ReportConfirmation | null,
  settings: BackupSettings,
  listener: ProgressListener,
): Promise<ReadAnswer> {
  const inPlace = async (): Promise<ReadAnswer> => ({ result: await read_journal_report(bytes, fileName, legacyReader, confirmation, listener), flagged: null });
  if (typeof Worker === 'undefined' || is_ole_compound_file(bytes)) return inPlace();
  let worker: Worker;
  try {
    worker = new Worker(new URL('./readWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return inPlace();
  }
  return new Promise((resolve) => {
    const handOver = new HandOver();
    const fallBack = (event?: Event) => {
      event?.preventDefault();
      worker.terminate();
      resolve(inPlace());
    };
    worker.onmessage = (event: MessageEvent<HandOverMessage>) => {
      if (event.data.kind === 'broken') {
        fallBack();
        return;
      }
      const progress = handOver.take(event.data);
      if (progress) listener(progress);
      const answer = handOver.answer(settings);
      if (answer) {
        worker.terminate();
        resolve(answer);
      }
    };
    worker.onerror = fallBack;
    worker.onmessageerror = fallBack;
    // A copy: the bytes stay here for a read in place.
    worker.postMessage({ bytes, fileName, confirmation, settings });
  });
}
