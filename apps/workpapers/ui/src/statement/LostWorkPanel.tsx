// "Lost your work?": where the paper is kept and, for a client, what its
// folder holds now (asked each time the panel opens).

import { LostWorkPanel as Panel } from '@ledvik/ui-shared/lost-work';
import type { PaperRecoveryStatus } from '../paper/recovery';
import type { PaperApi } from '../paperApi';
import { folderWords, lostWorkPoints } from './lostWork';

interface Props {
  api: Pick<PaperApi, 'paperRecoveryStatus'>;
  paperFile: string;
  /** The client whose folder is checked; none before an engagement is open. */
  client: { clientName: string; yearEnd: string } | null;
}

const look = { root: 'wp-lost-work', toggle: 'quiet', panel: 'wp-lost-work-panel' };

export function LostWorkPanel({ api, paperFile, client }: Props) {
  const checkFolder = (clientName: string, yearEnd: string) =>
    api.paperRecoveryStatus(clientName, yearEnd) as Promise<PaperRecoveryStatus>;
  return <Panel texts={{ points: lostWorkPoints(paperFile), ...folderWords }} look={look} checkFolder={checkFolder} client={client} />;
}
