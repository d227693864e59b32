// The asset forms' date field: YYYY-MM-DD or d/m/yyyy typed; a text that is
// no date (31/02/2026) stays as typed with the field's refusal beside it and
// the date held before unchanged, so a form inside a `DateRefusalScope`
// holds its save; a date taken moves focus on.

import { DateField } from '@ledvik/ui-shared/dates/field';

interface Props {
  label: string;
  id?: string;
  name?: string;
  value: string;
  onChange: (iso: string) => void;
  earliest?: string;
  latest?: string;
  nextFocusId?: string;
  disabled?: boolean;
  validationProblem?: string | null;
  onProblemChange?: (problem: string | null) => void;
}

export function DateInput(props: Props) {
  return <DateField {...props} shortDayMonth />;
}
