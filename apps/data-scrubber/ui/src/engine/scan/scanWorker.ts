// The scan's worker: loads, scans and merges a project's workbooks away from
// the window's thread, with the same code the page runs.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { scanAnswerer, type ScanReply, type ScanRequest, type ScanWorkerProgress } from './scanJob';

serveBackgroundRequests<ScanRequest, ScanReply, ScanWorkerProgress>(scanAnswerer());
