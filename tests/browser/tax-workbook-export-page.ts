// Bundled by tax-workbook-export.test.mjs and loaded in the tax program's
// page: the export flow of the computation workbook run in the real window,
// through the page's command bridge to the native export command, with the
// compiled figures the test compares the saved file with.

import { compileOutput } from '../../apps/tax-return-builder/ui/src/review/compiledOutput';
import { buildReviewRegister, collectReviewItems } from '../../apps/tax-return-builder/ui/src/review/register';
import { exportTaxWorkbook } from '../../apps/tax-return-builder/ui/src/commands/exportWorkbook';
import { documentOf, permanent } from '../../apps/tax-return-builder/ui/src/workbook/fixtures.test-support';

async function exportComputation(withWarning: boolean) {
  const document = documentOf({
    permanent: [permanent('=SUM(A1)', 1.005), permanent('Fines', 12500)],
    ...(withWarning ? { priorYearReview: [{ id: 'p1', item: 'Plant', priorPerSchedule: 100, priorPerFS: 40, source: 'AFS 2025' }] } : {}),
  });
  const compiled = compileOutput(document);
  const register = buildReviewRegister(collectReviewItems(document, compiled), document.reviewAcceptances);
  const result = await exportTaxWorkbook(document, compiled);
  const t = compiled.currentTax;
  return {
    result,
    openItems: register.open.length,
    figures: {
      taxableIncome: t.taxableIncomeAfterLoss,
      permanentTotal: t.permanentTotal,
      totalCurrentTax: t.currentTax + (t.taxBalance.priorYearUnderProvision ?? 0),
      incomeTaxExpense: compiled.reconciliation.actualTaxExpense,
    },
  };
}

declare global {
  interface Window {
    __taxExport?: { exportComputation: typeof exportComputation };
  }
}

window.__taxExport = { exportComputation };
