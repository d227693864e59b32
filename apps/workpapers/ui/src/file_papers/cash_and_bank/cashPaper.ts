// The cash and bank working paper as it is saved: the chosen cash, bank and
// foreign-currency accounts, the year-end reconciliation, the confirmations
// and cash counts, the receipts and payments to test, the cut-off sample,
// the facilities, the work programme and the conclusion. A new paper is
// built from the opening record; an older paper is completed on opening so
// every list the window works on is there.

import type { AuditNote } from '../../paper/records';
import { defaultThresholds, type Thresholds } from '../shared/movement';
import type { SignOffFields } from '../shared/signOff';

export const cashPaperSchema = 'ledvik.cashAndBank.v1';
export const cashPaperKind = 'cash-and-bank';
export const cashPaperReference = '420.1';

export type CashAccountKind = 'cash' | 'bank' | 'fx';
export type YesNo = 'unset' | 'yes' | 'no';

export interface CashAccount {
  id: string;
  code: string;
  name: string;
  kind: CashAccountKind;
  currency: string;
  current: string | null;
  prior: string | null;
  foreignAmount: string | null;
  rateUsed: string | null;
  narrativeRate: string | null;
  statementRand: string | null;
  leadExplanation: string;
  leadEvidence: string;
  reconExplanation: string;
  reconEvidence: string;
  fxExplanation: string;
  fxEvidence: string;
}

export interface BankConfirmation {
  accountId: string;
  bankName: string;
  sentDate: string;
  receivedDate: string;
  confirmedBalance: string;
  facilitiesConfirmed: YesNo;
  securitiesConfirmed: YesNo;
  evidence: string;
  differenceExplanation: string;
}

export interface CashCount {
  accountId: string;
  countDate: string;
  amount: string;
  evidence: string;
  differenceExplanation: string;
}

export type CashSide = 'receipt' | 'payment';

export interface CashSampleItem {
  id: string;
  kind: CashSide;
  date: string;
  reference: string;
  description: string;
  amount: string;
  evidence: string;
  selectionMethod: string;
  ticks: string[];
  noteRef: string;
  difference: string;
}

export interface PopulationLine {
  id: string;
  kind: CashSide;
  date: string;
  reference: string;
  description: string;
  amount: string;
  evidence: string;
}

export type ReconcilingKind = 'deposit' | 'cheque';

export interface CashReconcilingItem {
  id: string;
  accountId: string;
  kind: ReconcilingKind;
  date: string;
  reference: string;
  description: string;
  amount: string;
}

export type CutoffSide = 'before' | 'after';

export interface CutoffItem {
  id: string;
  side: CutoffSide;
  date: string;
  reference: string;
  description: string;
  amount: string;
  evidence: string;
  ticks: string[];
  noteRef: string;
  difference: string;
}

export interface Facility {
  id: string;
  facility: string;
  limit: string;
  rate: string;
  utilised: string;
  securityPledged: string;
  covenants: string;
  afsSecurity: string;
  afsCovenants: string;
  compliant: YesNo;
  complianceEvidence: string;
  differenceExplanation: string;
}

export type ProcedureStatus = 'unset' | 'done' | 'not-applicable';

export interface ProcedureAnswer {
  id: string;
  status: ProcedureStatus;
  reason: string;
  evidenceRef: string;
}

export interface CashPaper extends SignOffFields {
  schema: typeof cashPaperSchema;
  kind: typeof cashPaperKind;
  client: string;
  yearEnd: string;
  reference: string;
  thresholds: Thresholds;
  sectionExplanation: string;
  sectionEvidence: string;
  accounts: CashAccount[];
  confirmations: BankConfirmation[];
  cashCounts: CashCount[];
  receipts: CashSampleItem[];
  payments: CashSampleItem[];
  musReceipts: CashSampleItem[];
  musPayments: CashSampleItem[];
  population: PopulationLine[];
  populationEvidence: string;
  reconciling: CashReconcilingItem[];
  cutoffMode: 'unset' | 'items' | 'none';
  cutoffReason: string;
  cutoffEvidence: string;
  cutoff: CutoffItem[];
  notes: AuditNote[];
  facilitiesMode: 'unset' | 'recorded' | 'none';
  facilitiesEvidence: string;
  facilities: Facility[];
  procedures: ProcedureAnswer[];
  conclusion: 'unset' | 'fairly-stated' | 'not-fairly-stated';
  conclusionBasis: string;
}

export interface WorkProgrammeProcedure {
  id: string;
  isa: string;
  text: string;
}

export const confirmationProcedureId = 'cash-confirm';

export const workProgramme: readonly WorkProgrammeProcedure[] = [
  {
    id: 'cash-tb',
    isa: 'ISA 330.20',
    text: 'Agree the cash and cash equivalents list to the trial balance, the cash book and the petty cash record, and reconcile any difference.',
  },
  {
    id: 'cash-ipe',
    isa: 'ISA 500.9',
    text: 'Record the evidence that the cash book, the bank statements and the facility letter are accurate and complete enough for this work.',
  },
  {
    id: 'cash-population',
    isa: 'ISA 500.9',
    text: 'Record how the population for receipts, payments and cut-off was checked as complete before items were selected.',
  },
  {
    id: 'cash-payments',
    isa: 'ISA 330.30; IFRS 9.3.3',
    text: 'For every payment over performance materiality, record the authorisation, the beneficiary, the bank statement and the general ledger entry.',
  },
  {
    id: 'cash-receipts',
    isa: 'ISA 330.30',
    text: 'For every receipt over performance materiality, trace it to the general ledger and to a bank statement of an account on this lead.',
  },
  {
    id: 'cash-cutoff',
    isa: 'ISA 330.30',
    text: 'Select receipts and payments from before and after the year end and record the period they belong to. If none are selected, record why.',
  },
  {
    id: 'cash-recon',
    isa: 'ISA 330.30',
    text: 'Audit the year-end reconciliation of each account: trial balance, bank statement or cash count, and every reconciling difference.',
  },
  {
    id: confirmationProcedureId,
    isa: 'ISA 505.7',
    text: 'Obtain a bank confirmation for every bank account. Record the date sent, the date received, the confirmed balance, and whether facilities and securities were confirmed. Count cash on hand. Not applicable is not an answer.',
  },
  {
    id: 'cash-fx',
    isa: 'ISA 330.30; IAS 21.23',
    text: 'Translate foreign currency cash at the closing rate used in the calculation. If the rate in the evidence differs, resolve it before sign-off.',
  },
  {
    id: 'cash-facilities',
    isa: 'ISA 330.30; IFRS 7.14',
    text: 'Compare the facility letter with the financial statements: facility, limit, rate, security pledged and covenants. A difference is recorded. The paper does not decide that the wording agrees.',
  },
  {
    id: 'cash-offset',
    isa: 'ISA 330.30; IAS 32.42',
    text: 'Record whether any cash balance is offset against an overdraft, and the basis for that offset.',
  },
  {
    id: 'cash-disclosure',
    isa: 'ISA 330.30; IAS 1.54',
    text: 'Record the disclosure check for cash and cash equivalents, including the facilities and securities note.',
  },
];

export type TransactionArea = 'receipts' | 'payments' | 'cutoff';

export interface TransactionProcedure {
  id: string;
  number: string;
  area: TransactionArea;
  wording: string;
}

/** The procedures ticked on each sampled receipt, payment and cut-off item. */
export const transactionProcedures: readonly TransactionProcedure[] = [
  { id: 'cash-receipt-bank', number: 'R1', area: 'receipts', wording: 'Agreed to the bank statement.' },
  { id: 'cash-receipt-support', number: 'R2', area: 'receipts', wording: 'Agreed to the remittance advice or the customer invoice.' },
  {
    id: 'cash-receipt-recorded',
    number: 'R3',
    area: 'receipts',
    wording: 'Agreed to the general ledger: posted to the correct account in the correct period.',
  },
  { id: 'cash-payment-bank', number: 'P1', area: 'payments', wording: 'Agreed to the bank statement.' },
  { id: 'cash-payment-support', number: 'P2', area: 'payments', wording: 'Agreed to the supplier invoice or the signed contract.' },
  {
    id: 'cash-payment-authorised',
    number: 'P3',
    area: 'payments',
    wording: 'Agreed to the payment authorisation: the signed approval or the bank release record.',
  },
  {
    id: 'cash-payment-recorded',
    number: 'P4',
    area: 'payments',
    wording: 'Agreed to the general ledger: posted to the correct account in the correct period.',
  },
  {
    id: 'cash-cutoff-period',
    number: 'C1',
    area: 'cutoff',
    wording:
      'Agreed to the bank statement and supporting documentation, and recorded in the period it belongs to (before or after year end).',
  },
];

export const transactionProcedureSource = 'ISA 330.30; ISA 500';

/** What a new paper is built from. */
export interface CashPaperStart {
  clientName: string;
  yearEnd: string;
  preparerName: string;
}

export function newCashPaper(start: CashPaperStart): CashPaper {
  return {
    schema: cashPaperSchema,
    kind: cashPaperKind,
    client: start.clientName,
    yearEnd: start.yearEnd,
    reference: cashPaperReference,
    thresholds: { ...defaultThresholds },
    sectionExplanation: '',
    sectionEvidence: '',
    accounts: [],
    confirmations: [],
    cashCounts: [],
    receipts: [],
    payments: [],
    musReceipts: [],
    musPayments: [],
    population: [],
    populationEvidence: '',
    reconciling: [],
    cutoffMode: 'unset',
    cutoffReason: '',
    cutoffEvidence: '',
    cutoff: [],
    notes: [],
    facilitiesMode: 'unset',
    facilitiesEvidence: '',
    facilities: [],
    procedures: workProgramme.map((p) => ({ id: p.id, status: 'unset', reason: '', evidenceRef: '' })),
    conclusion: 'unset',
    conclusionBasis: '',
    preparerName: start.preparerName,
    preparerSignedAt: null,
    reviewerName: '',
    reviewerSignedAt: null,
    blockers: [],
  };
}

const listOr = <T>(value: T[] | undefined | null): T[] => (Array.isArray(value) ? value : []);
const withTicks = <T extends { ticks?: string[] }>(items: T[]): T[] =>
  items.map((item) => (Array.isArray(item.ticks) ? item : { ...item, ticks: [] }));

/** A saved paper made whole: the lists added later start empty, and every sampled item has its ticks. */
export function completeCashPaper(saved: CashPaper): CashPaper {
  const paper = saved as CashPaper & Partial<Record<string, unknown>>;
  return {
    ...paper,
    receipts: withTicks(listOr(paper.receipts)),
    payments: withTicks(listOr(paper.payments)),
    musReceipts: withTicks(listOr(paper.musReceipts)),
    musPayments: withTicks(listOr(paper.musPayments)),
    population: listOr(paper.population),
    reconciling: listOr(paper.reconciling),
    notes: listOr(paper.notes),
    cutoff: withTicks(listOr(paper.cutoff)),
  };
}

/** "{prefix}{n}": n the number of items plus one, raised until no item has that id. */
export function nextNumberedId(prefix: string, items: readonly { id: string }[]): string {
  const taken = new Set(items.map((item) => item.id));
  let n = items.length + 1;
  while (taken.has(`${prefix}${n}`)) n += 1;
  return `${prefix}${n}`;
}

/** A new account from a trial-balance line, of the chosen kind. */
export function newCashAccount(
  line: { code: string; name: string; current: string | null; prior: string | null },
  kind: CashAccountKind,
): CashAccount {
  return {
    id: `tb:${line.code}`,
    code: line.code,
    name: line.name.trim() === '' ? line.code : line.name,
    kind,
    currency: kind === 'fx' ? '' : 'ZAR',
    current: line.current,
    prior: line.prior,
    foreignAmount: null,
    rateUsed: null,
    narrativeRate: null,
    statementRand: null,
    leadExplanation: '',
    leadEvidence: '',
    reconExplanation: '',
    reconEvidence: '',
    fxExplanation: '',
    fxEvidence: '',
  };
}

export function newFacility(paper: Pick<CashPaper, 'facilities'>): Facility {
  return {
    id: nextNumberedId('facility-', paper.facilities),
    facility: '',
    limit: '',
    rate: '',
    utilised: '',
    securityPledged: '',
    covenants: '',
    afsSecurity: '',
    afsCovenants: '',
    compliant: 'unset',
    complianceEvidence: '',
    differenceExplanation: '',
  };
}

export function newReconcilingItem(paper: Pick<CashPaper, 'reconciling'>, accountId: string, kind: ReconcilingKind): CashReconcilingItem {
  return {
    id: nextNumberedId(kind === 'deposit' ? 'recon-deposit-' : 'recon-cheque-', paper.reconciling),
    accountId,
    kind,
    date: '',
    reference: '',
    description: '',
    amount: '',
  };
}

export function newCutoffItem(paper: Pick<CashPaper, 'cutoff'>, side: CutoffSide): CutoffItem {
  return {
    id: nextNumberedId('cutoff-manual-', paper.cutoff),
    side,
    date: '',
    reference: '',
    description: '',
    amount: '',
    evidence: '',
    ticks: [],
    noteRef: '',
    difference: '0',
  };
}
