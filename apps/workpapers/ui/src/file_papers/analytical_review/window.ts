// The window's own rules and texts: the header of each review, the type hint
// under an account's section field, the sentences of the trial-balance reads,
// how a read is taken into the paper, and the demonstration client.

import type { FilePaperAccount, FilePaperOpening } from '../shared/filePaperApi';
import { provenanceWording } from '../shared/trialBalanceReplace';
import { newAnalyticalReview, takeTrialBalance, typeGroupOf, type AnalyticalReviewPaper, type Phase } from './document';
import { countOf, displayDate } from '@ledvik/ui-shared/display';

export const paperLabel = 'analytical review';
export const exportName = 'analytical review';

export const phaseEyebrows: Record<Phase, string> = { planning: 'ISA 315 (Revised 2019).14(b)', final: 'ISA 520.6' };

export const ledeText = (client: string, yearEnd: string): string =>
  `${client}, year ended ${displayDate(yearEnd)}. Compare this year with last year. A line is investigated only when the movement is over both thresholds.`;

export const notImportedText = 'The trial balance was not imported.';
export const demoReadRefusal = 'This demonstration already shows the example trial balance.';
export const noClientFileText = 'Open this paper on a client to use the trial balance already on the file.';
export const nothingOnClientText =
  'No trial balance is on this client yet. Map one on this paper. You do not leave this paper to see the trial balance.';

export const importedAtOpeningText = (n: number): string =>
  `Imported ${n} accounts. Put each one on its financial statement line. A blank amount is not zero.`;
export const importedFromText = (n: number, provenance: string): string =>
  `Imported ${countOf(n, 'account')} from ${provenanceWording(provenance)}. Put each one on its financial statement line. A blank amount is not zero.`;

export const incompleteText = (n: number): string =>
  `${n} lines were not read on one side. A blank is not zero. Explain them before sign-off.`;

/** The hint an account's trial-balance type gives under its section field; empty without a type. */
export function sectionTypeHint(accountType: string | undefined): string {
  const type = (accountType ?? '').trim();
  if (type === '') return '';
  const group = typeGroupOf(type);
  if (group === 'income') return `Typed ${type}. Optional income grouping only. Confirm the financial statement line.`;
  if (group === 'expenses') return `Typed ${type}. Optional expense grouping only. Confirm the financial statement line.`;
  return `Typed ${type}. Confirm the financial statement line.`;
}

/** The paper with a read or replacement taken in, the warnings it gave and the sentence for the window. */
export function withReadAccounts(
  paper: AnalyticalReviewPaper,
  accounts: readonly FilePaperAccount[],
  provenance: string,
): { paper: AnalyticalReviewPaper; warnings: string[]; status: string } {
  const taken = takeTrialBalance(paper.accounts, accounts);
  return { paper: { ...paper, accounts: taken.accounts }, warnings: taken.warnings, status: importedFromText(accounts.length, provenance) };
}

/** The demonstration: a small client with two sections, one printed total and one account over both thresholds. */
export function demoStart(): { opening: FilePaperOpening<AnalyticalReviewPaper>; paper: AnalyticalReviewPaper } {
  const opening: FilePaperOpening<AnalyticalReviewPaper> = {
    clientName: 'Demo Trading (Pty) Ltd',
    yearEnd: '2025-02-28',
    overall: '250000',
    performance: '10000',
    clearlyTrivial: '500',
    preparerName: 'A. Preparer',
    framework: 'ifrsForSmes',
    paper: null,
  };
  const cash = { sectionId: 'cash-and-cash-equivalents', sectionName: 'Cash and cash equivalents' };
  const paper: AnalyticalReviewPaper = {
    ...newAnalyticalReview(opening),
    accounts: [
      { id: 'demo:1000', code: '1000', name: 'Bank current account', ...cash, current: '52000', prior: '48000', accountType: 'Bank' },
      { id: 'demo:1100', code: '1100', name: 'Petty cash', ...cash, current: '500', prior: '450', accountType: 'Cash' },
      { id: 'demo:4000', code: '4000', name: 'Sales', sectionId: 'revenue', sectionName: 'Revenue', current: '180000', prior: '120000', accountType: 'Revenue' },
    ],
    sectionControls: [{ sectionId: 'cash-and-cash-equivalents', current: '52500', prior: '48450' }],
  };
  return { opening, paper };
}
