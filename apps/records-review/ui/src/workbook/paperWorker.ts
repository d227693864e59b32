// The workbook worker: builds the Excel working paper away from the window's
// thread, with the same builder the page uses.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { paperAnswerer, type PaperProgress, type PaperReply, type PaperRequest } from './paperJob';

serveBackgroundRequests<PaperRequest, PaperReply, PaperProgress>(paperAnswerer());
