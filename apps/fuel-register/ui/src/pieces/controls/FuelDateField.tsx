// The fuel register's date field: YYYY-MM-DD or day/month/year (one or two
// digits for day and month) typed, years 1900 to 2100; an entry that is not
// a date gives way to the previous date and says so under the field.

import { DateField } from '@ledvik/ui-shared/dates/field';
import { fuelDateEntry } from '../../rules/dates/dateEntry';

export interface FuelDateFieldProps {
  label: string;
  id?: string;
  value: string;
  onChange: (iso: string) => void;
  /** The earliest date taken, YYYY-MM-DD. */
  min?: string;
  /** The latest date taken, YYYY-MM-DD. */
  max?: string;
  disabled?: boolean;
  nextFocusId?: string;
  /** Told the field's refusal of a typed text, and null once none shows. */
  onProblemChange?: (problem: string | null) => void;
}

export function FuelDateField({ min, max, ...rest }: FuelDateFieldProps) {
  return <DateField {...rest} earliest={min} latest={max} {...fuelDateEntry} revertUnreadable />;
}
