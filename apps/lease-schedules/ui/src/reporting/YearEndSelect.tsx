import { dayMonthYear } from './disclosure';

/** "Financial year-end": the options as dates, or disabled without any. */
export function YearEndSelect({
  options,
  value,
  onChange,
  guideTarget,
}: {
  options: readonly string[];
  value: string;
  onChange: (value: string) => void;
  guideTarget?: string;
}) {
  return (
    <label className="lease-year-end">
      Financial year-end
      <select
        value={value}
        disabled={options.length === 0}
        data-guide-target={guideTarget}
        onChange={(event) => onChange(event.target.value)}
      >
        {options.length === 0 ? <option value="">No year-end available</option> : null}
        {options.map((option) => (
          <option key={option} value={option}>
            {dayMonthYear(option)}
          </option>
        ))}
      </select>
    </label>
  );
}
