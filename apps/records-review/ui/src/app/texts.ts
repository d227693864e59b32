// The window's derived texts and values: greetings, the save description,
// the adoption note, the backup document and its file name, and which
// stages the rail opens.

import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import { displayTime } from '@ledvik/ui-shared/display';
import type { AccountingSystem, Engagement, JournalsImport, Paper, PaperBackupSummary, ReportingFramework } from '../records';

export const stageIds = ['preparer', 'client', 'materiality', 'system', 'journals', 'ticks', 'conclusion'] as const;
export type StageId = (typeof stageIds)[number];

export const stageLabels: Record<StageId, string> = {
  preparer: 'Preparer',
  client: 'Client',
  materiality: 'Materiality',
  system: 'System',
  journals: 'Journals',
  ticks: 'Ticks',
  conclusion: 'Conclusion',
};

/** The client as the window holds it while it is being typed. */
export interface ClientDraft {
  clientName: string;
  yearEnd: string;
  framework: ReportingFramework;
  accountingSystem: AccountingSystem;
}

export const blankClient: ClientDraft = {
  clientName: '',
  yearEnd: '',
  framework: 'ifrsForSmes',
  accountingSystem: 'businessCentral',
};

/** The materiality stage's draft, as the backup document carries it. */
export interface MaterialityDraft {
  overall: string;
  performance: string;
  clearlyTrivial: string;
  performancePercent: number;
  trivialPercent: number;
  /** Whether each figure is worked out from overall materiality and its percent. */
  followsPolicy: { performance: boolean; clearlyTrivial: boolean };
  workingPaperRef: string;
}

// ---- Greeting -----------------------------------------------------------------

export const greetingBands = { morningFrom: 5, afternoonFrom: 12, eveningFrom: 17, nightFrom: 21 } as const;

export function greeting(at: Date): string {
  const hour = at.getHours();
  if (hour >= greetingBands.nightFrom || hour < greetingBands.morningFrom) return 'Hello';
  if (hour >= greetingBands.eveningFrom) return 'Good evening';
  if (hour >= greetingBands.afternoonFrom) return 'Good afternoon';
  return 'Good morning';
}

/** Milliseconds until the next minute begins on the clock. */
export function untilNextMinute(at: Date): number {
  return 60000 - (at.getSeconds() * 1000 + at.getMilliseconds());
}

/**
 * Calls `refresh` at every minute boundary of the clock, the timer set again
 * after each; gives the operation that stops it.
 */
export function refreshEachMinute(now: () => Date, refresh: () => void): () => void {
  let timer: ReturnType<typeof setTimeout>;
  const schedule = () => {
    timer = setTimeout(() => {
      refresh();
      schedule();
    }, untilNextMinute(now()));
  };
  schedule();
  return () => clearTimeout(timer);
}

// ---- Change guard ------------------------------------------------------------

export const changeGuardText = 'Save this paper before changing client, or use Start over to back up the draft.';

/** The refusal of a change of client while the paper holds unsaved work or a running save; none when allowed. */
export function changeGuardRefusal(tracker: { holdsWork(): boolean }): string | null {
  return tracker.holdsWork() ? changeGuardText : null;
}

// ---- Save description ------------------------------------------------------

const counted = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export function saveDescription(backup: PaperBackupSummary): string {
  const saved = displayTime(backup.savedAt);
  const time = saved !== '' && saved !== backup.savedAt ? saved : 'at an unknown time';
  return `Saved ${time}, with ${counted(backup.journals, 'sampled journal')} and ${counted(
    backup.answeredProcedures,
    'answered procedure',
  )}.`;
}

// ---- Adoption note ---------------------------------------------------------

export interface AdoptedFile {
  rows: number;
  fileName: string;
}

export interface Adoption {
  sample: AdoptedFile | null;
  journals: AdoptedFile | null;
  trialBalance: AdoptedFile | null;
  takenAt?: string | null;
}

function takenAtPhrase(takenAt: string | null | undefined): string {
  if (!takenAt) return '';
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(takenAt);
  if (day) {
    const month = Number(day[2]);
    if (month < 1 || month > 12) return '';
    return ` on ${Number(day[3])} ${MONTH_NAMES[month - 1]} ${day[1]}`;
  }
  const when = new Date(takenAt);
  if (Number.isNaN(when.getTime())) return '';
  const dayText = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' }).format(when);
  const time = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hour12: false }).format(when);
  const zone =
    new Intl.DateTimeFormat('en-GB', { timeZoneName: 'short' }).formatToParts(when).find((p) => p.type === 'timeZoneName')
      ?.value ?? '';
  return ` on ${dayText} at ${time}${zone ? ` ${zone}` : ''}`;
}

export function adoptionNote(adoption: Adoption | null): string | null {
  if (!adoption) return null;
  const part = (entry: AdoptedFile | null, one: string, many: string) =>
    entry ? `${entry.rows} ${entry.rows === 1 ? one : many} from ${entry.fileName}` : null;
  const parts = [
    part(adoption.sample, 'sample row', 'sample rows'),
    part(adoption.journals, 'journal', 'journals'),
    part(adoption.trialBalance, 'trial balance line', 'trial balance lines'),
  ].filter((p): p is string => p !== null);
  if (parts.length === 0) return null;
  const joined = parts.length === 1 ? parts[0]! : `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
  return `Picked up ${joined} when this paper was opened${takenAtPhrase(adoption.takenAt)}.`;
}

// ---- Backup document -------------------------------------------------------

export function backupFileName(client: ClientDraft): string {
  const cleaned = client.clientName
    .trim()
    .replace(/[\\/:*?"<>|]/g, '-')
    .split(/\s+/)
    .filter((piece) => piece !== '')
    .join('-');
  return `${cleaned || 'working-paper'}-${client.yearEnd || 'paper'}.records-review.json`;
}

export interface WindowRecord {
  client: ClientDraft;
  materiality: MaterialityDraft | null;
  engagement: Engagement | null;
  paper: Paper | null;
}

/** The backup document: one unindented JSON text, keys in the order the reader expects. */
export function backupDocument(record: WindowRecord, now: Date): string {
  const { clientName, yearEnd, framework, accountingSystem } = record.client;
  return JSON.stringify({
    kind: 'ledvik.recordsReview.backup',
    version: 1,
    savedAt: now.toISOString(),
    client: { clientName, yearEnd, framework, accountingSystem },
    materiality: record.materiality,
    engagement: record.engagement,
    paper: record.paper,
  });
}

// ---- Navigation ------------------------------------------------------------

export interface NavigationFacts {
  insideShell: boolean;
  preparerSet: boolean;
  engagementSet: boolean;
  clientNamed: boolean;
  engagementOnDisk: boolean;
  listingObtained: boolean;
  hasJournals: boolean;
}

export function navigableStages(f: NavigationFacts): StageId[] {
  const open: StageId[] = ['preparer'];
  if (f.preparerSet) open.push('client');
  if (f.preparerSet && (f.clientNamed || f.engagementSet)) open.push('materiality');
  if (f.engagementOnDisk) open.push('system');
  if (f.engagementOnDisk && f.listingObtained) open.push('journals', 'ticks');
  if (f.engagementOnDisk && f.listingObtained && f.hasJournals) open.push('conclusion');
  return open;
}

export function lockedReasons(f: NavigationFacts): Partial<Record<StageId, string>> {
  if (f.insideShell && f.preparerSet && f.listingObtained && !f.engagementOnDisk) {
    const reason = 'Save this paper first';
    return { journals: reason, ticks: reason, conclusion: reason };
  }
  if (f.engagementOnDisk && f.listingObtained && !f.hasJournals) return { conclusion: 'Needs an imported sample' };
  return {};
}

/** Whether the journals are present with at least one journal in any bucket. */
export function hasJournals(journals: JournalsImport | null | undefined): boolean {
  return !!journals && journals.buckets.some((bucket) => bucket.journals.length > 0);
}
