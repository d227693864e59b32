// The built-in demonstration of the capital and reserves paper: an example
// client with example figures, two example shareholders and an example
// preparer. Nothing of it is saved.

import type { FilePaperOpening } from '../shared/filePaperApi';
import { newCapitalPaper, type CapitalPaper } from './document';

export const demoNoClientText = 'This demonstration has no client file. Open the paper on a client.';

export function capitalDemo(): { opening: FilePaperOpening<CapitalPaper>; paper: CapitalPaper } {
  const opening: FilePaperOpening<CapitalPaper> = {
    clientName: 'Example Trading (Pty) Ltd',
    yearEnd: '2026-02-28',
    overall: '400000.00',
    performance: '300000.00',
    clearlyTrivial: '20000.00',
    preparerName: 'Example Preparer',
    framework: 'ifrsForSmes',
    paper: null,
  };
  const paper: CapitalPaper = {
    ...newCapitalPaper(opening),
    authorisedShares: '1000',
    issuedShares: '100',
    parValue: '1.00',
    shareCapitalCurrent: '100.00',
    shareCapitalPrior: '100.00',
    issues: '0',
    buybacks: '0',
    retainedOpening: '1250000.00',
    profit: '480000.00',
    dividends: '200000.00',
    retainedClosing: '1530000.00',
    retainedPrior: '1250000.00',
    shareholders: [
      { id: 'holder-1', name: 'Example Holder One', shares: '60', director: 'yes', evidence: '' },
      { id: 'holder-2', name: 'Example Holder Two', shares: '40', director: 'no', evidence: '' },
    ],
  };
  return { opening: { ...opening, paper }, paper };
}
