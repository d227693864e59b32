// Tax workbook documents for the workbook tests: a company with a year end,
// a rate of 27% and the differences, schedule and review rows a test names.

import { createDefaultDocument, defaultRow } from '../document/defaults';
import type { AdjustmentLine, PriorYearReviewRow, ReviewAcceptance, ScheduleRow, TaxWorkbookDocument } from '../document/document';

export interface Parts {
  companyName?: string;
  financialYearEnd?: string;
  accountingProfit?: number;
  permanent?: AdjustmentLine[];
  temporary?: AdjustmentLine[];
  schedule?: ScheduleRow[];
  priorYearReview?: PriorYearReviewRow[];
  reviewAcceptances?: ReviewAcceptance[];
}

export function documentOf(parts: Parts = {}): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return {
    ...d,
    companyName: parts.companyName ?? 'Acme (Pty) Ltd',
    financialYearEnd: parts.financialYearEnd ?? '2026-02-28',
    responsiblePerson: 'A. Preparer',
    taxRate: 27,
    currentTax: {
      ...d.currentTax,
      accountingProfit: parts.accountingProfit ?? 1000000,
      permanentDifferences: parts.permanent ?? [],
      temporaryDifferences: parts.temporary ?? [],
    },
    deferredTax: { ...d.deferredTax, items: [], schedule: parts.schedule ?? [], priorYearReview: parts.priorYearReview ?? [] },
    ...(parts.reviewAcceptances ? { reviewAcceptances: parts.reviewAcceptances } : {}),
  };
}

export const permanent = (description: string, amount: number, extra: Partial<AdjustmentLine> = {}): AdjustmentLine => ({
  ...defaultRow(description, 'Other', ''),
  amount,
  actReference: 's23(g)',
  treatment: 'Add back',
  ...extra,
});

