// What the capital and reserves paper works out and what still stands
// between it and sign-off: the equity lead, share capital from par, the
// movements, the retained-income roll-forward, the holdings, the weekdays of a
// distribution, withholding, the public-interest score, and the review points
// in their nine groups. Exact on cents (BigInt); nothing is rounded except
// the par and withholding products, half away from zero. Pure functions.

import {
  decimalText,
  multiplyDecimals,
  parseDecimal,
  roundHalfAwayFromZero,
  type ExactDecimal,
} from '@ledvik/ui-shared/decimal';
import { calendarDay } from '@ledvik/ui-shared/dates';
import { centsText } from '../../paper/amounts';
import { accountLabel, accountMatch } from '../shared/accounts';
import { percentEntry, refusedBy, unreadBy } from '../../shared/entry/entryChecks';
import { withRefusedTexts, type RefusedTexts } from '../shared/refusedEntries';
import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import { investigate, percentText, thresholdsValid } from '../shared/movement';
import { blockersOf, mergeGroups, procedurePoint, type ReviewGroup } from '../shared/reviewPoints';
import { capitalProgramme, type CapitalPaper, type CommitteeYear, type DividendRow, type LeadLineId } from './document';

// ---- Readable values ----------------------------------------------------------

const amountShape = /^-?\d+(?:\.\d{1,2})?$/;
const countShape = /^\d+$/;

/** The cents of an amount of at most two decimals, or null when blank or unreadable (a blank is not zero). */
export function amountOf(text: string): bigint | null {
  const t = text.trim();
  if (!amountShape.test(t)) return null;
  const d = parseDecimal(t)!;
  return d.scale === 2 ? d.units : d.scale === 1 ? d.units * 10n : d.units * 100n;
}

export const isAmount = (text: string): boolean => amountOf(text) !== null;

/** A whole-number share count, or null. */
export function countOf(text: string): bigint | null {
  const t = text.trim();
  return countShape.test(t) ? BigInt(t) : null;
}

/** The par value: decimal text of any scale, or null. */
export function parOf(text: string): ExactDecimal | null {
  return parseDecimal(text.trim());
}

const positive = (text: string): boolean => (amountOf(text) ?? 0n) > 0n;
const blank = (text: string | null | undefined): boolean => (text ?? '').trim() === '';

export const unreadAmount = unreadBy(amountOf);
export const unreadCount = unreadBy(countOf);
const unreadPar = unreadBy(parOf);
const cents = (n: bigint | null): string | null => (n === null ? null : centsText(n));

/** A product rounded to cents, half away from zero. */
function productCents(a: ExactDecimal, b: ExactDecimal): bigint {
  return roundHalfAwayFromZero(multiplyDecimals(a, b), 2).units;
}

// ---- The lead -----------------------------------------------------------------

export interface LeadLine {
  id: LeadLineId;
  name: string;
  current: string | null; // cents text, null when not readable
  prior: string | null;
  movement: string | null;
  percent: string; // "n/a" without a figure or a prior to divide by
  investigate: boolean;
  /** Whether the current or the prior figure is absent because an entry it is worked from does not read. */
  unread: { current: boolean; prior: boolean };
}

const leadNames: Record<LeadLineId, string> = {
  'share-capital': 'Share capital',
  'share-premium': 'Share premium',
  'other-reserves': 'Other reserves',
  'retained-income': 'Retained income',
  'total-equity': 'Total equity',
};

function sumKnown(values: readonly (bigint | null)[]): bigint | null {
  let total = 0n;
  for (const v of values) {
    if (v === null) return null;
    total += v;
  }
  return total;
}

export function leadLines(paper: CapitalPaper, performanceMateriality: string): LeadLine[] {
  const components: [LeadLineId, string, string][] = [
    ['share-capital', paper.shareCapitalCurrent, paper.shareCapitalPrior],
    ['share-premium', paper.sharePremiumCurrent, paper.sharePremiumPrior],
    ['other-reserves', paper.otherReservesCurrent, paper.otherReservesPrior],
    ['retained-income', paper.retainedClosing, paper.retainedPrior],
  ];
  const figures: [LeadLineId, bigint | null, bigint | null, LeadLine['unread']][] = components.map(([id, now, then]) => [
    id,
    amountOf(now),
    amountOf(then),
    { current: unreadAmount(now), prior: unreadAmount(then) },
  ]);
  figures.push([
    'total-equity',
    sumKnown(figures.map((f) => f[1])),
    sumKnown(figures.map((f) => f[2])),
    { current: figures.some((f) => f[3].current), prior: figures.some((f) => f[3].prior) },
  ]);
  return figures.map(([id, now, then, unread]) => {
    const current = cents(now);
    const prior = cents(then);
    return {
      id,
      name: leadNames[id],
      current,
      prior,
      movement: now === null || then === null ? null : centsText(now - then),
      percent: percentText(current, prior) ?? 'n/a',
      investigate: investigate(current, prior, performanceMateriality, paper.thresholds),
      unread,
    };
  });
}

// ---- Derived figures ----------------------------------------------------------

/** Mondays to Fridays after the first date up to and including the second; null for an unreal date or a second before the first. */
export function weekdaysBetween(from: string, to: string): number | null {
  const a = calendarDay(from.trim());
  const b = calendarDay(to.trim());
  if (a === null || b === null) return null;
  const start = Date.UTC(a.year, a.month - 1, a.day) / 86400000;
  const end = Date.UTC(b.year, b.month - 1, b.day) / 86400000;
  if (end < start) return null;
  const span = end - start;
  const startDay = new Date(start * 86400000).getUTCDay(); // 0 is Sunday
  let count = Math.floor(span / 7) * 5;
  for (let k = 1; k <= span % 7; k += 1) {
    const day = (startDay + k) % 7;
    if (day !== 0 && day !== 6) count += 1;
  }
  return count;
}

/** The withholding shown for a dividend row (cents text with two decimals), or null when it is not computed. */
export function withholdingOf(row: DividendRow): string | null {
  if (row.inSpecie === 'yes') return null;
  const cash = amountOf(row.cashDividend);
  if (cash === null) return null;
  const amount: ExactDecimal = { units: cash, scale: 2 };
  let rate: ExactDecimal | null;
  switch (row.exemptionOrTreaty) {
    case 'exempt':
      return '0.00';
    case 'none':
      rate = { units: 20n, scale: 0 };
      break;
    case 'treaty':
      rate = parseDecimal(row.treatyRatePercent.trim());
      break;
    default:
      return null;
  }
  if (rate === null) return null;
  const product = multiplyDecimals(amount, rate);
  return decimalText(roundHalfAwayFromZero({ units: product.units, scale: product.scale + 2 }, 2));
}

/** The public-interest points of a committee year entered with readable inputs, else null. */
export function committeePoints(year: CommitteeYear): number | null {
  if (year.status !== 'entered') return null;
  const employees = countOf(year.employees);
  const interests = countOf(year.beneficialInterests);
  const liability = amountOf(year.thirdPartyLiability);
  const turnover = amountOf(year.turnover);
  if (employees === null || interests === null || liability === null || turnover === null) return null;
  const millions = (c: bigint) => (c < 0n ? -c : c) / 100000000n;
  return Number(employees + interests + millions(liability) + millions(turnover));
}

export interface HolderFigure {
  id: string;
  percent: string; // "n/a" when it cannot be worked out
}

export interface CapitalFigures {
  shareCapitalFromPar: string | null;
  shareCapitalDifference: string | null;
  issuedOverAuthorised: boolean;
  issueMovement: string | null;
  shareCapitalMovementAgrees: boolean | null;
  realisedDirect: { reserveId: string; name: string; amount: string; evidence: string }[];
  expectedRetained: string | null;
  retainedDifference: string | null;
  openingAgreesPrior: boolean | null;
  holders: HolderFigure[];
  totalHeld: string | null;
  heldDifference: string | null;
  reserveTotal: string | null;
  weekdays: number | null;
  assetsLessLiabilities: string | null;
  withholding: (string | null)[];
  committeePoints: (number | null)[];
  yearsAbove500: number;
  yearsScored: number;
  yearsComplete: boolean;
  committeeApplies: boolean;
  /** For each figure above that is absent, whether an entry it is worked from holds text that does not read. */
  unread: {
    shareCapitalFromPar: boolean;
    shareCapitalDifference: boolean;
    issueMovement: boolean;
    expectedRetained: boolean;
    retainedDifference: boolean;
    totalHeld: boolean;
    heldDifference: boolean;
    reserveTotal: boolean;
    assetsLessLiabilities: boolean;
    withholding: boolean[];
    committeePoints: boolean[];
  };
}

function unreadFigures(paper: CapitalPaper): CapitalFigures['unread'] {
  const fromPar = unreadCount(paper.issuedShares) || unreadPar(paper.parValue);
  // A negative issue or buyback is read, but no movement is worked from it.
  const movement = unreadAmount(paper.issues, paper.buybacks) || (amountOf(paper.issues) ?? 0n) < 0n || (amountOf(paper.buybacks) ?? 0n) < 0n;
  const expected = unreadAmount(paper.retainedOpening, paper.profit, paper.dividends);
  const held = unreadCount(...paper.shareholders.map((h) => h.shares));
  const w = paper.equityWork;
  return {
    shareCapitalFromPar: fromPar,
    shareCapitalDifference: fromPar || unreadAmount(paper.shareCapitalCurrent),
    issueMovement: movement,
    expectedRetained: expected,
    retainedDifference: expected || unreadAmount(paper.retainedClosing),
    totalHeld: held,
    heldDifference: held || unreadCount(paper.issuedShares),
    reserveTotal: unreadAmount(...w.reserves.map((r) => r.current)),
    assetsLessLiabilities: unreadAmount(w.dividend.solvency.assetsFairValue, w.dividend.solvency.liabilitiesFairValue),
    withholding: w.dividend.rows.map((r) => unreadAmount(r.cashDividend) || (r.exemptionOrTreaty === 'treaty' && refusedBy(percentEntry)(r.treatyRatePercent))),
    committeePoints: w.sec.years.map(
      (y) => y.status === 'entered' && (unreadCount(y.employees, y.beneficialInterests) || unreadAmount(y.thirdPartyLiability, y.turnover)),
    ),
  };
}

export function capitalFigures(paper: CapitalPaper): CapitalFigures {
  const issued = countOf(paper.issuedShares);
  const authorised = countOf(paper.authorisedShares);
  const par = parOf(paper.parValue);
  const fromPar = issued !== null && par !== null ? productCents({ units: issued, scale: 0 }, par) : null;
  const scNow = amountOf(paper.shareCapitalCurrent);
  const scThen = amountOf(paper.shareCapitalPrior);

  const issues = amountOf(paper.issues);
  const buybacks = amountOf(paper.buybacks);
  const issueMovement = issues === null || buybacks === null || issues < 0n || buybacks < 0n ? null : issues - buybacks;
  const scMovement = scNow === null || scThen === null ? null : scNow - scThen;

  const realisedDirect = paper.equityWork.reserves
    .filter((r) => r.transferRoute === 'direct-to-retained-earnings' && isAmount(r.transferToRetained))
    .map((r) => ({ reserveId: r.id, name: r.name, amount: centsText(amountOf(r.transferToRetained)!), evidence: r.transferEvidence }));
  const opening = amountOf(paper.retainedOpening);
  const profit = amountOf(paper.profit);
  const dividends = amountOf(paper.dividends);
  const closing = amountOf(paper.retainedClosing);
  const retainedPrior = amountOf(paper.retainedPrior);
  const expected =
    opening === null || profit === null || dividends === null
      ? null
      : opening + profit + realisedDirect.reduce((sum, r) => sum + amountOf(r.amount)!, 0n) - dividends;

  const shares = paper.shareholders.map((h) => countOf(h.shares));
  const holders = paper.shareholders.map((h, index) => {
    const held = shares[index]!;
    if (held === null || issued === null || issued === 0n) return { id: h.id, percent: 'n/a' };
    const scaled = held * 10000n;
    let p = scaled / issued;
    if ((scaled % issued) * 2n >= issued) p += 1n;
    return { id: h.id, percent: `${p / 100n}.${(p % 100n).toString().padStart(2, '0')}` };
  });
  const totalHeld = sumKnown(shares);

  const reserves = paper.equityWork.reserves.map((r) => amountOf(r.current));
  const reserveTotal = reserves.length === 0 ? null : sumKnown(reserves);

  const solvency = paper.equityWork.dividend.solvency;
  const assets = amountOf(solvency.assetsFairValue);
  const liabilities = amountOf(solvency.liabilitiesFairValue);

  const sec = paper.equityWork.sec;
  const points = sec.years.map(committeePoints);
  const yearsAbove500 = points.filter((p) => p !== null && p > 500).length;
  const yearsScored = points.filter((p) => p !== null).length;

  return {
    shareCapitalFromPar: cents(fromPar),
    shareCapitalDifference: fromPar === null || scNow === null ? null : centsText(scNow - fromPar),
    issuedOverAuthorised: issued !== null && authorised !== null && issued > authorised,
    issueMovement: cents(issueMovement),
    shareCapitalMovementAgrees: issueMovement === null || scMovement === null ? null : issueMovement === scMovement,
    realisedDirect,
    expectedRetained: cents(expected),
    retainedDifference: expected === null || closing === null ? null : centsText(closing - expected),
    openingAgreesPrior: opening === null || retainedPrior === null ? null : opening === retainedPrior,
    holders,
    totalHeld: totalHeld === null ? null : totalHeld.toString(),
    heldDifference: totalHeld === null || issued === null ? null : (issued - totalHeld).toString(),
    reserveTotal: cents(reserveTotal),
    weekdays: weekdaysBetween(paper.equityWork.dividend.acknowledgementDate, paper.equityWork.dividend.completionDate),
    assetsLessLiabilities: assets === null || liabilities === null ? null : centsText(assets - liabilities),
    withholding: paper.equityWork.dividend.rows.map(withholdingOf),
    committeePoints: points,
    yearsAbove500,
    yearsScored,
    yearsComplete: sec.years.every((y, i) => y.status === 'not-available' || points[i] !== null),
    committeeApplies: sec.listedPublic === 'yes' || sec.stateOwned === 'yes' || yearsAbove500 >= 2,
    unread: unreadFigures(paper),
  };
}

// ---- Review points ------------------------------------------------------------

export interface CapitalReviewContext {
  performanceMateriality: string;
  /** The ledger tie of the selected accounts, when the window reads the ledger. */
  ledger?: FilePaperLedgerTie | null;
}

export interface CapitalReview {
  lead: LeadLine[];
  figures: CapitalFigures;
  groups: ReviewGroup[];
  points: string[];
}

export const reviewGroupHeadings = [
  ['answers', 'Companies Act answers that do not match the lead'],
  ['sign-off', 'Sign-off'],
  ['lead', 'Lead'],
  ['movements', 'Movements'],
  ['shareholders', 'Shareholders'],
  ['companies-act', 'Companies Act'],
  ['procedures', 'Procedures'],
  ['conclusion', 'Conclusion'],
  ['equity-evidence', 'Equity evidence'],
] as const;

const explained = (paper: CapitalPaper, id: LeadLineId): boolean => {
  const note = paper.notes[id];
  return note !== undefined && !blank(note.explanation) && !blank(note.evidence);
};

const amountNames: [keyof CapitalPaper, string][] = [
  ['shareCapitalCurrent', 'share capital, current year'],
  ['shareCapitalPrior', 'share capital, prior year'],
  ['issues', 'shares issued'],
  ['buybacks', 'buybacks'],
  ['sharePremiumCurrent', 'share premium, current year'],
  ['sharePremiumPrior', 'share premium, prior year'],
  ['otherReservesCurrent', 'other reserves, current year'],
  ['otherReservesPrior', 'other reserves, prior year'],
  ['retainedOpening', 'retained income, opening'],
  ['profit', 'profit for the year'],
  ['dividends', 'dividends'],
  ['retainedClosing', 'retained income, closing'],
  ['retainedPrior', 'retained income, prior year'],
];

const countNames: [keyof CapitalPaper, string][] = [
  ['authorisedShares', 'authorised shares'],
  ['issuedShares', 'issued shares'],
  ['moiAuthorised', 'authorised shares in the memorandum'],
  ['registerIssued', 'issued shares on the securities register'],
];

function answersGroup(p: CapitalPaper): string[] {
  const out: string[] = [];
  if (p.issuesCheck === 'none' && positive(p.issues)) out.push('Shares issued are entered on the movements. None is not an answer for the issue check.');
  if (p.buybackCheck === 'none' && positive(p.buybacks)) out.push('The buyback is entered on the movements. None is not an answer for the buyback check.');
  if (p.distribution === 'none' && positive(p.dividends)) out.push('Dividends are entered on the movements. None is not an answer for the distribution.');
  if (p.resolutions === 'none' && (positive(p.issues) || positive(p.buybacks) || positive(p.dividends))) {
    out.push('An issue, a buyback or a dividend is on the lead. None is not an answer for the resolutions.');
  }
  return out;
}

function signOffGroup(p: CapitalPaper): string[] {
  const out: string[] = [];
  if (blank(p.preparerName)) out.push("Enter the preparer's name before sign-off.");
  if (!thresholdsValid(p.thresholds)) out.push('Set both thresholds to a whole percent from 1 to 100.');
  return out;
}

function leadGroup(p: CapitalPaper, lead: LeadLine[], f: CapitalFigures): string[] {
  const out: string[] = [];
  const unread = amountNames.filter(([key]) => !isAmount(p[key] as string)).map(([, name]) => name);
  if (unread.length > 0) out.push(`These amounts are blank or not in cents: ${unread.join(', ')}. A blank is not zero.`);
  const counts = countNames.filter(([key]) => countOf(p[key] as string) === null).map(([, name]) => name);
  if (counts.length > 0) out.push(`These share counts are not whole numbers: ${counts.join(', ')}.`);
  if (parOf(p.parValue) === null) out.push('The par value must be a decimal, for example 1.00.');
  const negative = (text: string) => (amountOf(text) ?? 0n) < 0n;
  if (negative(p.issues)) out.push('Enter shares issued as a positive rand amount, or zero.');
  if (negative(p.buybacks)) out.push('Enter the buyback as a positive rand amount, or zero.');
  if (negative(p.dividends)) out.push('Enter the dividend as a positive rand amount, or zero.');
  if (f.shareCapitalFromPar === null) {
    out.push('Share capital cannot be worked out until the issued shares and the par value are both readable.');
  } else if (f.shareCapitalDifference !== '0' && !explained(p, 'share-capital')) {
    out.push('Share capital does not equal the issued shares times the par value. Explain the difference and give the evidence.');
  }
  if (f.issuedOverAuthorised && blank(p.moiDifference)) {
    out.push('Issued shares are more than the authorised shares. Explain that before sign-off. The paper does not decide the legal effect.');
  }
  for (const line of lead) {
    if (line.investigate && !explained(p, line.id)) out.push(`${line.name} is over both thresholds. Explain the movement and give the evidence.`);
  }
  return out;
}

/** The tie's account for a selected account's code: the one found in the ledger first, else any that matches. */
export function ledgerAccountOf(ledger: FilePaperLedgerTie, code: string): FilePaperLedgerTie['accounts'][number] | undefined {
  const matches = ledger.accounts.filter((a) => accountMatch(code, a.accountCode));
  return matches.find((a) => a.found) ?? matches[0];
}

function movementsGroup(p: CapitalPaper, f: CapitalFigures, ledger: FilePaperLedgerTie | null | undefined): string[] {
  const out: string[] = [];
  if (f.shareCapitalMovementAgrees === false && !explained(p, 'share-capital')) {
    out.push('The share capital movement is not the issues less the buybacks. Explain the difference and give the evidence.');
  }
  if (f.retainedDifference !== null && f.retainedDifference !== '0' && !explained(p, 'retained-income')) {
    out.push('Retained income does not equal opening plus profit less dividends. Explain the difference and give the evidence.');
  }
  if (f.openingAgreesPrior === false && !explained(p, 'retained-income')) {
    out.push("Opening retained income is not last year's closing balance. Explain the difference and give the evidence.");
  }
  if (p.selectedAccounts.length > 0 && ledger && ledger.source !== 'unavailable') {
    if (ledger.source === 'missing') {
      out.push(
        'The cleaned general ledger is not on this client. Closing balances stay the trial-balance figures. Ledger movement cannot be shown until that ledger is available.',
      );
    } else {
      for (const account of p.selectedAccounts) {
        const tied = ledgerAccountOf(ledger, account.code);
        if (!tied || !tied.found || tied.lines.length === 0) {
          out.push(
            `${accountLabel(account.code, account.name)} has no cleared general ledger postings. Closing is the trial-balance figure. The movement is not taken from the ledger.`,
          );
        }
      }
    }
  }
  return out;
}

function shareholdersGroup(p: CapitalPaper, f: CapitalFigures): string[] {
  const out: string[] = [];
  if (p.shareholders.length === 0) out.push('Record the shareholders from the securities register.');
  if (f.heldDifference !== null && f.heldDifference !== '0' && blank(p.registerDifference)) {
    out.push('The shares held do not add up to the issued shares. Explain the difference and give the evidence.');
  }
  for (const h of p.shareholders) {
    const name = blank(h.name) ? 'A shareholder' : h.name.trim();
    if (countOf(h.shares) === null) out.push(`${name} needs a whole number of shares.`);
    if (h.director === 'unset') out.push(`${name} needs a yes or no on whether they are a director.`);
    if (blank(h.evidence)) out.push(`${name} needs the evidence for whether they are a director.`);
  }
  return out;
}

function companiesActGroup(p: CapitalPaper): string[] {
  const out: string[] = [];
  if (blank(p.moiEvidence)) out.push('Record the evidence that the authorised shares were agreed to the memorandum of incorporation.');
  if (countOf(p.authorisedShares) !== null && countOf(p.moiAuthorised) !== null && p.authorisedShares.trim() !== p.moiAuthorised.trim() && blank(p.moiDifference)) {
    out.push('The authorised shares on the lead differ from the memorandum of incorporation. Explain the difference.');
  }
  if (blank(p.registerEvidence)) out.push('Record the evidence that the issued shares were agreed to the securities register.');
  if (countOf(p.issuedShares) !== null && countOf(p.registerIssued) !== null && p.issuedShares.trim() !== p.registerIssued.trim() && blank(p.registerDifference)) {
    out.push('The issued shares on the lead differ from the securities register. Explain the difference.');
  }
  const check = (answer: string, amount: string, evidence: string, what: string) => {
    if (answer === 'unset') out.push(`Record whether there was ${what}.`);
    else if (!(answer === 'none' && positive(amount)) && blank(evidence)) out.push(`Recording the answer for ${what} needs the evidence.`);
  };
  check(p.issuesCheck, p.issues, p.issuesEvidence, 'an issue');
  check(p.buybackCheck, p.buybacks, p.buybackEvidence, 'a buyback');
  if (p.distribution === 'unset') out.push('Record whether a distribution was made. The paper does not decide this.');
  if (p.distribution === 'none' && !positive(p.dividends) && blank(p.solvencyEvidence)) {
    out.push('Recording that no distribution was made needs the evidence for that answer.');
  }
  if (p.distribution === 'recorded' && (p.solvency === 'unset' || blank(p.solvencyEvidence) || blank(p.solvencyBasis))) {
    out.push('A distribution needs the solvency and liquidity answer, the basis, and the evidence. The paper does not perform the test.');
  }
  if (p.resolutions === 'unset') out.push('Record the board and shareholder resolutions, or record that none were required, with the evidence.');
  if (p.resolutions === 'none' && !positive(p.issues) && !positive(p.buybacks) && !positive(p.dividends) && blank(p.resolutionEvidence)) {
    out.push('Recording that no resolution was required needs the evidence.');
  }
  if (p.resolutions === 'recorded' && (blank(p.resolutionFinding) || blank(p.resolutionEvidence))) {
    out.push('Record what the resolutions decided, and the evidence. The paper does not decide that they were sufficient.');
  }
  if (p.directorsEligible === 'unset' || blank(p.directorsEvidence)) {
    out.push('Record whether any director is ineligible, and the evidence. The paper does not decide eligibility.');
  }
  if (p.interestsDeclared === 'unset' || blank(p.interestsEvidence)) out.push('Record whether personal financial interests were declared, and the evidence.');
  return out;
}

/** The point a not-applicable answer raises while its movement is on the lead. */
export const barredNotApplicableText = (reference: string): string =>
  `${reference}: Not applicable is not an answer while that movement is on the lead.`;

/** Whether an entry's movement (shares issued, buybacks or dividends) is above zero. */
export function movementOnLead(paper: CapitalPaper, movement: 'issue' | 'buyback' | 'dividend' | undefined): boolean {
  if (movement === 'issue') return positive(paper.issues);
  if (movement === 'buyback') return positive(paper.buybacks);
  if (movement === 'dividend') return positive(paper.dividends);
  return false;
}

function proceduresGroup(p: CapitalPaper): string[] {
  const out: string[] = [];
  for (const entry of capitalProgramme) {
    const answer = p.procedures.find((x) => x.id === entry.id);
    if (answer?.status === 'not-applicable' && movementOnLead(p, entry.movement)) {
      out.push(barredNotApplicableText(entry.reference));
      continue;
    }
    const point = procedurePoint({ isa: entry.reference, text: entry.procedure, status: answer?.status ?? 'unset', evidenceRef: answer?.evidenceRef, reason: answer?.reason });
    if (point !== null) out.push(point);
  }
  return out;
}

function conclusionGroup(p: CapitalPaper): string[] {
  const out: string[] = [];
  if (p.conclusion === 'unset') out.push('Record whether capital and reserves are fairly stated. The paper does not decide this.');
  if (blank(p.conclusionBasis)) out.push('Record the basis for the capital and reserves conclusion.');
  return out;
}

function equityEvidenceGroup(p: CapitalPaper, lead: LeadLine[], f: CapitalFigures): string[] {
  const out: string[] = [];
  const w = p.equityWork;
  if (w.preferenceClass === 'unset' || blank(w.preferenceEvidence)) {
    out.push('Record whether any preference or redeemable shares are equity or a liability, and the evidence. The paper does not classify them.');
  }
  if (w.framework === 'unset' || blank(w.frameworkEvidence)) {
    out.push(
      'Record whether the financial statements use IFRS for SMEs or full IFRS, and the evidence. Rules that differ between them stay unread until that evidence is recorded.',
    );
  }
  if (positive(p.otherReservesCurrent) && w.reserves.length === 0) out.push('Add one subschedule for each reserve. Other reserves on the tie-out is not that evidence.');
  const otherNow = amountOf(p.otherReservesCurrent);
  if (f.reserveTotal !== null && otherNow !== null && amountOf(f.reserveTotal) !== otherNow) {
    out.push(
      `The reserve subschedules add to ${f.reserveTotal}. Other reserves on the tie-out is ${p.otherReservesCurrent.trim()}. Explain the difference. The paper does not reclassify it.`,
    );
  }
  for (const r of w.reserves) {
    const name = blank(r.name) ? 'A reserve' : r.name.trim();
    if (positive(r.transferToRetained) && r.transferRoute === 'unset') {
      out.push(`${name} has a transfer. Record whether it went directly to retained earnings or through profit or loss. The paper does not move it.`);
    }
    if (r.transferRoute === 'through-profit-or-loss' && blank(r.transferEvidence)) {
      out.push(
        `${name} was recorded through profit or loss. A realisation transfer is recorded directly to retained earnings. Explain it. The paper does not reclassify it.`,
      );
    }
  }
  if (blank(w.retainedDirectJournalEvidence)) out.push('Record the check for journals posted directly to retained earnings.');
  if (w.restatement === 'unset' || (w.restatement === 'recorded' && blank(w.restatementEvidence))) {
    out.push('Record whether retained earnings includes a restatement, and the evidence. The paper does not decide that it is a prior period error.');
  }
  const totalEquity = lead.find((l) => l.id === 'total-equity')!.current;
  const statement = amountOf(w.statementTotal);
  if (statement === null || blank(w.statementEvidence)) {
    out.push(
      'Record the total on the statement of changes in equity and where it was agreed. This tie-out is not the evidence for the three leads.',
    );
  } else if (totalEquity !== null && amountOf(totalEquity) !== statement) {
    out.push(`The statement of changes in equity total is ${w.statementTotal.trim()}. The three leads add to ${totalEquity}.`);
  }

  const d = w.dividend;
  if (d.postYearEnd === 'unset') out.push('Record whether a dividend was declared after the year end. The paper does not accrue it.');
  if (d.postYearEnd === 'yes' && blank(d.postYearEndPresentation)) {
    out.push('A dividend was declared after the year end. Record how it is presented. The paper does not choose the accounting.');
  }
  if (positive(p.dividends) || positive(p.buybacks)) {
    const s = d.solvency;
    if (blank(d.boardResolutionEvidence)) out.push('Record the board resolution for the distribution.');
    if (!isAmount(s.assetsFairValue) || !isAmount(s.liabilitiesFairValue)) {
      out.push('Record the fair value of assets and the fair value of liabilities used for the solvency and liquidity test.');
    }
    if (s.liquidity === 'unset' || blank(s.liquidityEvidence)) {
      out.push('Record whether the company appears able to pay its debts for 12 months, and the evidence. The paper does not decide the test.');
    }
    if (s.clerkConclusion === 'unset' || blank(s.clerkBasis)) out.push("Record the clerk's conclusion on the solvency and liquidity test. The paper does not decide it.");
    if (s.liquidity === 'marginal' && blank(s.goingConcernCrossRef)) {
      out.push('The solvency and liquidity view is marginal. Record the going concern cross-reference. The paper does not conclude on going concern.');
    }
    if (f.weekdays === null) {
      out.push(
        'Record the board acknowledgement date and the date the distribution was completed. Weekdays are counted. Public holidays are not removed until Ostrel confirms a calendar.',
      );
    } else if (f.weekdays > 120 && blank(d.freshAcknowledgementEvidence)) {
      out.push(
        `The distribution was completed ${f.weekdays} weekdays after the acknowledgement. Record a fresh acknowledgement, or the dates. Public holidays are still counted.`,
      );
    }
    if (d.rows.length === 0) {
      out.push('Record each shareholder\'s dividend, the beneficial owner declaration, and whether an exemption or a treaty rate applies.');
    }
    for (const row of d.rows) {
      const name = blank(row.shareholder) ? 'A shareholder' : row.shareholder.trim();
      if (row.inSpecie === 'unset') out.push(`${name}: record whether the dividend was in specie. The paper does not post the tax.`);
      if (row.inSpecie === 'yes' && blank(row.inSpecieNote)) {
        out.push(`${name}: a dividend in specie is a question for the clerk. Record the facts. The paper does not post the tax.`);
      }
      if (row.exemptionOrTreaty === 'unset') out.push(`${name}: record whether a beneficial owner exemption or a treaty rate applies.`);
      if ((row.exemptionOrTreaty === 'exempt' || row.exemptionOrTreaty === 'treaty') && blank(row.declarationEvidence)) {
        out.push(`${name}: record the beneficial owner declaration or exemption evidence held before payment.`);
      }
      if (row.exemptionOrTreaty === 'treaty' && blank(row.treatyRatePercent)) {
        out.push(`${name}: record the treaty rate from the evidence. The paper does not look up a rate.`);
      }
    }
    if (blank(d.dtrReturnName) || blank(d.dtrDeadlineNote) || blank(d.dtrOstrelConfirmation)) {
      out.push(
        "The dividends tax return name and deadline need Ostrel's confirmation. Record the name and deadline in use, and what Ostrel confirmed.",
      );
    }
    if (blank(d.dtrReturnEvidence) || blank(d.sarsPaymentEvidence)) out.push('Record the dividends tax return and the payment to SARS.');
  }

  if (w.crossBorder === 'unset') {
    out.push('Record whether any loan or payment to a non-resident was identified. The paper does not treat a foreign balance as a breach.');
  } else if (w.crossBorder === 'recorded') {
    if (w.crossBorderItems.length === 0) out.push('Record each loan or payment to a non-resident.');
    for (const item of w.crossBorderItems) {
      const name = !blank(item.counterparty) ? item.counterparty.trim() : !blank(item.description) ? item.description.trim() : 'A non-resident item';
      if (item.kind === 'unset') out.push(`${name}: record what the payment or loan is.`);
      if (blank(item.residenceEvidence)) out.push(`${name}: record the residence evidence.`);
      if (['interest', 'royalty', 'dividend'].includes(item.kind) && blank(item.treatyRatePercent) && blank(item.declarationEvidence)) {
        out.push(`${name}: record the treaty rate from the evidence, or that no treaty rate was used. The paper does not look up a rate.`);
      }
      if (item.kind === 'loan') {
        if (item.approval === 'unset') {
          out.push(
            `${name}: record whether prior Financial Surveillance or authorised dealer approval was seen, and its conditions. The paper does not apply an approval limit and does not decide a breach.`,
          );
        }
        if (item.approval === 'not-seen' && (item.breachConsidered === 'unset' || item.riConsidered === 'unset')) {
          out.push(`${name}: approval was not seen. Record the breach and reportable irregularity consideration for Ostrel. The paper does not decide either.`);
        }
        if (blank(item.recoverabilityNote)) out.push(`${name}: record the recoverability note. The paper does not impair the loan.`);
      }
    }
  }

  const sec = w.sec;
  if (sec.listedPublic === 'unset' || sec.stateOwned === 'unset') out.push('Record whether the company is a listed public company or a state owned company.');
  if (sec.years.some((y) => y.status === 'unset')) {
    out.push(
      'Record the public interest score for each of the five previous years, or record that the inputs are not available. A blank year is not treated as under 500.',
    );
  }
  if (!f.yearsComplete && sec.listedPublic !== 'yes' && sec.stateOwned !== 'yes') {
    out.push('The public interest score is not applied until each of the five years is entered or marked not available.');
  }
  if (f.committeeApplies) {
    if (sec.clerkConclusion === 'unset') out.push('Record whether a social and ethics committee is required, not required, or exempt. The paper does not decide this from the score.');
    if (sec.clerkConclusion !== 'exempt' && (blank(sec.compositionEvidence) || blank(sec.appointmentEvidence) || blank(sec.annualReportEvidence))) {
      out.push('Record the committee composition, appointment and annual report evidence, or the exemption evidence.');
    }
  }
  if (sec.clerkConclusion === 'exempt' && blank(sec.subsidiaryExemptionEvidence) && blank(sec.tribunalExemptionEvidence)) {
    out.push('An exemption is recorded. Record the holding company committee evidence or the Tribunal exemption.');
  }
  if (!blank(w.isa250Breach) && w.isa250Ri === 'unset') {
    out.push('A possible breach is recorded. Record that the reportable irregularity was considered for Ostrel. The paper does not decide it.');
  }
  if (blank(w.isa580Evidence)) out.push('Record the written representation on resolutions, share movements, distributions and the solvency and liquidity test.');
  return out;
}

/** The review, with what its figures say of entries read from the texts the fields hold and refused. */
export function withRefusedEntries(review: CapitalReview, paper: CapitalPaper, refused: RefusedTexts): CapitalReview {
  if (Object.keys(refused).length === 0) return review;
  const typed = withRefusedTexts(paper, refused);
  const lead = leadLines(typed, '');
  return {
    ...review,
    lead: review.lead.map((line, i) => ({ ...line, unread: lead[i]!.unread })),
    figures: { ...review.figures, unread: capitalFigures(typed).unread },
  };
}

/** The lead, the derived figures and the review points in their groups (a point raised twice shows once, under the first). */
export function reviewCapitalPaper(paper: CapitalPaper, context: CapitalReviewContext): CapitalReview {
  const lead = leadLines(paper, context.performanceMateriality);
  const figures = capitalFigures(paper);
  const items: Record<string, string[]> = {
    answers: answersGroup(paper),
    'sign-off': signOffGroup(paper),
    lead: leadGroup(paper, lead, figures),
    movements: movementsGroup(paper, figures, context.ledger),
    shareholders: shareholdersGroup(paper, figures),
    'companies-act': companiesActGroup(paper),
    procedures: proceduresGroup(paper),
    conclusion: conclusionGroup(paper),
    'equity-evidence': equityEvidenceGroup(paper, lead, figures),
  };
  const groups = mergeGroups(reviewGroupHeadings.map(([id, heading]) => ({ id, heading, items: items[id]! })));
  return { lead, figures, groups, points: blockersOf(groups) };
}
