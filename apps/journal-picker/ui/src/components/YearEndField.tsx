// The financial year end: the suite's date field, typed as dd/mm/yyyy only,
// with Today and Clear and the calendar laid over the page.

import { DateField } from '@ledvik/ui-shared/dates/field';

interface Props {
  value: string;
  onChange: (iso: string) => void;
}

export function YearEndField({ value, onChange }: Props) {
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
      />
    </div>
  );
}
