// The journal sample packet: the JSON document in which the picker hands its
// signed sample to the records review. Every selected journal goes in whole,
// with its lines, reasons and flags, so the reader never needs the report;
// a population read through an evidenced grammar carries its receipt too.
// Objects are built in the packet's key order and written by JSON.stringify
// with two-space indentation; the desktop save re-writes them with sorted
// keys, so no reader depends on key order.
//
//   const built = buildSamplePacket({ settings, result, selection, fileName, initials, clerkCount, reasons, now });
//   if (built.ok) save(samplePacketText(built.packet));

import type { FlatRegisterLineEvidence, HierarchicalLineEvidence, PairedLineEvidence } from '@ledvik/ui-shared/journal-evidence';
import type { ImportEvidence, JournalReportSuccess } from '../report/recognition';
import { MAX_EXACT_CENTS, type BackupLine, type TotalledJournal } from '../report/journalValues';
import type { BackupSettings, FlaggedJournal, JournalFlags, JournalSelection, NoDateReasons, ReasonCode, SelectedJournal } from '../selection/selection';

export const PACKET_SCHEMA_V1 = 'ledvik.journalSample.v1';
export const PACKET_SCHEMA_V2 = 'ledvik.journalSample.v2';
export const UNKNOWN_FILE_NAME = 'journal-report.xlsx';

export const SIGN_BEFORE_EXPORT = 'Sign the sample with your initials before exporting.';
export const MONEY_OUT_OF_RANGE = 'Journal money is outside the exact integer-cent range.';

/** Rands: a JSON number up to fifteen digits of cents, else two-decimal text. */
export type PacketMoney = number | string;

export interface SampleLine {
  date: string | null;
  accountCode: string | null;
  accountName: string | null;
  description: string | null;
  reference: string | null;
  debit: PacketMoney;
  credit: PacketMoney;
  sourceRow: number;
  continuationRows?: number[];
  companionEvidence?: PairedLineEvidence;
  flatRegisterEvidence?: FlatRegisterLineEvidence;
  hierarchicalEvidence?: HierarchicalLineEvidence;
}

export interface SampleJournal {
  journalId: string;
  date: string | null;
  postedBy: string | null;
  postedOn: string | null;
  description: string | null;
  source: string | null;
  debitTotal: PacketMoney;
  creditTotal: PacketMoney;
  balances: boolean;
  reasons: ReasonCode[];
  weekend: boolean;
  postedAfterYearEnd: boolean;
  unusualKeywordHits: string[];
  routineKeywordHits: string[];
  materialLineIndexes: number[];
  lines: SampleLine[];
}

export interface PacketEngagement {
  entityName: string;
  yearEnd: string;
  performanceMateriality: PacketMoney;
  unusualKeywords: string[];
  routineKeywords: string[];
}

export interface PacketSource {
  importEvidence?: ImportEvidence;
  fileName: string;
  sheetName: string;
  format: string;
  formatLabel: string;
}

export interface PacketCompleteness {
  journalCount: number;
  numericIdMin: string | null;
  numericIdMax: string | null;
  gaps: Array<{ afterId: string; beforeId: string; missingCount: number }>;
  unbalancedJournalIds: string[];
  appearanceOutOfOrder: boolean;
  mixedIdSeries: boolean;
  duplicateJournalIds: string[];
  clerkGlJournalCount: number | null;
}

export interface Packet {
  schema: typeof PACKET_SCHEMA_V1 | typeof PACKET_SCHEMA_V2;
  exportedAt: string;
  preparerInitials: string;
  engagement: PacketEngagement;
  source: PacketSource;
  completeness: PacketCompleteness;
  sample: { material: SampleJournal[]; yearEnd: SampleJournal[]; unusual: SampleJournal[]; keptFromRoutine: SampleJournal[] };
  noDateReasons?: Record<string, string>;
  excludedRoutine: SampleJournal[];
}

/** The selection as an export reads it: the buckets, the routine journals left out and those kept back, not what the unusual pass was shown. */
export type ExportedSelection = Omit<JournalSelection, 'remaining'>;

/** Everything one export is built from; the workbook takes the same. */
export interface SampleExportInputs {
  settings: BackupSettings;
  result: JournalReportSuccess;
  selection: ExportedSelection;
  /** The report's file name; null or empty when not known. */
  fileName: string | null;
  /** The initials as typed. */
  initials: string;
  /** The clerk's general-ledger journal count, or null when not entered. */
  clerkCount: number | null;
  reasons: NoDateReasons;
}

export type PacketResult = { ok: true; packet: Packet } | { ok: false; message: string };

// ---------------------------------------------------------------- sign-off and names

/** The initials as written: trimmed and in capitals, two to eight characters; null otherwise. */
export function signedInitials(typed: string): string | null {
  const initials = typed.trim().toUpperCase();
  return initials.length >= 2 && initials.length <= 8 ? initials : null;
}

export const reportFileName = (fileName: string | null): string => (fileName === null || fileName === '' ? UNKNOWN_FILE_NAME : fileName);

/**
 * A file-name stem from a name: each run of characters other than ASCII
 * letters, digits, underscore, point and hyphen becomes one hyphen, one
 * hyphen goes from each end, and nothing left gives "journal-sample".
 */
export function safeFileStem(name: string): string {
  let stem = name.replace(/[^A-Za-z0-9_.-]+/g, '-');
  if (stem.startsWith('-')) stem = stem.slice(1);
  if (stem.endsWith('-')) stem = stem.slice(0, -1);
  return stem === '' ? 'journal-sample' : stem;
}

/** The name offered for a copy of the workbook. */
export const sampleCopyName = (entityName: string): string => `${safeFileStem(entityName.trim() === '' ? 'journal-sample' : entityName.trim())}.xlsx`;

/** The name a browser download gives the packet. */
export const packetDownloadName = (packet: Packet): string =>
  packet.schema === PACKET_SCHEMA_V2 ? 'journal-sample.v2.json' : 'journal-sample.v1.json';

// ---------------------------------------------------------------- money

/** Most cents written as a JSON number: fifteen digits, which print back exactly. */
const LARGEST_NUMBER_CENTS = 999_999_999_999_999;

/** Thrown by packetMoney; the builders turn it into MONEY_OUT_OF_RANGE. */
export class MoneyRangeError extends Error {}

/** Cents in the packet's money form; refuses what is not an exact whole number of cents. */
export function packetMoney(cents: number): PacketMoney {
  if (!Number.isSafeInteger(cents) || Math.abs(cents) > MAX_EXACT_CENTS) throw new MoneyRangeError(MONEY_OUT_OF_RANGE);
  if (Math.abs(cents) <= LARGEST_NUMBER_CENTS) return cents === 0 ? 0 : cents / 100;
  const digits = BigInt(Math.abs(cents)).toString();
  return `${cents < 0 ? '-' : ''}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

// ---------------------------------------------------------------- journals

function sampleLine(line: BackupLine): SampleLine {
  const out: SampleLine = {
    date: line.date,
    accountCode: line.accountCode,
    accountName: line.accountName,
    description: line.description,
    reference: line.reference,
    debit: packetMoney(line.debitCents),
    credit: packetMoney(line.creditCents),
    sourceRow: line.sourceRow,
  };
  if (line.continuationRows !== undefined) out.continuationRows = line.continuationRows;
  if (line.companionEvidence !== undefined) out.companionEvidence = line.companionEvidence;
  if (line.flatRegisterEvidence !== undefined) out.flatRegisterEvidence = line.flatRegisterEvidence;
  if (line.hierarchicalEvidence !== undefined) out.hierarchicalEvidence = line.hierarchicalEvidence;
  return out;
}

function sampleJournal(journal: TotalledJournal, reasons: ReasonCode[], flags: JournalFlags): SampleJournal {
  return {
    journalId: journal.journalId,
    date: journal.date,
    postedBy: journal.postedBy,
    postedOn: journal.postedOn,
    description: journal.description,
    source: journal.source,
    debitTotal: packetMoney(journal.debitTotalCents),
    creditTotal: packetMoney(journal.creditTotalCents),
    balances: journal.balances,
    reasons: [...reasons],
    weekend: flags.weekend,
    postedAfterYearEnd: flags.postedAfterYearEnd,
    unusualKeywordHits: [...flags.unusualKeywordHits],
    routineKeywordHits: [...flags.routineKeywordHits],
    materialLineIndexes: [...flags.materialLineIndexes],
    lines: journal.lines.map(sampleLine),
  };
}

const bucket = (selected: readonly SelectedJournal[]) => selected.map((s) => sampleJournal(s.journal, s.reasons, s.flags));
const excluded = (flagged: readonly FlaggedJournal[]) => flagged.map((f) => sampleJournal(f.journal, [], f.flags));

/** Every reason trimmed, blank ones left out; none at all when nothing is left. */
export function packetNoDateReasons(reasons: NoDateReasons): Record<string, string> | undefined {
  const kept = Object.entries(reasons)
    .map(([id, text]) => [id, text.trim()] as const)
    .filter(([, text]) => text !== '');
  return kept.length === 0 ? undefined : Object.fromEntries(kept);
}

// ---------------------------------------------------------------- the packet

export function buildSamplePacket(inputs: SampleExportInputs, now: Date): PacketResult {
  const preparerInitials = signedInitials(inputs.initials);
  if (preparerInitials === null) return { ok: false, message: SIGN_BEFORE_EXPORT };
  const { settings, result, selection } = inputs;
  try {
    const evidence = result.importEvidence;
    const completeness = result.completeness;
    const reasons = packetNoDateReasons(inputs.reasons);
    const packet: Packet = {
      schema: evidence === undefined ? PACKET_SCHEMA_V1 : PACKET_SCHEMA_V2,
      exportedAt: now.toISOString(),
      preparerInitials,
      engagement: {
        entityName: settings.entityName.trim(),
        yearEnd: settings.yearEnd,
        performanceMateriality: packetMoney(settings.performanceMaterialityCents),
        unusualKeywords: [...settings.unusualKeywords],
        routineKeywords: [...settings.routineKeywords],
      },
      source: {
        ...(evidence === undefined ? {} : { importEvidence: evidence }),
        fileName: reportFileName(inputs.fileName),
        sheetName: result.sheetName,
        format: result.format,
        formatLabel: result.formatLabel,
      },
      completeness: {
        journalCount: completeness.journalCount,
        numericIdMin: completeness.numericIdMin,
        numericIdMax: completeness.numericIdMax,
        gaps: completeness.gaps.map((gap) => ({ afterId: gap.afterId, beforeId: gap.beforeId, missingCount: gap.missingCount })),
        unbalancedJournalIds: [...completeness.unbalancedJournalIds],
        appearanceOutOfOrder: completeness.appearanceOutOfOrder,
        mixedIdSeries: completeness.mixedIdSeries,
        duplicateJournalIds: [...completeness.duplicateJournalIds],
        clerkGlJournalCount: inputs.clerkCount,
      },
      sample: {
        material: bucket(selection.material),
        yearEnd: bucket(selection.yearEnd),
        unusual: bucket(selection.unusual),
        keptFromRoutine: bucket(selection.keptRoutine),
      },
      ...(reasons === undefined ? {} : { noDateReasons: reasons }),
      excludedRoutine: excluded(selection.excludedRoutine),
    };
    return { ok: true, packet };
  } catch (error) {
    if (error instanceof MoneyRangeError) return { ok: false, message: MONEY_OUT_OF_RANGE };
    throw error;
  }
}

/** The packet's text as handed to the save commands. */
export function samplePacketText(packet: Packet): string {
  return JSON.stringify(packet, null, 2);
}
