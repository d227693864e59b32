// The home screen's rules that hold no state: the folder check, the one way
// every failure is worded, the tool tiles and their availability, the
// add-client form's checks and the sizes of the deletion preview.

import { amountValue } from '@ledvik/ui-shared/decimal/amount';
import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import type { EngagementListReply, EngagementSummary, ToolAvailability } from '../records';
import type { SetupCommandTableName } from '../generated/commandTable';
import { displayDate } from '@ledvik/ui-shared/display';

// ---- The Ledvik folder --------------------------------------------------------------

export const noFolderMessage = 'No folder has been chosen, so a client cannot be added.';

/** Why a papers root cannot store clients, or null when it can. */
export function folderProblem(path: string | undefined | null): string | null {
  const trimmed = (path ?? '').trim();
  if (trimmed === '') return noFolderMessage;
  const bare = trimmed.replace(/[\\/]+$/, '');
  if (bare === '' || /^[A-Za-z]:$/.test(bare)) {
    return `The folder is ${trimmed}, which is a drive and cannot store a client. Choose a folder you can write.`;
  }
  return null;
}

// ---- Failures -------------------------------------------------------------------------

export const unfinishedMessage = 'That step did not finish. Try it again.';

/** The sentence shown for a failed call: its own text, unless that text is no sentence. */
export function friendlyError(error: unknown): string {
  const raw = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
  const text = raw.trim();
  if (['', 'undefined', 'null', 'Unknown', '[object Object]'].includes(text)) return unfinishedMessage;
  if (text.startsWith('{') || text.startsWith('[')) return unfinishedMessage;
  if (/^\s*at\s+\S/.test(raw)) return unfinishedMessage;
  return text;
}

// ---- Engagements -------------------------------------------------------------------------

export const engagementLabel = (e: EngagementSummary) => `${e.clientName} · ${displayDate(e.yearEnd)}`;

export function isListed(status: EngagementListReply | null, clientName: string, yearEnd: string): boolean {
  return !!status?.engagements.some((e) => e.clientName === clientName && e.yearEnd === yearEnd);
}

// ---- Tools ----------------------------------------------------------------------------------

export type LaunchCommand = Extract<SetupCommandTableName, `launch_${string}`>;

export const toolStages = [
  { id: 'opening', label: 'Check the starting point' },
  { id: 'ledger', label: 'Prepare the ledger' },
  { id: 'sample', label: 'Select the audit items' },
  { id: 'papers', label: 'Complete the statement papers' },
  { id: 'journals', label: 'Select the journals' },
  { id: 'records', label: 'Document the journal work' },
  { id: 'finish', label: 'Finish the file' },
] as const;

export type StageId = (typeof toolStages)[number]['id'];

export interface ToolTile {
  command: LaunchCommand;
  stage: StageId;
  name: string;
  description: string;
}

const groupLoan = 'Balance reconciliation, item selection, evidence and review.';

export const toolTiles: readonly ToolTile[] = [
  { command: 'launch_ledger_tidy', stage: 'ledger', name: 'Ledger Tidy', description: 'Turn a raw general ledger into the cleaned file the planner reads.' },
  { command: 'launch_gl_analyser', stage: 'ledger', name: 'GL Analyser', description: 'Look up a posting, see the other side, and see whether it was reversed.' },
  { command: 'launch_sample_planner', stage: 'sample', name: 'Sample Planner', description: 'Choose which ledger entries to test, and record why each one was chosen.' },
  { command: 'launch_journal_picker', stage: 'journals', name: 'Journal Picker', description: 'Material, year-end and unusual journals from a journal report.' },
  { command: 'launch_records_review_wp', stage: 'records', name: 'Records Review WP', description: 'Working papers over the account records.' },
  { command: 'launch_workpapers', stage: 'papers', name: 'Revenue WP', description: 'Occurrence testing of revenue against the sample and trial balance.' },
  { command: 'launch_other_income_wp', stage: 'papers', name: 'Other Income WP', description: 'Occurrence testing of other income against the sample and trial balance.' },
  { command: 'launch_investment_income_wp', stage: 'papers', name: 'Investment Income WP', description: 'Occurrence testing of investment income against the sample and trial balance.' },
  { command: 'launch_operating_gains_wp', stage: 'papers', name: 'Operating Gains WP', description: 'Occurrence testing of operating gains and losses against the sample and trial balance.' },
  { command: 'launch_finance_cost_wp', stage: 'papers', name: 'Finance Cost WP', description: 'Occurrence testing of finance costs against the sample and trial balance.' },
  { command: 'launch_cost_of_sales_wp', stage: 'papers', name: 'Cost of Sales WP', description: 'Testing of cost of sales against the sample and trial balance, with framework-specific costing procedures.' },
  { command: 'launch_operating_expenses_wp', stage: 'papers', name: 'Operating Expenses WP', description: 'Group selected expense accounts, review each selection and complete the shared working paper.' },
  { command: 'launch_ppe_wp', stage: 'papers', name: 'PPE WP', description: 'Additions, disposals and depreciation for property, plant and equipment, with the asset ledger procedures.' },
  { command: 'launch_loans_to_group_wp', stage: 'papers', name: 'Loans to Group Companies', description: groupLoan },
  { command: 'launch_loans_from_group_wp', stage: 'papers', name: 'Loans from Group Companies', description: groupLoan },
  { command: 'launch_financial_liabilities_wp', stage: 'papers', name: 'Financial Liabilities', description: groupLoan },
  { command: 'launch_other_financial_assets_wp', stage: 'papers', name: 'Other Financial Assets', description: groupLoan },
  { command: 'launch_prepayments_wp', stage: 'papers', name: 'Prepayments', description: groupLoan },
  { command: 'launch_trade_debtors_wp', stage: 'papers', name: 'Trade Debtors WP', description: 'Ageing, control reconciliation, balance selection, confirmations and subsequent receipts.' },
  { command: 'launch_trade_creditors_wp', stage: 'papers', name: 'Trade Creditors WP', description: 'Ageing, statements, subsequent payments and a separate unrecorded-liabilities search.' },
  { command: 'launch_analytical_review', stage: 'papers', name: 'Analytical Review WP', description: "Starting review for the audit plan, and the final review of whether the financial statements agree with the auditor's understanding." },
  { command: 'launch_cash_and_bank', stage: 'papers', name: 'Cash and Bank WP', description: 'Lead, bank reconciliation, confirmations, samples, cut-off, foreign currency, and facilities.' },
  { command: 'launch_capital_and_reserves', stage: 'papers', name: 'Capital and Reserves WP', description: 'Equity lead, share movements, retained income, the securities register, and the Companies Act checks.' },
  { command: 'launch_borrowings_and_loans', stage: 'papers', name: 'Borrowings and Loans WP', description: 'Loan register to the trial balance, auditor-controlled confirmations, terms, optional interest recalculation, and disclosure facts.' },
  { command: 'launch_disclosure_checklist', stage: 'finish', name: 'Disclosure Checklist WP', description: 'What the statements tell the reader, and the findings that follow.' },
];

/** Null when the tile's tool can be opened, else why not. */
export function tileUnavailableReason(availability: readonly ToolAvailability[], command: LaunchCommand): string | null {
  const entry = availability.find((a) => a.command === command);
  if (!entry) return 'Checking whether this tool is installed. The button stays off until that check finishes.';
  if (entry.available) return null;
  const reason = (entry.reason ?? '').trim();
  return reason !== ''
    ? reason
    : 'This tool is not installed beside the engagement setup. Install the audit tools, then open it from here.';
}

export function launchStatusText(tool: string, clientName: string): string {
  const tail = 'A window that was already open stays on the client it started with.';
  return clientName === '' ? `Opened ${tool}. ${tail}` : `Opened ${tool} on ${clientName}. ${tail}`;
}

export function holdUpText(tool: string): string {
  return (
    'Create the client once here and it pulls through to every tool in the suite — the planners, the working papers ' +
    `and the tidier all open on this client's paper. Open ${tool} without one and you redo the same details each time. ` +
    'You are not here to waste time.'
  );
}

// ---- The add-client form ---------------------------------------------------------------------

/** Whole cents of a valid amount, or null. */
function cents(typed: string): bigint | null {
  const value = amountValue(typed);
  if (value === '') return null;
  const [whole = '0', fraction = ''] = value.split('.');
  return BigInt(whole) * 100n + BigInt(fraction.padEnd(2, '0'));
}

/** The form's own checks before it asks for the engagement: the first failure, or null. */
export function materialityProblem(overall: string, performance: string, trivial: string): string | null {
  const o = cents(overall);
  const p = cents(performance);
  const t = cents(trivial);
  if (o === null || o <= 0n) return 'Overall materiality must be a valid amount greater than zero.';
  if (p === null || p <= 0n) return 'Performance materiality must be a valid amount greater than zero.';
  if (t === null) return 'Clearly trivial materiality must be a valid non-negative amount.';
  if (p > o) return 'Performance materiality cannot exceed overall materiality.';
  if (t > p) return 'The clearly-trivial threshold cannot exceed performance materiality.';
  return null;
}

/** What the command is sent for an amount: its plain digits when valid, else the trimmed text. */
export const amountArgument = (typed: string) => amountValue(typed) || typed.trim();

/** True when a real ISO date is not the last day of its month. */
export function isNotMonthEnd(iso: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return false;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return month >= 1 && month <= 12 && day >= 1 && day < last;
}

/** "15 June 2025". */
export function longDate(iso: string): string {
  const [year, month, day] = iso.split('-');
  return `${Number(day)} ${MONTH_NAMES[Number(month) - 1]} ${year}`;
}

// ---- The deletion preview ---------------------------------------------------------------------

/** "1023 B", "1.5 KB", "12 MB"; nothing for a negative or non-numeric size. */
export function sizeText(bytes: number): string {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes < 0) return '';
  if (bytes < 1024) return `${bytes} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

export const fileCountText = (count: number) => `${count} ${count === 1 ? 'file' : 'files'}`;
