// The working rules of a balance paper: the basis texts that tie each
// record to the inputs it was made on, the archive of snapshots, the
// staleness guard every edit passes through, the procedure catalogue, the
// SME editions a period may use, the readiness issues that block a
// selection and the review points that block the review.

import { calendarDay } from '@ledvik/ui-shared/dates';

import { canonicalText } from '../../paper/canonicalText';
import { inexactAmountText, isExactCent } from '../../paper/trialBalanceLines';
import { reconciliationRows } from './accounts';
import type { BalanceItem, BalancePaper, BalanceProcedureResponse, HistoryEntry, SelectionRecord } from './document';
import { rollForwardFigures } from './items';
import { allocatePrepaymentService } from './prepayment';

// ---- Canonical JSON -----------------------------------------------------------------

/** The paper's canonical text of a value: array-index keys first in numeric order, then the others by UTF-16 code units. */
export const canonicalJson = (value: unknown): string => canonicalText(value, 'indicesFirst');

// ---- Bases --------------------------------------------------------------------------

function contextItem(item: BalanceItem): unknown {
  const { responses: _r, conclusion: _c, signoff: _s, signoffBasis: _b, confirmation: _f, loan, ...rest } = item;
  return loan ? { ...rest, loan: { draft: loan.draft, movements: loan.movements, rates: loan.rates, imports: loan.imports } } : rest;
}

export function paperContextBasis(p: BalancePaper): string {
  const ledger = p.ledger ? [p.ledger.fingerprint] : [];
  return canonicalJson([
    p.kind, p.client, p.yearEnd, p.periodStart, p.framework, p.edition, p.earlyAdoption, p.overallMateriality, p.performanceMateriality,
    p.currency, p.scope, p.source, ...ledger, p.accounts, p.sampling, p.items.map(contextItem),
  ]);
}

export const selectionBasis = (p: BalancePaper): string => canonicalJson([paperContextBasis(p), p.selection]);

/** An item's sign-off basis on the given selection basis, for callers that hold it already. */
export const signoffBasisWith = (selection: string, item: BalanceItem): string =>
  canonicalJson([selection, item.responses, item.confirmation, item.conclusion, item.loan?.confirmed, item.loan?.result]);

export const itemSignoffBasis = (p: BalancePaper, item: BalanceItem): string => signoffBasisWith(selectionBasis(p), item);

export function reviewBasis(p: BalancePaper): string {
  const selection = selectionBasis(p);
  return canonicalJson([selection, p.items.map((i) => [i.id, signoffBasisWith(selection, i), i.signoff, i.signoffBasis]), p.completeness, p.conclusion]);
}

export function calculationBasis(p: BalancePaper, item: BalanceItem): string {
  const loan = item.loan;
  return canonicalJson([
    p.client, p.yearEnd, p.currency, p.kind, item.id, item.counterparty, item.terms, item.agreement, item.closing,
    loan?.draft, loan?.confirmed, loan?.movements, loan?.rates, loan?.imports,
  ]);
}

export const glReviewBasis = (item: BalanceItem): string => canonicalJson([item.loan?.draft, item.loan?.movements, item.loan?.rates]);

// ---- History and staleness ----------------------------------------------------------

export const staleReason = 'Inputs or evidence changed after selection or sign-off';

export function archiveToHistory(p: BalancePaper, reason: string, at: string = new Date().toISOString()): BalancePaper {
  const { history, ...rest } = p;
  const entry: HistoryEntry = { at, reason, paper: structuredClone(rest) };
  return { ...p, history: [...history, entry] };
}

/** The paper's selection while it still belongs to the paper as it stands; else null. */
export function currentSelection(p: BalancePaper): SelectionRecord | null {
  const s = p.selection;
  if (s === null || s.basis !== paperContextBasis(p) || !['full', 'targeted', 'statistical'].includes(s.method)) return null;
  const listed = new Set(p.items.map((i) => i.id));
  if (s.ids.length === 0 || new Set(s.ids).size !== s.ids.length || !s.ids.every((id) => listed.has(id))) return null;
  if (s.method === 'full' && s.ids.length !== p.items.length) return null;
  return s;
}

const reviewCurrent = (p: BalancePaper): boolean => p.reviewedBasis !== '' && p.reviewedBasis === reviewBasis(p);

function currentSignoffs(p: BalancePaper): Set<string> {
  const selection = selectionBasis(p);
  return new Set(p.items.filter((i) => i.signoffBasis !== '' && i.signoffBasis === signoffBasisWith(selection, i)).map((i) => i.id));
}

/** The edited paper, with the paper before the edit archived when the edit made a current selection or sign-off stale. */
export function guardStaleness(before: BalancePaper, after: BalancePaper): BalancePaper {
  const lostSelection = currentSelection(before) !== null && currentSelection(after) === null;
  const lostReview = reviewCurrent(before) && !reviewCurrent(after);
  const was = currentSignoffs(before);
  const still = was.size === 0 ? was : currentSignoffs(after);
  const lostSignoff = [...was].some((id) => !still.has(id));
  if (!lostSelection && !lostReview && !lostSignoff) return after;
  return { ...after, history: archiveToHistory(before, staleReason).history };
}

export const responseStaleText = 'Inputs changed. Review retained work and reselect its status.';

/** Whether a response's chosen status still rests on the current selection. */
export const responseCurrent = (p: BalancePaper, r: BalanceProcedureResponse): boolean => r.basis !== '' && r.basis === selectionBasis(p);

// ---- Procedure catalogue ------------------------------------------------------------

export interface BalanceProcedure {
  id: 'rights' | 'group' | 'rollforward' | 'external' | 'measurement' | 'risk' | 'presentation';
  title: string;
  instruction: string;
  reference: string;
}

export function balanceProcedures(p: Pick<BalancePaper, 'kind' | 'framework' | 'edition'>): BalanceProcedure[] {
  const prepaid = p.kind === 'prepayments';
  const asset = p.kind === 'loans-to-group' || p.kind === 'other-financial-assets';
  const group = p.kind === 'loans-to-group' || p.kind === 'loans-from-group';
  const ifrs = p.framework === 'ifrs';
  const f = ifrs ? 'IFRS 9 / IFRS 7' : `IFRS for SMEs ${p.edition === '' ? '(edition unconfirmed)' : p.edition}, Section 11`;
  const rows: BalanceProcedure[] = [
    {
      id: 'rights',
      title: prepaid ? 'Service entitlement and existence' : 'Existence, rights and obligations',
      instruction: prepaid
        ? 'Inspect the invoice, agreement and actual remaining entitlement. A refundable cash deposit is a financial asset; assess classification separately.'
        : "Inspect the signed agreement, identity, purpose, authorisation, security and amendments. Establish the entity's rights or obligations; corroborate external support dated at year end.",
      reference: 'ISA 500',
    },
  ];
  if (group) {
    rows.push({
      id: 'group',
      title: 'Group relationship and completeness',
      instruction:
        "Establish the actual group company relationship and both entities' records. Directors, shareholders and other related parties are not automatically group companies. Consider balances and transactions outside the selected accounts.",
      reference: ifrs ? 'IAS 24; ISA 550' : 'IFRS for SMEs Section 33; ISA 550',
    });
  }
  rows.push(
    {
      id: 'rollforward',
      title: 'Opening balance and movements',
      instruction: prepaid
        ? 'Agree the opening prepayment to supported prior-year evidence. Test the service paid this year and the amount released or consumed separately. Explain every difference; do not insert a balancing entry.'
        : 'Agree the opening to supported prior-year evidence. Test advances, repayments, interest, fees and other movements separately. Explain every difference; do not insert a balancing entry.',
      reference: 'ISA 500 / ISA 510 where applicable',
    },
    {
      id: 'external',
      title: prepaid ? 'Supplier and service evidence' : 'External balance support',
      instruction: prepaid
        ? 'Inspect supplier evidence, payment and performance of the service. Payment alone does not establish the unexpired benefit.'
        : 'Consider independent confirmation or suitable alternative procedures. Retain dated support, differences and resolution. A generated or returned confirmation is not a recoverability conclusion.',
      reference: 'ISA 505 / ISA 500',
    },
    {
      id: 'measurement',
      title: prepaid ? 'Service pattern and period allocation' : 'Contractual interest and initial measurement',
      instruction: prepaid
        ? 'Assess actual service delivery, start/end boundaries, amendments, cancellation and consumption pattern. Do not assume every prepayment is straight-line.'
        : 'Distinguish contractual interest testing from inception fair value/market-rate present value, fees and effective interest. Loan Book is not a complete valuation. Do not automatically discount a demand loan or invent a prime-plus margin. Refer complex terms for specialist review.',
      reference: prepaid ? 'Applicable recognition and measurement requirements' : f,
    },
    {
      id: 'risk',
      title: prepaid ? 'Remaining benefit and classification' : asset ? 'Recoverability and impairment' : 'Completeness, repayment and covenants',
      instruction: prepaid
        ? 'Assess whether the future service benefit still exists, any expired or impaired portion and refundable deposits requiring financial-asset classification.'
        : asset
          ? ifrs
            ? 'Determine IFRS 9 scope and measurement category. For eligible assets assess expected credit losses, borrower capacity, forward-looking scenarios, security and support. Document the model and evidence; confirmations do not establish recovery.'
            : 'Assess objective evidence of impairment under the applicable SME edition and the incurred-loss measurement required by that framework; document borrower capacity, default indicators and support. Do not substitute IFRS 9 ECL.'
          : 'Search beyond the selected TB accounts for unrecorded borrowing, guarantees and accrued charges. Inspect post-year-end payments, bank evidence, covenant compliance, waivers and repayment rights at the reporting date. Expected credit losses apply to financial assets, not to this liability.',
      reference: prepaid ? 'Applicable framework' : asset ? f : 'ISA 315 / ISA 330; applicable framework',
    },
    {
      id: 'presentation',
      title: 'Classification, disclosures and adjustments',
      instruction:
        'Assess current/non-current classification using enforceable terms at the reporting date, relevant disclosures and proposed adjustments. Record journal references, unresolved exceptions and the actual reference for work tested elsewhere.',
      reference: ifrs ? 'Applicable IFRS presentation and disclosures; IAS 24 where relevant' : 'IFRS for SMEs Sections 4, 11 and 33 where relevant',
    },
  );
  return rows;
}

// ---- SME editions -------------------------------------------------------------------

export interface SmeEdition {
  edition: '2015' | '2025';
  earlyAdoption: boolean;
  label: string;
}

export function smeEditions(periodStart: string): SmeEdition[] {
  if (calendarDay(periodStart) === null) return [];
  if (periodStart >= '2027-01-01') return [{ edition: '2025', earlyAdoption: false, label: '2025 edition (required for periods beginning on or after 1 January 2027)' }];
  return [
    { edition: '2015', earlyAdoption: false, label: '2015 edition' },
    { edition: '2025', earlyAdoption: true, label: '2025 edition, applied early' },
  ];
}

// ---- Readiness and review -----------------------------------------------------------

export const editionIssue = 'Confirm the applicable SME edition and early adoption.';

export function readinessIssues(p: BalancePaper): string[] {
  const issues: string[] = [];
  if (p.source === null) issues.push('The trial balance for this paper is not in place yet.');
  else if (p.accounts.length === 0) issues.push('Select the trial-balance accounts for this paper.');
  if (p.source !== null) {
    for (const code of p.accounts) {
      const line = p.source.lines.find((l) => l.accountCode === code);
      if (!line) issues.push(`${code} is not in the imported trial balance.`);
      else if (!isExactCent(line.current)) issues.push(`${inexactAmountText(line)} It cannot be selected.`);
    }
  }
  if (p.scope.trim() === '' || !/^[A-Z]{3}$/.test(p.currency)) issues.push('Describe the population scope and choose its currency.');
  if (p.items.length > 0) {
    const selected = new Set(p.accounts);
    if (p.items.some((i) => i.counterparty.trim() === '' || !selected.has(i.accountCode))) issues.push("Complete each item's identity and selected account.");
  } else {
    const [which, each] = p.kind === 'prepayments' ? ['prepayments', 'prepayment'] : ['loans', 'loan'];
    issues.push(
      `Add each balance to the listing before recording a selection. The accounts you ticked are the population; you choose which individual ${which} to test from the list inside them, so add each ${each} with “Add an item”. Each item needs a name and one of the ticked accounts. The cleaned ledger reconciles the accounts and is not turned into sample items.`,
    );
  }
  if (reconciliationRows(p).some((r) => r.tb !== null && r.difference !== '0')) issues.push('Reconcile the complete instrument list to every selected TB account.');
  if (p.framework === 'ifrsForSmes' && !smeEditions(p.periodStart).some((e) => e.edition === p.edition && e.earlyAdoption === p.earlyAdoption)) {
    issues.push(editionIssue);
  }
  if (calendarDay(p.periodStart) === null || calendarDay(p.yearEnd) === null || p.periodStart > p.yearEnd) issues.push('Confirm the financial period.');
  return issues;
}

const blank = (t: string): boolean => t.trim() === '';
const responseDone = (r: BalanceProcedureResponse | undefined, selection: string): boolean =>
  r !== undefined && r.basis !== '' && r.basis === selection && (r.status === 'completed' || r.status === 'not-applicable') && !blank(r.work) && !blank(r.result) && !blank(r.evidence);

export function reviewPoints(p: BalancePaper): string[] {
  const points = readinessIssues(p);
  const selection = currentSelection(p);
  if (selection === null) points.push('Selection is missing or stale.');
  const selBasis = selectionBasis(p);
  const procedures = balanceProcedures(p);
  const chosen = new Set(selection?.ids ?? []);
  for (const item of p.items.filter((i) => chosen.has(i.id))) {
    const name = item.counterparty;
    for (const proc of procedures) {
      if (!responseDone(item.responses[proc.id], selBasis)) points.push(`${name}: ${proc.title} requires current work, result and evidence.`);
    }
    if (blank(item.conclusion) || blank(item.signoff) || item.signoffBasis === '' || item.signoffBasis !== signoffBasisWith(selBasis, item)) {
      points.push(`${name}: conclusion or sign-off is missing/stale.`);
    }
    if (p.kind === 'prepayments') {
      const allocation = allocatePrepaymentService(item, p.yearEnd);
      if (!allocation.ok) points.push(`${name}: service allocation requires review: ${allocation.message}`);
    }
    if (item.loan?.result && item.loan.result.basis !== calculationBasis(p, item)) {
      points.push(`${name}: the retained contractual calculation is stale; review supported terms and recalculate.`);
    }
    const figures = rollForwardFigures(item);
    if (figures.bookDifference !== '0') points.push(`${name}: book roll-forward does not tie or contains unknown amounts.`);
    if (item.movementSuggestion && item.movementSuggestion.confirmedBy === '') {
      points.push(`${blank(name) ? 'This item' : name}: the general ledger movements are still a suggestion. Confirm them before they count as a performed procedure.`);
    }
    if (item.externalBalance !== '' && figures.externalDifference !== '0' && blank(item.confirmation.differencesResolved)) {
      points.push(`${name}: explain and resolve the external balance difference, or document the remaining exception and its disposition.`);
    }
    if (item.reconcilingItems.some((r) => !isExactCent(r.amount) || blank(r.explanation) || blank(r.evidence))) {
      points.push(`${name}: reconciling items need exact amounts, explanations and evidence.`);
    }
  }
  if (!responseDone(p.completeness, selBasis)) points.push('Document completeness work beyond the selected accounts.');
  return points;
}

// ---- Responses, sign-offs and the review --------------------------------------------

/** A response with a status chosen: it rests on the current selection basis. */
export const chooseResponseStatus = (p: BalancePaper, r: BalanceProcedureResponse, status: BalanceProcedureResponse['status']): BalanceProcedureResponse => ({
  ...r, status, basis: selectionBasis(p),
});

/** A response with its work, result or evidence edited: its status no longer rests on anything. */
export const editResponseText = (r: BalanceProcedureResponse, field: 'work' | 'result' | 'evidence', text: string): BalanceProcedureResponse => ({
  ...r, [field]: text, basis: '',
});

/** The item signed off on the paper as it stands. */
export const recordItemSignoff = (p: BalancePaper, id: string): BalancePaper => ({
  ...p, items: p.items.map((i) => (i.id === id ? { ...i, signoffBasis: itemSignoffBasis(p, i) } : i)),
});

export const itemSignoffText = (p: BalancePaper, item: BalanceItem): string =>
  item.signoffBasis !== '' && item.signoffBasis === itemSignoffBasis(p, item) ? 'Sign-off relates to current inputs.' : 'Item sign-off missing or stale.';

export type Reviewed = { ok: true; paper: BalancePaper } | { ok: false; points: string[] };

/** The review recorded: only without review points and with a reviewer and a conclusion; the paper before it is archived. */
export function recordReview(p: BalancePaper, at: string = new Date().toISOString()): Reviewed {
  const points = reviewPoints(p);
  if (points.length > 0 || blank(p.reviewer) || blank(p.conclusion)) return { ok: false, points };
  const archived = archiveToHistory(p, 'Reviewer sign-off', at);
  return { ok: true, paper: { ...archived, reviewedBasis: reviewBasis(archived) } };
}
