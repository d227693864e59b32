// Bringing journals into the paper on the Journals stage: the journal
// picker's sample in the engagement folder or a file the user picks, the
// question whether a sample without a client belongs to this paper, and
// results dropped once the stage is left.

import { codeOf, messageOf } from '@ledvik/ui-shared/failure';
import type { CommandClient } from '../app/clientTypes';
import type { JournalsImport, Paper } from '../records';
import type { ClientDraft } from '../app/texts';
import { hasJournals } from '../app/texts';
import { displayDate } from '@ledvik/ui-shared/display';

export const importTexts = {
  noJournals: 'No journals were found in that file.',
  failed: 'The journal sample could not be imported.',
  associationCode: 'JOURNAL_SAMPLE_ASSOCIATION_CONFIRMATION_REQUIRED',
} as const;

/** Which import the association question would run again. */
export type ImportSource = { kind: 'sample' } | { kind: 'file'; path: string };

export interface ImportHooks {
  api: Pick<CommandClient, 'importEngagementJournalSample' | 'importJournals'>;
  client: () => ClientDraft;
  /** The newest paper the stage has been given. */
  paper: () => Paper;
  onPaper: (paper: Paper) => void;
  setProblem: (text: string | null) => void;
  setReplacing: (open: boolean) => void;
  setAssociation: (source: ImportSource | null) => void;
}

export class JournalImports {
  private shown = true;

  constructor(private hooks: ImportHooks) {}

  use(hooks: ImportHooks): void {
    this.hooks = hooks;
  }

  leave(): void {
    this.shown = false;
  }

  async pickAndImport(pick: () => Promise<string | null>): Promise<void> {
    const path = await pick();
    if (path === null || !this.shown) return;
    await this.run({ kind: 'file', path }, false);
  }

  async run(source: ImportSource, associationConfirmed: boolean): Promise<void> {
    const h = this.hooks;
    const { clientName, yearEnd } = h.client();
    let result: JournalsImport;
    try {
      result =
        source.kind === 'sample'
          ? await h.api.importEngagementJournalSample(clientName.trim(), yearEnd, associationConfirmed)
          : await h.api.importJournals(source.path, clientName.trim(), yearEnd, associationConfirmed);
    } catch (failure) {
      if (!this.shown) return;
      if (codeOf(failure) === importTexts.associationCode) {
        this.hooks.setReplacing(false);
        this.hooks.setAssociation(source);
      } else {
        this.hooks.setAssociation(null);
      }
      this.hooks.setProblem(messageOf(failure, importTexts.failed));
      return;
    }
    if (!this.shown) return;
    const paper = this.hooks.paper();
    if (!hasJournals(result)) {
      this.hooks.setProblem(importTexts.noJournals);
      return;
    }
    this.hooks.onPaper({ ...paper, journals: result });
    this.hooks.setReplacing(false);
    this.hooks.setAssociation(null);
    this.hooks.setProblem(null);
  }
}

/** The association question's sentence after the native message. */
export const associationQuestion = (client: ClientDraft) =>
  `It does not identify a client or year end. Confirm that it belongs to ${client.clientName.trim()}, ${displayDate(client.yearEnd)}.`;
