// Test fixtures: small populations and selections the packet and workbook
// tests build their exports from.
import { gridOf } from '../report/testGrid';
import { journalCompleteness, withJournalTotals, type BackupJournal, type BackupLine, type TotalledJournal } from '../report/journalValues';
import type { JournalReportSuccess, ReportConfirmation } from '../report/recognition';
import { parse_heading_led_listing } from '../report/grammars/headingLedListing';
import { parse_batch_listing } from '../report/grammars/batchListing';
import { DENSE_LISTING, FLAT_REGISTER, JOURNAL_ID_LISTING, PAIRED_LISTING } from '../report/grammars/fixtures';
import { parse_flat_register } from '../report/grammars/flatRegister';
import { computeJournalFlags, defaultSettings, journalSelection, type BackupSettings, type NoDateReasons } from '../selection/selection';
import type { SampleExportInputs } from './packet';

export const FINGERPRINT = 'ab'.repeat(32);
export const EXPORTED_AT = new Date(Date.UTC(2025, 2, 1, 9, 30, 0, 0));

export const line = (debitCents: number, creditCents: number, extra: Partial<BackupLine> = {}): BackupLine => ({
  date: null,
  accountCode: '1000',
  accountName: 'Bank',
  description: null,
  reference: null,
  debitCents,
  creditCents,
  sourceRow: 1,
  ...extra,
});

export function totalled(journals: BackupJournal[]): TotalledJournal[] {
  const result = withJournalTotals(journals);
  if (!result.ok) throw new Error(result.message);
  return result.journals;
}

export const settings = (extra: Partial<BackupSettings> = {}): BackupSettings => ({
  ...defaultSettings(),
  entityName: '  Acme (Pty) Ltd ',
  yearEnd: '2024-02-29',
  performanceMaterialityCents: 1_000_000_00,
  ...extra,
});

export function success(journals: TotalledJournal[], extra: Partial<JournalReportSuccess> = {}): JournalReportSuccess {
  return {
    ok: true,
    format: 'format1',
    formatLabel: 'Account Transactions (# journal / Total #)',
    journals,
    completeness: journalCompleteness(journals),
    issues: [],
    sheetName: 'Sheet1',
    ...extra,
  };
}

/** The export of a population under the settings with the pre-ticks, the changes to them and the reasons given. */
export function exportOf(
  result: JournalReportSuccess,
  options: { settings?: BackupSettings; reasons?: NoDateReasons; unkeep?: string[]; clerkCount?: number | null; initials?: string } = {},
): SampleExportInputs {
  const s = options.settings ?? settings();
  const flagged = computeJournalFlags(result.journals, s);
  const kept = flagged
    .filter(({ flags }) => flags.routineCandidate && (flags.material || flags.yearEnd))
    .map(({ journal }) => journal.journalId)
    .filter((id) => !(options.unkeep ?? []).includes(id));
  const ticks = flagged.filter(({ flags }) => flags.postedAfterYearEnd && !flags.yearEnd).map(({ journal }) => journal.journalId);
  const reasons = options.reasons ?? {};
  return {
    settings: s,
    result,
    selection: journalSelection(flagged, kept, ticks, reasons),
    fileName: 'March journals.xlsx',
    initials: options.initials ?? ' ab ',
    clerkCount: options.clerkCount === undefined ? 5 : options.clerkCount,
    reasons,
  };
}

/** Four journals without evidence: material and year-end, weekend posted after, a routine one, an undated one. */
export function plainPopulation(): JournalReportSuccess {
  return success(
    totalled([
      {
        journalId: '101',
        date: '2024-02-29',
        postedOn: '2024-03-02',
        postedBy: 'kim',
        source: 'Account Transactions',
        description: 'Year-end accrual "audit"\tfees',
        lines: [
          line(1_234_567_89, 0, { sourceRow: 4, date: '2024-02-29', description: 'Accrual', reference: 'AJ1' }),
          line(0, 1_234_567_89, { sourceRow: 5, accountCode: '2100', accountName: 'Accruals' }),
        ],
      },
      {
        journalId: '102',
        date: '2024-03-02',
        postedOn: null,
        postedBy: null,
        source: 'Account Transactions',
        description: 'Director gift',
        lines: [line(5, 0, { sourceRow: 8 }), line(0, 5, { sourceRow: 9, accountCode: '6200', accountName: null })],
      },
      {
        journalId: '103',
        date: '2024-01-31',
        postedOn: null,
        postedBy: 'lee',
        source: 'Account Transactions',
        description: 'Depreciation January',
        lines: [line(0, 0, { sourceRow: 12 }), line(0, 0, { sourceRow: 13, accountCode: '6300' })],
      },
      {
        journalId: '105',
        date: null,
        postedOn: null,
        postedBy: null,
        source: 'Account Transactions',
        description: null,
        lines: [line(120_000, 0, { sourceRow: 16 }), line(0, 120_000, { sourceRow: 17, accountCode: '7000', accountName: 'Sundry' })],
      },
    ]),
  );
}

const read = (rows: string[][], confirmation: ReportConfirmation | null): JournalReportSuccess => {
  const result = parse_heading_led_listing(gridOf(rows), 'Sheet1', confirmation);
  if (!result?.ok) throw new Error('the listing was not read');
  return { ...result, importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } };
};

/** A heading-led listing keyed by Journal ID: version-1 evidence. */
export const journalIdListing = () => read(JOURNAL_ID_LISTING, null);

/** A paired listing: version-2 evidence, lines with companion rows. */
export const pairedListing = () => read(PAIRED_LISTING, { grouping: 'reference', sourceFingerprint: FINGERPRINT, scopeConfirmed: true });

/** A batch listing with an open entry left out: version-2 hierarchical evidence. */
export function batchListing(): JournalReportSuccess {
  const result = parse_batch_listing(gridOf(DENSE_LISTING), 'Sheet1');
  if (!result?.ok) throw new Error('the batch listing was not read');
  return { ...result, importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } };
}

/** A flat G/L register read after its grouping is confirmed: version-2 evidence with Source Code counts. */
export function flatRegisterListing(): JournalReportSuccess {
  const asked = parse_flat_register(gridOf(FLAT_REGISTER), 'Sheet1', null);
  if (asked?.ok !== false || asked.confirmation === undefined) throw new Error('the register asked no confirmation');
  const result = parse_flat_register(gridOf(FLAT_REGISTER), 'Sheet1', { ...asked.confirmation, scopeConfirmed: true });
  if (!result?.ok) throw new Error('the register was not read');
  return { ...result, importEvidence: { ...result.importEvidence!, sourceFingerprint: FINGERPRINT } };
}
