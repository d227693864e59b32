// The audit-pack worker: builds the pack and its workbook bytes away from the
// page's thread, with the same model and builders the page uses.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { answerPackRequest, type PackReply, type PackRequest } from './protocol';

serveBackgroundRequests<PackRequest, PackReply>(answerPackRequest);
