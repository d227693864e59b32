// The whole compiled output of a document: the current tax, then the
// deferred tax schedule, the rate reconciliation, the journals and the note,
// each from the document and the members before it.

import type { TaxWorkbookDocument } from '../document';
import { compileCurrentTax, type CompiledCurrentTax } from './compile';
import { compileDeferredTax, type CompiledDeferredTax } from './deferredTax';
import { buildTaxDisclosure, type TaxDisclosure } from './disclosure';
import { buildTaxJournals, type TaxJournal } from './journals';
import { compileTaxReconciliation, type CompiledReconciliation } from './reconciliation';

export interface CompiledOutput {
  currentTax: CompiledCurrentTax;
  deferredTax: CompiledDeferredTax;
  reconciliation: CompiledReconciliation;
  journals: TaxJournal[];
  disclosure: TaxDisclosure;
}

export function compileOutput(document: TaxWorkbookDocument): CompiledOutput {
  const currentTax = compileCurrentTax(document);
  const deferredTax = compileDeferredTax(document, currentTax);
  const reconciliation = compileTaxReconciliation(document, currentTax, deferredTax);
  const journals = buildTaxJournals(document, currentTax, deferredTax);
  const disclosure = buildTaxDisclosure(document, deferredTax, reconciliation);
  return { currentTax, deferredTax, reconciliation, journals, disclosure };
}
