// The lines the suite's busy card and overlay show, one at a time, while a
// step runs long: the audit-standard tips in order, with a remark after
// every second tip. One list for every program.

const standardTips = [
  'ISA 500: evidence from an independent source outside the entity is generally more reliable than evidence from inside it.',
  'ISA 505: keep control of a confirmation request, from sending it to receiving the reply.',
  'ISA 530: every item in the population should have a chance of being selected.',
  'ISA 230: document enough that an experienced auditor new to the file can follow the work.',
  'ISA 450: accumulate the misstatements you find, other than those that are clearly trivial.',
  'ISA 320: performance materiality sits below materiality, so small misstatements cannot add up unnoticed.',
  'ISA 240: keep professional scepticism throughout, whatever your past experience of the client.',
  'ISA 500.9: check that information the entity produced is accurate and complete enough for your purpose.',
  'ISA 530: a misstatement found in a sample is projected to the whole population.',
  'ISA 520: analytical procedures near the end of the audit help form the overall conclusion.',
  'ISA 560: look for events after the year end that need an adjustment or a disclosure.',
  'ISA 580: written representations support other audit evidence; they do not replace it.',
  'ISA 330.20: agree the financial statements to the underlying accounting records.',
  'ISA 315: understand the entity and its environment before you assess the risks.',
];

const remarks = [
  'Debits on the left, credits on the right, coffee in the middle.',
  "An auditor's favourite exercise: a walkthrough.",
  'Professional scepticism applies to loading cards too.',
  'Somewhere a trial balance is balancing. Hopefully this one.',
  'This ledger is longer than the engagement letter.',
  'Reconciling the ledger, and our patience.',
  'Tick, tick, cross-reference. Nearly there.',
];

/** Puts one light line after every `every` standard lines, in order. */
export function interleaveTips(standard: readonly string[], light: readonly string[], every = 2): string[] {
  const out: string[] = [];
  let nextLight = 0;
  standard.forEach((line, i) => {
    out.push(line);
    if ((i + 1) % every === 0 && nextLight < light.length) out.push(light[nextLight++]!);
  });
  while (nextLight < light.length) out.push(light[nextLight++]!);
  return out;
}

/** The 21 busy lines, in the order they follow one another. */
export const busyLines: readonly string[] = interleaveTips(standardTips, remarks);
