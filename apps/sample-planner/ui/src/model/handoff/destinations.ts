// The working papers a saved sample can go to, in the order the screens
// offer them.

export interface Destination {
  id: string;
  label: string;
}

export const destinations: readonly Destination[] = [
  { id: 'revenue', label: 'Revenue' },
  { id: 'other-income', label: 'Other income' },
  { id: 'investment-income', label: 'Investment income' },
  { id: 'operating-gains', label: 'Operating gains' },
  { id: 'finance-cost', label: 'Finance cost' },
  { id: 'cost-of-sales', label: 'Cost of sales' },
  { id: 'operating-expenses', label: 'Operating Expenses' },
  { id: 'ppe', label: 'Property, plant and equipment' },
  { id: 'cash-and-bank', label: 'Cash and bank' },
];

/** The label of a destination; an unknown one reads as its words ("fixed_assets-review" -> "Fixed assets review"). */
export function destinationLabel(id: string): string {
  const known = destinations.find((d) => d.id === id);
  if (known) return known.label;
  const words = id.replace(/[-_]+/g, ' ').trim();
  if (words === '') return 'Selected';
  return words.charAt(0).toUpperCase() + words.slice(1);
}
