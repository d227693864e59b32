// The account wizard's rules: which trial-balance lines start ticked, when
// the rebuild needs a reason, and the register accounts the chosen lines
// become before the register is rebuilt.

import { foldCode, sameCode } from '../shared/accounts';
import type { FilePaperAccount } from '../shared/filePaperApi';
import { defaultRebuildReason, rebuildRegister, rebuildSigner } from './edits';
import type { BorrowingsAccount, BorrowingsPaper, PopulationKind } from './paper';

export const tickOneText = 'Tick at least one account to continue.';
export const markEveryText = 'Mark every selected account before you continue. Names are not guessed.';
export const markEveryRefusal = 'Mark every selected account before you continue.';
export const reasonRefusal = 'Say why the register is being rebuilt before you continue.';
export const notRebuiltText = 'The register was not rebuilt.';
export const placedText = (n: number): string =>
  `Placed ${n} borrowings and loans accounts. Captured terms were kept where the account stayed the same.`;

/** The register account a line already is, by its code. */
export const existingAccount = (paper: BorrowingsPaper, line: FilePaperAccount): BorrowingsAccount | undefined =>
  paper.accounts.find((a) => sameCode(a.code, line.code));

/** A rebuild asks why when any loan already has a lender or a confirmation reference. */
export const asksReason = (paper: BorrowingsPaper): boolean =>
  paper.loans.some((l) => l.lender.trim() !== '' || l.confirmation.reference.trim() !== '');

/** A chosen line as a register account: an existing one keeps its identity and takes the line's name, kind, amounts and type. */
export function accountFromLine(
  paper: BorrowingsPaper,
  line: FilePaperAccount,
  kind: PopulationKind,
  claimed: ReadonlySet<string> = new Set(),
): BorrowingsAccount {
  const existing = paper.accounts.find((a) => !claimed.has(a.id) && sameCode(a.code, line.code));
  const code = line.code.trim();
  const fresh = code === '' ? line.id : `tb:${foldCode(code)}`;
  return {
    id: existing?.id ?? (claimed.has(fresh) || paper.accounts.some((a) => a.id === fresh) ? line.id : fresh),
    code: line.code,
    name: line.name.trim() === '' ? line.code : line.name,
    populationKind: kind,
    current: line.current,
    prior: line.prior,
    accountType: line.accountType ?? '',
  };
}

export type WizardOutcome = { ok: true; paper: BorrowingsPaper; status: string } | { ok: false; message: string };

/** "Use these accounts": the marks and the reason checked, then the register rebuilt. */
export function placeChosenAccounts(
  paper: BorrowingsPaper,
  chosen: readonly { line: FilePaperAccount; kind: PopulationKind }[],
  reason: string,
  now: Date = new Date(),
): WizardOutcome {
  if (chosen.length === 0) return { ok: false, message: tickOneText };
  if (chosen.some((c) => c.kind === 'unset')) return { ok: false, message: markEveryRefusal };
  const asked = asksReason(paper);
  if (asked && reason.trim() === '') return { ok: false, message: reasonRefusal };
  // Each register account has its own identity: an existing account is claimed by one line only.
  const claimed = new Set<string>();
  const accounts = chosen.map((c) => {
    const account = accountFromLine(paper, c.line, c.kind, claimed);
    claimed.add(account.id);
    return account;
  });
  const signer = rebuildSigner(paper, now);
  try {
    const rebuilt = rebuildRegister(paper, { accounts, reason: asked ? reason : defaultRebuildReason, by: signer.by, at: signer.at });
    if (!rebuilt.ok) return { ok: false, message: rebuilt.message };
    return { ok: true, paper: rebuilt.paper, status: placedText(accounts.length) };
  } catch {
    return { ok: false, message: notRebuiltText };
  }
}
