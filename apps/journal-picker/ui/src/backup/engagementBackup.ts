// The engagement backup: the whole open engagement in one JSON file the clerk
// saves where they choose and opens again later. Writing chooses the kind from
// the presence of import evidence; reading checks the envelope, then the
// saved source evidence in full, and gives the engagement back or one message.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import { check_saved_source_evidence, isObject, isTextList, type Json } from '../report/evidence/receiptChecks';
import type { JournalReportFailure, JournalReportResult, JournalReportSuccess } from '../report/recognition';
import type { BackupSettings, NoDateReasons } from '../selection/selection';
import { safeFileStem } from '../export/packet';

export const BACKUP_KIND = 'ledvik.journalPicker.engagement';
export const BACKUP_KIND_V2 = 'ledvik.journalPicker.engagement.v2';

/** The screens a backup names as its `stage`. */
export type BackupStage = 'welcome' | 'wizard' | 'import' | 'unreadable' | 'routine' | 'unusual' | 'sample' | 'export';

export interface EngagementBackup {
  kind: typeof BACKUP_KIND | typeof BACKUP_KIND_V2;
  version: 1 | 2;
  savedAt: string;
  settings: BackupSettings;
  fileName: string | null;
  parsed: JournalReportSuccess | null;
  sourceFailure: JournalReportFailure | null;
  keptFromRoutine: string[];
  unusualTicks: string[];
  noDateReasons: Record<string, string>;
  clerkGlJournalCount: number | null;
  preparerInitials: string;
  stage: string;
}

/** The open engagement as the page holds it. */
export interface EngagementState {
  settings: BackupSettings;
  fileName: string | null;
  parsed: JournalReportSuccess | null;
  sourceFailure: JournalReportResult | null;
  keptFromRoutine: readonly string[];
  unusualTicks: readonly string[];
  noDateReasons: NoDateReasons;
  clerkGlJournalCount: number | null;
  preparerInitials: string;
  stage: BackupStage;
}

/** The backup of the open engagement; a source failure is kept only when it carries import evidence. */
export function buildEngagementBackup(state: EngagementState, now: Date): EngagementBackup {
  const failure = state.sourceFailure !== null && !state.sourceFailure.ok && state.sourceFailure.importEvidence !== undefined ? state.sourceFailure : null;
  const evidenced = state.parsed?.importEvidence !== undefined || failure !== null;
  return {
    kind: evidenced ? BACKUP_KIND_V2 : BACKUP_KIND,
    version: evidenced ? 2 : 1,
    savedAt: now.toISOString(),
    settings: state.settings,
    fileName: state.fileName,
    parsed: state.parsed,
    sourceFailure: failure,
    keptFromRoutine: [...state.keptFromRoutine],
    unusualTicks: [...state.unusualTicks],
    noDateReasons: { ...state.noDateReasons },
    clerkGlJournalCount: state.clerkGlJournalCount,
    preparerInitials: state.preparerInitials,
    stage: state.stage,
  };
}

/** The backup's text as handed to the save command or a download. */
export function engagementBackupText(backup: EngagementBackup): string {
  return JSON.stringify(backup, null, 2);
}

/** The name offered when saving: the entity's file stem ("engagement" when blank) and ".journal-picker.json". */
export function engagementBackupName(entityName: string): string {
  return `${safeFileStem(entityName === '' ? 'engagement' : entityName)}.journal-picker.json`;
}

export const NOT_AN_ENGAGEMENT = 'That file is not a Journal Picker engagement.';
export const VERSION_MISMATCH = 'The saved engagement version does not match its file kind.';
export const MISSING_YEAR_END = 'The engagement file is missing a year end.';
export const MALFORMED_INITIALS = 'The saved preparer initials are malformed.';

export type BackupReading = { ok: true; backup: EngagementBackup } | { ok: false; message: string };

/**
 * A legacy list as the page uses it: a missing one is empty; one of another
 * type is refused rather than left to break the screens.
 */
function legacyList(value: unknown): string[] {
  if (value === undefined || value === null) return [];
  if (!isTextList(value)) throw new Error(NOT_AN_ENGAGEMENT);
  return value as string[];
}

/** The settings of a legacy file, missing fields taking their empty values. */
function legacySettings(settings: Json): BackupSettings {
  const entity = settings.entityName ?? '';
  const cents = settings.performanceMaterialityCents ?? 0;
  if (typeof entity !== 'string' || typeof cents !== 'number' || !Number.isSafeInteger(cents)) throw new Error(NOT_AN_ENGAGEMENT);
  return {
    entityName: entity,
    yearEnd: settings.yearEnd as string,
    performanceMaterialityCents: cents,
    unusualKeywords: legacyList(settings.unusualKeywords),
    routineKeywords: legacyList(settings.routineKeywords),
  };
}

function legacyCount(value: unknown): number | null {
  if (value === undefined || value === null) return null;
  if (typeof value === 'number' && Number.isSafeInteger(value) && value >= 0) return value;
  throw new Error(NOT_AN_ENGAGEMENT);
}

/** Checks a saved engagement's text; the first failing check gives the message. */
export function readEngagementBackup(text: string): BackupReading {
  try {
    const value = parseStrictJson(text);
    if (!isObject(value) || (value.kind !== BACKUP_KIND && value.kind !== BACKUP_KIND_V2)) return { ok: false, message: NOT_AN_ENGAGEMENT };
    const v2 = value.kind === BACKUP_KIND_V2;
    if (value.version !== (v2 ? 2 : 1)) return { ok: false, message: VERSION_MISMATCH };
    const settings = value.settings;
    if (!isObject(settings) || typeof settings.yearEnd !== 'string' || settings.yearEnd === '') return { ok: false, message: MISSING_YEAR_END };
    const initials = value.preparerInitials;
    if (initials !== undefined && (typeof initials !== 'string' || [...initials].length > 8)) return { ok: false, message: MALFORMED_INITIALS };
    const evidence = check_saved_source_evidence(value);
    const backup: EngagementBackup = {
      kind: value.kind as EngagementBackup['kind'],
      version: v2 ? 2 : 1,
      savedAt: typeof value.savedAt === 'string' ? value.savedAt : '',
      // Version 2 settings and lists were checked in full by the evidence rules.
      settings: v2 ? (settings as unknown as BackupSettings) : legacySettings(settings),
      fileName: typeof value.fileName === 'string' ? value.fileName : null,
      parsed: evidence.parsed as JournalReportSuccess | null,
      sourceFailure: evidence.sourceFailure as JournalReportFailure | null,
      keptFromRoutine: legacyList(value.keptFromRoutine),
      unusualTicks: legacyList(value.unusualTicks),
      noDateReasons: (value.noDateReasons as Record<string, string> | undefined) ?? {},
      clerkGlJournalCount: legacyCount(value.clerkGlJournalCount),
      preparerInitials: (initials as string | undefined) ?? '',
      stage: typeof value.stage === 'string' ? value.stage : 'import',
    };
    return { ok: true, backup };
  } catch (error) {
    return { ok: false, message: error instanceof Error && error.message !== '' ? error.message : NOT_AN_ENGAGEMENT };
  }
}

const STAGES: readonly string[] = ['welcome', 'wizard', 'import', 'routine', 'unusual', 'sample', 'export'];
const NEEDS_POPULATION: readonly string[] = ['routine', 'unusual', 'sample', 'export'];

/** The screen an opened backup restores to. */
export function restoredStage(backup: EngagementBackup): BackupStage {
  if (backup.sourceFailure !== null) return 'unreadable';
  const stage = (STAGES.includes(backup.stage) ? backup.stage : 'import') as BackupStage;
  return backup.parsed === null && NEEDS_POPULATION.includes(stage) ? 'import' : stage;
}

/**
 * The refusal of a backup made for another engagement than the one the
 * program was started for, or null; blanks on either side pass.
 */
export function launchMismatch(backup: EngagementBackup, launchClient: string | null, launchYearEnd: string | null): string | null {
  const client = (launchClient ?? '').trim();
  const entity = backup.settings.entityName.trim();
  if (client !== '' && entity !== '' && entity !== client) return `That saved engagement is for ${entity}, not ${client}. Nothing was replaced.`;
  const launchYear = (launchYearEnd ?? '').trim();
  const yearEnd = backup.settings.yearEnd.trim();
  if (launchYear !== '' && yearEnd !== '' && yearEnd !== launchYear) {
    return `That saved engagement is for year end ${yearEnd}, not ${launchYear}. Nothing was replaced.`;
  }
  return null;
}

/** How a file that would not open is reported. */
export const couldNotOpen = (fileName: string, message: string): string =>
  `${fileName} could not be opened. ${message === '' ? 'The file is not a Journal Picker engagement.' : message}`;
