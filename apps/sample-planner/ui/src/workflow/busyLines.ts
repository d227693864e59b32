// The lines the busy overlay shows, one at a time, while a step runs long.

export const busyLines: readonly string[] = [
  'ISA 500: evidence from an independent source outside the entity is generally more reliable than evidence from inside it.',
  'ISA 505: keep control of a confirmation request, from sending it to receiving the reply.',
  'Debits on the left, credits on the right, coffee in the middle.',
  'ISA 530: every item in the population should have a chance of being selected.',
  'ISA 230: document enough that an experienced auditor new to the file can follow the work.',
  "An auditor's favourite exercise: a walkthrough.",
  'ISA 450: accumulate the misstatements you find, other than those that are clearly trivial.',
  'ISA 320: performance materiality sits below materiality, so small misstatements cannot add up unnoticed.',
  'Professional scepticism applies to loading cards too.',
  'ISA 240: keep professional scepticism throughout, whatever your past experience of the client.',
  'ISA 500.9: check that information the entity produced is accurate and complete enough for your purpose.',
  'Somewhere a trial balance is balancing. Hopefully this one.',
  'ISA 530: a misstatement found in a sample is projected to the whole population.',
  'ISA 520: analytical procedures near the end of the audit help form the overall conclusion.',
  'This ledger is longer than the engagement letter.',
  'ISA 560: look for events after the year end that need an adjustment or a disclosure.',
  'ISA 580: written representations support other audit evidence; they do not replace it.',
  'Reconciling the ledger, and our patience.',
  'ISA 330.20: agree the financial statements to the underlying accounting records.',
  'ISA 315: understand the entity and its environment before you assess the risks.',
  'Tick, tick, cross-reference. Nearly there.',
];

/** The overlay's label: the step's own, else the ledger read's, else a plain one. */
export function overlayLabel(label: string | null, ledgerReading: boolean): string {
  if (label) return label;
  return ledgerReading ? 'Reading the ledger…' : 'Working…';
}
