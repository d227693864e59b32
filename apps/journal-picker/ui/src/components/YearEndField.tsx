// The financial year end: the suite's date field, typed as dd/mm/yyyy only
// and passed on as soon as it is a date, with Today and Clear and the
// calendar laid over the page, opened only by its button.

import { DateField } from '@ledvik/ui-shared/dates/field';

interface Props {
  value: string;
  onChange: (iso: string) => void;
  /** Told the field's refusal of a typed text, and null once none shows. */
  onProblemChange?: (problem: string | null) => void;
}

export function YearEndField({ value, onChange, onProblemChange }: Props) {
  return (
    <div className="date-field-host">
      <DateField
        label="Financial year end"
        id="financialYearEnd"
        name="financialYearEnd"
        value={value}
        onChange={onChange}
        calendarLabel="Choose a date"
        dayMonthYearOnly
        todayAndClear
        fixedPopup
        liveEntry
        openOnFocus={false}
        inputEventOnChoice
        onProblemChange={onProblemChange}
      />
    </div>
  );
}
