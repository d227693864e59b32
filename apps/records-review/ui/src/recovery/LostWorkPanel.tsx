// "Lost your work?" in the header: where the work is kept, and the open
// client's folder as paper_recovery_status finds it, checked on every opening.

import { LostWorkPanel as Panel, type LostWorkTexts } from '@ledvik/ui-shared/lost-work';
import type { PaperBackupSummary, PaperRecoveryStatus } from '../records';
import { saveDescription } from '../app/texts';

interface Props {
  /** paper_recovery_status for a client and year end. */
  checkFolder: (clientName: string, yearEnd: string) => Promise<PaperRecoveryStatus>;
  client: { clientName: string; yearEnd: string } | null;
}

const texts: LostWorkTexts<PaperBackupSummary> = {
  points: [
    "Each time you save, Ledvik writes this paper to the client's folder inside your Ledvik folder, as paper.json. Changes you have not saved yet are not on disk; the header says when there are unsaved changes.",
    'Each save keeps the one before it beside it, as paper.json.bak.',
    'If the paper cannot be read (for example, a sync program such as OneDrive or another program changed the file), Ledvik does not open a blank paper in its place. It keeps the unreadable file and, when you open the client, offers to restore the last good save.',
    'The last good save is the one before your most recent change, so check your latest answer after restoring.',
    'Start over saves a copy of the whole draft to a file you choose before it clears the form. Keep that file; it is your record of the draft.',
    'Still missing? Check that you opened the same client and year end (a different year end is a different paper), and that Ledvik Audit points at the same Ledvik folder.',
  ],
  describeBackup: saveDescription,
  damagedAdvice: '. Open this client again to restore the last good save.',
};

const look = { root: 'rr-lost-work', toggle: 'rr-link', panel: 'rr-lost-work-panel', check: 'rr-lost-work-check', folder: 'rr-mono', close: 'quiet' };

export function LostWorkPanel({ checkFolder, client }: Props) {
  return <Panel texts={texts} look={look} checkFolder={checkFolder} client={client} />;
}
