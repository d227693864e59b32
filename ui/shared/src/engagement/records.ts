// The records the audit programs' pages share with their native cores: the
// engagement as engagement.json holds it, and the papers-root status that
// papers_root_status and set_papers_root answer. Amounts are exact decimal
// text, never numbers.

export type ReportingFramework = 'ifrsForSmes' | 'ifrs';
export type AccountingSystem = 'businessCentral' | 'sage' | 'pastel' | 'xero' | 'other';

export interface Preparer {
  initials: string;
  fullName: string;
}

export interface Materiality {
  overall: string;
  performance: string;
  clearlyTrivial: string;
  workingPaperRef: string;
}

export interface YearEndConfirmation {
  confirmedNonMonthEnd: boolean;
  note: string;
}

export interface Engagement {
  clientName: string;
  yearEnd: string;
  framework: ReportingFramework;
  accountingSystem: AccountingSystem;
  materiality: Materiality;
  preparer: Preparer;
  preparedOn: string;
  revision: number;
  yearEndConfirmation?: YearEndConfirmation;
}

/** Where the papers lie and the launch values (papers_root_status, set_papers_root). */
export interface PapersRootStatus {
  configured: boolean;
  root: string | null;
  suggestedDefault: string;
  legacyRoot: string;
  legacyHasPapers: boolean;
  migrationNotice: string | null;
  launchClient: string | null;
  launchYearEnd: string | null;
}

// Two records hold a materiality for one client: the client's engagement.json,
// which Engagement set-up keeps and the workpapers and records review use, and
// the Sample Planner's own audit-engagement.json. Each screen that shows one
// says so, in these words.

/** Said beside the Sample Planner's materiality figures. */
export const plannerMaterialityNote =
  'The Sample Planner keeps these figures in its own audit-engagement.json and sizes its samples on them. The workpapers and records review use the materiality in the client’s engagement.json, which Engagement set-up keeps: a change here does not reach them.';

/** Said beside the client's materiality figures from engagement.json. */
export const clientMaterialityNote =
  'From the client’s engagement.json, which Engagement set-up keeps and the workpapers and records review use. The Sample Planner keeps its own materiality in audit-engagement.json for its samples: a change there does not reach these figures.';
