// The whole computation of one workbook in one call: the current tax, then
// the deferred tax schedule, the rate reconciliation, the journals and the
// income tax note, each from the document and the results before it.

import { compileCurrentTax, type CompiledCurrentTax } from '../computation/compile';
import { compileDeferredTax, type CompiledDeferredTax } from '../deferred/deferredTax';
import { buildTaxDisclosure, type TaxDisclosure } from '../disclosure/disclosure';
import { buildTaxJournals, type TaxJournal } from '../disclosure/journals';
import { compileTaxReconciliation, type CompiledReconciliation } from '../disclosure/reconciliation';
import type { TaxWorkbookDocument } from '../document/document';

export interface CompiledOutput {
  currentTax: CompiledCurrentTax;
  deferredTax: CompiledDeferredTax;
  reconciliation: CompiledReconciliation;
  journals: TaxJournal[];
  disclosure: TaxDisclosure;
}

/** Compiles the document: derived figures only, the document is never changed. */
export function compileOutput(document: TaxWorkbookDocument): CompiledOutput {
  const currentTax = compileCurrentTax(document);
  const deferredTax = compileDeferredTax(document, currentTax);
  const reconciliation = compileTaxReconciliation(document, currentTax, deferredTax);
  const journals = buildTaxJournals(document, currentTax, deferredTax);
  const disclosure = buildTaxDisclosure(document, deferredTax, reconciliation);
  return { currentTax, deferredTax, reconciliation, journals, disclosure };
}
