// The "Lost your work?" panel's texts: where the paper is kept, and what a
// client's folder holds now.

import { folderLine, savedStateLines } from '@ledvik/ui-shared/lost-work';
import { backupSummaryText, type PaperRecoveryStatus } from '../paper/recovery';

/** The five points, with the kind's paper file. */
export function lostWorkPoints(paperFile: string): string[] {
  return [
    `Ledvik saves this paper by itself after every change, in the client's folder inside your Ledvik folder, as ${paperFile}.`,
    `Each save keeps the one before it beside it, as ${paperFile}.bak.`,
    'If the paper cannot be read (for example, a sync program such as OneDrive or another program changed the file), Ledvik does not open a blank paper in its place. It keeps the unreadable file and, when you open the client, offers to restore the last good save.',
    'The last good save is the one before your most recent change, so check your latest tick or note after restoring.',
    'Still missing? Check that you opened the same client and year end (a different year end is a different paper), and that Ledvik Audit points at the same Ledvik folder.',
  ];
}

/** How a last good save is told, and what to do about a file waiting. */
export const folderWords = {
  describeBackup: backupSummaryText,
  damagedAdvice: '. Go back to Papers and open this client to restore the last good save.',
};

/** What the panel says of a client's folder once its status is in. */
export function folderLines(status: PaperRecoveryStatus): string[] {
  return [folderLine(status), ...savedStateLines(status, folderWords)];
}
