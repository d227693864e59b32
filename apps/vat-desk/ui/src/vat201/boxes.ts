// The VAT201 box vocabulary and the values record of one return.
//
// A box's code is its name on the return ("1A"); every lookup upper-cases
// the code first. A box holds a number or null: null is blank on the return
// or not read, never 0 (0 means the return shows zero).

export type BoxMeasure = 'value-including-vat' | 'value-excluding-vat' | 'vat-amount' | 'litres';

export interface BoxDefinition {
  code: string;
  field: Vat201BoxField;
  label: string;
  measure: BoxMeasure;
}

export const vat201Boxes = [
  { code: '1', field: 'standardRateSuppliesBox1', label: 'Standard-rate supplies, excluding capital goods/services and accommodation', measure: 'value-including-vat' },
  { code: '1A', field: 'standardRateCapitalBox1A', label: 'Standard-rate capital goods/services supplied', measure: 'value-including-vat' },
  { code: '2', field: 'zeroRateExcludingExportsBox2', label: 'Zero-rated supplies, excluding exported goods', measure: 'value-excluding-vat' },
  { code: '2A', field: 'zeroRateExportsBox2A', label: 'Zero-rated exported goods', measure: 'value-excluding-vat' },
  { code: '3', field: 'exemptAndNonSuppliesBox3', label: 'Exempt and non-supplies', measure: 'value-excluding-vat' },
  { code: '4', field: 'standardRateOutputTaxBox4', label: 'Output tax on standard-rate supplies', measure: 'vat-amount' },
  { code: '4A', field: 'standardRateCapitalOutputTaxBox4A', label: 'Output tax on standard-rate capital goods/services', measure: 'vat-amount' },
  { code: '5', field: 'accommodationExceeding28DaysBox5', label: 'Accommodation exceeding 28 days — value', measure: 'value-excluding-vat' },
  { code: '6', field: 'accommodationTaxBox6', label: 'Accommodation exceeding 28 days — 60% value', measure: 'value-excluding-vat' },
  { code: '7', field: 'accommodationNotExceeding28DaysBox7', label: 'Accommodation not exceeding 28 days — value', measure: 'value-excluding-vat' },
  { code: '8', field: 'accommodationTotalBox8', label: 'Accommodation total value', measure: 'value-excluding-vat' },
  { code: '9', field: 'accommodationOutputTaxBox9', label: 'Output tax on accommodation', measure: 'vat-amount' },
  { code: '10', field: 'changeInUseBox10', label: 'Change in use and exported second-hand goods — value', measure: 'value-including-vat' },
  { code: '11', field: 'changeInUseOutputTaxBox11', label: 'Output tax on change in use / exported second-hand goods', measure: 'vat-amount' },
  { code: '12', field: 'otherAndImportedServicesBox12', label: 'Other and imported services', measure: 'vat-amount' },
  { code: '13', field: 'totalOutputTaxBox13', label: 'Total output tax', measure: 'vat-amount' },
  { code: '14', field: 'capitalGoodsInputBox14', label: 'Capital goods/services input VAT', measure: 'vat-amount' },
  { code: '14A', field: 'capitalGoodsImportedBox14A', label: 'Imported capital goods input VAT', measure: 'vat-amount' },
  { code: '15', field: 'otherGoodsInputBox15', label: 'Other goods/services input VAT', measure: 'vat-amount' },
  { code: '15A', field: 'otherGoodsImportedBox15A', label: 'Imported other goods input VAT', measure: 'vat-amount' },
  { code: '16', field: 'inputChangeInUseBox16', label: 'Input adjustment — change in use', measure: 'vat-amount' },
  { code: '17', field: 'badDebtsBox17', label: 'Input adjustment — bad debts', measure: 'vat-amount' },
  { code: '18', field: 'otherInputAdjustmentsBox18', label: 'Input adjustment — other', measure: 'vat-amount' },
  { code: '19', field: 'totalInputTaxBox19', label: 'Total input tax', measure: 'vat-amount' },
  { code: '20', field: 'vatPayableRefundableBox20', label: 'VAT payable / refundable before diesel', measure: 'vat-amount' },
  { code: '21', field: 'dieselTotalPurchasesUsedBox21', label: 'Diesel total purchases used — litres', measure: 'litres' },
  { code: '22', field: 'dieselNonEligiblePurchasesUsedBox22', label: 'Diesel non-eligible purchases used — litres', measure: 'litres' },
  { code: '23', field: 'dieselEligiblePurchasesUsedBox23', label: 'Diesel eligible purchases used — litres', measure: 'litres' },
  { code: '24', field: 'dieselClaimableLitresBox24', label: 'Diesel claimable litres', measure: 'litres' },
  { code: '25', field: 'dieselRefundAmountBox25', label: 'Diesel refund amount', measure: 'vat-amount' },
  { code: '38', field: 'totalPayableRefundableBox38', label: 'Total amount payable / refundable after diesel', measure: 'vat-amount' },
] as const satisfies readonly { code: string; field: string; label: string; measure: BoxMeasure }[];

export type Vat201BoxCode = (typeof vat201Boxes)[number]['code'];
export type Vat201BoxField = (typeof vat201Boxes)[number]['field'];

/** One return's values: the 31 boxes, then the declaration's details. */
export type Vat201Values = { [F in Vat201BoxField]: number | null } & {
  paymentReference: string | null;
  /** "YYYY-MM-DD". */
  declarationDate: string | null;
  tradingName: string | null;
  /** The VAT registration number as read (ten digits). */
  vatNumber: string | null;
  /** "CCYYMM". */
  taxPeriod: string | null;
};

export const vat201Sections = [
  { id: 'output', title: 'Output tax and supplies', boxes: ['1', '1A', '2', '2A', '3', '4', '4A', '5', '6', '7', '8', '9', '10', '11', '12', '13'] },
  { id: 'input', title: 'Input tax', boxes: ['14', '14A', '15', '15A', '16', '17', '18', '19'] },
  { id: 'net', title: 'Net VAT', boxes: ['20'] },
  { id: 'diesel', title: 'Diesel / final total', boxes: ['21', '22', '23', '24', '25', '38'] },
] as const satisfies readonly { id: string; title: string; boxes: readonly Vat201BoxCode[] }[];

/** The boxes views show emphasised. */
export const totalBoxes: readonly Vat201BoxCode[] = ['13', '19', '20', '38'];

const byCode = new Map<string, BoxDefinition>(vat201Boxes.map((b) => [b.code, b]));

/** The box of a code in any case, or undefined for a code that is not on the return. */
export function boxDefinition(code: string): BoxDefinition | undefined {
  return byCode.get(code.toUpperCase());
}

/** A new values record: every field null. */
export function emptyVat201Values(): Vat201Values {
  const values = {} as Record<string, null>;
  for (const box of vat201Boxes) values[box.field] = null;
  for (const key of ['paymentReference', 'declarationDate', 'tradingName', 'vatNumber', 'taxPeriod']) values[key] = null;
  return values as unknown as Vat201Values;
}

export function boxField(code: string): Vat201BoxField | undefined {
  return boxDefinition(code)?.field;
}

export function boxLabel(code: string): string {
  return boxDefinition(code)?.label ?? `VAT201 box ${code}`;
}

export function boxCaption(code: string): string {
  return `Box ${code} — ${boxLabel(code)}`;
}

export function measureCaption(measure: string): string {
  if (measure === 'litres') return 'Litres';
  if (measure === 'vat-amount') return 'VAT amount';
  if (measure === 'value-including-vat') return 'Value including VAT';
  return 'Value excluding VAT';
}

/** The box's value when it is a number, else null. */
export function boxValue(values: Vat201Values, code: string): number | null {
  const field = boxField(code);
  if (field === undefined) return null;
  const value: unknown = values[field];
  return typeof value === 'number' ? value : null;
}

export type BoxValueStatus = 'Manually adjusted' | 'Blank on VAT201' | 'Calculated/imported zero' | 'Imported value';

/**
 * The status of one box of an imported period. `manuallyAdjusted`: a manual
 * override of the box's field is recorded against the active VAT201 source
 * or against no source.
 */
export function boxValueStatus(value: number | null, manuallyAdjusted: boolean): BoxValueStatus {
  if (manuallyAdjusted) return 'Manually adjusted';
  if (value === null) return 'Blank on VAT201';
  if (value === 0) return 'Calculated/imported zero';
  return 'Imported value';
}
