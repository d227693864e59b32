// The words of a loan item's set-up page: the choices offered for the
// engine's draft fields, the opening help, the sentence of what the paper
// assumed, and how an amount reads on a payable or receivable paper.

import { addDays, parseIsoDate } from '@ledvik/ui-shared/loan-model';
import { displayDate } from '@ledvik/ui-shared/display';

import type { LedgerLine } from '../../shared/ledgerLines/LedgerLinesView';
import { isPayableKind, type BalanceItem, type BalancePaper, type LoanWork } from '../rules/document';
import { randAmount } from '../rules/items';
import type { LedgerLineRow } from '../rules/ledgerLines';
import { soleComparative, twoDecimals } from '../rules/loan';

type Options = readonly (readonly [string, string])[];

export const interestChoices: Options = [['', 'Choose'], ['no', 'Interest-free'], ['yes', 'Fixed rate'], ['prime', 'Prime-linked'], ['official', 'Official rate']];
export const marginDirections: Options = [['plus', 'Prime plus'], ['less', 'Prime less']];
export const accrualFrequencies: Options = [['daily', 'Daily'], ['monthly', 'Monthly'], ['annual', 'Annual']];
export const repaymentChoices: Options = [
  ['', 'Choose'], ['on-demand', 'On demand'], ['fixed-maturity', 'Fixed maturity'], ['fixed-instalment', 'Fixed instalment'], ['no-plan', 'No supported plan'],
];
export const paymentFrequencies: Options = [['monthly', 'Monthly'], ['quarterly', 'Quarterly'], ['semi-annual', 'Semi-annual'], ['annual', 'Annual']];
export const instalmentCompositions: Options = [['total-payment', 'Total payment'], ['capital-only', 'Capital only']];
export const classifications: Options = [
  ['', 'Choose'], ['group-company', 'Group company'], ['bank', 'Bank'], ['unrelated-company', 'Unrelated company'],
  ['other-third-party', 'Other third party'], ['other-related-party', 'Other related party'],
];
export const accrualBases: Options = [['actual/365', 'actual/365'], ['actual/366', 'actual/366'], ['actual/360', 'actual/360'], ['actual/actual', 'actual/actual']];
export const capitalisations: Options = [
  ['never', 'never'], ['monthly', 'monthly'], ['quarterly', 'quarterly'], ['semi-annual', 'semi-annual'], ['annual', 'annual'], ['at-maturity', 'at-maturity'],
];
export const capitalisationBoundaries: Options = [['', 'Choose'], ['loan-anniversary', 'Loan anniversary'], ['entity-year-end', 'Entity year end'], ['explicit-date', 'Explicit date']];

const labelOf = (options: Options, value: string): string => options.find(([v]) => v === value)?.[1] ?? value;

/** "dd/mm/yyyy" of a "YYYY-MM-DD" date; other text as it is. */
export const dayMonthYear = (date: string): string => (/^\d{4}-\d{2}-\d{2}$/.test(date) ? `${date.slice(8, 10)}/${date.slice(5, 7)}/${date.slice(0, 4)}` : date);

/** A trial-balance-signed amount as this page reads it: owed on the payable kinds; a credit on the others says so. */
export function pageAmount(paper: BalancePaper, cents: bigint): string {
  if (isPayableKind(paper.kind)) return randAmount(-cents);
  return cents < 0n ? `${randAmount(cents)}, a credit balance, not an asset` : randAmount(cents);
}

const dayBefore = (date: string): string | null => {
  try {
    return addDays(parseIsoDate(date), -1);
  } catch {
    return null;
  }
};

/** The help under the supported opening, and whether the prior-year figure can be taken over. */
export function openingHelp(paper: BalancePaper, item: BalanceItem, work: LoanWork): { text: string; offer: { balance: string; date: string } | null } {
  const prior = soleComparative(paper, item);
  const date = dayBefore(paper.periodStart);
  if (prior === null || date === null) return { text: 'Enter the supported opening principal and its date from the prior-year support.', offer: null };
  const balance = twoDecimals(prior < 0n ? -prior : prior);
  const amount = pageAmount(paper, prior);
  if (work.draft.verifiedBalance === balance && work.draft.verifiedDate === date) {
    const nil = prior === 0n ? ' It is nil, so the advance comes in as a dated principal movement from the ledger.' : '';
    return { text: `The opening is taken from the prior-year trial balance (${amount} at ${dayMonthYear(date)}).${nil} Confirm it against support.`, offer: null };
  }
  return { text: `The prior-year trial balance holds ${amount} on this account at ${dayMonthYear(date)}.`, offer: { balance, date } };
}

/** "Assumed from the paper: …" */
export function assumedText(work: LoanWork): string {
  const d = work.draft;
  const parts: string[] = [];
  if (d.classification !== '') parts.push(`the counterparty is a ${labelOf(classifications, d.classification).toLowerCase()}`);
  parts.push(d.capitalizationFrequency === 'never' ? 'interest is simple: it is not added to the balance' : `interest is added to the balance ${d.capitalizationFrequency}`);
  parts.push(`${d.accrualBasis}, accrued ${d.accrualFrequency}`);
  return `Assumed from the paper: ${parts.join(', ')}. Change any of these under \u201cAll terms\u201d if the agreement says otherwise.`;
}

/** The message shown where the repayment terms are blank. */
export const needsRepaymentText = (paper: BalancePaper): string =>
  paper.kind === 'financial-liabilities'
    ? 'Needs repayment terms. Say how this borrowing is repaid. The current and non-current split stays blank until you do.'
    : 'Needs repayment terms. The current and non-current split stays blank until you say how this loan is repaid.';

/** Whether the terms charge interest. */
export const chargesInterest = (work: LoanWork): boolean => work.draft.bearsInterest !== '' && work.draft.bearsInterest !== 'no';

/** The terms in one line, for the interest for the year. */
export function termsSummary(work: LoanWork): string {
  const d = work.draft;
  const rate =
    d.bearsInterest === 'yes' ? `${d.ratePercent}% a year`
      : d.bearsInterest === 'prime' ? `Prime ${d.primeMarginDirection === 'less' ? 'less' : 'plus'} ${d.ratePercent}`
        : d.bearsInterest === 'official' ? 'Official rate'
          : d.bearsInterest === 'no' ? 'No interest' : 'Rate as set up';
  const changes = work.rates.length > 0 ? ` with ${work.rates.length} rate changes` : '';
  return `${rate}${changes} \u00b7 ${d.accrualBasis} \u00b7 ${d.accrualFrequency} accrual \u00b7 opening ${d.verifiedDate !== '' ? displayDate(d.verifiedDate) : 'date not set'}`;
}

/** An item's ledger lines as the ledger lines view shows them: rand figures, blanks for nothing. */
export function viewLedgerLines(lines: readonly LedgerLineRow[]): LedgerLine[] {
  return lines.map((l) => ({
    id: `row-${l.row}`, date: l.date, reference: l.reference, description: l.description, debit: l.debit === 0n ? '' : randAmount(l.debit),
    credit: l.credit === 0n ? '' : randAmount(l.credit), balance: randAmount(l.balance), sourceType: '', unusual: false,
  }));
}
