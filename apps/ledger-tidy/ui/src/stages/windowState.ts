// The window state of the ledger-tidy page, and what the shell hands each
// stage screen.

import type { RequestRunner } from '@ledvik/ui-shared/requests';
import type { LedgerTidyCommands } from '../tidyApi';
import type {
  CleaningSession,
  CurrentClient,
  FateOverride,
  LayoutMapping,
  LayoutReading,
  OpenedWorkbook,
} from '../records';
import type { Stage } from './stages';

export interface WindowState {
  stage: Stage;
  opened: OpenedWorkbook | null;
  mapping: LayoutMapping | null;
  applied: LayoutReading | null;
  fateOverrides: FateOverride[];
  populationConfirmed: boolean;
  problem: string | null;
  notice: string | null;
  sessionProblem: string | null;
  busyLabel: string | null;
  lastSession: CleaningSession | null;
  openedHere: boolean;
  launchClientName: string | null;
  launchYearEnd: string | null;
  launchKnown: boolean;
  pendingClient: CurrentClient | null;
  switching: boolean;
  confirmClear: boolean;
}

export const initialWindowState: WindowState = {
  stage: 'open',
  opened: null,
  mapping: null,
  applied: null,
  fateOverrides: [],
  populationConfirmed: false,
  problem: null,
  notice: null,
  sessionProblem: null,
  busyLabel: null,
  lastSession: null,
  openedHere: false,
  launchClientName: null,
  launchYearEnd: null,
  launchKnown: false,
  pendingClient: null,
  switching: false,
  confirmClear: false,
};

/** Busy labels that disable the whole window while they show. */
export const windowBlockingLabels = new Set(['Saving the cleaned ledger.', 'Reading the workbook.', 'Clearing the ledger.']);

export interface ScreenContext {
  commands: LedgerTidyCommands;
  state: WindowState;
  busy: boolean;
  reportProblem(message: string | null, code?: string): void;
  setBusy(label: string | null): void;
  /** Runs a command request: busy label, stale answers dropped, failures as Problems. */
  run: RequestRunner['run'];
  /** The request generation now, without moving it. */
  generation(): number;
  changeMapping(mapping: LayoutMapping): void;
  changeFateOverrides(list: FateOverride[]): void;
  changeConfirmation(confirmed: boolean): void;
  reportNotice(text: string | null): void;
  moveTo(stage: Stage): void;
  takeOpened(reply: OpenedWorkbook): void;
  continueWorkbook(): void;
  takeApplied(reading: LayoutReading): void;
}
