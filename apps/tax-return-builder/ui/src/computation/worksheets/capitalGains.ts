// The capital gains worksheet: reverses the accounting result on disposal,
// sets the ring-fenced assessed capital loss off against the net capital
// gain and includes the rest at the inclusion rate.

import { isPresent, readAmount } from '../../document/amounts';
import type { WorksheetInputs } from '../../document/document';
import { nil } from '../catalogue';
import { amountText, rateText, sumOf, worksheetLine, type WorksheetLine } from './lines';

export interface CapitalGainsOptions {
  skipAccountingDisposalReversal?: boolean;
}

export interface CompiledCapitalGains {
  accountingProfitOnDisposal: number;
  accountingLossOnDisposal: number;
  netCapitalGain: number;
  netCapitalLoss: number;
  inclusionRate: number;
  assessedCapitalLossBroughtForward: number;
  netCapitalGainAfterLossSetOff: number;
  taxableCapitalGain: number;
  assessedCapitalLossCarriedForward: number;
  generatedLines: WorksheetLine[];
  adjustmentTotal: number;
  warnings: string[];
}

export const defaultInclusionRate = 80;
export const profitReversal = 'Reverse accounting profit on disposal';
export const lossReversal = 'Reverse accounting loss on disposal';

const place = { group: 'CGT adjustment', subcategory: 'Capital gains', checkAll: true };

function inclusionRateOf(stored: unknown): { rate: number; invalid: boolean } {
  if (!isPresent(stored)) return { rate: defaultInclusionRate, invalid: false };
  const rate = readAmount(stored);
  if (!Number.isFinite(rate) || rate <= 0 || rate > 100) return { rate: defaultInclusionRate, invalid: true };
  return { rate, invalid: false };
}

export function computeCapitalGains(inputs: WorksheetInputs, options: CapitalGainsOptions = {}): CompiledCapitalGains {
  const p = readAmount(inputs.accountingProfitOnDisposal);
  const l = readAmount(inputs.accountingLossOnDisposal);
  const g = readAmount(inputs.netCapitalGain);
  const c = readAmount(inputs.netCapitalLoss);
  const b = readAmount(inputs.assessedCapitalLossBroughtForward);
  const { rate, invalid } = inclusionRateOf(inputs.inclusionRate);
  const bPlus = Math.max(0, b);
  const gPlus = Math.max(0, g);
  const setOff = Math.min(bPlus, gPlus);
  const afterSetOff = gPlus - setOff;
  const taxable = (afterSetOff * rate) / 100;
  const carried = bPlus - setOff + Math.max(0, c);
  const skip = options.skipAccountingDisposalReversal === true;

  const lines: WorksheetLine[] = [];
  if (!skip && Math.abs(p) > nil) lines.push(worksheetLine(place, profitReversal, -Math.abs(p), 'Deduction'));
  if (!skip && Math.abs(l) > nil) lines.push(worksheetLine(place, lossReversal, Math.abs(l), 'Add-back'));
  const reversals = lines.length;
  if (Math.abs(taxable) > nil) lines.push(worksheetLine(place, `Taxable capital gain included at ${rateText(rate)}`, taxable, 'Add-back'));

  const warnings: string[] = [];
  if (g < -nil) warnings.push('Net capital gain was negative and was treated as zero. Enter the amount as a net capital loss if that is the intended figure.');
  if (c < -nil) warnings.push('Net capital loss was negative and was treated as zero. Enter the amount as a net capital gain if that is the intended figure.');
  if (b < -nil) warnings.push('Assessed capital loss brought forward was negative and was treated as zero. Enter the opening balance as a positive amount.');
  if (setOff > nil) {
    warnings.push(
      `Assessed capital loss brought forward of R${amountText(bPlus)} was set off against the net capital gain of R${amountText(gPlus)} before the ${rateText(rate)} inclusion (gain after set-off R${amountText(afterSetOff)}).`,
    );
  }
  if (Math.abs(p) > nil && Math.abs(l) > nil) warnings.push('Please review: normally only an accounting profit or accounting loss on disposal should be entered, not both.');
  if (g > nil && c > nil) warnings.push('Please review: normally only a net capital gain or a net capital loss should be entered, not both.');
  if (carried > nil) {
    warnings.push('Capital losses are ring-fenced and may only be set off against capital gains.');
    warnings.push('Capital losses may only be set off against capital gains. They should not reduce ordinary taxable income.');
  }
  if (g > nil && !skip && reversals === 0) warnings.push('Confirm whether the accounting profit or loss on disposal has already been reversed elsewhere.');
  if (g > nil && bPlus <= nil) warnings.push('Confirm that any assessed capital loss brought forward from prior years has been set off in arriving at the net capital gain entered here.');
  if (invalid) warnings.push('Enter a valid CGT inclusion rate between 1% and 100% — the entered rate was ignored and 80% was used (companies and ordinary trusts 80%; individuals and special trusts 40%).');

  return {
    accountingProfitOnDisposal: p,
    accountingLossOnDisposal: l,
    netCapitalGain: g,
    netCapitalLoss: c,
    inclusionRate: rate,
    assessedCapitalLossBroughtForward: bPlus,
    netCapitalGainAfterLossSetOff: afterSetOff,
    taxableCapitalGain: taxable,
    assessedCapitalLossCarriedForward: carried,
    generatedLines: lines,
    adjustmentTotal: sumOf(lines),
    warnings,
  };
}

/** The disposal reversal and the inclusion of a list of capital gains lines. */
export function splitCapitalGainsLines(lines: readonly { description: string; amount: number }[]): { reversal: number; inclusion: number } {
  let reversal = 0;
  let inclusion = 0;
  for (const line of lines) {
    if (line.description.includes(profitReversal) || line.description.includes(lossReversal)) reversal += line.amount;
    else inclusion += line.amount;
  }
  return { reversal, inclusion };
}
