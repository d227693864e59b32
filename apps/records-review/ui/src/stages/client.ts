// The client stage's choices, its four field problems and what its three
// buttons do, apart from the screen so that each path can be followed.
// Requests are numbered: a reply that belongs to an older request, or that
// arrives after the client name or year end changed or the screen was left,
// is dropped.

import { messageOf } from '@ledvik/ui-shared/failure';
import type { CommandClient, PickerHandoff } from '../app/clientTypes';
import type { AccountingSystem, Engagement, ReportingFramework } from '../records';
import type { ClientDraft } from '../app/texts';

export const frameworkChoices: { label: string; value: ReportingFramework }[] = [
  { label: 'IFRS for SMEs', value: 'ifrsForSmes' },
  { label: 'IFRS', value: 'ifrs' },
];

export const accountingSystemChoices: { label: string; value: AccountingSystem }[] = [
  { label: 'Business Central', value: 'businessCentral' },
  { label: 'Sage', value: 'sage' },
  { label: 'Pastel', value: 'pastel' },
  { label: 'Xero', value: 'xero' },
  { label: 'Other', value: 'other' },
];

export const clientTexts = {
  nameToContinue: 'Please enter the client name.',
  yearEndToContinue: 'Please enter the year end.',
  nameToOpen: 'Please enter the client name to open its paper.',
  yearEndToOpen: 'Please enter the year end to open its paper.',
  openFailed: 'That paper could not be opened.',
  pickerFailed: 'That Journal Picker file could not be opened.',
  notice:
    'Open the JSON Journal Picker wrote. A sample packet or a saved engagement both work. This paper will live in Ledvik and fill the name, year end, performance materiality, routine types and sample.',
} as const;

export type ClientField = 'clientName' | 'yearEnd';

/** The screen's problem: tied to a field, or (field none) shown as the notice. */
export interface ClientProblem {
  field: ClientField | null;
  text: string;
}

/** The field problem of a draft before a continue or an open; none when it may go on. */
export function clientCheck(draft: ClientDraft, purpose: 'continue' | 'open'): ClientProblem | null {
  if (draft.clientName.trim() === '')
    return { field: 'clientName', text: purpose === 'open' ? clientTexts.nameToOpen : clientTexts.nameToContinue };
  if (draft.yearEnd === '')
    return { field: 'yearEnd', text: purpose === 'open' ? clientTexts.yearEndToOpen : clientTexts.yearEndToContinue };
  return null;
}

export interface ClientStageHooks {
  api: Pick<CommandClient, 'openEngagementByClient' | 'pickPickerFile' | 'adoptJournalPickerFolder'>;
  setProblem: (problem: ClientProblem | null) => void;
  onChange: (next: ClientDraft) => void;
  onContinue: () => void;
  onOpened: (engagement: Engagement) => void;
  onPickerHandoff: (handoff: PickerHandoff) => void;
  onProblem: (text: string | null) => void;
}

/** The client stage's actions for one showing of the screen. */
export class ClientStageActions {
  private request = 0;
  private left = false;

  constructor(private hooks: ClientStageHooks) {}

  /** The newest hooks (the screen's props as they now stand). */
  use(hooks: ClientStageHooks): void {
    this.hooks = hooks;
  }

  /** The screen is gone: every reply still on its way is dropped. */
  leave(): void {
    this.left = true;
  }

  private begin(): number {
    this.request += 1;
    return this.request;
  }

  private isLatest(n: number): boolean {
    return !this.left && n === this.request;
  }

  change(was: ClientDraft, next: ClientDraft): void {
    if (next.clientName !== was.clientName || next.yearEnd !== was.yearEnd) this.begin();
    this.hooks.onChange(next);
  }

  continueWith(draft: ClientDraft): void {
    const problem = clientCheck(draft, 'continue');
    if (problem) {
      this.hooks.setProblem(problem);
      return;
    }
    this.hooks.setProblem(null);
    this.hooks.onProblem(null);
    this.hooks.onContinue();
  }

  async openExisting(draft: ClientDraft): Promise<void> {
    const problem = clientCheck(draft, 'open');
    if (problem) {
      this.begin();
      this.hooks.setProblem(problem);
      return;
    }
    this.hooks.setProblem(null);
    const n = this.begin();
    try {
      const engagement = await this.hooks.api.openEngagementByClient(draft.clientName.trim(), draft.yearEnd);
      if (this.isLatest(n)) this.hooks.onOpened(engagement);
    } catch (failure) {
      if (this.isLatest(n)) this.hooks.setProblem({ field: null, text: messageOf(failure, clientTexts.openFailed) });
    }
  }

  async takePickerSample(): Promise<void> {
    this.hooks.setProblem(null);
    const n = this.begin();
    try {
      const path = await this.hooks.api.pickPickerFile();
      if (!this.isLatest(n) || path === null) return;
      const handoff = await this.hooks.api.adoptJournalPickerFolder(path);
      if (!this.isLatest(n)) return;
      this.hooks.onProblem(null);
      this.hooks.onPickerHandoff(handoff);
    } catch (failure) {
      if (this.isLatest(n)) this.hooks.setProblem({ field: null, text: messageOf(failure, clientTexts.pickerFailed) });
    }
  }
}
