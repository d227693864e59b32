// The compliance note's texts and its closing rules.

export const complianceInScope: ReadonlyArray<[string, string]> = [
  ['Fixed and index-linked payments', 'Level rents, fixed annual escalation, and known CPI or index-linked payment schedules.'],
  ['Modifications', 'CPI and index remeasurement, term extensions, and terminations (including partial termination).'],
  ['Exemptions', 'Short-term and low-value exemption treatment where that path is elected.'],
];

export const complianceOutOfScope: ReadonlyArray<[string, string]> = [
  ['Purchase options', 'A purchase-option exercise cash flow is not modelled. Ownership transfer only affects the depreciation basis.'],
  ['Residual value guarantees (RVGs)', 'Named as out of scope in this coverage note.'],
  ['Subleases', 'Sublease accounting is not calculated in this scheduler.'],
  ['Impairment', 'Right-of-use asset impairment is not calculated in this scheduler.'],
];

export const complianceText =
  'Ledvik Lease Schedules V2.0-stable. The calculation engine has been validated against Big Four illustrative examples. This window is a coverage note for the preparer — it is not an audit opinion.';

/** A click closes the note only when it both starts and ends on the dimmed backdrop. */
export function backdropClickCloses<T>(pressedOn: T | null, releasedOn: T | null, backdrop: T): boolean {
  return pressedOn === backdrop && releasedOn === backdrop;
}

export const closesOnKey = (key: string): boolean => key === 'Escape';
