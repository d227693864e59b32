// Confirmation letters for a balance item, from the books or from the
// retained contractual calculation, rendered by the loan book's letter
// renderer; preparing one records only that it was generated.

import { buildConfirmationModel, decodeLoanStore, type ConfirmationModel } from '@ledvik/ui-shared/loan-model';
import { buildLoanConfirmationPdf } from '@ledvik/ui-shared/loan-model/confirmation-pdf';

import { exactCents } from '../../paper/trialBalanceLines';
import { resultIsCurrent, runContractualCalculation } from './calculation';
import { isPayableKind, type BalanceItem, type BalancePaper } from './document';
import type { ReadLedgerWorkbook } from './ledgerGrid';
import type { Outcome } from './loan';
import { canonicalJson, guardStaleness } from './working';
import { failureText } from '@ledvik/ui-shared/failure';

export type LetterSource = 'books' | 'calculated';

const refused = (message: string): { ok: false; message: string } => ({ ok: false, message });
const blank = (t: string) => t.trim() === '';

/** The model of a letter from the item's recorded balance, agreement and terms. */
export function booksConfirmationModel(paper: BalancePaper, item: BalanceItem, generatedAt: string): Outcome<ConfirmationModel> {
  const closing = exactCents(item.closing);
  const c = item.confirmation;
  const missing: string[] = [];
  if (closing === null) missing.push('the book closing balance');
  if (blank(item.counterparty)) missing.push('the counterparty');
  if (blank(item.agreement)) missing.push('the agreement and evidence reference');
  if (blank(item.terms)) missing.push('the contractual terms');
  if (blank(c.addressee)) missing.push('the addressee');
  if (blank(c.replyTo)) missing.push('the reply instructions');
  if (missing.length > 0) return refused(`Still needed before the confirmation can be prepared: ${missing.join(', ')}.`);
  const payable = isPayableKind(paper.kind);
  if ((payable && closing! > 0n) || (!payable && closing! < 0n)) return refused('The book balance has the opposite sign. Review its classification before confirming.');
  const client = paper.client;
  const party = item.counterparty;
  const prepaid = paper.kind === 'prepayments';
  return {
    ok: true,
    value: {
      generatedAt, reportingDate: paper.yearEnd, reportingDateLabel: paper.yearEnd, entityName: client, entityRegistration: '',
      counterpartyName: party, counterpartyRegistration: '', loanReference: item.id,
      directionLabel: prepaid ? 'Supplier prepayment' : payable ? 'Loan payable' : 'Loan receivable',
      directionStatement: prepaid ? `${client} recorded a prepayment with ${party}` : payable ? `${client} owes ${party}` : `${party} owes ${client}`,
      balanceCents: payable ? -closing! : closing!,
      rateLabel: 'See supported terms', interestTermsLabel: item.terms, repaymentTermsLabel: item.terms,
      securityLabel: blank(item.security) ? 'Not recorded' : item.security,
      introduction: `To: ${c.addressee}. Reply directly to: ${c.replyTo}. Please confirm the entity's recorded book balance and the supported terms at ${paper.yearEnd}. No contractual recalculation is represented.`,
      rows: [
        { label: 'Balance per entity books', kind: 'money', value: '', cents: payable ? -closing! : closing! },
        { label: 'Agreement evidence', kind: 'text', value: item.agreement, cents: null },
        { label: 'Recorded terms', kind: 'text', value: item.terms, cents: null },
        { label: 'Security', kind: 'text', value: blank(item.security) ? 'Not recorded' : item.security, cents: null },
      ],
      agreementResponse: 'We agree with the recorded balance and terms.',
      disagreementResponse: 'We do not agree. Our balance and differences are:',
      disagreementLineCount: 3,
      signatures: [{ heading: 'For the entity', party: client }, { heading: 'For the counterparty', party }],
      limitation: 'Prepared for audit confirmation from recorded books and terms. Generation is not sending, receipt, review, recovery evidence or a valuation.',
      filenameStem: item.id,
    },
  };
}

/** The model of a letter from the retained calculation, once the retained store is shown to reproduce its figures. */
export async function calculatedConfirmationModel(
  paper: BalancePaper, item: BalanceItem, generatedAt: string, readWorkbook?: ReadLedgerWorkbook,
): Promise<Outcome<ConfirmationModel>> {
  const work = item.loan;
  if (!work?.result || !resultIsCurrent(paper, item)) return refused('Recalculate from current supported terms before preparing this confirmation.');
  if (blank(work.addressee) || blank(work.replyTo)) return refused('Record the confirmation addressee and independent reply instructions.');
  const kept = work.result;
  const again = await runContractualCalculation(paper, item, kept.calculatedAt, kept.reference, () => ({ paper, item }), readWorkbook);
  if (!again.ok || canonicalJson(again.value.result) !== canonicalJson(kept)) {
    return refused('The retained calculation snapshot differs from its supported inputs. Recalculate before confirmation.');
  }
  const decoded = decodeLoanStore(kept.encodedStore);
  if (decoded.kind !== 'decoded') return refused(decoded.message);
  try {
    const model = buildConfirmationModel(decoded.store, 'audit-entity', item.id, paper.yearEnd, generatedAt);
    return {
      ok: true,
      value: {
        ...model,
        introduction: `To: ${work.addressee}. Reply directly to: ${work.replyTo}. ${model.introduction}`,
        limitation: `${model.limitation} Prepared for audit confirmation; calculation is not external evidence. No sending or receipt is inferred.`,
      },
    };
  } catch (error) {
    return refused(failureText(error));
  }
}

/** The letter's PDF bytes. */
export async function prepareBalanceConfirmation(
  paper: BalancePaper, item: BalanceItem, generatedAt: string, source: LetterSource, readWorkbook?: ReadLedgerWorkbook,
): Promise<Outcome<Uint8Array>> {
  if (paper.currency !== 'ZAR') return refused('The reused confirmation renderer is ZAR only; prepare other-currency confirmations separately.');
  const model = source === 'books' ? booksConfirmationModel(paper, item, generatedAt) : await calculatedConfirmationModel(paper, item, generatedAt, readWorkbook);
  if (!model.ok) return model;
  try {
    return { ok: true, value: await buildLoanConfirmationPdf(model.value) };
  } catch (error) {
    return refused(failureText(error));
  }
}

/** The paper with the item's letter recorded as generated, through the staleness guard. */
export function recordConfirmationGenerated(paper: BalancePaper, itemId: string, at: string): BalancePaper {
  const after = { ...paper, items: paper.items.map((i) => (i.id === itemId ? { ...i, confirmation: { ...i.confirmation, generated: at } } : i)) };
  return guardStaleness(paper, after);
}

export const confirmationFileName = (paper: BalancePaper, item: BalanceItem): string => `${paper.kind}-${item.id}-confirmation.pdf`;

/** What the page does the letter with: save the paper, offer the bytes for export, save again with the first save's token. */
export interface LetterHost {
  save(paper: BalancePaper): Promise<Outcome<{ paper: BalancePaper; token: string }>>;
  exportBytes(suggestedName: string, bytes: Uint8Array): Promise<string | null>;
  saveAgain(paper: BalancePaper, token: string): Promise<Outcome<{ paper: BalancePaper }>>;
  /** Reads a workbook ledger natively, to prove a retained workbook source behind a calculated letter. */
  readWorkbook?: ReadLedgerWorkbook;
}

export type LetterOutcome = { message: string; paper: BalancePaper | null; uncertainSave: boolean };

/** The whole flow of preparing a letter: the message shown, and the paper as it now stands on disk when known. */
export async function exportConfirmation(paper: BalancePaper, itemId: string | null, source: LetterSource, now: () => string, host: LetterHost): Promise<LetterOutcome> {
  if (itemId === null || !paper.items.some((i) => i.id === itemId)) return { message: 'Choose an item.', paper: null, uncertainSave: false };
  const saved = await host.save(paper);
  if (!saved.ok) return { message: saved.message, paper: null, uncertainSave: true };
  const item = saved.value.paper.items.find((i) => i.id === itemId);
  if (!item) return { message: 'Choose an item.', paper: saved.value.paper, uncertainSave: false };
  const at = now();
  const bytes = await prepareBalanceConfirmation(saved.value.paper, item, at, source, host.readWorkbook);
  if (!bytes.ok) return { message: bytes.message, paper: saved.value.paper, uncertainSave: false };
  const path = await host.exportBytes(confirmationFileName(saved.value.paper, item), bytes.value);
  if (path === null) return { message: 'Paper saved; confirmation export cancelled.', paper: saved.value.paper, uncertainSave: false };
  const recorded = recordConfirmationGenerated(saved.value.paper, itemId, at);
  const second = await host.saveAgain(recorded, saved.value.token);
  if (!second.ok) return { message: `PDF exported, but its generation record remains unsaved: ${second.message}`, paper: null, uncertainSave: true };
  return { message: 'Confirmation PDF prepared. No sending or receipt recorded.', paper: second.value.paper, uncertainSave: false };
}
