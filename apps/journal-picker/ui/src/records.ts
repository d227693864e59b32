// The records the journal-picker commands answer, as the page uses them.

import type { PapersRootStatus as AuditPapersRootStatus } from '@ledvik/ui-shared/engagement';

/** Where the papers lie and the launch values (papers_root_status, set_papers_root). */
export interface PapersRootStatus extends AuditPapersRootStatus {
  /** The launch engagement's performance materiality as exact text. */
  launchPerformance: string | null;
}

/** The client the Engagement Setup moved to (launcher_client_changed). */
export interface CurrentClient {
  clientName: string;
  yearEnd: string;
}

/** The two files of a saved sample and the folder that holds them. */
export interface SavedSampleFiles {
  xlsxPath: string;
  jsonPath: string;
  engagementDir: string;
}

/** The sample stored in the engagement folder, read when the engagement opens (read_engagement_sample). */
export interface EngagementSample {
  file: string;
  damaged: boolean;
  /** Why the stored packet does not read as a journal sample. */
  reason: string | null;
  /** Where a copy of the damaged packet was kept, byte for byte. */
  keptAs: string | null;
}

/** The first sheet of a legacy workbook as rows of texts (read_journal_report_grid). */
export interface JournalReportGrid {
  name: string;
  rows: string[][];
}
