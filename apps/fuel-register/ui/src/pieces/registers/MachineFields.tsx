// A machine's type and usual diesel treatment as chosen on a form: on the
// machine register, in its edit and where a purchase registers a machine.

import { ASSET_TYPES, treatmentLabels, type AssetType, type UsualTreatment } from '../../rules/registers/registers';

const TREATMENTS = Object.keys(treatmentLabels) as UsualTreatment[];

/** Each usual diesel treatment as an option, by its label. */
export function TreatmentOptions() {
  return (
    <>
      {TREATMENTS.map((t) => (
        <option key={t} value={t}>
          {treatmentLabels[t].label}
        </option>
      ))}
    </>
  );
}

export function AssetTypeField({ value, onChange }: { value: AssetType; onChange: (type: AssetType) => void }) {
  return (
    <label>
      Type
      <select value={value} onChange={(e) => onChange(e.target.value as AssetType)}>
        {ASSET_TYPES.map((t) => (
          <option key={t}>{t}</option>
        ))}
      </select>
    </label>
  );
}

export function TreatmentField({ value, onChange }: { value: UsualTreatment; onChange: (treatment: UsualTreatment) => void }) {
  return (
    <label>
      Usual diesel treatment
      <select value={value} onChange={(e) => onChange(e.target.value as UsualTreatment)}>
        <TreatmentOptions />
      </select>
    </label>
  );
}
