// What the accounts and reconciliation stages keep while the window is open:
// the cleaned ledger's reconciliation of the selected accounts, asked again
// whenever the client, year end or accounts change, and the selection method
// with its ticks, rationale and reference. Both live with the window, so
// that leaving a stage keeps them.

import { useEffect, useRef, useState, type RefObject } from 'react';

import type { BalanceApi } from '../balanceApi/balanceApi';
import { ledgerFailure, ledgerRequestBasis, type LedgerReconciliation } from '../rules/accounts';
import type { BalancePaper, SelectionMethod } from '../rules/document';
import { failureText } from '../../windowApi';

export interface LedgerReconciliationState {
  /** The answer for the paper's client, year end and accounts as they stand; null while none has come. */
  result: LedgerReconciliation | null;
  /** How many asks are still running; the close prompt waits on them. */
  pending: RefObject<number>;
}

/**
 * Asks for the ledger reconciliation whenever the paper's client, year end or
 * selected accounts change. An answer is kept only while the window's
 * generation and those inputs are what they were when it was asked; a
 * failure is kept as a result whose notice is its message.
 */
export function useLedgerReconciliation(api: Pick<BalanceApi, 'ledger'>, paper: BalancePaper | null, generation: RefObject<number>): LedgerReconciliationState {
  const [answer, setAnswer] = useState<{ basis: string; result: LedgerReconciliation } | null>(null);
  const pending = useRef(0);
  const basis = paper === null ? null : ledgerRequestBasis(paper);
  const basisNow = useRef(basis);
  basisNow.current = basis;

  useEffect(() => {
    if (paper === null || basis === null) return;
    const asked = generation.current;
    pending.current += 1;
    api
      .ledger(paper.client, paper.yearEnd, paper.accounts)
      .catch((failure: unknown) => ledgerFailure(failureText(failure)))
      .then((result) => {
        pending.current -= 1;
        if (generation.current === asked && basisNow.current === basis) setAnswer({ basis, result });
      });
  }, [basis]);

  return { result: answer !== null && answer.basis === basis ? answer.result : null, pending };
}

export interface SelectionChoice {
  method: SelectionMethod;
  /** The ticked items: the targeted choice, or the directed items of a statistical one. */
  ticked: string[];
  rationale: string;
  reference: string;
}

const freshChoice: SelectionChoice = { method: 'full', ticked: [], rationale: '', reference: '' };

/** The choice a recorded selection was made with. */
function choiceOf(paper: BalancePaper): SelectionChoice {
  const s = paper.selection;
  if (s === null) return freshChoice;
  const ticked = s.method === 'statistical' ? [...(s.targetedIds ?? [])] : s.method === 'targeted' ? [...s.ids] : [];
  return { method: s.method, ticked, rationale: s.reason, reference: s.method === 'statistical' ? '' : s.seed };
}

/** The selection method and ticks of the window, taken from the paper's recorded selection when the paper opens. */
export function useSelectionChoice(paper: BalancePaper | null): [SelectionChoice, (next: SelectionChoice) => void] {
  const [choice, setChoice] = useState<SelectionChoice>(freshChoice);
  const opened = paper === null ? null : JSON.stringify([paper.kind, paper.client, paper.yearEnd]);
  useEffect(() => {
    if (paper !== null) setChoice(choiceOf(paper));
  }, [opened]);
  return [choice, setChoice];
}
