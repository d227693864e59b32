// The shapes of the services the window shell builds and hands to its
// screens: a screen names them by type and never reaches the commands.

import type { OpeningWorkbook, PickedWorkbook, SourceRole } from '@ledvik/ui-shared/opening-balance';

/** The engagement the screen is on, as the workbook commands take it. */
export interface WorkbookScreenArgs {
  root: string;
  clientName: string;
  yearEnd: string;
}

export interface OpeningWorkbookService {
  readonly available: boolean;
  /** The picked workbook, or null when the user closed the dialog. */
  pick(args: WorkbookScreenArgs): Promise<PickedWorkbook | null>;
  read(args: WorkbookScreenArgs, picked: PickedWorkbook, role: SourceRole, signal: AbortSignal): Promise<OpeningWorkbook>;
  discard(picked: PickedWorkbook): Promise<void>;
}
