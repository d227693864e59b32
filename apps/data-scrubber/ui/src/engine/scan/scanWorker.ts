// The page's background worker: loads, scans and merges a project's
// workbooks away from the window's thread, and takes an export run's safe
// copies and verifications, with the same code the page runs.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { EXPORT_REQUEST_KINDS, exportAnswerer, type ExportProgress, type ExportReply, type ExportRequest } from '../export/exportJob';
import { scanAnswerer, type ScanReply, type ScanRequest, type ScanWorkerProgress } from './scanJob';

const scanning = scanAnswerer();
const exporting = exportAnswerer();

serveBackgroundRequests<ScanRequest | ExportRequest, ScanReply | ExportReply, ScanWorkerProgress | ExportProgress>((request, post) =>
  EXPORT_REQUEST_KINDS.has(request.kind) ? exporting(request as ExportRequest, post) : scanning(request as ScanRequest, post),
);
