// The journals that post the year's income tax, proposed from the compiled
// figures: the current tax charge, the prior-year under- or over-provision and
// one deferred tax journal per schedule row that moved (two when its side
// changed). Each has two lines of equal amount, rounded to cents.

import { readAmount } from '../document/amounts';
import type { TaxWorkbookDocument } from '../document/document';
import { compileCurrentTax, type CompiledCurrentTax } from '../computation/compile';
import { roundCents } from '../document/rounding';
import { compileDeferredTax, type CompiledDeferredTax } from '../deferred/deferredTax';

export interface JournalLine {
  account: string;
  debit: number;
  credit: number;
  narration: string;
}

export interface TaxJournal {
  title: string;
  periodLabel?: string;
  lines: JournalLine[];
}

const currentExpense = 'Income tax expense — current';
const priorExpense = 'Income tax expense — prior year';
const deferredExpense = 'Income tax expense — deferred';
const payable = 'Tax payable / (receivable)';
const dta = 'Deferred tax asset';
const dtl = 'Deferred tax liability';

export function buildTaxJournals(document: TaxWorkbookDocument, currentTax?: CompiledCurrentTax, deferredTax?: CompiledDeferredTax): TaxJournal[] {
  const ct = currentTax ?? compileCurrentTax(document);
  const dt = deferredTax ?? compileDeferredTax(document, ct);
  const period = typeof document.financialYearEnd === 'string' && document.financialYearEnd !== '' ? { periodLabel: document.financialYearEnd } : {};
  const journals: TaxJournal[] = [];
  const propose = (title: string, amount: number, dr: [string, string], cr: [string, string]) => {
    const a = Math.abs(roundCents(amount));
    if (a <= 0.005) return;
    journals.push({
      title,
      ...period,
      lines: [
        { account: dr[0], debit: a, credit: 0, narration: dr[1] },
        { account: cr[0], debit: 0, credit: a, narration: cr[1] },
      ],
    });
  };

  const rebate = roundCents(ct.s6quat.rebateUsed) > 0.005;
  propose(
    'Current tax expense',
    ct.currentYearTaxCharge,
    [currentExpense, rebate ? 'Current year normal tax after section 6quat rebate' : 'Current year normal tax'],
    [payable, rebate ? 'Current year tax charge after section 6quat rebate' : 'Current year tax charge'],
  );

  const p = roundCents(readAmount(ct.taxBalance.priorYearUnderProvision));
  if (p > 0) propose('Prior year tax under-provision', p, [priorExpense, 'Prior year under-provision of current tax'], [payable, 'Prior year under-provision']);
  if (p < 0) propose('Prior year tax over-provision', p, [payable, 'Prior year over-provision released'], [priorExpense, 'Prior year over-provision of current tax']);

  for (const row of dt.items) {
    const d = row.description;
    if (row.openingPosition && row.openingPosition !== row.position && row.position !== 'nil') {
      if (row.openingPosition === 'asset') {
        propose(`Deferred tax — ${d} (derecognise opening DTA)`, row.openingBalance, [deferredExpense, 'Derecognise opening deferred tax asset'], [dta, d]);
      } else {
        propose(`Deferred tax — ${d} (derecognise opening DTL)`, row.openingBalance, [dtl, d], [deferredExpense, 'Derecognise opening deferred tax liability']);
      }
      if (row.position === 'asset') {
        propose(`Deferred tax — ${d} (recognise closing DTA)`, row.closingBalance, [dta, d], [deferredExpense, 'Recognise closing deferred tax asset']);
      } else {
        propose(`Deferred tax — ${d} (recognise closing DTL)`, row.closingBalance, [deferredExpense, 'Recognise closing deferred tax liability'], [dtl, d]);
      }
      continue;
    }
    const m = row.movement;
    const title = `Deferred tax — ${d}`;
    if (row.position === 'asset') {
      if (m < 0) propose(title, m, [dta, d], [deferredExpense, 'Increase in deferred tax asset']);
      else propose(title, m, [deferredExpense, 'Decrease in deferred tax asset'], [dta, d]);
    } else if (row.position === 'liability') {
      if (m > 0) propose(title, m, [deferredExpense, 'Increase in deferred tax liability'], [dtl, d]);
      else propose(title, m, [dtl, d], [deferredExpense, 'Decrease in deferred tax liability']);
    }
  }
  return journals;
}
