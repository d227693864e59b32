// Reading the stored VAT workbook: whatever the file holds becomes a valid
// version-2 workbook. Values the page cannot use take their defaults,
// periods imported before sources were kept get a legacy source, the
// annual reconciliation and the statement store are repaired, and a
// single-client version-1 document is migrated, its unusable periods kept
// aside unchanged. A document of a later version is refused rather than
// read as empty, so no save can replace it.

import { emptyStatementStore, loadStatementStore } from '../statements/store';
import { emptyVat201Values, type Vat201Values } from '../vat201/boxes';
import { daysInMonth } from '@ledvik/ui-shared/dates';
import {
  annualItemCategories,
  annualItemComponents,
  annualItemSides,
  emptyAnnualReconciliation,
  emptyBooks,
  financialStatementInputFields,
  localUser,
  newRecordId,
  noVat201Import,
  nowStamp,
  sourceRecord,
  workingModes,
  type AnnualReconciliation,
  type AnnualReconcilingItem,
  type BlankBoxConfirmation,
  type ClientMigrationEvidence,
  type FinancialStatementInputs,
  type VatClient,
  type VatPeriod,
  type VatWorkbook,
} from './document';
import { firstYear } from '../periods/periods';

export const newerVersionMessage = 'The saved VAT Desk file was made by a newer version of Ledvik. Update Ledvik on this computer, then open it again.';

type Stored = Record<string, unknown>;

const isRecord = (v: unknown): v is Stored => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === 'string';
const nonEmptyText = (v: unknown): v is string => typeof v === 'string' && v !== '';
const nonBlankText = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '';
const finiteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const textOr = (v: unknown, fallback: string) => (isText(v) ? v : fallback);
const oneOf = <T extends string>(v: unknown, allowed: readonly T[], fallback: T): T => (allowed.includes(v as T) ? (v as T) : fallback);

/** A stored list whose entries must all be records; an entry that is not one, or a list that is not a list, fails the reading. */
function recordList(value: unknown, what: string): Stored[] {
  if (value === undefined) return [];
  if (!Array.isArray(value)) throw new Error(`The saved VAT Desk file is damaged: ${what} is not a list.`);
  value.forEach((entry, i) => {
    if (!isRecord(entry)) throw new Error(`The saved VAT Desk file is damaged: entry ${i + 1} of ${what} is not a record.`);
  });
  return value as Stored[];
}

/** The stored document as a valid version-2 workbook; throws for a newer version and for damaged lists. */
export function readWorkbook(value: unknown): VatWorkbook {
  if (!isRecord(value)) return emptyWorkbookNow();
  if (typeof value.version === 'number' && value.version > 2) throw new Error(newerVersionMessage);
  if (value.version === 2 && value.clients !== undefined) return readVersion2(value);
  if (isText(value.clientName) || isText(value.vatNumber)) return readVersion2(migrateVersion1(value));
  return emptyWorkbookNow();
}

function emptyWorkbookNow(): VatWorkbook {
  return { version: 2, clients: [], activeClientId: null, updatedAt: nowStamp() };
}

function readVersion2(stored: Stored): VatWorkbook {
  const clients = recordList(stored.clients, 'the clients').map((client, i) => readClient(client, `client ${i + 1}`));
  return {
    version: 2,
    clients,
    activeClientId: stored.activeClientId === undefined ? null : (stored.activeClientId as string | null),
    updatedAt: nonEmptyText(stored.updatedAt) ? stored.updatedAt : nowStamp(),
  };
}

function readClient(stored: Stored, where: string): VatClient {
  const stamp = nonEmptyText(stored.updatedAt) ? stored.updatedAt : nowStamp();
  const periods = recordList(stored.periods, `the periods of ${where}`).map((p, i) => readPeriod(p, stamp, `period ${i + 1} of ${where}`));
  return {
    ...stored,
    workingMode: oneOf(stored.workingMode, workingModes, 'monthly_and_annual'),
    annualReconciliation: annualWithStamp(stored.annualReconciliation, stamp),
    sarsAccountEvidence: loadStatementStore(stored.sarsAccountEvidence),
    periods,
  } as unknown as VatClient;
}

function readPeriod(stored: Stored, clientStamp: string, where: string): VatPeriod {
  const imported = stored.vat201Imported === true;
  const warnings = Array.isArray(stored.vat201ImportWarnings) ? (stored.vat201ImportWarnings as string[]) : [];
  const vat201 = { ...emptyVat201Values(), ...(isRecord(stored.vat201) ? stored.vat201 : {}) } as Vat201Values;
  const storedBooks = isRecord(stored.books) ? stored.books : {};
  const books = { ...emptyBooks(), ...storedBooks, adjustments: Array.isArray(storedBooks.adjustments) ? storedBooks.adjustments : [] };
  const reconItems = recordList(stored.reconItems, `the reconciling items of ${where}`).map((item) => {
    const createdAt = nonEmptyText(item.createdAt) ? item.createdAt : clientStamp;
    return {
      ...item,
      sourceReference: item.sourceReference === undefined || item.sourceReference === null || item.sourceReference === '' ? '' : item.sourceReference,
      actionBy: item.actionBy === undefined || item.actionBy === null ? localUser : item.actionBy,
      createdAt,
      resolvedAt: item.resolvedAt === undefined ? (item.resolved === true ? createdAt : null) : item.resolvedAt,
    };
  });
  const overrides = recordList(stored.vat201ManualOverrides, `the manual overrides of ${where}`).map((o) => ({
    ...o,
    sourceId: o.sourceId === undefined || o.sourceId === null || o.sourceId === '' ? null : o.sourceId,
  }));

  const storedSources = Array.isArray(stored.vat201Sources) && stored.vat201Sources.length > 0 ? stored.vat201Sources : null;
  const legacyId = `legacy-source-${String(stored.id)}`;
  const activeId = nonEmptyText(stored.vat201ActiveSourceId) ? stored.vat201ActiveSourceId : imported && storedSources === null ? legacyId : null;
  const sources =
    storedSources ??
    (imported
      ? [
          sourceRecord({
            id: activeId ?? legacyId,
            sourceFileName: nonEmptyText(stored.vat201SourceFileName) ? stored.vat201SourceFileName : 'Legacy VAT201 source',
            sourceVatNumber: vat201.vatNumber ?? null,
            sourcePeriod: vat201.taxPeriod ?? (stored.periodCode as string),
            importedAt: clientStamp,
            parsedValues: { ...vat201 },
            parserWarnings: [...warnings],
            parserConfidence: warnings.length > 0 ? 'low' : 'medium',
          }),
        ]
      : []);

  return {
    reviewAcceptances: [],
    ...stored,
    vat201ManuallyEdited: Boolean(stored.vat201ManuallyEdited),
    vat201ImportWarnings: warnings,
    vat201ActiveSourceId: activeId,
    vat201Sources: sources,
    vat201ManualOverrides: overrides,
    vat201,
    books,
    reconItems,
  } as unknown as VatPeriod;
}

// ---- The annual reconciliation -------------------------------------------------------------------

/**
 * The stored client's annual reconciliation, repaired field by field; what
 * has to be invented is stamped with the client's `updatedAt`, or now.
 */
export function normaliseAnnualReconciliation(client: { annualReconciliation?: unknown; updatedAt?: unknown }): AnnualReconciliation {
  return annualWithStamp(client.annualReconciliation, nonEmptyText(client.updatedAt) ? client.updatedAt : nowStamp());
}

function annualWithStamp(value: unknown, stamp: string): AnnualReconciliation {
  const stored = isRecord(value) ? value : {};
  const storedInputs = isRecord(stored.financialStatementInputs) ? stored.financialStatementInputs : {};
  const financialStatementInputs = Object.fromEntries(
    financialStatementInputFields.map((f) => [f, finiteNumber(storedInputs[f]) ? storedInputs[f] : null]),
  ) as FinancialStatementInputs;

  const reconcilingItems: AnnualReconcilingItem[] = [];
  (Array.isArray(stored.reconcilingItems) ? stored.reconcilingItems : []).forEach((item: unknown, i) => {
    if (!isRecord(item)) return;
    const createdAt = textOr(item.createdAt, stamp);
    const updatedAt = textOr(item.updatedAt, createdAt);
    const resolved = item.resolved === true;
    reconcilingItems.push({
      id: nonBlankText(item.id) ? item.id : `annual-normalized-${i}-${stamp}`,
      category: oneOf(item.category, annualItemCategories, 'other'),
      component: oneOf(item.component, annualItemComponents, 'other'),
      side: oneOf(item.side, annualItemSides, 'both'),
      description: textOr(item.description, ''),
      amount: finiteNumber(item.amount) ? item.amount : 0,
      reason: textOr(item.reason, ''),
      note: textOr(item.note, ''),
      evidenceReference: textOr(item.evidenceReference, ''),
      resolved,
      resolvedAt: isText(item.resolvedAt) ? item.resolvedAt : resolved ? updatedAt : null,
      actionBy: textOr(item.actionBy, localUser),
      createdAt,
      updatedAt,
    });
  });

  const blankBoxConfirmations: BlankBoxConfirmation[] = [];
  (Array.isArray(stored.blankBoxConfirmations) ? stored.blankBoxConfirmations : []).forEach((entry: unknown, i) => {
    if (!isRecord(entry) || !nonEmptyText(entry.periodCode) || !Array.isArray(entry.boxCodes)) return;
    const boxCodes = entry.boxCodes.filter(nonBlankText);
    if (boxCodes.length === 0) return;
    blankBoxConfirmations.push({
      id: nonBlankText(entry.id) ? entry.id : `blank-box-normalized-${i}-${stamp}`,
      periodCode: entry.periodCode,
      boxCodes,
      evidenceReference: textOr(entry.evidenceReference, ''),
      confirmedBy: nonBlankText(entry.confirmedBy) ? entry.confirmedBy : localUser,
      confirmedAt: textOr(entry.confirmedAt, stamp),
    });
  });

  return {
    financialStatementInputs,
    reconcilingItems,
    blankBoxConfirmations,
    notes: textOr(stored.notes, ''),
    periodScopeConfirmed: stored.periodScopeConfirmed === true,
    periodScopeNote: textOr(stored.periodScopeNote, ''),
    preparationComplete: stored.preparationComplete === true,
    preparedBy: textOr(stored.preparedBy, ''),
    preparedAt: isText(stored.preparedAt) ? stored.preparedAt : null,
    updatedAt: textOr(stored.updatedAt, stamp),
  };
}

// ---- Version 1 ------------------------------------------------------------------------------

export const legacyNotes = {
  container:
    'Legacy V1 migration review: V1 had no client financial-year configuration, so this custom FY container uses the latest valid period end only to keep the old periods accessible.',
  provenance:
    'V1 VAT figures were manual entries without source-PDF provenance. Verify or replace each migrated source before relying on the annual working paper.',
  quarantined: (n: number) => `${n} legacy period(s) had invalid or ambiguous dates/amounts and remain quarantined in client migration evidence.`,
} as const;

export const legacySourceFileName = 'Legacy V1 manual entry (no PDF provenance)';
export const legacySourceWarning =
  'Migrated from a V1 manual VAT period without source-PDF provenance. Verify the values against the VAT201 or replace this source.';

const legacyAmounts = ['vat201Output', 'vat201Input', 'vat201Net', 'booksOutput', 'booksInput', 'booksNet', 'paymentsRefunds'] as const;

function calendarDate(v: unknown): { year: number; month: number } | null {
  if (!isText(v)) return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(v);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return { year, month };
}

const amountOrNull = (v: unknown): number | null => (finiteNumber(v) ? v : null);

/** A version-1 period as a version-2 one, or null when it has to be quarantined. */
function migratePeriod(old: unknown, importedAt: string): VatPeriod | null {
  if (!isRecord(old)) return null;
  const start = calendarDate(old.startDate);
  const end = calendarDate(old.endDate);
  if (start === null || end === null) return null;
  const startDate = old.startDate as string;
  const endDate = old.endDate as string;
  if (startDate > endDate) return null;
  if (legacyAmounts.some((k) => old[k] !== undefined && old[k] !== null && !finiteNumber(old[k]))) return null;
  if (end.year < firstYear) return null;

  const periodCode = endDate.slice(0, 4) + endDate.slice(5, 7);
  const id = nonBlankText(old.id) ? old.id : newRecordId();
  const values = emptyVat201Values();
  values.totalOutputTaxBox13 = amountOrNull(old.vat201Output);
  values.totalInputTaxBox19 = amountOrNull(old.vat201Input);
  values.vatPayableRefundableBox20 = amountOrNull(old.vat201Net);
  values.taxPeriod = periodCode;
  const hasValues = values.totalOutputTaxBox13 !== null || values.totalInputTaxBox19 !== null || values.vatPayableRefundableBox20 !== null;

  const explanation = textOr(old.explanation, '');
  const reviewerNote = textOr(old.reviewerNote, '');
  const paymentsRefunds = amountOrNull(old.paymentsRefunds);
  const notes = [
    explanation !== '' ? `Legacy explanation: ${explanation}` : null,
    reviewerNote !== '' ? `Legacy reviewer note: ${reviewerNote}` : null,
    paymentsRefunds !== null ? `Legacy payments/refunds control (signed): ${String(paymentsRefunds)}` : null,
  ]
    .filter((line): line is string => line !== null)
    .join('\n');
  const books = { ...emptyBooks(), booksOutputVat: amountOrNull(old.booksOutput), booksInputVat: amountOrNull(old.booksInput), booksNetVat: amountOrNull(old.booksNet), notes };

  const sourceId = `legacy-v1-source-${id}`;
  const imports = hasValues
    ? {
        vat201Imported: true,
        vat201SourceFileName: legacySourceFileName,
        vat201ImportWarnings: [legacySourceWarning],
        vat201ManuallyEdited: true,
        vat201ActiveSourceId: sourceId,
        vat201Sources: [
          sourceRecord({
            id: sourceId,
            sourceFileName: legacySourceFileName,
            sourceVatNumber: null,
            sourcePeriod: periodCode,
            importedAt,
            parsedValues: { ...values },
            parserWarnings: [legacySourceWarning],
            parserConfidence: 'low',
          }),
        ],
      }
    : noVat201Import();
  return {
    id,
    periodCode,
    periodStart: startDate,
    periodEnd: endDate,
    ...imports,
    vat201ManualOverrides: [],
    reviewAcceptances: [],
    vat201: values,
    books,
    reconItems: [],
    status: hasValues ? 'Review required' : 'Incomplete',
    notes,
    legacyMigrationEvidence: {
      sourceVersion: 1,
      originalPeriodLabel: textOr(old.periodLabel, ''),
      originalPeriodType: textOr(old.periodType, ''),
      originalStatus: textOr(old.status, ''),
      paymentsRefunds,
      explanation,
      reviewerNote,
    },
  };
}

/** A single-client version-1 document as a version-2 workbook (before the version-2 reading). */
function migrateVersion1(doc: Stored): Stored {
  const sourceUpdatedAt = isText(doc.updatedAt) ? doc.updatedAt : null;
  const stamp = sourceUpdatedAt ?? nowStamp();
  const periods: VatPeriod[] = [];
  const quarantinedPeriods: unknown[] = [];
  for (const old of Array.isArray(doc.periods) ? doc.periods : []) {
    const migrated = migratePeriod(old, stamp);
    if (migrated) periods.push(migrated);
    else quarantinedPeriods.push(old);
  }
  let latest: VatPeriod | null = null;
  for (const p of periods) if (latest === null || p.periodEnd >= latest.periodEnd) latest = p;
  const financialYear = latest ? Number(latest.periodEnd.slice(0, 4)) : new Date().getFullYear();
  const financialYearEndMonth = latest ? Number(latest.periodEnd.slice(5, 7)) : 2;

  const notes: string[] = [legacyNotes.container, legacyNotes.provenance];
  if (quarantinedPeriods.length > 0) notes.push(legacyNotes.quarantined(quarantinedPeriods.length));
  const legacyMigrationEvidence: ClientMigrationEvidence = { sourceVersion: 1, sourceUpdatedAt, scopeReviewRequired: true, quarantinedPeriods };
  const client: VatClient = {
    id: newRecordId(),
    clientName: textOr(doc.clientName, ''),
    vatNumber: textOr(doc.vatNumber, ''),
    financialYearEndMonth,
    financialYear,
    periodType: 'custom',
    periods,
    workingMode: 'monthly_and_annual',
    annualReconciliation: { ...emptyAnnualReconciliation(stamp), notes: notes.join('\n') },
    sarsAccountEvidence: emptyStatementStore(),
    legacyMigrationEvidence,
    updatedAt: stamp,
  };
  return { version: 2, clients: [client], activeClientId: client.id, updatedAt: sourceUpdatedAt ?? nowStamp() };
}
