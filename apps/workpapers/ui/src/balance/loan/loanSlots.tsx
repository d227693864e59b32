// What the balance window mounts inside an item's page for the loan work
// and the letters: the loan recalculation panel, the "Prepare confirmation
// from books" button and the account's ledger lines. Each slot is given the
// open item's index; every change goes through the staleness guard.

import type { ReactNode } from 'react';

import { ItemLedgerLines } from '../../shared/ledgerLines/LedgerLinesView';
import { PrepareBooksConfirmation } from '../letters/ConfirmationLetter';
import type { BalancePaper } from '../rules/document';
import { editItem, type PaperChange } from '../items/itemPage';
import { itemLedgerLines } from '../rules/ledgerLines';
import type { LetterSource } from '../rules/letters';
import type { ReadLedgerWorkbook } from '../rules/ledgerGrid';
import { currentSelection } from '../rules/working';
import { LoanPanel, type LoanUpdate } from './LoanPanel';
import { dayMonthYear, viewLedgerLines } from './loanWords';

export interface LoanSlotWindow {
  paper: BalancePaper;
  /** The paper as it stands now (for work that finishes later). */
  paperNow(): BalancePaper | null;
  onChange(change: PaperChange): void;
  /** Saves the paper, offers the item's letter for export and records its generation. */
  prepareLetter(itemId: string, source: LetterSource): void;
  busy: boolean;
  /** Reads a workbook ledger natively, to prove a retained workbook source. */
  readWorkbook?: ReadLedgerWorkbook;
}

export interface LoanSlots {
  loanPanel(itemIndex: number): ReactNode;
  confirmationLetter(itemIndex: number): ReactNode;
  ledgerLines(itemIndex: number): ReactNode;
}

/** The paper change of one loan update of an item, through the staleness guard. */
export function loanChange(paper: BalancePaper, itemId: string, update: LoanUpdate): PaperChange {
  return editItem(paper, itemId, (i) => {
    const { loan, ...rest } = i;
    const next = update(loan);
    return next === undefined ? rest : { ...rest, loan: next };
  });
}

export function loanSlots(win: LoanSlotWindow): LoanSlots {
  const { paper } = win;
  const chosen = new Set(currentSelection(paper)?.ids ?? []);
  return {
    loanPanel(index) {
      const item = paper.items[index];
      if (!item) return null;
      const id = item.id;
      return (
        <LoanPanel
          key={id}
          paper={paper}
          item={item}
          selected={chosen.has(id)}
          disabled={win.busy}
          readWorkbook={win.readWorkbook}
          onLoanChange={(update) => {
            const now = win.paperNow();
            if (now && now.items.some((i) => i.id === id)) win.onChange(loanChange(now, id, update));
          }}
          latest={() => {
            const now = win.paperNow();
            const it = now?.items.find((i) => i.id === id);
            return now && it ? { paper: now, item: it } : null;
          }}
          onPrepareLetter={() => win.prepareLetter(id, 'calculated')}
        />
      );
    },
    confirmationLetter(index) {
      const item = paper.items[index];
      return item ? <PrepareBooksConfirmation disabled={win.busy} onPrepare={() => win.prepareLetter(item.id, 'books')} /> : null;
    },
    ledgerLines(index) {
      const item = paper.items[index];
      const lines = item ? itemLedgerLines(paper.ledger, item.accountCode, paper.kind) : null;
      if (!lines) return null;
      return (
        <ItemLedgerLines
          lines={viewLedgerLines(lines)}
          showDate={dayMonthYear}
        />
      );
    },
  };
}
