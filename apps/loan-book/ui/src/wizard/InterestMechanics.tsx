// The interest mechanics form of the wizard and of "Change interest basis".

import { useId } from 'react';
import { capitalisationBoundaryLabel, type CapitalizationBoundary, type Entity } from '@ledvik/ui-shared/loan-model';
import { displayDate } from '@ledvik/ui-shared/display';
import { DateField } from '@ledvik/ui-shared/dates/field';

export interface MechanicsValue {
  accrualBasis: string;
  accrualFrequency: string;
  capitalizationFrequency: string;
  capitalizationBoundary: string;
  capitalizationFirstDate: string;
}

export const bases: [string, string][] = [
  ['actual/365', 'Actual days / 365'], ['actual/366', 'Actual days / 366'], ['actual/360', 'Actual days / 360'], ['actual/actual', 'Actual days / days in year'],
];
export const accruals: [string, string][] = [['daily', 'Daily'], ['monthly', 'Monthly'], ['annual', 'Annual']];
export const capitalisations: [string, string][] = [
  ['never', 'Never — remains accrued'], ['monthly', 'Monthly'], ['quarterly', 'Quarterly'], ['semi-annual', 'Semi-annual'], ['annual', 'Annual'], ['at-maturity', 'At maturity'],
];
const boundaries: [CapitalizationBoundary, string][] = [['loan-anniversary', 'Loan anniversary'], ['entity-year-end', 'Financial year-end'], ['explicit-date', 'A named date']];

/** What the boundary choices resolve against: the loan's inception date and the entity's year-end. */
export interface BoundaryContext {
  inceptionDate: string | null;
  entity: Pick<Entity, 'financialYearEnd'> | null;
}

/** The date a boundary choice resolves to, as it is shown beside the choice. */
export function boundaryChoiceDate(boundary: CapitalizationBoundary, context: BoundaryContext, firstDate: string): string {
  const label = capitalisationBoundaryLabel(boundary, context.inceptionDate, context.entity);
  return boundary === 'explicit-date' && /^\d{4}-\d{2}-\d{2}$/.test(firstDate) ? `${label} (${displayDate(firstDate)})` : label;
}

export interface InterestMechanicsFormProps {
  value: MechanicsValue;
  onChange: (v: MechanicsValue) => void;
  error: { field: string | null; message: string } | null;
  boundaryContext: BoundaryContext;
}

export function InterestMechanicsForm({ value, onChange, error, boundaryContext }: InterestMechanicsFormProps) {
  const id = useId();
  const set = (key: keyof MechanicsValue) => (e: { target: { value: string } }) => onChange({ ...value, [key]: e.target.value });
  const note = (field: string) => (error?.field === field ? <p className="field-error" role="alert">{error.message}</p> : null);
  const yearly = value.capitalizationFrequency === 'annual' || value.capitalizationFrequency === 'semi-annual';
  const boundary = value.capitalizationBoundary || 'entity-year-end';
  return (
    <fieldset className="interest-mechanics">
      <legend>Interest mechanics</legend>
      <p>Accrual is how interest is calculated. Capitalisation is the day unpaid interest is added to the capital — the financial year-end unless the agreement names another day.</p>
      <label htmlFor={`${id}-basis`}>Day-count basis</label>
      <select id={`${id}-basis`} value={value.accrualBasis} onChange={set('accrualBasis')}>
        {bases.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
      </select>
      <label htmlFor={`${id}-accrual`}>Accrual frequency</label>
      <select id={`${id}-accrual`} value={value.accrualFrequency} onChange={set('accrualFrequency')}>
        {accruals.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
      </select>
      <label htmlFor={`${id}-cap`}>Capitalisation</label>
      <select id={`${id}-cap`} value={value.capitalizationFrequency} onChange={set('capitalizationFrequency')}>
        {capitalisations.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
      </select>
      {yearly && (
        <fieldset>
          <legend>When is unpaid interest added to the balance?</legend>
          <p className="hint">Use the date in the agreement. Ledvik does not assume 1 January unless that is the anniversary, the year-end, or the date you name.</p>
          {boundaries.map(([v, l]) => (
            <label key={v} className="choice">
              <input type="radio" name={`${id}-boundary`} value={v} checked={boundary === v} onChange={set('capitalizationBoundary')} /> {l}
              {' '}<span className="hint">{boundaryChoiceDate(v, boundaryContext, value.capitalizationFirstDate)}</span>
            </label>
          ))}
          {note('capitalizationBoundary')}
          {boundary === 'explicit-date' && (
            <>
              <DateField
                id={`${id}-first`}
                label="First date interest is added to the balance"
                value={value.capitalizationFirstDate}
                liveEntry
                onChange={(iso) => onChange({ ...value, capitalizationFirstDate: iso })}
              />
              {note('capitalizationFirstDate')}
            </>
          )}
        </fieldset>
      )}
    </fieldset>
  );
}
