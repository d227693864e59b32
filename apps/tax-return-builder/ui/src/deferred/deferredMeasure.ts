// Measuring one deferred tax schedule row: the temporary difference of a
// measured row (carrying amount less tax base) with its side and balance, or
// the stored balances of a balance-only row. Blank inputs are never read as
// zero; an unusable row becomes nil with a flag and an explanation.

import { groupDigits } from '@ledvik/ui-shared/decimal';
import { isPresent, readAmount } from '../document/amounts';
import type { ScheduleRow } from '../document/document';
import { roundCents } from '../document/rounding';

export type DeferredSide = 'asset' | 'liability' | 'nil';
export type TemporaryDifferenceNature = 'deductible' | 'taxable' | 'nil';
export type ClassificationStatus = 'measured' | 'needs_classification' | 'incomplete_inputs' | 'manual';
export type ItemKind = 'asset' | 'liability';

/** Whether a temporary difference, balance or amount counts as nil. */
export const nilBalance = 0.005;


export interface TemporaryDifferenceClass {
  position: DeferredSide;
  balance: number;
  nature: TemporaryDifferenceNature;
}

export function classifyTemporaryDifference(difference: number, rate: number, itemKind: ItemKind): TemporaryDifferenceClass {
  if (Math.abs(difference) <= nilBalance || rate === 0) return { position: 'nil', balance: 0, nature: 'nil' };
  const balance = roundCents((Math.abs(difference) * rate) / 100);
  const taxable = (itemKind === 'asset') === difference > 0;
  return taxable ? { position: 'liability', balance, nature: 'taxable' } : { position: 'asset', balance, nature: 'deductible' };
}

export interface RowMeasurement {
  openingCarryingAmount: number;
  openingTaxBase: number;
  closingCarryingAmount: number;
  closingTaxBase: number;
  openingTemporaryDifference: number;
  closingTemporaryDifference: number;
  applicableRate: number;
  openingApplicableRate?: number;
  inputMode: 'measured' | 'manual';
  itemKind?: ItemKind;
  classificationStatus: ClassificationStatus;
  temporaryDifferenceNature: TemporaryDifferenceNature;
  explanation: string;
}

export interface MeasuredScheduleRow {
  id: string;
  description: string;
  openingBalance: number;
  closingBalance: number;
  position: DeferredSide;
  openingPosition?: DeferredSide;
  deferredLinkKey?: string;
  measurement?: RowMeasurement;
  needsClassification: boolean;
  incompleteInputs: boolean;
  explanation: string;
}

const measuredFields = ['openingCarryingAmount', 'openingTaxBase', 'closingCarryingAmount', 'closingTaxBase'] as const;

export function isMeasuredRow(row: ScheduleRow): boolean {
  if (row.inputMode === 'manual') return false;
  if (row.inputMode === 'measured') return true;
  return measuredFields.some((f) => isPresent(row[f]));
}

/** "R" and the absolute amount with comma thousands: whole when whole in cents, else two decimals. */
export function randText(value: number): string {
  const cents = Math.abs(roundCents(value));
  const fixed = Number.isInteger(cents) ? String(cents) : cents.toFixed(2);
  const [whole, fraction] = fixed.split('.');
  return `R${groupDigits(whole!, ',')}${fraction ? `.${fraction}` : ''}`;
}

function twoDecimals(value: number): string {
  const [whole, fraction] = Math.abs(roundCents(value)).toFixed(2).split('.');
  return `${groupDigits(whole!, ',')}.${fraction!}`;
}

const kindText = (kind: ItemKind) => (kind === 'asset' ? 'an asset item' : 'a liability item');
const sideText = (side: DeferredSide) =>
  side === 'asset' ? 'deferred tax asset' : side === 'liability' ? 'deferred tax liability' : 'nil deferred tax';
const natureText = (n: TemporaryDifferenceNature) =>
  n === 'deductible' ? 'deductible temporary difference' : n === 'taxable' ? 'taxable temporary difference' : 'temporary difference';

/** The hint for a negative carrying amount or tax base, or an empty text. */
export function negativeEntryHint(carrying: number, taxBase: number, rate: number, kind: ItemKind): string {
  if (carrying >= 0 && taxBase >= 0) return '';
  const entered = carrying < 0 ? carrying : taxBase;
  const provision = Math.abs(carrying) !== 0 ? Math.abs(carrying) : Math.abs(taxBase);
  const asEntered = classifyTemporaryDifference(roundCents(carrying - taxBase), rate, kind);
  const positive = classifyTemporaryDifference(roundCents(Math.abs(carrying) - Math.abs(taxBase)), rate, kind);
  return (
    `Entered as \u2212${twoDecimals(entered)} on ${kindText(kind)} → deferred tax ${asEntered.position} R${twoDecimals(asEntered.balance)}. ` +
    `If this is a provision of R${twoDecimals(provision)}, enter it as a positive amount → deferred tax ${positive.position} R${twoDecimals(positive.balance)}.`
  );
}

/** The sentence that explains a measured row's closing figures. */
export function explainMeasuredRow(carrying: number, taxBase: number, rate: number, kind: ItemKind): string {
  const difference = roundCents(carrying - taxBase);
  const rateShown = `${String(roundCents(rate))}%`;
  const ca = randText(carrying);
  const tb = randText(taxBase);
  let sentence: string;
  if (Math.abs(difference) <= nilBalance) {
    sentence = `Carrying amount ${ca} equals tax base ${tb} on ${kindText(kind)} → no temporary difference → nil deferred tax at ${rateShown}.`;
  } else {
    const c = classifyTemporaryDifference(difference, rate, kind);
    const opening = carrying > taxBase ? `Carrying amount ${ca} exceeds tax base ${tb} on ${kindText(kind)}` : `Carrying amount ${ca} is less than tax base ${tb} on ${kindText(kind)}`;
    sentence = `${opening} → ${natureText(c.nature)} ${randText(difference)} → ${sideText(c.position)} ${randText(c.balance)} at ${rateShown}.`;
  }
  const hint = negativeEntryHint(carrying, taxBase, rate, kind);
  return hint ? `${sentence} ${hint}` : sentence;
}

function base(row: ScheduleRow) {
  const key = typeof row.deferredLinkKey === 'string' ? row.deferredLinkKey : '';
  return {
    id: row.id,
    description: typeof row.description === 'string' ? row.description : '',
    ...(key !== '' ? { deferredLinkKey: key } : {}),
  };
}

function measureMeasured(row: ScheduleRow, rate: number, openingRate: number | undefined): MeasuredScheduleRow {
  const kind = row.itemKind === 'asset' || row.itemKind === 'liability' ? row.itemKind : undefined;
  const oca = readAmount(row.openingCarryingAmount);
  const otb = readAmount(row.openingTaxBase);
  const cca = readAmount(row.closingCarryingAmount);
  const ctb = readAmount(row.closingTaxBase);
  const hasRowRate = isPresent(row.taxRate);
  const applicable = hasRowRate ? readAmount(row.taxRate) : rate;
  const nilRow = (status: ClassificationStatus, explanation: string, odiff: number, cdiff: number): MeasuredScheduleRow => ({
    ...base(row),
    openingBalance: 0,
    closingBalance: 0,
    position: 'nil',
    measurement: {
      openingCarryingAmount: oca,
      openingTaxBase: otb,
      closingCarryingAmount: cca,
      closingTaxBase: ctb,
      openingTemporaryDifference: odiff,
      closingTemporaryDifference: cdiff,
      applicableRate: applicable,
      inputMode: 'measured',
      ...(kind ? { itemKind: kind } : {}),
      classificationStatus: status,
      temporaryDifferenceNature: 'nil',
      explanation,
    },
    needsClassification: status === 'needs_classification',
    incompleteInputs: status === 'incomplete_inputs',
    explanation,
  });
  const incomplete =
    !isPresent(row.closingCarryingAmount) || !isPresent(row.closingTaxBase) || isPresent(row.openingCarryingAmount) !== isPresent(row.openingTaxBase);
  if (incomplete) {
    return nilRow(
      'incomplete_inputs',
      kind
        ? 'Measured row is incomplete: enter both closing carrying amount and closing tax base before IAS 12 measurement can compute. Blank values are not treated as zero.'
        : 'Measured row is incomplete: choose item kind and enter both closing carrying amount and closing tax base before IAS 12 measurement can compute. Blank values are not treated as zero.',
      0,
      0,
    );
  }
  const odiff = roundCents(oca - otb);
  const cdiff = roundCents(cca - ctb);
  if (!kind) return nilRow('needs_classification', 'Measured row needs item kind (asset or liability) before IAS 12 measurement can compute.', odiff, cdiff);
  const opening = !hasRowRate && openingRate !== undefined ? openingRate : applicable;
  const open = classifyTemporaryDifference(odiff, opening, kind);
  const close = classifyTemporaryDifference(cdiff, applicable, kind);
  const changed = open.position !== 'nil' && close.position !== 'nil' && open.position !== close.position;
  const position = close.position !== 'nil' ? close.position : open.position;
  const nature = close.position !== 'nil' ? close.nature : open.nature;
  let explanation = explainMeasuredRow(cca, ctb, applicable, kind);
  if (changed) {
    explanation += ` The position moved from a ${sideText(open.position)} of ${randText(open.balance)} to a ${sideText(close.position)} of ${randText(close.balance)}; the full movement is recognised in profit or loss.`;
  }
  return {
    ...base(row),
    openingBalance: open.balance,
    closingBalance: close.balance,
    position,
    ...(changed ? { openingPosition: open.position } : {}),
    measurement: {
      openingCarryingAmount: oca,
      openingTaxBase: otb,
      closingCarryingAmount: cca,
      closingTaxBase: ctb,
      openingTemporaryDifference: odiff,
      closingTemporaryDifference: cdiff,
      applicableRate: applicable,
      ...(opening !== applicable ? { openingApplicableRate: opening } : {}),
      inputMode: 'measured',
      itemKind: kind,
      classificationStatus: 'measured',
      temporaryDifferenceNature: nature,
      explanation,
    },
    needsClassification: false,
    incompleteInputs: false,
    explanation,
  };
}

function measureBalanceOnly(row: ScheduleRow, rate: number): MeasuredScheduleRow {
  const side = row.position === 'asset' || row.position === 'liability' ? row.position : undefined;
  const opening = readAmount(row.openingBalance);
  const movement = readAmount(row.movement);
  let openingBalance: number;
  let closingBalance: number;
  let position: DeferredSide;
  let measurement: RowMeasurement | undefined;
  if (side && isPresent(row.closingBalance)) {
    openingBalance = Math.max(0, opening);
    closingBalance = Math.max(0, readAmount(row.closingBalance));
    position = openingBalance === 0 && closingBalance === 0 ? 'nil' : side;
    if (measuredFields.some((f) => isPresent(row[f]))) {
      const kind = row.itemKind === 'asset' || row.itemKind === 'liability' ? row.itemKind : undefined;
      const oca = readAmount(row.openingCarryingAmount);
      const otb = readAmount(row.openingTaxBase);
      const cca = readAmount(row.closingCarryingAmount);
      const ctb = readAmount(row.closingTaxBase);
      measurement = {
        openingCarryingAmount: oca,
        openingTaxBase: otb,
        closingCarryingAmount: cca,
        closingTaxBase: ctb,
        openingTemporaryDifference: roundCents(oca - otb),
        closingTemporaryDifference: roundCents(cca - ctb),
        applicableRate: isPresent(row.taxRate) ? readAmount(row.taxRate) : rate,
        inputMode: 'manual',
        ...(kind ? { itemKind: kind } : {}),
        classificationStatus: 'manual',
        temporaryDifferenceNature: 'nil',
        explanation: '',
      };
    }
  } else if (side) {
    openingBalance = Math.abs(opening);
    closingBalance = Math.abs(opening + movement);
    position = side;
  } else {
    const c = isPresent(row.closingBalance) ? readAmount(row.closingBalance) : opening + movement;
    if (c > 0) {
      position = 'asset';
      openingBalance = Math.max(0, opening);
      closingBalance = c;
    } else if (c < 0) {
      position = 'liability';
      openingBalance = Math.max(0, -opening);
      closingBalance = Math.abs(c);
    } else {
      position = opening > 0 ? 'asset' : opening < 0 ? 'liability' : 'nil';
      openingBalance = Math.abs(opening);
      closingBalance = 0;
    }
  }
  return {
    ...base(row),
    openingBalance,
    closingBalance,
    position,
    ...(measurement ? { measurement } : {}),
    needsClassification: false,
    incompleteInputs: false,
    explanation: '',
  };
}

/** One schedule row measured at the rate (the workbook's), its opening balance at the opening rate when one is passed. */
export function measureScheduleRow(row: ScheduleRow, rate = 27, openingRate?: number): MeasuredScheduleRow {
  return isMeasuredRow(row) ? measureMeasured(row, rate, openingRate) : measureBalanceOnly(row, rate);
}
