// How an asset's change history reads in its audit trail: the label of each
// field or event and the text of each old and new value.

import { formatAmount, type ChangeEntry } from '../model';
import { dayMonthYear } from '../depreciation/scheduleView';

const labels: Record<string, string> = {
  wip_transfer: 'WIP Transfer',
  wip_transfer_reversed: 'WIP Transfer Reversed',
  Event: 'Event',
  AssetCode: 'Asset code',
  PreviousClass: 'Previous class',
  DestinationClass: 'Destination class',
  TransferDate: 'Transfer date',
  OriginalTransferDate: 'Original transfer date',
  UserAction: 'User action',
  WipBalanceStartDate: 'Recorded WIP balance date',
  assetClass: 'Asset class',
  status: 'Status',
  classification_confirmation: 'Historical Classification Confirmed',
  created: 'Asset Created',
  disposal: 'Disposed',
  disposal_reversed: 'Disposal Reversed',
  estimate_change: 'IAS 8 Estimate Change',
  name: 'Asset Name',
  location: 'Location',
  supplier: 'Supplier',
  purchaseDate: 'Purchase Date',
  availableForUseDate: 'Available for Use Date',
  cost: 'Purchase Cost',
  residualValue: 'Residual Value',
  usefulLife: 'Useful Life',
  serial: 'Serial / Asset Tag',
  numberPlate: 'Registration / Number Plate',
  vin: 'VIN',
  engineNumber: 'Engine Number',
  taxTreatment: 'Tax Treatment',
  taxPeriod: 'Tax Write-off Period',
  taxUnconfirmed: 'Tax Unconfirmed',
  noAllowanceDeclared: 'No Tax Allowance Applies',
  taxCost: 'Tax Cost',
  taxDeferralExcluded: 'Excluded by Take-on Deferral Election',
  depreciationCompleteAtTakeOn: 'Depreciation Complete at Take-on',
  wipNotInUse: 'WIP Status',
  isLeased: 'Leased',
  leaseContractNumber: 'Lease Contract No.',
  leaseTermYears: 'Lease Term (years)',
  tax_attestation: 'S11(g) Tax Attestation',
  takeOnDate: 'Take-on Date',
  takeOnAccDepreciation: 'Take-on Acc. Depreciation',
  takeOnCarryingAmount: 'Take-on Carrying Amount',
  takeOnAccTaxAllowances: 'Take-on Acc. Tax Allowances',
};

/** A field's or event's label; an unknown name with underscores as blanks and each word capitalised. */
export function auditLabel(name: string): string {
  const known = labels[name];
  if (known !== undefined) return known;
  return name
    .replace(/_/g, ' ')
    .split(' ')
    .map((w) => (w === '' ? w : w[0]!.toUpperCase() + w.slice(1)))
    .join(' ');
}

const moneyFields = new Set(['cost', 'residualValue', 'takeOnAccDepreciation', 'takeOnCarryingAmount', 'takeOnAccTaxAllowances', 'proceeds', 'profitLoss', 'taxCost']);
const dateFields = new Set(['purchaseDate', 'availableForUseDate', 'takeOnDate', 'disposalDate', 'estimateChangeDate', 'TransferDate', 'OriginalTransferDate', 'WipBalanceStartDate']);
const flagFields = new Set(['disposed', 'wipNotInUse', 'taxUnconfirmed', 'isLeased', 'noAllowanceDeclared', 'depreciationCompleteAtTakeOn']);
const yearFields = new Set(['usefulLife', 'taxPeriod']);

/** A value as the audit trail shows it, read by the field it belongs to. */
export function auditValue(field: string, value: unknown): string {
  if (value === null || value === undefined || value === '') return '—';
  if (Array.isArray(value)) return value.map((v) => auditValue(field, v)).join(', ');
  if (typeof value === 'object') {
    return Object.entries(value as Record<string, unknown>)
      .map(([k, v]) => `${auditLabel(k)}: ${auditValue(k, v)}`)
      .join('; ');
  }
  if (moneyFields.has(field) && typeof value === 'number') return formatAmount(value);
  if (dateFields.has(field) && typeof value === 'string' && /^\d{4}-\d{2}-\d{2}/.test(value)) return dayMonthYear(value);
  if (flagFields.has(field) && typeof value === 'boolean') return value ? 'Yes' : 'No';
  if (yearFields.has(field) && typeof value === 'number') return `${value} ${value === 1 ? 'yr' : 'yrs'}`;
  return String(value);
}

const withoutValues = new Set(['created', 'disposal', 'disposal_reversed', 'estimate_change', 'tax_attestation', 'classification_confirmation']);

/** Whether an entry shows its old value struck through and its new value. */
export const showsValues = (entry: ChangeEntry) => !withoutValues.has(entry.field);

/** The history newest first. */
export const newestFirst = (history: readonly ChangeEntry[] | undefined) => [...(history ?? [])].reverse();

export const changeRecordCount = (n: number) => `${n} change record${n === 1 ? '' : 's'}`;
