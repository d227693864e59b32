// A measure as the inspection answers it, for the chooser's tests.
import type { Measure } from './chooser';

export const measure = (id: string, column: number, over: Partial<Measure> = {}): Measure => ({
  id,
  columns: [column],
  role: 'closing',
  asOf: null,
  interval: null,
  relativePrior: false,
  headings: [{ row: 1, column, text: `Heading ${id}`, nativeDate: null }],
  inferredParentScope: false,
  conflicts: [],
  ...over,
});
