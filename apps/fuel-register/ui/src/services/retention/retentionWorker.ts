// The company backup's worker: builds the retention workbook away from the
// window's thread, with the same builders the page uses.

import { serveBackgroundRequests } from '@ledvik/ui-shared/background/serve';
import { answerRetentionRequest, type RetentionProgress, type RetentionReply, type RetentionRequest } from './retentionJob';

serveBackgroundRequests<RetentionRequest, RetentionReply, RetentionProgress>(answerRetentionRequest);
