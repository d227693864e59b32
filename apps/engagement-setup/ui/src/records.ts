// The records the set-up program's commands exchange with the page, in the
// shapes the native side writes and reads.

/** Whether one audit program is installed beside this program, and why not. */
export interface ToolAvailability {
  command: string;
  available: boolean;
  /** The not-found message when the program is missing; null when it is there. */
  reason: string | null;
}

/** The opening-balance setup paper as the page sends it. */
export type SetupPaper = Record<string, unknown>;
