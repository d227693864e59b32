// The export worker: builds the evidence workbook and the sample packet away
// from the window's thread, with the same builders the page uses.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { exportAnswerer, type ExportProgress, type ExportReply, type ExportRequest } from './exportJob';

serveBackgroundRequests<ExportRequest, ExportReply, ExportProgress>(exportAnswerer());
