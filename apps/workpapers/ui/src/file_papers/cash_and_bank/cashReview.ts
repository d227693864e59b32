// What the cash and bank paper works out from its document: each account's
// movement, statement amount in rand, reconciliation difference and
// translation; the lead total; and the review points that hold sign-off
// until each is dealt with. Amounts are exact: rates and foreign amounts are
// multiplied as decimals, money runs on whole cents, a blank is never zero.

import { centsText } from '../../paper/amounts';
import { compareDecimals, parseDecimal, productToCents } from '@ledvik/ui-shared/decimal';
import { accountLabel, accountMatch, shortCode } from '../shared/accounts';
import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import { cents, investigate, movement, percentText, thresholdsValid } from '../shared/movement';
import { listInSentence, mergeGroups, blockersOf, openItemCounts, procedurePoint, type ReviewGroup } from '../shared/reviewPoints';
import {
  confirmationProcedureId,
  transactionProcedures,
  workProgramme,
  type CashAccount,
  type CashPaper,
  type CashReconcilingItem,
  type CashSampleItem,
  type TransactionArea,
} from './cashPaper';

export interface MeasuredAccount {
  id: string;
  movement: string | null;
  percentText: string | null;
  investigate: boolean;
  incomplete: boolean;
  statementRand: string | null;
  reconDifference: string | null;
  translated: string | null;
  ratesDiffer: boolean;
}

export interface LeadTotals {
  sectionCurrent: string | null;
  sectionPrior: string | null;
  sectionMovement: string | null;
  sectionPercentText: string | null;
  sectionInvestigate: boolean;
}

export interface CashReview {
  accounts: MeasuredAccount[];
  lead: LeadTotals;
  groups: ReviewGroup[];
  blockers: string[];
}

const blank = (text: string | null | undefined): boolean => (text ?? '').trim() === '';

/** A decimal text after trimming, or null for anything else. */
const decimalOf = (text: string | null | undefined) => (text === null || text === undefined ? null : parseDecimal(text.trim()));

/** The cents of a money text; null when it is blank or does not read (a blank amount is not zero). */
export function moneyCents(text: string | null | undefined): bigint | null {
  if (blank(text)) return null;
  return cents(text!);
}

/** Two rates are the same rate when their values are equal at the larger scale (17.85 and 17.8500). */
export function sameRate(a: string, b: string): boolean {
  const x = decimalOf(a);
  const y = decimalOf(b);
  return x !== null && y !== null && compareDecimals(x, y) === 0;
}

/** The product of two decimal texts to cents, halves away from zero, as a money text; null when either does not read. */
export function productMoney(a: string | null, b: string | null): string | null {
  const x = decimalOf(a);
  const y = decimalOf(b);
  if (x === null || y === null) return null;
  return centsText(productToCents(x, y).units);
}

/** Current minus (statement plus deposits in transit minus outstanding cheques), in cents; null when an amount does not read. */
export function reconciledDifference(
  current: string | null,
  statement: string | null,
  items: readonly Pick<CashReconcilingItem, 'kind' | 'amount'>[],
): bigint | null {
  const now = moneyCents(current);
  const stated = moneyCents(statement);
  if (now === null || stated === null) return null;
  let adjusted = stated;
  for (const item of items) {
    const amount = moneyCents(item.amount);
    if (amount === null) return null;
    adjusted += item.kind === 'deposit' ? amount : -amount;
  }
  return now - adjusted;
}

/** The account's reconciling items of a kind this paper knows. */
export function itemsOf(paper: Pick<CashPaper, 'reconciling'>, accountId: string): CashReconcilingItem[] {
  return paper.reconciling.filter((item) => item.accountId === accountId && (item.kind === 'deposit' || item.kind === 'cheque'));
}

export function measureAccount(paper: CashPaper, account: CashAccount, performanceMateriality: string): MeasuredAccount {
  const fx = account.kind === 'fx';
  const translated = fx && !blank(account.foreignAmount) && !blank(account.rateUsed) ? productMoney(account.foreignAmount, account.rateUsed) : null;
  const statementRand = fx ? translated : account.statementRand;
  let reconDifference: string | null = null;
  if (account.current !== null && statementRand !== null) {
    const items = itemsOf(paper, account.id);
    const plain = reconciledDifference(account.current, statementRand, []);
    const reconciled = items.length === 0 ? plain : (reconciledDifference(account.current, statementRand, items) ?? plain);
    reconDifference = reconciled === null ? null : centsText(reconciled);
  }
  const ratesDiffer = fx && !blank(account.rateUsed) && !blank(account.narrativeRate) && !sameRate(account.rateUsed!, account.narrativeRate!);
  return {
    id: account.id,
    movement: movement(account.current, account.prior),
    percentText: percentText(account.current, account.prior),
    investigate: investigate(account.current, account.prior, performanceMateriality, paper.thresholds),
    incomplete: account.current === null || account.prior === null,
    statementRand,
    reconDifference,
    translated,
    ratesDiffer,
  };
}

function sumFigures(figures: readonly (string | null)[]): string | null {
  let total = 0n;
  for (const figure of figures) {
    const value = moneyCents(figure);
    if (value === null) return null;
    total += value;
  }
  return centsText(total);
}

export function leadTotals(paper: CashPaper, performanceMateriality: string): LeadTotals {
  const sectionCurrent = sumFigures(paper.accounts.map((a) => a.current));
  const sectionPrior = sumFigures(paper.accounts.map((a) => a.prior));
  return {
    sectionCurrent,
    sectionPrior,
    sectionMovement: movement(sectionCurrent, sectionPrior),
    sectionPercentText: percentText(sectionCurrent, sectionPrior),
    sectionInvestigate: investigate(sectionCurrent, sectionPrior, performanceMateriality, paper.thresholds),
  };
}

/** Material: labelled "material" by the Planner; without a label, more than performance materiality (strictly, by size). */
export function isMaterialItem(item: Pick<CashSampleItem, 'selectionMethod' | 'amount'>, performanceMateriality: string): boolean {
  if (!blank(item.selectionMethod)) return item.selectionMethod === 'material';
  return overPerformance(item.amount, performanceMateriality);
}

/** The amount test alone: |amount| above |performance materiality|. */
export function overPerformance(amount: string, performanceMateriality: string): boolean {
  const a = moneyCents(amount);
  const pm = moneyCents(performanceMateriality);
  if (a === null || pm === null) return false;
  const abs = (n: bigint) => (n < 0n ? -n : n);
  return abs(a) > abs(pm);
}

/** The numbers of the procedures of the area not ticked on the item. */
export function openProcedures(area: TransactionArea, ticks: readonly string[]): string[] {
  return transactionProcedures.filter((p) => p.area === area && !ticks.includes(p.id)).map((p) => p.number);
}

/** Two wordings differ when, trimmed, lower-cased and with white space runs made one space, they are not equal. */
export function wordingsDiffer(a: string, b: string): boolean {
  const fold = (text: string) => text.trim().toLowerCase().replace(/\s+/g, ' ');
  return fold(a) !== fold(b);
}

const nonZeroDifference = (current: string | null, other: string): boolean => {
  const now = moneyCents(current);
  const then = moneyCents(other);
  return now !== null && then !== null && now !== then;
};

function signOffGroup(paper: CashPaper): string[] {
  const items: string[] = [];
  if (paper.accounts.length === 0) items.push('Import the cash and bank accounts before sign-off.');
  if (blank(paper.preparerName)) items.push("Enter the preparer's name before sign-off.");
  if (!thresholdsValid(paper.thresholds)) items.push('Set both thresholds to a whole percent from 1 to 100.');
  const seen = new Set<string>();
  for (const account of paper.accounts) {
    if (seen.has(account.code)) items.push(`Account ${shortCode(account.code)} is on the lead more than once.`);
    seen.add(account.code);
  }
  return items;
}

function leadGroup(paper: CashPaper, measured: MeasuredAccount[], lead: LeadTotals): string[] {
  if (paper.accounts.length === 0) return ['Choose the cash and bank accounts this paper tests.'];
  const items: string[] = [];
  const totalIncomplete = lead.sectionCurrent === null || lead.sectionPrior === null;
  if ((totalIncomplete || lead.sectionInvestigate) && blank(paper.sectionExplanation)) {
    items.push('The cash and cash equivalents total needs an explanation.');
  }
  paper.accounts.forEach((account, i) => {
    const m = measured[i]!;
    if ((m.incomplete || m.investigate) && blank(account.leadExplanation)) {
      items.push(`${accountLabel(account.code, account.name)} needs an explanation.`);
    }
  });
  return items;
}

function reconGroup(paper: CashPaper, measured: MeasuredAccount[]): string[] {
  const items: string[] = [];
  paper.accounts.forEach((account, i) => {
    const m = measured[i]!;
    if (m.statementRand === null) items.push(`${account.name} has no bank statement or cash count in rand.`);
    else if (m.reconDifference !== '0' && blank(account.reconExplanation)) {
      items.push(`${account.name} does not agree to the statement. Explain the difference.`);
    }
  });
  return items;
}

function confirmGroup(paper: CashPaper): string[] {
  const items: string[] = [];
  for (const account of paper.accounts) {
    if (account.kind === 'cash') {
      const count = paper.cashCounts.find((c) => c.accountId === account.id);
      if (!count || blank(count.countDate) || blank(count.amount) || blank(count.evidence)) {
        items.push(`${account.name} needs a cash count: the date, the amount counted, and the evidence.`);
      }
      if (count && nonZeroDifference(account.current, count.amount) && blank(count.differenceExplanation)) {
        items.push(`${account.name}: the cash count differs from the trial balance. Explain the difference.`);
      }
    } else {
      const c = paper.confirmations.find((x) => x.accountId === account.id);
      const complete =
        c !== undefined &&
        !blank(c.bankName) &&
        !blank(c.sentDate) &&
        !blank(c.receivedDate) &&
        !blank(c.confirmedBalance) &&
        !blank(c.evidence) &&
        c.facilitiesConfirmed !== 'unset' &&
        c.securitiesConfirmed !== 'unset';
      if (!complete) {
        items.push(
          `${account.name} needs a bank confirmation: bank, date sent, date received, confirmed balance, facilities, securities, and the evidence.`,
        );
      }
      if (c && nonZeroDifference(account.current, c.confirmedBalance) && blank(c.differenceExplanation)) {
        items.push(`${account.name}: the confirmed balance differs from the trial balance. Explain the difference.`);
      }
    }
  }
  return items;
}

function sampleItems(kind: 'receipt' | 'payment', full: CashSampleItem[], mus: CashSampleItem[], pm: string): string[] {
  const area: TransactionArea = kind === 'receipt' ? 'receipts' : 'payments';
  const items: string[] = [];
  const point = (item: CashSampleItem, monetaryUnit: boolean) => {
    const open = openProcedures(area, item.ticks);
    if (open.length === 0) return;
    const ref = blank(item.reference) ? item.id : item.reference;
    const tail = `procedure ${open.join(', ')} ${open.length === 1 ? 'is' : 'are'} not ticked.`;
    if (monetaryUnit) items.push(`${ref} in the monetary unit sample: ${tail}`);
    else if (isMaterialItem(item, pm)) items.push(`${ref} is a material ${kind}: ${tail}`);
    else items.push(`${ref} (${kind}): ${tail}`);
  };
  for (const item of full) point(item, false);
  for (const item of mus) point(item, true);
  return items;
}

function cutoffGroup(paper: CashPaper): string[] {
  if (paper.cutoffMode === 'unset') return ['Record the cut-off sample, or record that none was identified and why.'];
  if (paper.cutoffMode === 'none') {
    const needs: string[] = [];
    if (blank(paper.cutoffReason)) needs.push('a reason');
    if (blank(paper.cutoffEvidence)) needs.push('an evidence reference');
    return needs.length === 0 ? [] : [`Cut-off recorded as none identified needs ${listInSentence(needs)}.`];
  }
  if (paper.cutoff.length === 0) return ['The cut-off sample has no items. Add them, or record that none were identified.'];
  const items: string[] = [];
  for (const item of paper.cutoff) {
    const needs: string[] = [];
    if (blank(item.date)) needs.push('a date');
    if (blank(item.description)) needs.push('a description');
    if (blank(item.amount)) needs.push('an amount');
    if (openProcedures('cutoff', item.ticks).length > 0) needs.push('its procedure ticked');
    if (needs.length > 0) items.push(`Cut-off item ${blank(item.reference) ? item.id : item.reference} needs ${listInSentence(needs)}.`);
  }
  return items;
}

/** Whether the tie found postings for the account: a matching account that was found and has lines. */
export function tiePostings(tie: FilePaperLedgerTie | null, code: string) {
  if (!tie) return null;
  const match = tie.accounts.find((a) => accountMatch(code, a.accountCode));
  return match && match.found && match.lines.length > 0 ? match : null;
}

function fxGroup(paper: CashPaper, measured: MeasuredAccount[], tie: FilePaperLedgerTie | null): string[] {
  const items: string[] = [];
  const fx = paper.accounts.map((account, i) => ({ account, m: measured[i]! })).filter(({ account }) => account.kind === 'fx');
  if (fx.length > 0 && tie) {
    if (tie.source === 'missing') {
      items.push(blank(tie.notice) ? 'The cleaned general ledger was not read. Underlying foreign-currency postings cannot be shown.' : tie.notice);
    } else if (tie.source === 'cleaned-gl') {
      for (const { account } of fx) {
        if (tiePostings(tie, account.code) === null) {
          items.push(
            `The cleaned general ledger has no postings for ${accountLabel(account.code, account.name)}. Run Ledger Tidy on that account, or record why this foreign-currency account has no movement.`,
          );
        }
      }
    }
  }
  for (const { account, m } of fx) {
    if (blank(account.foreignAmount) || blank(account.rateUsed)) {
      items.push(`${account.name} needs the foreign amount and the rate used in the calculation.`);
    }
    if (blank(account.narrativeRate)) items.push(`${account.name} needs the rate stated in the evidence.`);
    if (m.ratesDiffer && blank(account.fxExplanation)) {
      items.push(`${account.name}: the rate in the evidence differs from the rate used. Sign-off stays blocked until that difference is resolved.`);
    }
    if (m.translated !== null && account.current !== null && m.reconDifference !== null && m.reconDifference !== '0' && blank(account.fxExplanation)) {
      items.push(`${account.name}: the translated balance differs from the trial balance. Explain the difference.`);
    }
  }
  return items;
}

function facilitiesGroup(paper: CashPaper): string[] {
  if (paper.facilitiesMode === 'unset') return ['Record the facilities and securities, or record that there are none, with the evidence.'];
  if (paper.facilitiesMode === 'none') {
    return blank(paper.facilitiesEvidence) ? ['Recording that there are no facilities needs the evidence for that answer.'] : [];
  }
  if (paper.facilities.length === 0) return ['Add each facility, or record that there are none.'];
  const items: string[] = [];
  for (const f of paper.facilities) {
    const name = blank(f.facility) ? 'A facility' : f.facility.trim();
    if ([f.facility, f.limit, f.rate, f.securityPledged, f.covenants].some(blank)) {
      items.push('Each facility needs its name, limit, rate, security pledged and covenants.');
    }
    if (blank(f.afsSecurity) || blank(f.afsCovenants)) items.push(`${name} needs the security and the covenants as they appear in the financial statements.`);
    if (f.compliant === 'unset') items.push(`${name} needs a yes or no on compliance. The paper does not answer this.`);
    if (blank(f.complianceEvidence)) items.push(`${name} needs the evidence for the compliance answer. The paper does not answer this.`);
    if (blank(f.differenceExplanation)) {
      if (wordingsDiffer(f.covenants, f.afsCovenants)) {
        items.push(`${name}: the covenants in the facility letter differ from the financial statements. Explain the difference before sign-off.`);
      }
      if (wordingsDiffer(f.securityPledged, f.afsSecurity)) {
        items.push(`${name}: the security in the facility letter differs from the financial statements. Explain the difference before sign-off.`);
      }
    }
  }
  return items;
}

export const confirmationRequiredText = 'Bank confirmations are required. Not applicable is not an answer for the confirmation procedure.';

function proceduresGroup(paper: CashPaper): string[] {
  const items: string[] = [];
  for (const procedure of workProgramme) {
    const answer = paper.procedures.find((p) => p.id === procedure.id);
    if (procedure.id === confirmationProcedureId && answer?.status === 'not-applicable') {
      items.push(confirmationRequiredText);
      continue;
    }
    const point = procedurePoint({ isa: procedure.isa, text: procedure.text, ...answer });
    if (point !== null) items.push(point);
  }
  return items;
}

function conclusionGroup(paper: CashPaper): string[] {
  const items: string[] = [];
  if (paper.conclusion === 'unset') items.push('Record whether cash and cash equivalents are fairly stated. The paper does not decide this.');
  if (blank(paper.conclusionBasis)) items.push('Record the basis for the cash and bank conclusion.');
  return items;
}

/** The paper measured and reviewed; `tie` is null while the ledger tie is still being read. */
export function reviewCashPaper(paper: CashPaper, performanceMateriality: string, tie: FilePaperLedgerTie | null): CashReview {
  const accounts = paper.accounts.map((account) => measureAccount(paper, account, performanceMateriality));
  const lead = leadTotals(paper, performanceMateriality);
  const groups = mergeGroups([
    { id: 'sign-off', heading: 'Sign-off', items: signOffGroup(paper) },
    { id: 'lead', heading: 'Lead', items: leadGroup(paper, accounts, lead) },
    { id: 'recon', heading: 'Bank reconciliation', items: reconGroup(paper, accounts) },
    { id: 'confirm', heading: 'Confirmations', items: confirmGroup(paper) },
    { id: 'receipts', heading: 'Receipts', items: [
      ...(blank(paper.populationEvidence) ? ['Record the cash book the receipts and payments were selected from.'] : []),
      ...sampleItems('receipt', paper.receipts, paper.musReceipts, performanceMateriality),
    ] },
    { id: 'payments', heading: 'Payments', items: sampleItems('payment', paper.payments, paper.musPayments, performanceMateriality) },
    { id: 'cutoff', heading: 'Cut-off', items: cutoffGroup(paper) },
    { id: 'fx', heading: 'Foreign currency', items: fxGroup(paper, accounts, tie) },
    { id: 'facilities', heading: 'Facilities and securities', items: facilitiesGroup(paper) },
    { id: 'procedures', heading: 'Procedures', items: proceduresGroup(paper) },
    { id: 'conclusion', heading: 'Conclusion', items: conclusionGroup(paper) },
  ]);
  return { accounts, lead, groups, blockers: blockersOf(groups) };
}

export const cashStages = ['lead', 'recon', 'confirm', 'receipts', 'payments', 'cutoff', 'fx', 'facilities', 'procedures', 'conclusion'] as const;
export type CashStage = (typeof cashStages)[number];

/** Each step's open items; without accounts the reconciliation, confirmation and foreign-currency steps are not counted. */
export function cashStepCounts(paper: CashPaper, review: CashReview): Partial<Record<CashStage, number>> {
  const counts = openItemCounts(review.groups, cashStages, 'conclusion', { 'sign-off': 'conclusion' }) as Partial<Record<CashStage, number>>;
  if (paper.accounts.length === 0) {
    delete counts.recon;
    delete counts.confirm;
    delete counts.fx;
    counts.lead = Math.max(1, counts.lead ?? 0);
  }
  return counts;
}

