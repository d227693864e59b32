// The section 6quat rebate worksheet: foreign tax of the year and the unused
// rebate brought forward, pooled and limited to the South African normal tax
// on the foreign income included in taxable income.

import { readAmount } from '../../document/amounts';
import type { WorksheetInputs } from '../../document/document';
import { nil } from '../catalogue';

export interface S6quatContext {
  taxableIncomeAfterLoss: number;
  normalTaxBeforeRebate: number;
  withholdingTax: unknown;
}

export interface CompiledS6quat {
  foreignIncomeIncluded: number;
  foreignTaxPaid: number;
  unusedRebateBroughtForward: number;
  limitation: number;
  rebateUsed: number;
  unusedRebateCarriedForward: number;
  warnings: string[];
}

export function computeS6quat(inputs: WorksheetInputs, context: S6quatContext): CompiledS6quat {
  const readI = readAmount(inputs.foreignIncomeIncluded);
  const readT = readAmount(inputs.foreignTaxPaid);
  const readU = readAmount(inputs.unusedRebateBroughtForward);
  const warnings: string[] = [];
  if (readI < -nil) warnings.push('Foreign income included was negative and was treated as zero.');
  if (readT < -nil) warnings.push('Foreign tax paid was negative and was treated as zero.');
  if (readU < -nil) warnings.push('Unused s6quat rebate brought forward was negative and was treated as zero.');
  const i = Math.max(0, readI);
  const t = Math.max(0, readT);
  const u = Math.max(0, readU);
  const ti = Math.max(0, context.taxableIncomeAfterLoss);
  const n = Math.max(0, context.normalTaxBeforeRebate);
  const w = Math.max(0, readAmount(context.withholdingTax));
  const available = t + u;
  const limitation = ti > nil ? (n * Math.min(i, ti)) / ti : 0;
  const used = Math.max(0, Math.min(available, limitation));

  if (i > ti + nil && ti > nil) {
    warnings.push('Foreign income included exceeds taxable income. The section 6quat limitation is capped at 100% of South African normal tax.');
  }
  if (ti <= nil && available > nil) {
    warnings.push(
      'Taxable income is nil or a loss, so the section 6quat rebate is nil this year and the unused amount is carried forward. The section 6quat(1C) deduction election is not built.',
    );
  }
  if (used > nil && w > nil) {
    warnings.push(
      'A section 6quat rebate is being used and withholding / foreign tax paid is also recorded as a SARS payment. Do not count the same foreign tax twice — the rebate reduces the tax charge; the withholding field is cash paid to SARS.',
    );
  }
  if (t > nil && i <= nil) {
    warnings.push('Foreign tax paid was entered but foreign income included in taxable income is nil. The rebate limitation is therefore nil this year.');
  }

  return {
    foreignIncomeIncluded: i,
    foreignTaxPaid: t,
    unusedRebateBroughtForward: u,
    limitation,
    rebateUsed: used,
    unusedRebateCarriedForward: available - used,
    warnings,
  };
}
