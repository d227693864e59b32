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

/** One engagement of the papers root: its client and year end. */
export interface EngagementSummary {
  clientName: string;
  yearEnd: string;
}

/** The papers root, its suggested default, its engagements and the current client. */
export interface EngagementListReply {
  root: string;
  suggestedDefault: string;
  engagements: EngagementSummary[];
  /** Present only when it is one of the listed engagements. */
  currentClient?: EngagementSummary;
}

/** One file a deletion would remove, relative to the engagement folder. */
export interface DeletionPreviewFile {
  name: string;
  bytes: number;
}

/** Every file a deletion would remove, largest first, with the totals. */
export interface DeletionPreview {
  clientName: string;
  yearEnd: string;
  folder: string;
  files: DeletionPreviewFile[];
  fileCount: number;
  totalBytes: number;
}

/** The user preparing the papers, as `preparer.json` in the papers root keeps them. */
export interface Preparer {
  initials: string;
  fullName: string;
}
