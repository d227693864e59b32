// The proof that a trade paper's age analysis adds up to the balance in
// the books, and the lead schedule behind it: the trial-balance lead (the
// customer or supplier accounts chosen from the engagement's closing trial
// balance, and the card on which they are chosen), the control amount, the
// lead differences, the tie, debtor and creditor days, the currency rules
// and the per-party amounts used in testing. Pure functions of the paper.

import { groupDigits, groupedDecimalText } from '@ledvik/ui-shared/decimal';

import { centsText } from '../../paper/amounts';
import { hundredthsText } from './ageing';
import type {
  AgeingRecord,
  AgeingReport,
  LeadAmounts,
  PartyWork,
  TradeKind,
  TradePaper,
  TrialBalanceLead,
  TrialBalanceLeadSource,
} from './document';
import { leadKeys } from './document';
import { checkTrialBalanceLines, exactCents, inexactAmountText, isExactCent, isTotalRow, reviewedClosingRefusal } from '../../paper/trialBalanceLines';
import { canonicalText } from '../../paper/canonicalText';

const abs = (v: bigint): bigint => (v < 0n ? -v : v);
const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

// ---- Showing amounts ----------------------------------------------------------------

/**
 * An amount for the trade screens: an exact amount with thousands
 * separators and two decimals, a negative in brackets for display
 * ("(1,234.56)") or with its minus for input ("-1,234.56"); any other text as
 * typed, with separators added to its whole part when that is digits.
 */
export function formatAmount(text: string, mode: 'display' | 'input'): string {
  if (!isExactCent(text)) {
    const m = /^(-?)(\d+)(.*)$/s.exec(text);
    return m ? `${m[1]}${groupDigits(m[2]!, ',')}${m[3]}` : text;
  }
  const shown = groupedDecimalText(text, { separator: ',' });
  return mode === 'display' && shown.startsWith('-') ? `(${shown.slice(1)})` : shown;
}

/** Cents with the rand sign as a sentence names a trial-balance figure: "R1,234.56", "(R1,234.56)". */
export function randText(cents: bigint): string {
  const shown = formatAmount(centsText(abs(cents)), 'display');
  return cents < 0n ? `(R${shown})` : `R${shown}`;
}

// ---- Signs ------------------------------------------------------------------------

/** The sign that turns a trial-balance figure into the amount owed: debtors 1, creditors -1. */
export const amountOwedSign = (kind: TradeKind): '1' | '-1' => (kind === 'debtors' ? '1' : '-1');

const signCents = (sign: string): bigint => (sign === '-1' ? -1n : 1n);

/** -1 when the age analysis shows amounts owing as negative, else 1. */
export const ageingSign = (paper: Pick<TradePaper, 'scope'>): bigint => (paper.scope.ageingSign === '-1' ? -1n : 1n);

// ---- The trial-balance lead -------------------------------------------------------------

const leadRefusal = 'Select valid, distinct TB accounts with exact closing amounts and an explicit sign presentation.';
const closingRefusal = reviewedClosingRefusal;

/** Whether a lead's reading is a closing trial balance dated the year end. */
export function isClosingReading(source: unknown, yearEnd: string): boolean {
  if (!isObject(source) || !isObject(source.evidence) || !isObject(source.evidence.selection)) return false;
  const selection = source.evidence.selection;
  return selection.currentRole === 'closing' && selection.currentDate === yearEnd;
}

/** Whether a value is a valid lead: a sign, a named and fingerprinted source with sound lines, and distinct chosen accounts with exact closing amounts. */
export function isValidLead(lead: unknown): lead is TrialBalanceLead {
  if (!isObject(lead) || (lead.sign !== '1' && lead.sign !== '-1')) return false;
  const source = lead.source;
  if (!isObject(source) || typeof source.fingerprint !== 'string' || source.fingerprint === '' || typeof source.name !== 'string') return false;
  if (!isObject(source.evidence) || source.evidence.selection === undefined || source.evidence.selection === null) return false;
  if (!Array.isArray(source.lines) || checkTrialBalanceLines(source.lines) !== null) return false;
  const accounts = lead.accounts;
  if (!Array.isArray(accounts) || accounts.length === 0 || new Set(accounts).size !== accounts.length) return false;
  const lines = source.lines as TrialBalanceLeadSource['lines'];
  return accounts.every((code) => lines.some((l) => l.accountCode === code && isExactCent(l.current)));
}

/** Why a stored lead cannot stand on a paper of this year end, or null. */
export function tradeLeadProblem(lead: unknown, yearEnd: string): string | null {
  if (!isValidLead(lead)) return leadRefusal;
  return isClosingReading(lead.source, yearEnd) ? null : closingRefusal;
}

const selectedLead = (paper: Pick<TradePaper, 'tbLead'>): TrialBalanceLead | null => (isValidLead(paper.tbLead) ? paper.tbLead : null);

/** The sum in cents of the chosen lines' closing or comparative; null without a valid lead or when a chosen value is not exact. */
export function leadTotal(paper: Pick<TradePaper, 'tbLead'>, column: 'current' | 'prior'): bigint | null {
  const lead = selectedLead(paper);
  if (lead === null) return null;
  let total = 0n;
  for (const code of lead.accounts) {
    const cents = exactCents(lead.source.lines.find((l) => l.accountCode === code)?.[column]);
    if (cents === null) return null;
    total += cents;
  }
  return total;
}

/** The lead total as the amount owed, as text; null when there is none. */
export function leadAmount(paper: Pick<TradePaper, 'tbLead'>, column: 'current' | 'prior'): string | null {
  const total = leadTotal(paper, column);
  return total === null ? null : centsText(total * signCents(paper.tbLead!.sign));
}

/** The control balance: the lead's closing amount owed when a lead is selected (empty when it has none), else the one typed by hand. */
export function controlAmount(paper: Pick<TradePaper, 'tbLead' | 'scope'>): string {
  if (selectedLead(paper) === null) return paper.scope.control;
  return leadAmount(paper, 'current') ?? '';
}

/** The lead amounts with the trial-balance figures taken from the selected lead. */
export function leadAmountsUsed(paper: Pick<TradePaper, 'tbLead' | 'leadAmounts'>): LeadAmounts {
  if (selectedLead(paper) === null) return paper.leadAmounts;
  return { ...paper.leadAmounts, currentTB: leadAmount(paper, 'current') ?? '', priorTB: leadAmount(paper, 'prior') ?? '' };
}

export interface LeadDifferences {
  'Prior lead less TB': string | null;
  'TB plus adjustments less control': string | null;
  'Movement from prior lead': string | null;
  'Movement as % of prior year': string | null;
}

/** Hundredths of a ratio, rounded half away from zero. */
function roundedHundredths(numerator: bigint, denominator: bigint): bigint {
  const size = abs(numerator) * 100n;
  let q = size / denominator;
  if ((size % denominator) * 2n >= denominator) q += 1n;
  return numerator < 0n ? -q : q;
}

/** The four lead differences; each null when one of its inputs is not an amount. */
export function leadDifferences(paper: Pick<TradePaper, 'tbLead' | 'leadAmounts' | 'scope'>): LeadDifferences {
  const used = leadAmountsUsed(paper);
  const priorLead = exactCents(used.priorLead);
  const priorTB = exactCents(used.priorTB);
  const currentTB = exactCents(used.currentTB);
  const adjustments = exactCents(used.adjustments);
  const control = exactCents(controlAmount(paper));
  const text = (v: bigint | null) => (v === null ? null : centsText(v));
  const movement = control !== null && priorLead !== null ? control - priorLead : null;
  return {
    'Prior lead less TB': text(priorLead !== null && priorTB !== null ? priorLead - priorTB : null),
    'TB plus adjustments less control': text(currentTB !== null && adjustments !== null && control !== null ? currentTB + adjustments - control : null),
    'Movement from prior lead': text(movement),
    'Movement as % of prior year': text(movement !== null && priorLead !== null && priorLead !== 0n ? roundedHundredths(movement * 100n, abs(priorLead)) : null),
  };
}

// ---- The tie --------------------------------------------------------------------------

/** The reading's net total in cents as an amount owed; null without a source or when it is not exact. */
export function ageingTotal(paper: Pick<TradePaper, 'source' | 'scope'>): bigint | null {
  const net = exactCents(paper.source?.report.net_total);
  return net === null ? null : net * ageingSign(paper);
}

export interface AgeingTie {
  difference: string | null;
  label: 'Reconciled' | 'Difference still open' | 'The tie is not finished yet';
  reconcilingRecorded: boolean;
}

/** The tie between the ageing, the reconciling items and the control. */
export function ageingTie(paper: Pick<TradePaper, 'source' | 'scope' | 'tbLead'>): AgeingTie {
  const ageing = ageingTotal(paper);
  const reconciling = exactCents(paper.scope.reconciling);
  const control = exactCents(controlAmount(paper));
  if (ageing !== null && reconciling !== null && control !== null) {
    const difference = ageing + reconciling - control;
    return { difference: centsText(difference), label: difference === 0n ? 'Reconciled' : 'Difference still open', reconcilingRecorded: true };
  }
  if (ageing !== null && control !== null && ageing === control && paper.scope.reconciling.trim() === '') {
    return { difference: '0', label: 'Reconciled', reconcilingRecorded: false };
  }
  return { difference: null, label: 'The tie is not finished yet', reconcilingRecorded: false };
}

/** Shown beside the reconciling items while a blank there is all that keeps the difference from being worked out. */
export const reconcilingBlankNote =
  'The difference is worked out once Reconciling items holds an amount. Type 0 when there are none.';

/** The note for the reconciling-items field, or null when the field is not what the tie waits for. */
export function reconcilingNote(paper: Pick<TradePaper, 'source' | 'scope' | 'tbLead'>): string | null {
  if (paper.scope.reconciling.trim() !== '' || ageingTie(paper).label !== 'The tie is not finished yet') return null;
  return ageingTotal(paper) !== null && exactCents(controlAmount(paper)) !== null ? reconcilingBlankNote : null;
}

// ---- Days ---------------------------------------------------------------------------------

export interface TradeDays {
  days: string;
  formula: string;
  note: string;
}

interface DaysInputs {
  balance: bigint | null;
  opening: bigint | null;
  denominator: bigint | null;
  period: bigint | null;
  openingText: string;
  average: boolean;
}

function daysInputs(paper: TradePaper): DaysInputs {
  const average = paper.days.basis === 'average';
  const leadOpening = leadAmount(paper, 'prior');
  const openingText = leadOpening ?? paper.days.opening;
  const period = /^\d+$/.test(paper.days.periodDays) && BigInt(paper.days.periodDays) > 0n ? BigInt(paper.days.periodDays) : null;
  const denominator = exactCents(paper.days.denominator);
  return {
    balance: exactCents(controlAmount(paper)),
    opening: average ? exactCents(openingText) : null,
    denominator: denominator !== null && denominator > 0n ? denominator : null,
    period,
    openingText,
    average,
  };
}

/** Debtor or creditor days to one decimal with the formula line and the rounding note; null when they cannot be worked out. */
export function tradeDays(paper: TradePaper): TradeDays | null {
  const i = daysInputs(paper);
  if (i.balance === null || i.denominator === null || i.period === null || (i.average && i.opening === null)) return null;
  const numerator = (i.average ? i.balance + i.opening! : i.balance) * i.period;
  const denominator = i.average ? i.denominator * 2n : i.denominator;
  if (numerator < 0n) return null;
  const hundredths = (numerator * 100n) / denominator;
  const tenths = hundredths / 10n + (hundredths % 10n >= 5n ? 1n : 0n);
  const days = `${tenths / 10n}.${tenths % 10n}`;
  const input = (t: string) => formatAmount(t, 'input');
  const balance = input(controlAmount(paper));
  const formula = i.average
    ? `(${input(i.openingText)} + ${balance}) ÷ 2 ÷ ${input(paper.days.denominator)} × ${i.period} = ${days} days`
    : `${balance} ÷ ${input(paper.days.denominator)} × ${i.period} = ${days} days`;
  let note = 'That is exact, shown to one decimal place.';
  if ((numerator * 10n) % denominator !== 0n) {
    const full = (numerator * 100000n) / denominator;
    const more = (numerator * 100000n) % denominator !== 0n ? '…' : '';
    note = `The full figure is ${full / 100000n}.${(full % 100000n).toString().padStart(5, '0')}${more}, shown as ${days} days, rounded to one decimal place.`;
  }
  return { days, formula, note };
}

/** Why the days are blank, or null when they are shown. */
export function daysBlankReason(paper: TradePaper): string | null {
  if (tradeDays(paper) !== null) return null;
  const i = daysInputs(paper);
  if (i.balance === null) return 'The balance is not on the paper yet.';
  if (i.denominator === null) return 'Enter the revenue or purchases for the year.';
  if (i.period === null) return 'Enter the number of days in the period.';
  if (i.average && i.opening === null) return 'Enter the opening balance.';
  return paper.kind === 'creditors'
    ? 'This is a debit balance / overpayment, so creditor days stay blank.'
    : 'This is a credit balance / overpayment, so debtor days stay blank.';
}

// ---- The trial-balance card ---------------------------------------------------------------

const party = (kind: TradeKind) => (kind === 'debtors' ? 'customer' : 'supplier');

/** The sentence under the chosen accounts; null without a lead total. */
export function trialBalanceSentence(paper: Pick<TradePaper, 'tbLead' | 'kind'>): string | null {
  const n = leadTotal(paper, 'current');
  if (n === null) return null;
  if (n === 0n) return 'The selected trial-balance accounts add to nil.';
  const t = n * signCents(amountOwedSign(paper.kind));
  const side = n >= 0n ? 'debit' : 'credit';
  if (t > 0n) return `Trial balance ${side} of ${randText(abs(n))}, so ${randText(t)} owed ${paper.kind === 'debtors' ? 'by customers' : 'to suppliers'}.`;
  const wrong = paper.kind === 'debtors' ? 'credit balance' : 'debit balance';
  return `Trial balance ${side} of ${randText(abs(n))}. That is a ${wrong} / overpayment, shown as ${randText(t)}.`;
}

/** "Customer accounts on the trial balance" or "Supplier accounts on the trial balance". */
export const cardHeading = (kind: TradeKind): string => `${kind === 'debtors' ? 'Customer' : 'Supplier'} accounts on the trial balance`;

export const totalRowLeftOut = 'The Total row was left out. It is not an account.';

/** A source as the card takes it: total rows removed, then the line check; the message clears the choice. */
export function trialBalanceSourceForCard(
  source: TrialBalanceLeadSource,
): { ok: true; source: TrialBalanceLeadSource; totalRowsRemoved: boolean } | { ok: false; message: string } {
  const lines = source.lines.filter((l) => !isTotalRow(l));
  const problem = checkTrialBalanceLines(lines);
  if (problem !== null) return { ok: false, message: problem };
  return { ok: true, source: { ...source, lines }, totalRowsRemoved: lines.length !== source.lines.length };
}

/** "Trial balance is in · <name>. 3 accounts are held with this paper." */
export function sourceHeldText(source: TrialBalanceLeadSource): string {
  const n = source.lines.length;
  return `Trial balance is in · ${source.name}. ${n === 1 ? '1 account is' : `${n} accounts are`} held with this paper.`;
}

export const searchLimit = 12;

export interface TrialBalanceSearch {
  matches: TrialBalanceLeadSource['lines'];
  note: string | null;
}

/** The card's account search: code or name, case-insensitive, total rows left out, at most twelve shown. */
export function searchTrialBalance(lines: TrialBalanceLeadSource['lines'], query: string, kind: TradeKind): TrialBalanceSearch {
  const wanted = query.trim().toLowerCase();
  if (wanted === '') return { matches: [], note: `Type a code or a name to find the ${party(kind)} accounts.` };
  const found = lines.filter((l) => !isTotalRow(l) && (l.accountCode.toLowerCase().includes(wanted) || l.accountName.toLowerCase().includes(wanted)));
  if (found.length === 0) return { matches: [], note: 'No account matches that search.' };
  if (found.length > searchLimit) return { matches: found.slice(0, searchLimit), note: `Showing ${searchLimit} of ${found.length}. Narrow the search.` };
  return { matches: found, note: null };
}

/** Only an account with an exact closing amount can be ticked. */
export const canTick = (line: { current: string }): boolean => isExactCent(line.current);

/** A comparative as a match shows it: "No comparative" when blank, "<text> (not an exact cent)" when not exact. */
export function comparativeText(prior: string): string {
  if (prior.trim() === '') return 'No comparative';
  return isExactCent(prior) ? formatAmount(prior, 'display') : `${prior} (not an exact cent)`;
}

/** The tie line under the card. */
export function cardTieLine(paper: Pick<TradePaper, 'source' | 'scope' | 'tbLead'>): string {
  const tie = ageingTie(paper);
  if (paper.source === null || tie.difference === null) {
    return 'The comparison with the ageing appears once the ageing is imported and these accounts are selected.';
  }
  const after = tie.label === 'Reconciled' ? ' The ageing and the control agree.' : ' Any difference remains unexplained until supported; no balancing entry is created.';
  return `${tie.label}: ${formatAmount(tie.difference, 'display')}.${after}`;
}

export interface TrialBalanceOffer {
  /** The source used at once, when the engagement holds exactly one. */
  use: TrialBalanceLeadSource | null;
  heading: string | null;
  text: string;
  choices: { label: string; source: TrialBalanceLeadSource }[];
}

/** What the card offers from the engagement's closing trial balances on its first showing. */
export function trialBalanceOffer(sources: readonly TrialBalanceLeadSource[], kind: TradeKind): TrialBalanceOffer {
  if (sources.length === 0) return { use: null, heading: null, text: 'This engagement has no closing trial balance for this year yet.', choices: [] };
  if (sources.length === 1) {
    return {
      use: sources[0]!,
      heading: null,
      text: `The closing trial balance on this engagement is used. Search for the ${party(kind)} accounts. The rest of the trial balance stays with the paper and is not listed here.`,
      choices: [],
    };
  }
  const shared = (name: string) => sources.filter((s) => s.name === name).length > 1;
  return {
    use: null,
    heading: 'Which trial balance',
    text: 'More than one closing trial balance is on this engagement. Choose which one to use, then search for the accounts.',
    choices: sources.map((source) => ({ label: `Use ${source.name}${shared(source.name) ? ` · ${source.fingerprint.slice(0, 8)}` : ''}`, source })),
  };
}

export interface SelectedAccounts {
  intro: string;
  thisYearHeading: string;
  rows: { code: string; name: string; thisYear: string; lastYear: string; remove: string }[];
  foot: { label: string; thisYear: string; lastYear: string };
  sentence: string | null;
  daysNote: string;
}

/** The card's table of chosen accounts, each figure as the amount owed; null without a valid lead. */
export function selectedAccounts(paper: Pick<TradePaper, 'tbLead' | 'kind' | 'scope' | 'source'>): SelectedAccounts | null {
  const lead = selectedLead(paper);
  if (lead === null) return null;
  const sign = signCents(lead.sign);
  const shown = (text: string | undefined) => {
    const cents = exactCents(text);
    return cents === null ? (text === undefined || text.trim() === '' ? '—' : text) : formatAmount(centsText(cents * sign), 'display');
  };
  const total = (column: 'current' | 'prior') => {
    const amount = leadAmount(paper, column);
    return amount === null ? '—' : formatAmount(amount, 'display');
  };
  const currency = displayCurrency(paper);
  const who = party(paper.kind);
  return {
    intro: `This is the ${who} total taken from the trial balance.${currency === null ? ' No currency was named for these amounts.' : ` Amounts in ${currency}.`}`,
    thisYearHeading: currency === null ? 'This year' : `This year · ${currency}`,
    rows: lead.accounts.map((code) => {
      const line = lead.source.lines.find((l) => l.accountCode === code)!;
      return { code, name: line.accountName, thisYear: shown(line.current), lastYear: shown(line.prior), remove: `Remove ${code}` };
    }),
    foot: { label: paper.kind === 'debtors' ? 'Customer total' : 'Supplier total', thisYear: total('current'), lastYear: total('prior') },
    sentence: trialBalanceSentence(paper),
    daysNote: `Days on this paper use the ${who} total above.`,
  };
}

export interface LeadChange {
  paper: TradePaper;
  /** Why the chosen accounts were refused; the stored lead is then unchanged. */
  message?: string;
}

const sameJson = (a: unknown, b: unknown): boolean => canonicalText(a, 'codeUnits') === canonicalText(b, 'codeUnits');

/**
 * The paper after the card's source or chosen accounts change: the draft
 * kept, the chosen accounts checked, and on a change of the lead the lead
 * procedures reopened, the earlier lead kept in the history and the scope's
 * empty texts filled in.
 */
export function setTrialBalanceLead(
  paper: TradePaper,
  source: TrialBalanceLeadSource | null,
  accounts: readonly string[],
  now: string = new Date().toISOString(),
): LeadChange {
  const previous = paper.tbLead;
  const withLead = (next: TrialBalanceLead | undefined, base: TradePaper): TradePaper => {
    if (sameJson(next, previous)) return base;
    const out: TradePaper = { ...base, lead: { ...base.lead }, scope: { ...base.scope, confirmed: false } };
    for (const key of leadKeys) if (out.lead[key].status === 'completed') out.lead[key] = { ...out.lead[key], status: 'in_progress' };
    if (previous !== undefined) out.tbHistory = [...(base.tbHistory ?? []), { at: now, previous }];
    if (next === undefined) delete out.tbLead;
    else {
      out.tbLead = next;
      if (out.scope.description === '') out.scope.description = `Selected TB controls: ${next.accounts.join(', ')}`;
      if (out.scope.evidence === '') out.scope.evidence = `${next.source.name}; source ${next.source.fingerprint}`;
    }
    return out;
  };
  if (source === null) {
    const cleared = { ...paper };
    delete cleared.tbDraft;
    return { paper: withLead(undefined, cleared) };
  }
  const sign = amountOwedSign(paper.kind);
  const draft = { source, accounts: [...accounts], sign, signChosen: accounts.length > 0 };
  const drafted = sameJson(draft, paper.tbDraft) ? paper : { ...paper, tbDraft: draft };
  if (accounts.length === 0) return { paper: previous === undefined ? drafted : withLead(undefined, drafted) };

  const lineProblem = checkTrialBalanceLines(source.lines);
  if (lineProblem !== null) return { paper: drafted, message: lineProblem };
  if (!isClosingReading(source, paper.yearEnd)) return { paper: drafted, message: closingRefusal };
  const offenders: string[] = [];
  for (const code of accounts) {
    const line = source.lines.find((l) => l.accountCode === code);
    if (line === undefined) offenders.push(`${code} is not in this trial balance.`);
    else if (!isExactCent(line.current)) offenders.push(`${inexactAmountText(line)} It cannot be selected.`);
  }
  if (offenders.length > 0) return { paper: drafted, message: offenders.join(' ') };
  const lead: TrialBalanceLead = { source, accounts: [...accounts], sign };
  if (!isValidLead(lead)) return { paper: drafted, message: leadRefusal };
  return { paper: withLead(lead, drafted) };
}

// ---- Currency ----------------------------------------------------------------------------

/** A currency code: exactly three capital letters A to Z. */
export const isCurrencyCode = (v: unknown): v is string => typeof v === 'string' && /^[A-Z]{3}$/.test(v);

/** The paper's currency: the scope's, trimmed and upper-cased, when that is a code; else null. */
export function paperCurrency(paper: Pick<TradePaper, 'scope'>): string | null {
  const code = paper.scope.currency.trim().toUpperCase();
  return isCurrencyCode(code) ? code : null;
}

/** The one currency of the records, else the report's, else the paper's, provided no two of them differ; null otherwise. */
export function currencyOfRecords(records: readonly AgeingRecord[], reportCurrency: unknown, paperCurrencyCode: unknown): string | null {
  const own = [...new Set(records.map((r) => r.currency).filter(isCurrencyCode))];
  if (own.length > 1) return null;
  const present = [own[0], reportCurrency, paperCurrencyCode].filter(isCurrencyCode);
  if (new Set(present).size > 1) return null;
  return present[0] ?? null;
}

/** Whether the report names a currency and a record carries another. */
export function reportCurrencyConflicts(report: AgeingReport): boolean {
  const own = report.currency;
  return isCurrencyCode(own) && report.records.some((r) => isCurrencyCode(r.currency) && r.currency !== own);
}

/** Whether the paper has a currency and a source, and the report and every record that names one agree to it. */
export function currencyAgrees(paper: Pick<TradePaper, 'scope' | 'source'>): boolean {
  const code = paperCurrency(paper);
  if (code === null || paper.source === null) return false;
  const report = paper.source.report;
  if (isCurrencyCode(report.currency) && report.currency !== code) return false;
  return report.records.every((r) => !isCurrencyCode(r.currency) || r.currency === code);
}

/** The currency shown: the paper's, else the report's when it is a code. */
export function displayCurrency(paper: Pick<TradePaper, 'scope' | 'source'>): string | null {
  const report = paper.source?.report.currency;
  return paperCurrency(paper) ?? (isCurrencyCode(report) ? report : null);
}

// ---- Testing amounts -----------------------------------------------------------------------

/** The settlement amount plus every further amount entered; null when one of them is not an amount. */
export function settledAmount(work: Pick<PartyWork, 'settlement'>): bigint | null {
  let total = exactCents(work.settlement.amount);
  if (total === null) return null;
  for (const more of work.settlement.more as unknown[]) {
    const amount = isObject(more) ? more.amount : null;
    if (typeof amount === 'string' && amount.trim() === '') continue;
    const cents = exactCents(amount);
    if (cents === null) return null;
    total += cents;
  }
  return total;
}

const signedTotal = (party: { total?: unknown }, sign: string): bigint | null => {
  const total = exactCents(party.total);
  return total === null || (sign !== '1' && sign !== '-1') ? null : total * signCents(sign);
};

/** What is still open on a party after its settlements; null when the settled amount is missing or negative, or the total or sign is missing. */
export function stillOpen(party: { total?: unknown }, work: Pick<PartyWork, 'settlement'>, sign: string): bigint | null {
  const settled = settledAmount(work);
  const total = signedTotal(party, sign);
  if (settled === null || settled < 0n || total === null) return null;
  return total - settled;
}

/** The settled share of a party's balance as a percentage to hundredths, trailing zeros dropped; null unless the signed total is above zero. */
export function settledShare(party: { total?: unknown }, work: Pick<PartyWork, 'settlement'>, sign: string): string | null {
  const settled = settledAmount(work);
  const total = signedTotal(party, sign);
  if (settled === null || total === null || total <= 0n) return null;
  return hundredthsText((settled * 10000n) / total);
}

/** The party's total less the statement balance and its reconciling amount; null when any is not an amount. */
export function statementDifference(party: { total?: unknown }, work: Pick<PartyWork, 'statement'>): bigint | null {
  const total = exactCents(party.total);
  const balance = exactCents(work.statement.balance);
  const reconciling = exactCents(work.statement.reconciling);
  return total === null || balance === null || reconciling === null ? null : total - balance - reconciling;
}
