// The open engagement as the page holds it, and the pure steps of the flow:
// the launch values, an accepted report, an opened backup and Clear.

import type { BackupStage, EngagementBackup } from '../backup/engagementBackup';
import type { PapersRootStatus } from '../records';
import type { ReadAnswer } from '../reading/readHandOver';
import type { JournalReportResult, JournalReportSuccess } from '../report/recognition';
import { formatRands, parseMaterialityText, settingsForImport } from '../selection/materiality';
import {
  computeJournalFlags,
  defaultSettings,
  initialKeptSet,
  initialUnusualTicks,
  journalSelection,
  selectJournals,
  splitRoutine,
  type BackupSettings,
  type FlaggedJournal,
  type JournalSelection,
  type NoDateReasons,
} from '../selection/selection';

export type Stage = BackupStage;

export interface Engagement {
  stage: Stage;
  step: 1 | 2 | 3 | 4;
  settings: BackupSettings;
  materialityText: string;
  fileName: string | null;
  parsed: JournalReportSuccess | null;
  sourceFailure: JournalReportResult | null;
  confirmTicked: boolean;
  flagged: FlaggedJournal[];
  kept: string[];
  unusualTicks: string[];
  reasons: NoDateReasons;
  excludedRoutine: FlaggedJournal[];
  remaining: FlaggedJournal[];
  selection: JournalSelection | null;
  glCount: number | null;
  initials: string;
  problem: string | null;
  status: string | null;
  openProblem: string | null;
  launchApplied: boolean;
}

export function freshEngagement(): Engagement {
  return {
    stage: 'welcome',
    step: 1,
    settings: defaultSettings(),
    materialityText: '',
    fileName: null,
    parsed: null,
    sourceFailure: null,
    confirmTicked: false,
    flagged: [],
    kept: [],
    unusualTicks: [],
    reasons: {},
    excludedRoutine: [],
    remaining: [],
    selection: null,
    glCount: null,
    initials: '',
    problem: null,
    status: null,
    openProblem: null,
    launchApplied: false,
  };
}

/** The engagement with the launch values of a status, or null when the status names none. */
export function withLaunchValues(e: Engagement, status: PapersRootStatus): Engagement | null {
  const client = (status.launchClient ?? '').trim();
  const yearEnd = (status.launchYearEnd ?? '').trim();
  if (client === '' && yearEnd === '') return null;
  const next: Engagement = {
    ...e,
    settings: { ...e.settings, entityName: client !== '' ? client : e.settings.entityName, yearEnd: yearEnd !== '' ? yearEnd : e.settings.yearEnd },
  };
  const cents = parseMaterialityText((status.launchPerformance ?? '').trim());
  if (cents !== null) {
    next.settings.performanceMaterialityCents = cents;
    next.materialityText = formatRands(cents);
  }
  return next;
}

/** A status arrived: the launch values, and the first wizard step the first time they apply. */
export function onStatus(e: Engagement, status: PapersRootStatus): Engagement {
  const applied = withLaunchValues(e, status);
  if (applied === null) return e;
  if (e.launchApplied) return applied;
  return { ...applied, launchApplied: true, ...(e.stage === 'welcome' ? { stage: 'wizard' as const, step: 1 as const, status: null } : {}) };
}

/**
 * An accepted report: flagged with the settings, pre-ticked afresh; reasons,
 * count and initials stay. Journals flagged already (off the page) are taken
 * as they are while they were flagged with the settings of now.
 */
export function withAcceptedReport(e: Engagement, result: JournalReportSuccess, fileName: string, held: ReadAnswer['flagged'] = null): Engagement {
  const settings = settingsForImport(e.settings, e.materialityText);
  const flagged = held && JSON.stringify(held.settings) === JSON.stringify(settings) ? held.journals : computeJournalFlags(result.journals, settings);
  return {
    ...e,
    fileName,
    parsed: result,
    sourceFailure: null,
    flagged,
    kept: initialKeptSet(flagged),
    unusualTicks: initialUnusualTicks(flagged),
    excludedRoutine: [],
    remaining: [],
    selection: null,
    stage: 'routine',
    status: null,
  };
}

/** A report that was not accepted replaces the held one; the clerk's entries stay. */
export function withRefusedReport(e: Engagement, result: JournalReportResult, fileName: string): Engagement {
  return { ...e, fileName, parsed: null, sourceFailure: result, stage: 'unreadable', status: null };
}

/** The routine split, moving on to the unusual pass. */
export function withRoutineSplit(e: Engagement): Engagement {
  const split = splitRoutine(e.flagged, e.kept, e.reasons);
  return { ...e, excludedRoutine: split.excluded, remaining: split.remaining, stage: 'unusual', status: null };
}

/** The sample of what remains, with the ticks and reasons as they are now. */
export function withSelection(e: Engagement): Engagement {
  const buckets = selectJournals(e.remaining, e.unusualTicks, e.kept, e.reasons);
  return { ...e, selection: { ...buckets, keptFromRoutine: [...e.kept], excludedRoutine: e.excludedRoutine, remaining: e.remaining } };
}

/** A changed no-date reason; on the sample stage the sample follows it at once. */
export function withReason(e: Engagement, journalId: string, reason: string): Engagement {
  const next = { ...e, reasons: { ...e.reasons, [journalId]: reason } };
  return next.stage === 'sample' && next.selection ? withSelection(next) : next;
}

/** Everything taken from an opened backup. */
export function withBackup(e: Engagement, backup: EngagementBackup, stage: Stage): Engagement {
  const flagged = backup.parsed ? computeJournalFlags(backup.parsed.journals, backup.settings) : [];
  const selection = backup.parsed ? journalSelection(flagged, backup.keptFromRoutine, backup.unusualTicks, backup.noDateReasons) : null;
  return {
    ...e,
    settings: backup.settings,
    materialityText: formatRands(backup.settings.performanceMaterialityCents),
    fileName: backup.fileName,
    parsed: backup.parsed,
    sourceFailure: backup.sourceFailure,
    kept: [...backup.keptFromRoutine],
    unusualTicks: [...backup.unusualTicks],
    reasons: { ...backup.noDateReasons },
    glCount: backup.clerkGlJournalCount,
    flagged,
    excludedRoutine: selection?.excludedRoutine ?? [],
    remaining: selection?.remaining ?? [],
    selection,
    initials: backup.preparerInitials,
    problem: null,
    status: null,
    openProblem: null,
    stage,
  };
}

/** Clear and start over: a fresh engagement, with the launch values applied again when there are any. */
export function cleared(status: PapersRootStatus): Engagement {
  const fresh = freshEngagement();
  const applied = withLaunchValues(fresh, status);
  return applied ? { ...applied, launchApplied: true, stage: 'wizard' } : fresh;
}
