// The paper's one edit step and the rebuilding of its loan register from the
// accounts the clerk chose: every edit takes both signatures off and
// recomputes the financial-statement differences; a rebuild keeps the terms
// captured for an account that stayed and records why it was made.

import { accountMatch } from '../shared/accounts';
import { afterEdit, todayUtc } from '../shared/signOff';
import { withDifferences } from './computations';
import { hasCapturedTerms, kindForPopulation, newId, newLoan, type BorrowingsAccount, type BorrowingsPaper, type ConfirmationState, type Loan, type RegisterRevision } from './paper';

export const blankReasonText = 'Record why the register is being rebuilt. The previous register is not overwritten in silence.';
export const defaultRebuildReason = 'Placed the mapped loan accounts from the trial balance.';

export interface RebuildRequest {
  accounts: readonly BorrowingsAccount[];
  reason: string;
  by: string;
  at: string;
}

export type RebuildOutcome = { ok: true; paper: BorrowingsPaper } | { ok: false; message: string };

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** The register rebuilt from exactly the chosen accounts, captured terms kept, with a revision appended. */
export function rebuildRegister(paper: BorrowingsPaper, request: RebuildRequest): RebuildOutcome {
  if (request.reason.trim() === '') return { ok: false, message: blankReasonText };
  let kept = 0;
  // A loan is reused for one account only: by its account id first, then by code among the loans left.
  const used = new Set<Loan>();
  const byIds = request.accounts.map((account) => {
    const byId = paper.loans.find((l) => l.accountId === account.id && !used.has(l));
    if (byId) used.add(byId);
    return byId;
  });
  const loans = request.accounts.map((account, index) => {
    const byId = byIds[index];
    if (byId && hasCapturedTerms(byId)) kept += 1;
    const existing =
      byId ?? paper.loans.find((l) => !used.has(l) && l.accountId !== '' && accountMatch(l.accountId.replace(/^tb:/, ''), account.code));
    if (!existing) return newLoan(account);
    used.add(existing);
    return {
      ...existing,
      accountId: account.id,
      populationKind: account.populationKind,
      name: existing.name.trim() === '' ? (account.name.trim() !== '' ? account.name : account.code) : existing.name,
      relatedPartyKind: existing.relatedPartyKind === 'unset' ? kindForPopulation(account.populationKind) : existing.relatedPartyKind,
    };
  });
  const revision: RegisterRevision = {
    id: newId('rev:'),
    at: request.at,
    by: request.by,
    reason: request.reason,
    action: paper.registerRevisions.length > 0 ? 'rebuild' : 'create',
    summary: `${plural(request.accounts.length, 'account')}; ${plural(kept, 'loan')} kept their captured terms.`,
  };
  return {
    ok: true,
    paper: editPaper(paper, (p) => ({ ...p, accounts: [...request.accounts], loans, registerRevisions: [...p.registerRevisions, revision] })),
  };
}

/** Who and when a rebuild is recorded under when the wizard asked no reason. */
export const rebuildSigner = (paper: BorrowingsPaper, now: Date = new Date()) => ({
  by: paper.preparerName.trim() !== '' ? paper.preparerName : 'clerk',
  at: todayUtc(now),
});

/** The one edit step: the change, both signatures taken off, every loan's differences recomputed. */
export function editPaper(paper: BorrowingsPaper, change: (paper: BorrowingsPaper) => BorrowingsPaper): BorrowingsPaper {
  return withDifferences(afterEdit(change(paper)));
}

/** A loan changed in place by its id. */
export function editLoan(paper: BorrowingsPaper, loanId: string, change: (loan: Loan) => Loan): BorrowingsPaper {
  return editPaper(paper, (p) => ({ ...p, loans: p.loans.map((l) => (l.id === loanId ? change(l) : l)) }));
}

/** Ticking client mail: direct receipt "yes" becomes "no" unless received directly; the state becomes received via client unless it is one that stays. */
export function withClientMail(loan: Loan, on: boolean): Loan {
  const c = loan.confirmation;
  if (!on) return { ...loan, confirmation: { ...c, receivedViaClient: false } };
  const receivedDirect = c.receivedDirect === 'yes' && c.state !== 'received-direct' ? 'no' : c.receivedDirect;
  const stays: ConfirmationState[] = ['outstanding', 'unresolved', 'non-response', 'received-direct'];
  const state = stays.includes(c.state) ? c.state : 'received-via-client';
  return { ...loan, confirmation: { ...c, receivedViaClient: true, receivedDirect, state } };
}
