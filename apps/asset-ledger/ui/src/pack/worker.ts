// The background export worker: builds the audit pack, its workbook bytes and
// the depreciation schedule's workbook bytes away from the page's thread,
// with the same model and builders the page uses.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { answerPackRequest, type PackReply, type PackRequest } from './protocol';

serveBackgroundRequests<PackRequest, PackReply>(answerPackRequest);
