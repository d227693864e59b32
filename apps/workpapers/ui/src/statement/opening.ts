// Binding a statement-paper window to one engagement and one paper: the
// chooser's texts and checks, and the two flows that finish it (opening an
// engagement that is on disk, creating one by hand or from a picked sample).
// The flows call the paper command gateway only; the screen shows what they
// answer.

import { daysInMonth } from '@ledvik/ui-shared/dates';
import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import { readNonNegativeEntry } from '../paper/amounts';
import type { Engagement, Framework } from '../paper/engagement';
import type { StatementKindTexts } from '../paper/kinds';
import { paperSaveRefusal, placeByPpePlan, type PpeSamplePlan } from '../paper/ppe';
import type { Paper } from '../paper/records';
import type { PaperRecoveryStatus } from '../paper/recovery';
import { handoffTemplateRefusal, isSameSample, mergeHandoff, type SampleHandoff } from '../paper/sampleHandoff';
import type { CommandError, PaperApi } from '../paperApi';

// ---- Records the chooser handles --------------------------------------------------

export interface ReceiptItem {
  fileName: string;
  rows: number;
}

export interface AdoptionReceipt {
  sample: ReceiptItem | null;
  journals: ReceiptItem | null;
  trialBalance: ReceiptItem | null;
  takenAt: string;
}

/** `adopt_audit_sample`'s answer, as far as the chooser reads it. */
export interface SampleAdoption extends SampleHandoff {
  clientName: string;
  yearEnd: string;
  overallMateriality: string;
  performanceMateriality: string;
  existingEngagement: Engagement | null;
  receipt: AdoptionReceipt | null;
  ppe: PpeSamplePlan | null;
}

export interface Preparer {
  initials: string;
  fullName: string;
}

// ---- Texts ------------------------------------------------------------------------

export const stepHeadings = {
  welcome: 'Hello, ready for some assurance?',
  path: 'Is this a new engagement, or are you continuing?',
  sampled: 'Did you sample through the Ledvik Sample Planner?',
  choose: 'Which paper should we open?',
  details: 'Who is this paper for?',
} as const;

export const materialityRefusal = 'Please enter overall, performance and clearly trivial materiality.';
export const noEngagementsText = 'No papers in the Ledvik folder yet.';
export const createFailedText = 'The engagement could not be created.';
export const openFailedText = 'That engagement could not be opened.';
export const sampleUnreadText = 'That sample could not be read.';
export const plannerWaitingNotice =
  'A different sample is waiting in the Ledvik folder. Your existing sample, ticks, notes and reconciliation have been kept. Review the waiting sample to replace it.';

export const openingStages = {
  engagement: 'Opening engagement',
  paper: 'Opening saved paper',
  evidence: 'Checking saved sample and source evidence',
  saving: 'Saving adopted paper',
} as const;
export type OpeningStage = (typeof openingStages)[keyof typeof openingStages];

/** The hint under "Open" and "Create this paper", or null when both are given. */
export function missingHint(clientName: string, yearEnd: string): string | null {
  const missing: string[] = [];
  if (clientName.trim() === '') missing.push('a client name');
  if (yearEnd === '') missing.push('a year end');
  return missing.length === 0 ? null : `Add ${missing.join(' and ')} to continue.`;
}

interface CalendarDate {
  year: number;
  month: number;
  day: number;
}

/** The date of a YYYY-MM-DD text that names a real day; else null. */
function realDate(text: string): CalendarDate | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const date = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > daysInMonth(date.year, date.month)) return null;
  return date;
}

/** "15 February 2024" for 2024-02-15; the text as it stands when it is no date. */
export function longDate(text: string): string {
  const date = realDate(text);
  return date ? `${date.day} ${MONTH_NAMES[date.month - 1]} ${date.year}` : text;
}

/** A real date whose day is not the last of its month. */
export function needsYearEndCheck(yearEnd: string): boolean {
  const date = realDate(yearEnd);
  return date !== null && date.day !== daysInMonth(date.year, date.month);
}

export const yearEndCheckHeading = 'Please check the financial year-end';
export const yearEndNoteLimit = 500;

export function yearEndCheckText(yearEnd: string): string {
  return `${longDate(yearEnd)} is not a month-end date. This may be correct, but it is unusual. Confirm that it is the entity's actual financial year-end before continuing.`;
}

/** "<stage> failed after 1.2 s. <message> Existing saved work has been retained. Retry opening this paper." */
export function openingFailureLine(stage: string, elapsedMs: number, message: string | undefined): string {
  const seconds = (Math.max(0, elapsedMs) / 1000).toFixed(1);
  const said = message && message.trim() !== '' ? message : openFailedText;
  return `${stage} failed after ${seconds} s. ${said} Existing saved work has been retained. Retry opening this paper.`;
}

function joinedList(items: string[]): string {
  if (items.length <= 1) return items.join('');
  return `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
}

function receiptItem(item: ReceiptItem | null, one: string, many: string): string | null {
  if (!item) return null;
  return `${item.rows} ${item.rows === 1 ? one : many} from ${item.fileName}`;
}

/** The time zone's short name at that moment, from the platform (for example "SAST"). */
function zoneName(moment: Date, timeZone?: string): string {
  const part = new Intl.DateTimeFormat(undefined, { timeZone, timeZoneName: 'short' })
    .formatToParts(moment)
    .find((p) => p.type === 'timeZoneName');
  return part?.value ?? '';
}

function pickedWhen(takenAt: string, timeZone?: string): string {
  const dateOnly = realDate(takenAt);
  if (dateOnly) return ` on ${longDate(takenAt)}`;
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/.test(takenAt)) return '';
  const moment = new Date(takenAt);
  if (Number.isNaN(moment.getTime())) return '';
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat('en-GB', {
      timeZone,
      year: 'numeric',
      month: 'long',
      day: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    })
      .formatToParts(moment)
      .map((p) => [p.type, p.value]),
  ) as Record<string, string>;
  const zone = zoneName(moment, timeZone);
  return ` on ${Number(parts.day)} ${parts.month} ${parts.year} at ${parts.hour}:${parts.minute}${zone ? ` ${zone}` : ''}`;
}

/** "Picked up 12 sample rows from s.xlsx and 4 trial balance lines from tb.xlsx when this paper was opened on …."; null when nothing was picked up. */
export function pickedUpNote(receipt: AdoptionReceipt | null, timeZone?: string): string | null {
  if (!receipt) return null;
  const items = [
    receiptItem(receipt.sample, 'sample row', 'sample rows'),
    receiptItem(receipt.journals, 'journal', 'journals'),
    receiptItem(receipt.trialBalance, 'trial balance line', 'trial balance lines'),
  ].filter((item): item is string => item !== null);
  if (items.length === 0) return null;
  return `Picked up ${joinedList(items)} when this paper was opened${pickedWhen(receipt.takenAt, timeZone)}.`;
}

// ---- Reading the details step -------------------------------------------------------

export interface MaterialityEntry {
  overall: string;
  performance: string;
  clearlyTrivial: string;
}

/** The three amounts as stored, or null when one of them is refused (clearly trivial may be empty: 0). */
export function readMateriality(typed: MaterialityEntry): MaterialityEntry | null {
  const overall = readNonNegativeEntry(typed.overall).value;
  const performance = readNonNegativeEntry(typed.performance).value;
  const trivial = typed.clearlyTrivial.trim() === '' ? '0' : readNonNegativeEntry(typed.clearlyTrivial).value;
  if (overall === undefined || performance === undefined || trivial === undefined) return null;
  return { overall, performance, clearlyTrivial: trivial };
}

export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export interface CreationInput {
  clientName: string;
  yearEnd: string;
  framework: Framework;
  materiality: MaterialityEntry;
  preparer: Preparer;
  /** The year end the user confirmed, with the note, when it needed the check. */
  confirmed: { yearEnd: string; note: string } | null;
  handoff: SampleAdoption | null;
}

/** The engagement the details step stores, or the sentence refusing it. */
export type EngagementDraft =
  | { kind: 'engagement'; engagement: Engagement }
  | { kind: 'refused'; message: string }
  | { kind: 'checkYearEnd'; yearEnd: string };

export function draftEngagement(input: CreationInput, today: string): EngagementDraft {
  const { handoff } = input;
  let amounts: MaterialityEntry | null = null;
  if (!handoff) {
    amounts = readMateriality(input.materiality);
    if (!amounts) return { kind: 'refused', message: materialityRefusal };
  }
  const clientName = handoff ? handoff.clientName : input.clientName.trim();
  const yearEnd = handoff ? handoff.yearEnd : input.yearEnd;
  const confirmed = input.confirmed !== null && input.confirmed.yearEnd === yearEnd ? input.confirmed : null;
  if (!handoff?.existingEngagement && needsYearEndCheck(yearEnd) && !confirmed) return { kind: 'checkYearEnd', yearEnd };
  const engagement: Engagement = {
    clientName,
    yearEnd,
    framework: input.framework,
    accountingSystem: 'other',
    materiality: {
      overall: amounts?.overall ?? handoff?.overallMateriality ?? '0',
      performance: amounts?.performance ?? handoff?.performanceMateriality ?? '0',
      clearlyTrivial: amounts?.clearlyTrivial ?? '0',
      workingPaperRef: '10.60',
    },
    preparer: { initials: input.preparer.initials.trim(), fullName: input.preparer.fullName.trim() },
    preparedOn: today,
    revision: 0,
    ...(confirmed ? { yearEndConfirmation: { confirmedNonMonthEnd: true, note: confirmed.note.trim() } } : {}),
  };
  return { kind: 'engagement', engagement };
}

// ---- The flows --------------------------------------------------------------------

export function basisFor(engagement: Pick<Engagement, 'framework' | 'yearEnd'>) {
  return { framework: engagement.framework, yearEnd: engagement.yearEnd, periodStart: null, smeEdition: null, earlyAdoption: false };
}

export interface Opened {
  kind: 'opened';
  engagement: Engagement;
  paper: Paper;
  receipt: AdoptionReceipt | null;
}

export interface ToRecovery {
  kind: 'recovery';
  engagement: Engagement;
  status: PaperRecoveryStatus;
  /** The paper that was read, for the repair variant. */
  paper: Paper | null;
}

export type OpeningOutcome = Opened | ToRecovery;

export type OpeningApi = Pick<
  PaperApi,
  'openEngagementByClient' | 'loadPaper' | 'newPaper' | 'paperRecoveryStatus' | 'adoptAuditSampleIfPresent' | 'savePaper'
>;

const hasSamples = (paper: Paper): boolean =>
  paper.credits.length > 0 ||
  paper.debits.length > 0 ||
  paper.cutoff.length > 0 ||
  (paper.ppe?.depreciationLines.length ?? 0) > 0;

const sameJson = (a: unknown, b: unknown): boolean => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

const isCode = (error: unknown, code: string): boolean =>
  typeof error === 'object' && error !== null && (error as CommandError).code === code;

/** Throws the refusal of a hand-off one of whose groups names a template this page does not support. */
function refuseUnsupportedTemplates(handoff: SampleHandoff): void {
  const refusal = handoffTemplateRefusal(handoff);
  if (refusal !== null) throw { code: 'EXPENSE_GROUPS_INVALID', message: refusal } satisfies CommandError;
}

/**
 * Whether the engagement has a paper saved on disk to open: one that reads,
 * or one that does not (which opens on the recovery screen). Any other
 * failure to look is taken as no paper, and the chooser is shown.
 */
export async function hasSavedPaper(api: Pick<PaperApi, 'loadPaper'>, clientName: string, yearEnd: string): Promise<boolean> {
  try {
    return ((await api.loadPaper(clientName, yearEnd)) ?? null) !== null;
  } catch (error) {
    return isCode(error, 'PAPER_UNREADABLE');
  }
}

/**
 * Opens the engagement and its paper: the saved one (the waiting sample
 * adopted as the three hand-off cases say), a new one, or the recovery
 * screen. `onStage` names each stage as it starts; a failure is thrown as
 * the gateway's CommandError with the stage it came from.
 */
export async function openEngagement(
  api: OpeningApi,
  clientName: string,
  yearEnd: string,
  onStage: (stage: OpeningStage) => void = () => undefined,
): Promise<OpeningOutcome> {
  onStage(openingStages.engagement);
  const engagement = (await api.openEngagementByClient(clientName.trim(), yearEnd)) as Engagement;
  return openPaperOf(api, engagement, onStage);
}

/** From the paper's loading step on, for an engagement in hand (also after a recovery). */
export async function openPaperOf(
  api: OpeningApi,
  engagement: Engagement,
  onStage: (stage: OpeningStage) => void = () => undefined,
): Promise<OpeningOutcome> {
  const { clientName, yearEnd } = engagement;
  onStage(openingStages.paper);
  let loaded: Paper | null;
  try {
    loaded = (await api.loadPaper(clientName, yearEnd)) as Paper | null;
  } catch (error) {
    if (!isCode(error, 'PAPER_UNREADABLE')) throw error;
    const status = (await api.paperRecoveryStatus(clientName, yearEnd)) as PaperRecoveryStatus;
    return { kind: 'recovery', engagement, status, paper: null };
  }
  let paper = loaded ?? ((await api.newPaper(basisFor(engagement))) as Paper);
  if (paperSaveRefusal(paper) !== null) {
    const status = (await api.paperRecoveryStatus(clientName, yearEnd)) as PaperRecoveryStatus;
    return { kind: 'recovery', engagement, status, paper };
  }

  onStage(openingStages.evidence);
  const before = paper;
  const handoff = (await api.adoptAuditSampleIfPresent(clientName, yearEnd)) as SampleAdoption | null;
  let tookLines = false;
  const pm = engagement.materiality.performance;
  if (handoff) {
    refuseUnsupportedTemplates(handoff);
    if (!paper.sampledThroughPlanner && !hasSamples(paper)) {
      let taken: Paper = { ...paper, credits: handoff.credits, debits: handoff.debits, sampledThroughPlanner: true };
      // Only the PPE paper (the one with a PPE block) places lines by a plan.
      if (handoff.ppe && taken.ppe !== undefined) taken = placeByPpePlan(taken, handoff.ppe);
      paper = mergeHandoff(taken, handoff, pm);
      tookLines = true;
    } else if (!isSameSample(paper, handoff)) {
      paper = { ...paper, plannerReplacementPending: true, plannerUpdateNotice: plannerWaitingNotice };
    } else {
      paper = mergeHandoff(paper, handoff, pm);
    }
  }
  const linesAppeared = before.trialBalance.length === 0 && paper.trialBalance.length > 0;
  const evidenceAppeared = (before.accountEvidence?.length ?? 0) === 0 && (paper.accountEvidence?.length ?? 0) > 0;
  const mustSave =
    paper.revision === 0 ||
    tookLines ||
    linesAppeared ||
    evidenceAppeared ||
    paper.plannerUpdateNotice !== before.plannerUpdateNotice ||
    !sameJson(paper.sampleProvenance, before.sampleProvenance);
  if (mustSave) {
    onStage(openingStages.saving);
    paper = (await api.savePaper(clientName, yearEnd, paper)) as Paper;
  }
  const receipt = handoff?.receipt ?? null;
  const picked: AdoptionReceipt | null =
    receipt && (tookLines || linesAppeared)
      ? { ...receipt, sample: tookLines ? receipt.sample : null, journals: null, trialBalance: linesAppeared ? receipt.trialBalance : null }
      : null;
  return { kind: 'opened', engagement, paper, receipt: picked };
}

export type CreationApi = Pick<PaperApi, 'savePreparer' | 'createEngagement' | 'newPaper' | 'savePaper'>;

/**
 * Creates the engagement of a draft that passed its checks and its first
 * paper: the preparer is stored, then the engagement (or the hand-off's
 * existing one), a new paper with the hand-off's lines merged, saved once.
 * A hand-off naming a template the page does not support is refused before
 * anything is stored.
 */
export async function createEngagementAndPaper(
  api: CreationApi,
  engagement: Engagement,
  handoff: SampleAdoption | null,
  onPreparer: (preparer: Preparer) => void = () => undefined,
): Promise<Opened> {
  if (handoff) refuseUnsupportedTemplates(handoff);
  await api.savePreparer(engagement.preparer);
  onPreparer(engagement.preparer);
  const stored = handoff?.existingEngagement ?? ((await api.createEngagement(engagement)) as Engagement);
  let paper = (await api.newPaper(basisFor(stored))) as Paper;
  paper = { ...paper, sampledThroughPlanner: handoff !== null };
  if (handoff) {
    paper = mergeHandoff({ ...paper, credits: handoff.credits, debits: handoff.debits }, handoff, stored.materiality.performance);
  }
  const saved = (await api.savePaper(stored.clientName, stored.yearEnd, paper)) as Paper;
  return { kind: 'opened', engagement: stored, paper: saved, receipt: handoff?.receipt ?? null };
}

/** The welcome step of a kind's window: its product name, text and picture. */
export function welcomeFor(kind: StatementKindTexts): { productName: string; text: string; picture: 'expenses' | 'statement' } {
  return { productName: kind.productName, text: kind.wizardLede, picture: kind.id === 'operatingExpenses' ? 'expenses' : 'statement' };
}
