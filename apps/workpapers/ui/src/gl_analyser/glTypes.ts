// The shapes the GL analyser's native commands answer with, as the screens
// and the trace workbook read them.

export interface AnalyserPosting {
  postingId: string;
  accountCode: string;
  accountName: string;
  date: string;
  reference: string;
  description: string;
  debit: string;
  credit: string;
  sheet: string;
  sourceRow: number;
  sourceType: string;
}

export interface ContraExplanation {
  rung: string;
  words: string;
  batch: boolean;
  batchSize: number;
  unexplained: string | null;
  legs: AnalyserPosting[];
}

export interface ReversalExplanation {
  rung: string;
  words: string;
  ledgerThrough: string;
  matches: AnalyserPosting[];
  reversesEarlier: string | null;
  repostedTo: string | null;
}

/** The risk facts of one posting. */
export interface PostingRisk {
  date: string;
  sourceType: string;
  description: string;
  reference: string;
  amountCents: number;
  accountCode: string;
  accountName: string;
  accountPostings: number;
  ledgerPostings: number;
  pairPostings: number;
  enteredBy: string;
  transactionNumber: string;
  usualSource: string;
  unusualSource: boolean;
}

export interface AnalyserTransaction {
  posting: AnalyserPosting;
  contra: ContraExplanation;
  reversal: ReversalExplanation;
  risk: PostingRisk;
}

export interface Trace {
  id: string;
  postingId: string;
  note: string;
  pinnedAt: string;
  fingerprint: string;
  preparer: string;
}

export interface TraceEntry {
  trace: Trace;
  notice: string;
  transaction?: AnalyserTransaction | null;
}

export interface LedgerOpening {
  state: string;
  notice: string;
  periodFrom: string | null;
  periodTo: string | null;
  postings: number;
  debitTotal: string | null;
  creditTotal: string | null;
  balanced: boolean | null;
  fingerprint: string;
  firstDate: string;
  lastDate: string;
  readOn: string | null;
  currencyNote: string;
  dateRole: string | null;
}
