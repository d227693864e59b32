// The borrowings paper's review points in their twelve groups, the step
// counts, the disclosure hand-off packet built from a saved paper, and the
// save that writes the paper and then its packet.

import { failureText } from '../shared/filePaperApi';
import { blockersOf, listInSentence, mergeGroups, openItemCounts, procedurePoint, type ReviewGroup } from '../shared/reviewPoints';
import { notSavedText, signRefusal, todayUtc, type SignRole } from '../shared/signOff';
import {
  alternativesOnly,
  alternativesRecorded,
  cents,
  centsOut,
  closingOwed,
  codeAndName,
  computeRegister,
  confirmationDifference,
  confirmationNeeded,
  confirmationStarted,
  directAndComplete,
  proposeSplit,
  recalculateInterest,
  splitConfirmed,
  withDifferences,
  type RegisterComputation,
} from './computations';
import {
  completenessSources,
  frameworkWording,
  procedures,
  representationFacts,
  type BorrowingsAccount,
  type BorrowingsPaper,
  type Loan,
} from './paper';

export const groupHeadings: readonly [string, string][] = [
  ['sign-off', 'Sign-off'],
  ['register', 'Register'],
  ['completeness', 'Completeness'],
  ['confirm', 'Confirmations'],
  ['terms', 'Terms'],
  ['interest', 'Interest'],
  ['classification', 'Classification'],
  ['related', 'Related parties'],
  ['covenants', 'Covenants and security'],
  ['disclosure', 'Disclosure and representations'],
  ['procedures', 'Procedures'],
  ['conclusion', 'Conclusion'],
];

export interface BorrowingsReview {
  register: RegisterComputation;
  groups: ReviewGroup[];
  blockers: string[];
}

const blank = (text: string | null | undefined): boolean => (text ?? '').trim() === '';
const wholePercent = (n: unknown): boolean => typeof n === 'number' && Number.isInteger(n) && n >= 1 && n <= 100;

function signOffPoints(paper: BorrowingsPaper): string[] {
  const points: string[] = [];
  if (paper.accounts.length === 0) points.push('Select the borrowings and loans accounts from the trial balance before sign-off.');
  if (blank(paper.preparerName)) points.push("Enter the preparer's name before sign-off.");
  if (!wholePercent(paper.thresholds.percentOfPerformance) || !wholePercent(paper.thresholds.percentMovement)) {
    points.push('Set both investigation thresholds to a whole percent from 1 to 100.');
  }
  if (paper.framework !== 'ifrs' && paper.framework !== 'ifrsForSmes') points.push('The engagement framework is not on this paper.');
  return points;
}

function registerPoints(register: RegisterComputation): string[] {
  const points: string[] = [];
  if (register.unreconciledTb !== null && cents(register.unreconciledTb) !== 0n) {
    points.push('The loan register does not agree to the selected trial-balance accounts. Explain the unreconciled items.');
  }
  for (const line of register.lines) {
    if (line.debitBalance) {
      points.push(`${codeAndName(line.account)}: the trial balance is a debit. This paper is for amounts owed (payables). A debit is not treated as a loan receivable.`);
      continue;
    }
    if (line.tbVersusAsserted !== null && cents(line.tbVersusAsserted) !== 0n) {
      points.push(`${codeAndName(line.account)}: the asserted amount owed differs from the trial balance.`);
    }
    if (line.rollforwardMissing) {
      points.push(`${line.loan.name} needs opening, advances, repayments and the evidence for that roll-forward. Movements are not invented.`);
    }
    if (line.rollforwardVersusClosing !== null && cents(line.rollforwardVersusClosing) !== 0n) {
      points.push(`${line.loan.name}: the roll-forward does not agree to the closing amount owed.`);
    }
  }
  return points;
}

function completenessPoints(paper: BorrowingsPaper): string[] {
  const points: string[] = [];
  for (const [key, , words] of completenessSources) {
    const source = paper.completeness[key];
    if (source.inspected === 'unset') {
      points.push(`Record completeness work from ${words}. A reconciled trial balance is not that evidence.`);
    } else if (blank(source.evidence) || blank(source.result) || blank(source.preparerName) || blank(source.preparerDate)) {
      points.push(`Completeness from ${words} needs the preparer, the date, the evidence reference and the result.`);
    }
  }
  const s = paper.sampling;
  if (s.used) {
    const parts = (
      [
        [s.population, 'the population'],
        [s.objective, 'the objective'],
        [s.rationale, 'the rationale'],
        [s.method, 'the method'],
        [s.errorProjection, 'the error projection'],
      ] as const
    )
      .filter(([text]) => blank(text))
      .map(([, part]) => part);
    if (parts.length > 0) points.push(`Sampling is in use and still needs ${listInSentence(parts)}.`);
  }
  return points;
}

function confirmationPoints(loan: Loan, account: BorrowingsAccount | undefined, performance: string): string[] {
  const points: string[] = [];
  const c = loan.confirmation;
  const name = loan.name;
  if (c.receivedViaClient) {
    if (c.state === 'outstanding') points.push(`${name}: Outstanding received via client is not completed confirmation evidence.`);
    else if (c.state === 'unresolved') points.push(`${name}: a client-mail confirmation that is still unresolved is not completed evidence.`);
    else if (c.receivedDirect === 'yes') points.push(`${name}: client-mail receipt cannot be recorded as a direct confirmation.`);
    if (!directAndComplete(loan) && !alternativesRecorded(loan)) {
      points.push(
        `${name}: a reply that arrived through client mail is not reliable direct external evidence. Record alternative procedures or a later direct confirmation, and how it was resolved.`,
      );
    }
  }
  if ((c.nonResponse || c.state === 'non-response') && !alternativesRecorded(loan)) {
    points.push(`${name}: a non-response needs the alternative procedures and their evidence.`);
  }
  const needed = confirmationNeeded(loan, account, performance);
  if (needed && !confirmationStarted(loan) && (c.state === 'unset' || c.state === 'not-requested') && !alternativesOnly(loan)) {
    points.push(
      `${name} is at or above performance materiality and needs an auditor-controlled confirmation log, or recorded alternative procedures. A tick is not completed evidence.`,
    );
  }
  if (needed && (blank(c.confirmingParty) || blank(c.sentBy) || blank(c.auditorReturnAddress))) {
    points.push(`${name} needs the confirming party, who sent the request, and the auditor return address.`);
  }
  const difference = confirmationDifference(loan, account);
  if (difference !== null && difference !== 0n && blank(c.unresolvedDifference)) {
    points.push(`${name}: the confirmed balance differs from the amount owed by ${centsOut(difference)}. Record the reconciling items or the unresolved difference.`);
  }
  if (c.state === 'received-direct' && cents(c.confirmedBalance) === null) {
    points.push(`${name}: the confirmation was received directly and still has no confirmed balance.`);
  }
  if (!blank(c.unresolvedDifference) && c.state !== 'unresolved') {
    points.push(`${name} has an unresolved confirmation difference. Keep that state visible.`);
  }
  return points;
}

function termsPoints(loan: Loan): string[] {
  const parts: string[] = [];
  if (blank(loan.lender)) parts.push('the lender');
  if (cents(loan.principal) === null) parts.push('principal');
  if (loan.rateKind === 'unset') parts.push('fixed, variable or interest-free');
  if (loan.dayCount === 'unset') parts.push('the day-count convention, or that it is not stated');
  if (blank(loan.repaymentSchedule) && loan.onDemand === 'unset') parts.push('the repayment schedule or an on-demand answer');
  if (blank(loan.maturityDate) && loan.onDemand !== 'yes') parts.push('maturity');
  return parts.length === 0 ? [] : [`${loan.name} needs ${listInSentence(parts)}.`];
}

function interestPoints(paper: BorrowingsPaper, loan: Loan): string[] {
  const points: string[] = [];
  const name = loan.name;
  if (loan.rateKind !== 'interest-free' && blank(loan.interestAgreement.lenderDocumentRef) && loan.interestAgreement.agreed === 'unset') {
    points.push(`${name}: agree interest to lender documents first. Recalculation is optional.`);
  }
  if (loan.optionalRecalc.requested) {
    const recalculation = recalculateInterest(paper, loan);
    if (recalculation.problem !== '') points.push(`${name}: ${recalculation.problem}`);
    else if (recalculation.withinAllowance === false) {
      points.push(`${name}: the optional recalculation differs from the recorded interest by more than the stated allowance.`);
    }
  }
  const a = loan.optionalAnalytics;
  if (a.used) {
    if (a.meaningful !== 'yes') points.push(`${name}: optional analytics is recorded only when it is meaningful.`);
    if (cents(a.expectation) === null || blank(a.threshold)) {
      points.push(`${name}: optional analytics needs an independent expectation and a threshold. Analytics alone is not sufficient for a material loan.`);
    }
  }
  return points;
}

function classificationPoints(paper: BorrowingsPaper, loan: Loan): string[] {
  const points: string[] = [];
  const c = loan.classification;
  const confirmed = c.clerkConfirmed === 'yes';
  const proposal = proposeSplit(loan, paper.yearEnd);
  if (proposal.status === 'deferred' && !confirmed) points.push(`${loan.name}: ${proposal.reason}`);
  if (c.status === 'proposed' && !confirmed) {
    points.push(`${loan.name}: confirm the proposed current and non-current split. The paper does not make that legal conclusion.`);
  }
  if (splitConfirmed(loan)) {
    const closing = closingOwed(loan);
    if (closing === null || cents(c.proposedCurrent)! + cents(c.proposedNonCurrent)! !== closing) {
      points.push(`${loan.name}: the confirmed current and non-current amounts must add to the closing amount owed.`);
    }
  }
  return points;
}

function relatedPoints(loan: Loan): string[] {
  const points: string[] = [];
  const name = loan.name;
  if (loan.populationKind === 'related-party' && loan.relatedPartyKind === 'unset') {
    points.push(
      `${name}: the clerk must identify whether this related lender is a shareholder, director, trust, close corporation or other related party. Names are not guessed.`,
    );
  }
  if (loan.populationKind === 'group' && loan.relatedPartyKind !== 'group-company') {
    points.push(`${name} is marked as a group loan. Record it as a group-company related party, identified by the clerk.`);
  }
  const related =
    loan.populationKind === 'group' || loan.populationKind === 'related-party' ||
    (loan.relatedPartyKind !== 'unset' && loan.relatedPartyKind !== 'not-related');
  if (related && loan.relatedPartyMinutesCrossCheck === 'unset') points.push(`${name}: cross-check related-party completeness to minutes or declarations.`);
  return points;
}

function covenantPoints(loan: Loan): string[] {
  const points: string[] = [];
  const name = loan.name;
  if (loan.covenants.some((c) => blank(c.name) || blank(c.measurementDate) || c.breach === 'unset')) {
    points.push(`${name}: each covenant needs a name or ratio, a measurement date, and breach yes, no or unknown. The paper does not calculate the ratio.`);
  }
  if (loan.covenants.some((c) => c.breach === 'yes' && blank(c.goingConcernCrossRef) && blank(c.misstatementCrossRef))) {
    points.push(`${name}: a recorded breach needs a cross-reference. Going-concern and misstatement consequences stay with Ostrel.`);
  }
  if (loan.securityRegister.some((s) => blank(s.description) || s.kind === 'unset')) points.push(`${name}: each security fact needs a description and a kind.`);
  if (loan.securityRegister.some((s) => blank(s.disclosureCrossRef))) {
    points.push(`${name}: security needs a disclosure working-paper cross-reference. That is evidence, not a legal conclusion.`);
  }
  return points;
}

function disclosurePoints(paper: BorrowingsPaper): string[] {
  const points: string[] = [];
  for (const loan of paper.loans) {
    if (blank(loan.fsComparison.clerkConclusion)) {
      points.push(`${loan.name}: the clerk must compare the captured terms with the financial statements and record a conclusion.`);
    }
    if (!blank(loan.fsComparison.differences) && blank(loan.fsComparison.exception)) {
      points.push(`${loan.name}: terms differ from the financial statements. Record the exception.`);
    }
  }
  if (representationFacts.some(([key]) => blank(paper.writtenRepresentations[key]))) {
    points.push('Complete the written-representation fact list. It does not generate a legal letter.');
  }
  return points;
}

export const confirmationWarning =
  'Not applicable is not an answer while a borrowing at or above performance materiality still needs a confirmation, or a confirmation was started. Below performance materiality, or where alternative procedures are recorded, not applicable may be used.';

/** Whether any loan of the paper needs a confirmation. */
export function anyConfirmationNeeded(paper: BorrowingsPaper, performance: string): boolean {
  return paper.loans.some((loan) => confirmationNeeded(loan, accountOf(paper, loan), performance));
}

function procedurePoints(paper: BorrowingsPaper, performance: string): string[] {
  const points: string[] = [];
  const needed = anyConfirmationNeeded(paper, performance);
  for (const p of procedures) {
    const response = paper.procedures.find((r) => r.id === p.id);
    const status = response?.status ?? 'unset';
    if (status === 'not-applicable' && p.requiresConfirmation && needed) {
      points.push(confirmationWarning);
      continue;
    }
    const point = procedurePoint({ isa: p.isa, text: p.work, status, evidenceRef: response?.evidenceRef, reason: response?.reason });
    if (point !== null) points.push(point);
    if (status === 'done' && response && (blank(response.preparerName) || blank(response.preparerDate) || blank(response.result) || blank(response.conclusion))) {
      points.push(`${p.isa} needs the preparer, the date, the result and the conclusion.`);
    }
  }
  return points;
}

function conclusionPoints(paper: BorrowingsPaper): string[] {
  const points: string[] = [];
  if (paper.conclusion === 'unset') points.push('Record whether borrowings and loans are fairly stated. The paper does not decide this.');
  if (blank(paper.conclusionBasis)) points.push('Record the basis for the borrowings conclusion.');
  if (paper.openItems.some((item) => item.status === 'open')) {
    points.push('Clear or leave visible every open exception before claiming the file is finished. Unresolved facts are not silently completed.');
  }
  return points;
}

export const accountOf = (paper: Pick<BorrowingsPaper, 'accounts'>, loan: Loan): BorrowingsAccount | undefined =>
  paper.accounts.find((a) => a.id === loan.accountId);

/** The review of the paper against the performance materiality. */
export function reviewPaper(paper: BorrowingsPaper, performance: string): BorrowingsReview {
  const register = computeRegister(paper);
  const perLoan = (points: (loan: Loan) => string[]) => paper.loans.flatMap(points);
  const items: Record<string, string[]> = {
    'sign-off': signOffPoints(paper),
    register: registerPoints(register),
    completeness: completenessPoints(paper),
    confirm: perLoan((loan) => confirmationPoints(loan, accountOf(paper, loan), performance)),
    terms: perLoan(termsPoints),
    interest: perLoan((loan) => interestPoints(paper, loan)),
    classification: perLoan((loan) => classificationPoints(paper, loan)),
    related: perLoan(relatedPoints),
    covenants: perLoan(covenantPoints),
    disclosure: disclosurePoints(paper),
    procedures: procedurePoints(paper, performance),
    conclusion: conclusionPoints(paper),
  };
  const groups = mergeGroups(groupHeadings.map(([id, heading]) => ({ id, heading, items: items[id] ?? [] })));
  return { register, groups, blockers: blockersOf(groups) };
}

export const stepIds = [
  'register', 'completeness', 'confirm', 'terms', 'classification', 'related', 'covenants', 'disclosure', 'procedures', 'conclusion',
] as const;

/** Each step's count of review points: interest counts on terms and sign-off on the conclusion. */
export const stepCounts = (review: BorrowingsReview): Record<string, number> =>
  openItemCounts(review.groups, stepIds, 'conclusion', { interest: 'terms', 'sign-off': 'conclusion' });

// ---- the disclosure hand-off ---------------------------------------------------------

export interface HandoffLoan {
  id: string;
  name: string;
  lender: string;
  accountCode: string;
  populationKind: string;
  relatedPartyKind: string;
  principal: string | null;
  closingOwed: string | null;
  splitConfirmed: boolean;
  current: string | null;
  nonCurrent: string | null;
  rate: string;
  rateKind: string;
  dayCount: string;
  maturity: string;
  onDemand: string;
  security: string;
  covenants: string;
  afsDifferences: string;
  minutesCrossCheck: string;
}

/** The hand-off packet the disclosure checklist reads, built from a saved paper. */
export function handoffPacket(paper: BorrowingsPaper) {
  const loans: HandoffLoan[] = paper.loans.map((loan) => {
    const account = accountOf(paper, loan);
    const confirmed = splitConfirmed(loan);
    const closing = closingOwed(loan);
    const signed = cents(account?.current);
    const owed = closing ?? (signed !== null && signed <= 0n ? -signed : null);
    return {
      id: loan.id,
      name: loan.name,
      lender: loan.lender,
      accountCode: account?.code ?? '',
      populationKind: loan.populationKind,
      relatedPartyKind: loan.relatedPartyKind,
      principal: loan.principal,
      closingOwed: owed === null ? null : centsOut(owed),
      splitConfirmed: confirmed,
      current: confirmed ? loan.classification.proposedCurrent : null,
      nonCurrent: confirmed ? loan.classification.proposedNonCurrent : null,
      rate: loan.nominalRate,
      rateKind: loan.rateKind,
      dayCount: loan.dayCount,
      maturity: loan.maturityDate,
      onDemand: loan.onDemand,
      security: loan.securityNarrative,
      covenants: loan.covenants.length > 0 ? loan.covenants.map((c) => `${c.name} ${c.breach}`).join('; ') : loan.covenantsNarrative,
      afsDifferences: loan.fsComparison.differences,
      minutesCrossCheck: loan.relatedPartyMinutesCrossCheck,
    };
  });
  return {
    schema: 'ledvik.borrowingsDisclosureHandoff.v1' as const,
    kind: 'borrowings-and-loans' as const,
    client: paper.client,
    yearEnd: paper.yearEnd,
    framework: paper.framework,
    frameworkLabel: frameworkWording(paper.framework),
    loans,
    relatedPartyLoans: loans.filter((l) => l.relatedPartyKind !== 'not-related' && l.relatedPartyKind !== 'unset'),
    securityRegister: paper.loans.flatMap((loan) =>
      loan.securityRegister.map((s) => ({
        loanId: loan.id, loanName: loan.name, description: s.description, kind: s.kind, assetCrossRef: s.assetCrossRef,
        disclosureCrossRef: s.disclosureCrossRef, registerAgrees: s.registerAgrees,
      })),
    ),
    writtenRepresentations: { ...paper.writtenRepresentations },
    openItems: paper.openItems.map(({ id, kind, description, amount, status }) => ({ id, kind, description, amount, status })),
  };
}

export interface SaveCalls {
  savePaper(paper: BorrowingsPaper): Promise<unknown>;
  saveHandoff(packet: unknown): Promise<unknown>;
}

/** What a save leaves: the saved paper (null when the paper itself was not saved) and the status line. */
export interface SaveOutcome {
  paper: BorrowingsPaper | null;
  status: string;
}

/** Saves the paper with its points as blockers, then its hand-off; a failed hand-off leaves the paper saved. */
export async function savePaper(paper: BorrowingsPaper, performance: string, calls: SaveCalls): Promise<SaveOutcome> {
  const recomputed = withDifferences(paper);
  const toSave: BorrowingsPaper = { ...recomputed, blockers: reviewPaper(recomputed, performance).blockers };
  try {
    await calls.savePaper(toSave);
  } catch (failure) {
    return { paper: null, status: failureText(failure, notSavedText) };
  }
  try {
    await calls.saveHandoff(handoffPacket(toSave));
  } catch (failure) {
    return { paper: toSave, status: failureText(failure, 'The disclosure handoff was not saved.') };
  }
  return { paper: toSave, status: (toSave.preparerSignedAt ?? '') !== '' ? 'Signed and saved.' : 'Saved.' };
}

/** Signs as the preparer or the reviewer: refused while a point is open, else dated today (UTC) and saved. */
export async function signPaper(
  paper: BorrowingsPaper,
  role: SignRole,
  performance: string,
  calls: SaveCalls,
  today: string = todayUtc(),
): Promise<SaveOutcome> {
  const refusal = signRefusal(paper, role, reviewPaper(withDifferences(paper), performance).blockers);
  if (refusal !== null) return { paper: null, status: refusal };
  const signed = role === 'preparer' ? { ...paper, preparerSignedAt: today } : { ...paper, reviewerSignedAt: today };
  return savePaper(signed, performance, calls);
}
