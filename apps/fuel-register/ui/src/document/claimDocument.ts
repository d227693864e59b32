// The claim document of one company: its members and defaults, the
// normaliser every change passes (the selected period and its mirror), and
// the load-time migration that brings any stored document to schema 5.
// The records inside each member belong to the screens that keep them;
// here they are carried as they are, unknown members included.

import { periodKey } from './periodKey';

export const CLAIM_SCHEMA_VERSION = 5;

export type StoredRecord = { [member: string]: unknown };

export interface PeriodLockMetadata {
  lockedAt?: unknown;
  lockedBy?: unknown;
  unlockReason?: unknown;
}

export interface ClaimPeriod {
  id: string;
  periodType: string;
  startDate: string;
  endDate: string;
  label: string;
  status: string;
  reviewerNotes: string;
  lockMetadata?: PeriodLockMetadata;
  noPurchasesDeclaredAt?: string;
  [member: string]: unknown;
}

export interface PeriodLock {
  locked: boolean;
  lockedAt?: unknown;
  lockedBy?: unknown;
  unlockReason?: unknown;
  [member: string]: unknown;
}

export interface PeriodMirror {
  start: string;
  end: string;
  label: string;
  lock: PeriodLock;
  [member: string]: unknown;
}

export interface BusinessEntity {
  id: string;
  name: string;
  sector: string;
  vatNumber: string;
  dieselRefundRegistered: boolean;
  contactName: string;
  reviewerInitials: string;
  notes: string;
  [member: string]: unknown;
}

export interface LedgerAccount {
  id: string;
  kind: string;
  label: string;
  active: boolean;
  [member: string]: unknown;
}

export interface DieselDocument {
  schemaVersion: number;
  onboardingComplete: boolean;
  business: BusinessEntity;
  tanks: StoredRecord[];
  assets: StoredRecord[];
  operators: StoredRecord[];
  activities: StoredRecord[];
  locations: StoredRecord[];
  portableBatches: StoredRecord[];
  accounts: LedgerAccount[];
  movements: StoredRecord[];
  tankWeeks: StoredRecord[];
  purchases: StoredRecord[];
  sheets: StoredRecord[];
  captureRows: StoredRecord[];
  evidence: StoredRecord[];
  weeklyPdfImports: StoredRecord[];
  eligibilityReviewEvents: unknown[];
  eligibilitySignoffEvents: unknown[];
  vat201ReviewEvents: unknown[];
  claimSupportExportEvents: unknown[];
  assetFuelObservations: unknown[];
  exceptions: StoredRecord[];
  rateRules: StoredRecord[];
  extraction: StoredRecord;
  periods: ClaimPeriod[];
  selectedPeriodId: string;
  defaultVatPeriodType: string;
  refundRatePerLitre: number;
  tankVarianceTolerancePercent: number;
  checklist: StoredRecord;
  auditOverrides: unknown[];
  period: PeriodMirror;
  supplierAccountId: string;
  updatedAt: string;
  [member: string]: unknown;
}

const EXTRACTION_NOTES =
  'Extraction ships enabled only if correcting is faster than retyping on at least 4 of 5 handwritten sheets.';

function systemAccounts(): LedgerAccount[] {
  return [
    { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
    { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
    { id: 'acc-loss', kind: 'recorded_loss', label: 'Recorded loss', active: true },
  ];
}

function newBusiness(): BusinessEntity {
  return {
    id: 'biz-1',
    name: '',
    sector: 'Farming',
    vatNumber: '',
    dieselRefundRegistered: false,
    contactName: '',
    reviewerInitials: '',
    notes: '',
  };
}

/** The document of a new company, stamped with the given time. */
export function newClaimDocument(now: Date): DieselDocument {
  return syncSelectedPeriod({
    schemaVersion: CLAIM_SCHEMA_VERSION,
    onboardingComplete: false,
    business: newBusiness(),
    tanks: [],
    assets: [],
    operators: [],
    activities: [],
    locations: [],
    portableBatches: [],
    accounts: systemAccounts(),
    movements: [],
    tankWeeks: [],
    purchases: [],
    sheets: [],
    captureRows: [],
    evidence: [],
    weeklyPdfImports: [],
    eligibilityReviewEvents: [],
    eligibilitySignoffEvents: [],
    vat201ReviewEvents: [],
    claimSupportExportEvents: [],
    assetFuelObservations: [],
    exceptions: [],
    rateRules: [],
    extraction: { enabled: false, qualityBarPassed: false, qualityBarNotes: EXTRACTION_NOTES },
    periods: [],
    selectedPeriodId: '',
    defaultVatPeriodType: 'Monthly',
    refundRatePerLitre: 0,
    tankVarianceTolerancePercent: 2,
    checklist: {},
    auditOverrides: [],
    period: { start: '', end: '', label: '', lock: { locked: false } },
    supplierAccountId: 'acc-supplier',
    updatedAt: now.toISOString(),
  });
}

/** The period named by the selection, else the first period, else none. */
export function selectedPeriod(doc: Pick<DieselDocument, 'periods' | 'selectedPeriodId'>): ClaimPeriod | undefined {
  return doc.periods.find((p) => p?.id === doc.selectedPeriodId) ?? doc.periods[0];
}

/** The selection and the period mirror brought into line with the periods. */
export function syncSelectedPeriod(doc: DieselDocument): DieselDocument {
  const chosen = selectedPeriod(doc);
  if (!chosen) {
    const lock = isRecord(doc.period?.lock) ? (doc.period.lock as PeriodLock) : { locked: false };
    return { ...doc, period: { ...doc.period, start: '', end: '', label: '', lock } };
  }
  const meta = chosen.lockMetadata;
  const lock: PeriodLock = { locked: chosen.status === 'Locked' };
  if (meta) {
    for (const member of ['lockedAt', 'lockedBy', 'unlockReason'] as const) {
      if (meta[member] !== undefined) lock[member] = meta[member];
    }
  }
  return {
    ...doc,
    selectedPeriodId: chosen.id,
    period: { ...doc.period, start: chosen.startDate, end: chosen.endDate, label: chosen.label, lock },
  };
}

function isRecord(value: unknown): value is StoredRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const present = (value: unknown): boolean => value !== undefined && value !== null;

function listOr(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

function recordsOf(value: unknown): StoredRecord[] {
  return listOr(value).map((entry) => (isRecord(entry) ? entry : (entry as StoredRecord)));
}

const USAGES = new Set(['eligible', 'non_eligible', 'mixed', 'pending_review']);
const ELIGIBILITIES = new Set(['qualifying', 'non_qualifying', 'review']);

/** Posted movements that name a sheet by its printed identity are re-pointed to the one sheet record that carries it. */
function repairSheetReferences(movements: StoredRecord[], sheets: StoredRecord[]): StoredRecord[] {
  if (movements.length === 0 || sheets.length === 0) return movements;
  const recordIds = new Set<unknown>(sheets.map((s) => s.id));
  const byPrinted = new Map<unknown, unknown[]>();
  for (const sheet of sheets) {
    const identity = sheet.identity;
    if (!isRecord(identity) || !present(identity.sheetId)) continue;
    const list = byPrinted.get(identity.sheetId) ?? [];
    list.push(sheet.id);
    byPrinted.set(identity.sheetId, list);
  }
  return movements.map((m) => {
    if (m.status !== 'posted' || !present(m.sheetId) || recordIds.has(m.sheetId)) return m;
    const owners = byPrinted.get(m.sheetId);
    return owners && owners.length === 1 ? { ...m, sheetId: owners[0] } : m;
  });
}

/** Variance adjustments between one tank and another account gain the one tank week that holds their date; their reversals follow. */
function repairVarianceWeeks(
  movements: StoredRecord[],
  accounts: unknown[],
  tankWeeks: StoredRecord[],
): StoredRecord[] {
  const tankAccounts = new Set<unknown>();
  for (const a of accounts) if (isRecord(a) && a.kind === 'tank') tankAccounts.add(a.id);
  const weekOf = (m: StoredRecord): unknown => {
    const tanks = new Set<unknown>();
    if (tankAccounts.has(m.sourceAccountId)) tanks.add(m.sourceAccountId);
    if (tankAccounts.has(m.destinationAccountId)) tanks.add(m.destinationAccountId);
    if (tanks.size !== 1 || typeof m.date !== 'string') return undefined;
    const [account] = tanks;
    const date = m.date;
    const holding = tankWeeks.filter(
      (w) =>
        w.tankAccountId === account &&
        typeof w.weekStart === 'string' &&
        typeof w.weekEnd === 'string' &&
        w.weekStart <= date &&
        date <= w.weekEnd,
    );
    return holding.length === 1 ? holding[0]!.id : undefined;
  };
  const repaired = movements.map((m) => {
    if (m.type !== 'variance' || present(m.tankWeekId)) return m;
    const week = weekOf(m);
    return week === undefined ? m : { ...m, tankWeekId: week };
  });
  const varianceWeek = new Map<unknown, unknown>();
  for (const m of repaired) if (m.type === 'variance' && present(m.tankWeekId)) varianceWeek.set(m.id, m.tankWeekId);
  return repaired.map((m) => {
    if (m.type !== 'reversal' || present(m.tankWeekId)) return m;
    const week = varianceWeek.get(m.reversesMovementId);
    return week === undefined ? m : { ...m, tankWeekId: week };
  });
}

function repairImportRun(run: unknown): unknown {
  if (!isRecord(run)) return run;
  const next: StoredRecord = { ...run };
  next.pageNumbers = Array.isArray(run.pageNumbers) ? run.pageNumbers : [];
  if (Array.isArray(run.pageProvenance)) {
    next.pageProvenance = run.pageProvenance.map((entry: unknown) => {
      if (!isRecord(entry) || !present(entry.alignment)) return entry;
      return {
        ...entry,
        registrationMarks: Array.isArray(entry.registrationMarks) ? entry.registrationMarks : [],
        warnings: Array.isArray(entry.warnings) ? entry.warnings : [],
      };
    });
  } else {
    delete next.pageProvenance;
  }
  if (isRecord(run.recognition)) {
    const r = run.recognition;
    next.recognition = {
      ...r,
      recognitionDurationMs:
        typeof r.recognitionDurationMs === 'number' && Number.isFinite(r.recognitionDurationMs)
          ? r.recognitionDurationMs
          : 0,
      warnings: Array.isArray(r.warnings) ? r.warnings : [],
    };
  }
  next.rows = Array.isArray(run.rows) ? run.rows : [];
  if (!present(run.close)) next.close = { sourcePageNumber: 3, fields: {} };
  return next;
}

const CARRIED_MEMBERS = [
  'onboardingComplete',
  'operators',
  'locations',
  'portableBatches',
  'accounts',
  'tankWeeks',
  'purchases',
  'sheets',
  'evidence',
  'exceptions',
  'rateRules',
  'extraction',
  'defaultVatPeriodType',
  'refundRatePerLitre',
  'tankVarianceTolerancePercent',
  'checklist',
  'auditOverrides',
  'supplierAccountId',
  'updatedAt',
] as const;

const EVENT_LISTS = [
  'eligibilityReviewEvents',
  'eligibilitySignoffEvents',
  'vat201ReviewEvents',
  'claimSupportExportEvents',
  'assetFuelObservations',
] as const;

const textOr = (value: unknown): string => (typeof value === 'string' ? value : '');

/** Any stored value (or nothing) as a schema-5 document; never fails and never drops a record. */
export function migrateClaimDocument(stored: unknown, now: Date): DieselDocument {
  const s: StoredRecord = isRecord(stored) ? stored : {};
  const fresh = newClaimDocument(now);
  const doc: DieselDocument = { ...s, ...fresh } as DieselDocument;
  for (const member of CARRIED_MEMBERS) if (present(s[member])) (doc as StoredRecord)[member] = s[member];

  doc.tanks = recordsOf(s.tanks).map((t) => (isRecord(t) && !present(t.location) ? { ...t, location: '' } : t));

  const storedBusiness = isRecord(s.business) ? s.business : {};
  doc.business = {
    ...fresh.business,
    ...storedBusiness,
    contactName: present(storedBusiness.contactName) ? (storedBusiness.contactName as string) : '',
    reviewerInitials: present(storedBusiness.reviewerInitials) ? (storedBusiness.reviewerInitials as string) : '',
  };

  const periods: ClaimPeriod[] = Array.isArray(s.periods) ? [...(s.periods as ClaimPeriod[])] : [];
  const storedSelection = typeof s.selectedPeriodId === 'string' ? s.selectedPeriodId : '';
  let selection = storedSelection;
  const storedPeriod = isRecord(s.period) ? s.period : {};
  const storedLock = isRecord(storedPeriod.lock) ? storedPeriod.lock : {};
  const storedStart = textOr(storedPeriod.start);
  const storedEnd = textOr(storedPeriod.end);
  const storedLabel = textOr(storedPeriod.label);

  if (periods.length === 0 && storedStart !== '' && storedEnd !== '') {
    const periodType = textOr(s.defaultVatPeriodType) || 'Monthly';
    periods.push({
      id: 'period-migrated-1',
      periodType,
      startDate: storedStart,
      endDate: storedEnd,
      label: storedLabel !== '' ? storedLabel : periodKey(storedStart, storedEnd, periodType),
      status: storedLock.locked === true ? 'Locked' : 'Draft',
      reviewerNotes: '',
    });
    selection = 'period-migrated-1';
  }

  if (!periods.some((p) => isRecord(p) && p.id === selection)) selection = periods[0]?.id ?? '';

  if (present(storedLock.lockedAt) || present(storedLock.lockedBy) || present(storedLock.unlockReason)) {
    const byDates = periods.filter((p) => p.startDate === storedStart && p.endDate === storedEnd);
    const target =
      periods.find((p) => p.id === storedSelection && storedSelection !== '') ??
      (byDates.length === 1 ? byDates[0] : undefined) ??
      (periods.length === 1 ? periods[0] : undefined);
    if (target && !present(target.lockMetadata)) {
      const index = periods.indexOf(target);
      periods[index] = {
        ...target,
        lockMetadata: {
          lockedAt: storedLock.lockedAt,
          lockedBy: storedLock.lockedBy,
          unlockReason: storedLock.unlockReason,
        },
      };
    }
  }

  let lock: PeriodLock;
  if (storedLock.locked === true) {
    lock = {
      locked: true,
      lockedAt: storedLock.lockedAt,
      lockedBy: storedLock.lockedBy,
      unlockReason: storedLock.unlockReason,
    };
  } else if (present(storedLock.unlockReason)) {
    lock = { locked: false, unlockReason: storedLock.unlockReason };
  } else {
    lock = { locked: false };
  }
  doc.period = { ...storedPeriod, start: storedStart, end: storedEnd, label: storedLabel, lock };
  doc.periods = periods;
  doc.selectedPeriodId = selection;

  doc.captureRows = recordsOf(s.captureRows).map((row) =>
    isRecord(row) && typeof row.time !== 'string' ? { ...row, time: '' } : row,
  );

  const accounts = present(s.accounts) ? listOr(s.accounts) : fresh.accounts;
  const tankWeeks = recordsOf(present(s.tankWeeks) ? s.tankWeeks : []);
  doc.movements = repairVarianceWeeks(
    repairSheetReferences(recordsOf(s.movements), recordsOf(present(s.sheets) ? s.sheets : [])),
    accounts,
    tankWeeks,
  );

  doc.assets = recordsOf(s.assets).map((a) =>
    isRecord(a) && !USAGES.has(a.defaultUsage as string) ? { ...a, defaultUsage: 'pending_review' } : a,
  );

  doc.activities = recordsOf(s.activities).map((a) => {
    if (!isRecord(a)) return a;
    const { eligibleUnderRules, ...rest } = a;
    const kept = ELIGIBILITIES.has(a.defaultEligibility as string) ? (a.defaultEligibility as string) : undefined;
    const defaultEligibility =
      kept ?? (eligibleUnderRules === true ? 'qualifying' : eligibleUnderRules === false ? 'non_qualifying' : 'review');
    return { ...rest, defaultEligibility };
  });

  doc.weeklyPdfImports = recordsOf(s.weeklyPdfImports).map((run) => repairImportRun(run) as StoredRecord);

  for (const list of EVENT_LISTS) doc[list] = listOr(s[list]);

  doc.schemaVersion = CLAIM_SCHEMA_VERSION;
  return syncSelectedPeriod(doc);
}
