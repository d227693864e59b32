// The loan store's stored form: the codec writes two-space JSON in fixed key
// orders and checks its own output; the decoder refuses a document whole at
// the first fault, with the path of the field that failed.

import { findRepeatedKey } from '../json/repeatedKeys';
import { isIsoDate } from './calendar';
import { formatCentsPlain, formatRatePercent, parseRatePercent } from './money';
import { defaultTaxRates, type OfficialRateProvenance, type RateRecord, type TaxRates } from './rates';
import { referenceIssues } from './store';
import {
  auditEventKinds, classifications, entityTypes,
  type CapitalMovement, type Counterparty, type Entity, type InterestTerms, type Loan,
  type LoanAuditEvent, type LoanStore, type PayloadValue, type RepaymentTerms, type TermVersion,
} from './types';

export const codecVersion = 'ledvik-loans-store-codec-v1';

export type LoanStoreRefusalCode =
  | 'LOAN_STORE_JSON_INVALID'
  | 'LOAN_STORE_SCHEMA_VERSION_MISSING'
  | 'LOAN_STORE_SCHEMA_VERSION_UNSUPPORTED'
  | 'LOAN_STORE_SHAPE_INVALID';

export type DecodedLoanStore =
  | { kind: 'decoded'; store: LoanStore }
  | { kind: 'refused'; code: LoanStoreRefusalCode; message: string };

export class LoanStoreCodecError extends Error {
  readonly code = 'LOAN_STORE_SELF_CHECK_FAILED';
  constructor(message: string) {
    super(message);
    this.name = 'LoanStoreCodecError';
  }
}

// ---- encoding -------------------------------------------------------------

const money = (cents: bigint): string => formatCentsPlain(cents);
const moneyOrNull = (cents: bigint | null): string | null => (cents === null ? null : formatCentsPlain(cents));
const rateOrNull = (scaled: bigint | null): string | null => (scaled === null ? null : formatRatePercent(scaled));

function storedRepaymentTerms(terms: RepaymentTerms): object {
  switch (terms.kind) {
    case 'on-demand':
      return { kind: terms.kind };
    case 'no-plan':
      return { kind: terms.kind, note: terms.note };
    case 'fixed-instalment':
      return {
        kind: terms.kind,
        instalmentCents: money(terms.instalmentCents),
        frequency: terms.frequency,
        firstPaymentDate: terms.firstPaymentDate,
        maturityDate: terms.maturityDate,
        instalmentComposition: terms.instalmentComposition,
      };
    case 'fixed-maturity':
      return {
        kind: terms.kind,
        maturityDate: terms.maturityDate,
        interestPaymentFrequency: terms.interestPaymentFrequency,
        firstInterestPaymentDate: terms.firstInterestPaymentDate,
      };
    case 'scheduled-capital':
      return {
        kind: terms.kind,
        repayments: terms.repayments.map((r) => ({ date: r.date, capitalCents: money(r.capitalCents) })),
      };
  }
}

function storedInterestTerms(terms: InterestTerms): object {
  return {
    accrualBasis: terms.accrualBasis,
    accrualFrequency: terms.accrualFrequency,
    capitalizationFrequency: terms.capitalizationFrequency,
    capitalizationBoundary: terms.capitalizationBoundary ?? null,
    capitalizationFirstDate: terms.capitalizationFirstDate ?? null,
  };
}

export function storedTermVersion(v: TermVersion): object {
  if (v.kind === 'interest-rate') {
    return {
      kind: v.kind, id: v.id, effectiveFrom: v.effectiveFrom, rateType: v.rateType,
      rateScaled: rateOrNull(v.rateScaled), marginScaled: rateOrNull(v.marginScaled),
      note: v.note, recordedAt: v.recordedAt,
    };
  }
  const terms = v.kind === 'interest-terms' ? storedInterestTerms(v.terms) : storedRepaymentTerms(v.terms);
  return { kind: v.kind, id: v.id, effectiveFrom: v.effectiveFrom, terms, note: v.note, recordedAt: v.recordedAt };
}

export function storedMovement(m: CapitalMovement): object {
  return {
    id: m.id, date: m.date, deltaCents: money(m.deltaCents), origin: m.origin,
    description: m.description, sourceReference: m.sourceReference,
    debitCents: moneyOrNull(m.debitCents), creditCents: moneyOrNull(m.creditCents),
    importBatchId: m.importBatchId, sourceRowIndex: m.sourceRowIndex, reversed: m.reversed, recordedAt: m.recordedAt,
  };
}

export function storedLoan(loan: Loan): object {
  return {
    id: loan.id, entityId: loan.entityId, counterpartyId: loan.counterpartyId, direction: loan.direction,
    name: loan.name, inceptionDate: loan.inceptionDate, originalAmountCents: moneyOrNull(loan.originalAmountCents),
    secured: loan.secured, securityDetails: loan.securityDetails,
    verifiedBalance: {
      amountCents: money(loan.verifiedBalance.amountCents), asAtDate: loan.verifiedBalance.asAtDate,
      evidence: loan.verifiedBalance.evidence, recordedAt: loan.verifiedBalance.recordedAt,
    },
    termVersions: loan.termVersions.map(storedTermVersion),
    movements: loan.movements.map(storedMovement),
    archived: loan.archived === null ? null : { archivedAt: loan.archived.archivedAt, reason: loan.archived.reason },
    createdAt: loan.createdAt, updatedAt: loan.updatedAt,
  };
}

const storedRate = (r: RateRecord): object => ({
  id: r.id, effectiveFrom: r.effectiveFrom, rateScaled: formatRatePercent(r.rateScaled), source: r.source, recordedAt: r.recordedAt,
});

function storedStore(store: LoanStore): object {
  const t = store.taxRates;
  const p = t.officialRateProvenance;
  return {
    schemaVersion: 1,
    codecVersion,
    revision: store.revision,
    activeEntityId: store.activeEntityId,
    updatedAt: store.updatedAt,
    entities: store.entities.map((e) => ({
      id: e.id, name: e.name, registrationNumber: e.registrationNumber, taxReferenceNumber: e.taxReferenceNumber,
      financialYearEnd: { month: e.financialYearEnd.month, day: e.financialYearEnd.day },
      reportingContact: e.reportingContact, addressLines: [...e.addressLines], entityType: e.entityType,
      archived: e.archived === null ? null : { archivedAt: e.archived.archivedAt, reason: e.archived.reason },
    })),
    counterparties: store.counterparties.map((c) => ({
      id: c.id, name: c.name, classification: c.classification, registrationNumber: c.registrationNumber,
      linkedEntityId: c.linkedEntityId, contactName: c.contactName, contactEmail: c.contactEmail,
      connectedPerson: c.connectedPerson, naturalPersonInstigated: c.naturalPersonInstigated,
    })),
    loans: store.loans.map(storedLoan),
    auditEvents: store.auditEvents.map((e) => {
      const payload: Record<string, PayloadValue> = {};
      for (const key of Object.keys(e.payload)) payload[key] = e.payload[key]!;
      return {
        id: e.id, kind: e.kind, occurredAt: e.occurredAt, actor: { kind: e.actor.kind, label: e.actor.label },
        entityId: e.entityId, loanId: e.loanId, revision: e.revision, payload,
      };
    }),
    taxRates: {
      primeRates: t.primeRates.map(storedRate),
      officialRates: t.officialRates.map(storedRate),
      officialRateProvenance: {
        kind: p.kind, trainedThrough: p.trainedThrough, documentLabel: p.documentLabel, importedAt: p.importedAt, fileName: p.fileName,
      },
      dividendsTaxRateScaled: formatRatePercent(t.dividendsTaxRateScaled),
      donationsTaxRateScaled: formatRatePercent(t.donationsTaxRateScaled),
    },
  };
}

/** The stored text of a store; refuses to give a text it cannot read back. */
export function encodeLoanStore(store: LoanStore): string {
  const text = JSON.stringify(storedStore(store), null, 2);
  const back = decodeLoanStore(text);
  if (back.kind !== 'decoded') {
    throw new LoanStoreCodecError(`Ledvik produced a loan store it cannot read back (${back.message}). Nothing was saved.`);
  }
  return text;
}

// ---- decoding -------------------------------------------------------------

class FieldFault extends Error {
  constructor(readonly path: string, readonly fault: string) {
    super(`${path}: ${fault}`);
  }
}

type Json = unknown;
type Obj = Record<string, Json>;

function what(value: Json): string {
  if (value === undefined) return 'nothing';
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'a list';
  if (typeof value === 'object') return 'an object';
  return `${typeof value} ${JSON.stringify(value)}`;
}

const has = (o: Obj, key: string): boolean => Object.prototype.hasOwnProperty.call(o, key);
const field = (o: Obj, key: string): Json => (has(o, key) ? o[key] : undefined);

function object(value: Json, path: string): Obj {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new FieldFault(path, 'expected an object.');
  return value as Obj;
}

function list(value: Json, path: string): Json[] {
  if (!Array.isArray(value)) throw new FieldFault(path, 'expected a list.');
  return value;
}

function text(o: Obj, key: string, path: string): string {
  const v = field(o, key);
  if (typeof v !== 'string') throw new FieldFault(path, `expected text, found ${what(v)}.`);
  return v;
}

function optionalText(o: Obj, key: string, path: string): string | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return text(o, key, path);
}

function flag(o: Obj, key: string, path: string): boolean {
  const v = field(o, key);
  if (typeof v !== 'boolean') throw new FieldFault(path, `expected true or false, found ${what(v)}.`);
  return v;
}

function optionalFlag(o: Obj, key: string, path: string): boolean | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return flag(o, key, path);
}

function whole(o: Obj, key: string, path: string, fallback?: number): number {
  const v = field(o, key);
  if ((v === undefined || v === null) && fallback !== undefined) return fallback;
  if (typeof v !== 'number' || !Number.isInteger(v)) throw new FieldFault(path, `expected a whole number, found ${what(v)}.`);
  return v;
}

function optionalWhole(o: Obj, key: string, path: string): number | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return whole(o, key, path);
}

function choice<T extends string>(o: Obj, key: string, path: string, values: readonly T[]): T {
  const v = field(o, key);
  if (typeof v !== 'string') throw new FieldFault(path, `expected text, found ${what(v)}.`);
  if (!(values as readonly string[]).includes(v)) throw new FieldFault(path, `"${v}" is not one of ${values.join(', ')}.`);
  return v as T;
}

function optionalChoice<T extends string>(o: Obj, key: string, path: string, values: readonly T[]): T | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return choice(o, key, path, values);
}

function date(o: Obj, key: string, path: string): string {
  const v = text(o, key, path);
  if (!isIsoDate(v)) throw new FieldFault(path, `"${v}" is not a real YYYY-MM-DD calendar date.`);
  return v;
}

function optionalDate(o: Obj, key: string, path: string): string | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return date(o, key, path);
}

function moneyField(o: Obj, key: string, path: string): bigint {
  const v = field(o, key);
  if (typeof v === 'number') {
    throw new FieldFault(path, 'a money amount must be a decimal string like "1234.56", not a JSON number. Loan Book does not read money through a floating-point number.');
  }
  if (typeof v !== 'string') throw new FieldFault(path, `"${String(v)}" is not a rand amount to two decimal places.`);
  const m = /^(-?)(\d+)\.(\d{2})$/.exec(v);
  if (!m) {
    throw new FieldFault(path, `"${v}" is not a canonical decimal amount. Loan Book stores money as "-1234.56": no symbol, no grouping, exactly two decimals.`);
  }
  const cents = BigInt(m[2]!) * 100n + BigInt(m[3]!);
  return m[1] === '-' ? -cents : cents;
}

function optionalMoney(o: Obj, key: string, path: string): bigint | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return moneyField(o, key, path);
}

function rateText(v: Json, path: string): bigint {
  if (typeof v === 'number') throw new FieldFault(path, 'an interest rate must be a percentage string like "8.25", not a JSON number.');
  if (typeof v !== 'string') throw new FieldFault(path, `"${String(v)}" is not an interest rate percentage Ledvik can hold exactly.`);
  if (!/^-?\d+(?:\.\d+)?$/.test(v)) {
    throw new FieldFault(path, `"${v}" is not a canonical interest rate percentage. Loan Book stores rates as "8.25", to at most four decimal places of a percent.`);
  }
  try {
    return parseRatePercent(v);
  } catch {
    throw new FieldFault(path, `"${v}" is not an interest rate percentage Ledvik can hold exactly.`);
  }
}

function rate(o: Obj, key: string, path: string): bigint {
  return rateText(field(o, key), path);
}

function optionalRate(o: Obj, key: string, path: string): bigint | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  return rate(o, key, path);
}

function margin(o: Obj, key: string, path: string): bigint | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string') throw new FieldFault(path, 'a rate must be a percent string.');
  return v.startsWith('-') ? -rateText(v.slice(1), path) : rateText(v, path);
}

function archive(o: Obj, key: string, path: string): { archivedAt: string; reason: string | null } | null {
  const v = field(o, key);
  if (v === undefined || v === null) return null;
  const a = object(v, path);
  return { archivedAt: text(a, 'archivedAt', `${path}.archivedAt`), reason: optionalText(a, 'reason', `${path}.reason`) };
}

const frequencies = ['monthly', 'quarterly', 'semi-annual', 'annual'] as const;

function readEntity(v: Json, p: string): Entity {
  const o = object(v, p);
  const fye = object(field(o, 'financialYearEnd'), `${p}.financialYearEnd`);
  const month = whole(fye, 'month', `${p}.financialYearEnd.month`, 1);
  if (month < 1 || month > 12) throw new FieldFault(`${p}.financialYearEnd.month`, `a financial year-end month must be 1-12, not ${month}.`);
  const day = whole(fye, 'day', `${p}.financialYearEnd.day`, 1);
  if (day < 1 || day > 31) throw new FieldFault(`${p}.financialYearEnd.day`, `a financial year-end day must be 1-31, not ${day}.`);
  return {
    id: text(o, 'id', `${p}.id`),
    name: text(o, 'name', `${p}.name`),
    registrationNumber: optionalText(o, 'registrationNumber', `${p}.registrationNumber`),
    taxReferenceNumber: optionalText(o, 'taxReferenceNumber', `${p}.taxReferenceNumber`),
    financialYearEnd: { month, day },
    reportingContact: optionalText(o, 'reportingContact', `${p}.reportingContact`),
    addressLines: list(field(o, 'addressLines'), `${p}.addressLines`).map((line, i) => {
      if (typeof line !== 'string') throw new FieldFault(`${p}.addressLines[${i}]`, `expected text, found ${what(line)}.`);
      return line;
    }),
    entityType: optionalChoice(o, 'entityType', `${p}.entityType`, entityTypes),
    archived: archive(o, 'archived', `${p}.archived`),
  };
}

function readCounterparty(v: Json, p: string): Counterparty {
  const o = object(v, p);
  return {
    id: text(o, 'id', `${p}.id`),
    name: text(o, 'name', `${p}.name`),
    classification: choice(o, 'classification', `${p}.classification`, classifications),
    registrationNumber: optionalText(o, 'registrationNumber', `${p}.registrationNumber`),
    linkedEntityId: optionalText(o, 'linkedEntityId', `${p}.linkedEntityId`),
    contactName: optionalText(o, 'contactName', `${p}.contactName`),
    contactEmail: optionalText(o, 'contactEmail', `${p}.contactEmail`),
    connectedPerson: optionalFlag(o, 'connectedPerson', `${p}.connectedPerson`),
    naturalPersonInstigated: optionalFlag(o, 'naturalPersonInstigated', `${p}.naturalPersonInstigated`),
  };
}

function readRepaymentTerms(v: Json, p: string): RepaymentTerms {
  const o = object(v, p);
  const kind = choice(o, 'kind', `${p}.kind`, ['on-demand', 'no-plan', 'fixed-instalment', 'fixed-maturity', 'scheduled-capital'] as const);
  switch (kind) {
    case 'on-demand':
      return { kind };
    case 'no-plan':
      return { kind, note: optionalText(o, 'note', `${p}.note`) };
    case 'fixed-instalment':
      return {
        kind,
        instalmentCents: moneyField(o, 'instalmentCents', `${p}.instalmentCents`),
        frequency: choice(o, 'frequency', `${p}.frequency`, frequencies),
        firstPaymentDate: date(o, 'firstPaymentDate', `${p}.firstPaymentDate`),
        maturityDate: optionalDate(o, 'maturityDate', `${p}.maturityDate`),
        instalmentComposition: choice(o, 'instalmentComposition', `${p}.instalmentComposition`, ['total-payment', 'capital-only'] as const),
      };
    case 'fixed-maturity':
      return {
        kind,
        maturityDate: date(o, 'maturityDate', `${p}.maturityDate`),
        interestPaymentFrequency: optionalChoice(o, 'interestPaymentFrequency', `${p}.interestPaymentFrequency`, frequencies),
        firstInterestPaymentDate: optionalDate(o, 'firstInterestPaymentDate', `${p}.firstInterestPaymentDate`),
      };
    case 'scheduled-capital':
      return {
        kind,
        repayments: list(field(o, 'repayments'), `${p}.repayments`).map((r, i) => {
          const rp = `${p}.repayments[${i}]`;
          const ro = object(r, rp);
          return { date: date(ro, 'date', `${rp}.date`), capitalCents: moneyField(ro, 'capitalCents', `${rp}.capitalCents`) };
        }),
      };
  }
}

function readTermVersion(v: Json, p: string): TermVersion {
  const o = object(v, p);
  const kind = choice(o, 'kind', `${p}.kind`, ['interest-rate', 'interest-terms', 'repayment-terms'] as const);
  const base = {
    id: text(o, 'id', `${p}.id`),
    effectiveFrom: date(o, 'effectiveFrom', `${p}.effectiveFrom`),
  };
  if (kind === 'interest-rate') {
    const rateType = choice(o, 'rateType', `${p}.rateType`, ['none', 'fixed', 'prime-linked', 'official-rate-linked'] as const);
    const rateScaled = optionalRate(o, 'rateScaled', `${p}.rateScaled`);
    const marginScaled = margin(o, 'marginScaled', `${p}.marginScaled`);
    return {
      kind, ...base, rateType, rateScaled, marginScaled,
      note: optionalText(o, 'note', `${p}.note`), recordedAt: text(o, 'recordedAt', `${p}.recordedAt`),
    };
  }
  if (kind === 'interest-terms') {
    const tp = `${p}.terms`;
    const t = object(field(o, 'terms'), tp);
    const terms: InterestTerms = {
      accrualBasis: choice(t, 'accrualBasis', `${tp}.accrualBasis`, ['actual/365', 'actual/366', 'actual/360', 'actual/actual'] as const),
      accrualFrequency: choice(t, 'accrualFrequency', `${tp}.accrualFrequency`, ['daily', 'monthly', 'annual'] as const),
      capitalizationFrequency: choice(t, 'capitalizationFrequency', `${tp}.capitalizationFrequency`, ['never', 'monthly', 'quarterly', 'semi-annual', 'annual', 'at-maturity'] as const),
      capitalizationBoundary: optionalChoice(t, 'capitalizationBoundary', `${tp}.capitalizationBoundary`, ['loan-anniversary', 'entity-year-end', 'explicit-date'] as const),
      capitalizationFirstDate: optionalDate(t, 'capitalizationFirstDate', `${tp}.capitalizationFirstDate`),
    };
    return { kind, ...base, terms, note: optionalText(o, 'note', `${p}.note`), recordedAt: text(o, 'recordedAt', `${p}.recordedAt`) };
  }
  const terms = readRepaymentTerms(field(o, 'terms'), `${p}.terms`);
  return { kind, ...base, terms, note: optionalText(o, 'note', `${p}.note`), recordedAt: text(o, 'recordedAt', `${p}.recordedAt`) };
}

function readMovement(v: Json, p: string): CapitalMovement {
  const o = object(v, p);
  return {
    id: text(o, 'id', `${p}.id`),
    date: date(o, 'date', `${p}.date`),
    deltaCents: moneyField(o, 'deltaCents', `${p}.deltaCents`),
    origin: choice(o, 'origin', `${p}.origin`, ['manual', 'gl-import'] as const),
    description: optionalText(o, 'description', `${p}.description`),
    sourceReference: optionalText(o, 'sourceReference', `${p}.sourceReference`),
    debitCents: optionalMoney(o, 'debitCents', `${p}.debitCents`),
    creditCents: optionalMoney(o, 'creditCents', `${p}.creditCents`),
    importBatchId: optionalText(o, 'importBatchId', `${p}.importBatchId`),
    sourceRowIndex: optionalWhole(o, 'sourceRowIndex', `${p}.sourceRowIndex`),
    reversed: flag(o, 'reversed', `${p}.reversed`),
    recordedAt: text(o, 'recordedAt', `${p}.recordedAt`),
  };
}

function readLoan(v: Json, p: string): Loan {
  const o = object(v, p);
  const vp = `${p}.verifiedBalance`;
  const vb = object(field(o, 'verifiedBalance'), vp);
  return {
    id: text(o, 'id', `${p}.id`),
    entityId: text(o, 'entityId', `${p}.entityId`),
    counterpartyId: text(o, 'counterpartyId', `${p}.counterpartyId`),
    direction: choice(o, 'direction', `${p}.direction`, ['receivable', 'payable'] as const),
    name: text(o, 'name', `${p}.name`),
    inceptionDate: optionalDate(o, 'inceptionDate', `${p}.inceptionDate`),
    originalAmountCents: optionalMoney(o, 'originalAmountCents', `${p}.originalAmountCents`),
    secured: flag(o, 'secured', `${p}.secured`),
    securityDetails: optionalText(o, 'securityDetails', `${p}.securityDetails`),
    verifiedBalance: {
      amountCents: moneyField(vb, 'amountCents', `${vp}.amountCents`),
      asAtDate: date(vb, 'asAtDate', `${vp}.asAtDate`),
      evidence: optionalText(vb, 'evidence', `${vp}.evidence`),
      recordedAt: text(vb, 'recordedAt', `${vp}.recordedAt`),
    },
    termVersions: list(field(o, 'termVersions'), `${p}.termVersions`).map((t, i) => readTermVersion(t, `${p}.termVersions[${i}]`)),
    movements: list(field(o, 'movements'), `${p}.movements`).map((m, i) => readMovement(m, `${p}.movements[${i}]`)),
    archived: archive(o, 'archived', `${p}.archived`),
    createdAt: text(o, 'createdAt', `${p}.createdAt`),
    updatedAt: text(o, 'updatedAt', `${p}.updatedAt`),
  };
}

const payloadDateKeys = ['asAtDate', 'reviewDate', 'effectiveFrom', 'periodStart', 'periodEnd'];

function readEvent(v: Json, p: string): LoanAuditEvent {
  const o = object(v, p);
  const id = text(o, 'id', `${p}.id`);
  const kind = choice(o, 'kind', `${p}.kind`, auditEventKinds);
  const occurredAt = text(o, 'occurredAt', `${p}.occurredAt`);
  const ap = `${p}.actor`;
  const a = object(field(o, 'actor'), ap);
  const actor = { kind: choice(a, 'kind', `${ap}.kind`, ['user', 'system'] as const), label: text(a, 'label', `${ap}.label`) };
  const entityId = optionalText(o, 'entityId', `${p}.entityId`);
  const loanId = optionalText(o, 'loanId', `${p}.loanId`);
  const revision = optionalWhole(o, 'revision', `${p}.revision`);
  const pp = `${p}.payload`;
  const raw = object(field(o, 'payload'), pp);
  const payload: Record<string, PayloadValue> = {};
  for (const key of Object.keys(raw)) {
    const value = raw[key];
    const ok = value === null || typeof value === 'string' || typeof value === 'boolean' || (typeof value === 'number' && Number.isFinite(value));
    if (!ok) throw new FieldFault(`${pp}.${key}`, 'an audit payload value must be a string, number, boolean or null, so the event survives serialisation.');
    payload[key] = value as PayloadValue;
  }
  for (const key of payloadDateKeys) {
    if (has(raw, key) && raw[key] !== null) date(raw, key, `${pp}.${key}`);
  }
  if (kind === 'gl-import-batch-applied') {
    date(raw, 'periodStart', `${pp}.periodStart`);
    date(raw, 'periodEnd', `${pp}.periodEnd`);
    text(raw, 'batchId', `${pp}.batchId`);
  }
  return { id, kind, occurredAt, actor, entityId, loanId, revision, payload };
}

function readRateRecord(v: Json, p: string): RateRecord {
  const o = object(v, p);
  return {
    id: text(o, 'id', `${p}.id`),
    effectiveFrom: date(o, 'effectiveFrom', `${p}.effectiveFrom`),
    rateScaled: rate(o, 'rateScaled', `${p}.rateScaled`),
    source: optionalText(o, 'source', `${p}.source`),
    recordedAt: text(o, 'recordedAt', `${p}.recordedAt`),
  };
}

function readTaxRates(v: Json): TaxRates {
  const p = 'store.taxRates';
  if (v === undefined || v === null) return defaultTaxRates();
  const o = object(v, p);
  const seed = defaultTaxRates();
  const storedOfficial = list(field(o, 'officialRates'), `${p}.officialRates`).map((r, i) => readRateRecord(r, `${p}.officialRates[${i}]`));
  const officialRates = storedOfficial.length === 0 ? seed.officialRates : storedOfficial;
  const pv = field(o, 'officialRateProvenance');
  let provenance: OfficialRateProvenance;
  if (pv === undefined || pv === null) {
    const allDefault = storedOfficial.every((r) => r.source !== null && r.source.startsWith('Ledvik default'));
    provenance = {
      kind: 'legacy-unspecified',
      trainedThrough: null,
      documentLabel: allDefault ? 'Ledvik default official rate' : 'Official rates recorded before provenance',
      importedAt: null,
      fileName: null,
    };
  } else {
    const pp = `${p}.officialRateProvenance`;
    const po = object(pv, pp);
    provenance = {
      kind: choice(po, 'kind', `${pp}.kind`, ['ledvik-trained', 'sars-pdf-import', 'legacy-unspecified'] as const),
      trainedThrough: optionalDate(po, 'trainedThrough', `${pp}.trainedThrough`),
      documentLabel: text(po, 'documentLabel', `${pp}.documentLabel`),
      importedAt: optionalText(po, 'importedAt', `${pp}.importedAt`),
      fileName: optionalText(po, 'fileName', `${pp}.fileName`),
    };
  }
  const pr = field(o, 'primeRates');
  const storedPrime = pr === undefined || pr === null ? [] : list(pr, `${p}.primeRates`).map((r, i) => readRateRecord(r, `${p}.primeRates[${i}]`));
  return {
    primeRates: storedPrime.length === 0 ? seed.primeRates : storedPrime,
    officialRates,
    officialRateProvenance: provenance,
    dividendsTaxRateScaled: optionalRate(o, 'dividendsTaxRateScaled', `${p}.dividendsTaxRateScaled`) ?? 200_000n,
    donationsTaxRateScaled: optionalRate(o, 'donationsTaxRateScaled', `${p}.donationsTaxRateScaled`) ?? 200_000n,
  };
}

function shapeRefusal(message: string): DecodedLoanStore {
  return { kind: 'refused', code: 'LOAN_STORE_SHAPE_INVALID', message };
}

function fault(path: string, text: string): DecodedLoanStore {
  return shapeRefusal(`The loan store cannot be read. ${path}: ${text}`);
}

export function decodeLoanStore(textIn: string): DecodedLoanStore {
  let json: Json;
  const repeated = findRepeatedKey(textIn);
  try {
    if (repeated) throw new SyntaxError(`the key "${repeated.key}" appears twice in ${repeated.path}`);
    json = JSON.parse(textIn);
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    return {
      kind: 'refused',
      code: 'LOAN_STORE_JSON_INVALID',
      message: `The loan store is not valid JSON (${reason}). It cannot be migrated by guessing its format.`,
    };
  }
  if (json === null || typeof json !== 'object' || Array.isArray(json)) return fault('store', 'expected an object.');
  const top = json as Obj;
  const schema = field(top, 'schemaVersion');
  if (schema === undefined || schema === null) {
    return {
      kind: 'refused', code: 'LOAN_STORE_SCHEMA_VERSION_MISSING',
      message: 'The loan store has no schema version, so Ledvik cannot tell which format it is. It cannot be migrated by guessing.',
    };
  }
  if (typeof schema !== 'number' || !Number.isInteger(schema)) {
    return {
      kind: 'refused', code: 'LOAN_STORE_SCHEMA_VERSION_MISSING',
      message: `The loan store's schema version must be a whole number, not ${JSON.stringify(schema)}.`,
    };
  }
  if (schema !== 1) {
    return {
      kind: 'refused', code: 'LOAN_STORE_SCHEMA_VERSION_UNSUPPORTED',
      message: `Loan store version ${schema} is not supported; this build reads version 1. Older and newer files are refused rather than migrated, because a silently adopted file is worse than a refused one.`,
    };
  }
  let store: LoanStore;
  try {
    store = {
      schemaVersion: 1,
      revision: whole(top, 'revision', 'store.revision', 0),
      activeEntityId: optionalText(top, 'activeEntityId', 'store.activeEntityId'),
      updatedAt: text(top, 'updatedAt', 'store.updatedAt'),
      entities: list(field(top, 'entities'), 'store.entities').map((e, i) => readEntity(e, `entities[${i}]`)),
      counterparties: list(field(top, 'counterparties'), 'store.counterparties').map((c, i) => readCounterparty(c, `counterparties[${i}]`)),
      loans: list(field(top, 'loans'), 'store.loans').map((l, i) => readLoan(l, `loans[${i}]`)),
      auditEvents: list(field(top, 'auditEvents'), 'store.auditEvents').map((e, i) => readEvent(e, `auditEvents[${i}]`)),
      taxRates: readTaxRates(field(top, 'taxRates')),
    };
  } catch (error) {
    if (error instanceof FieldFault) return fault(error.path, error.fault);
    return shapeRefusal(`The loan store cannot be read (${error instanceof Error ? error.message : String(error)}).`);
  }
  const issues = referenceIssues(store);
  if (issues.length > 0) return fault('store', issues[0]!.message);
  if (store.entities.filter((e) => e.archived === null).length > 5) return fault('store.entities', 'The five-entity limit was exceeded.');
  for (const name of ['entities', 'counterparties', 'loans', 'auditEvents'] as const) {
    const ids = new Set<string>();
    for (const record of store[name]) {
      if (ids.has(record.id)) return fault(`store.${name}`, 'Duplicate record identifiers cannot be loaded safely.');
      ids.add(record.id);
    }
  }
  return { kind: 'decoded', store };
}
