// The asset forms' date field: YYYY-MM-DD or d/m/yyyy typed, an unreadable
// text gives way to the stored date, and a date taken moves focus on.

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
}

export function DateInput(props: Props) {
  return <DateField {...props} shortDayMonth revertUnreadable />;
}
