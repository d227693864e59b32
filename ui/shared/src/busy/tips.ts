// When the busy indicator shows which tip: nothing for the first seconds,
// then a tip picked at random, then the following tips in list order.

/** Quiet time before the first tip, and how long each tip stays. */
export const firstTipAfterMs = 4000;
export const tipEveryMs = 8000;

/**
 * The index of the tip to show `elapsedMs` after the indicator appeared, when
 * the first tip shown is `firstIndex`; null while no tip shows yet.
 */
export function tipIndexAt(elapsedMs: number, firstIndex: number, count: number): number | null {
  if (count <= 0 || elapsedMs < firstTipAfterMs) return null;
  const steps = Math.floor((elapsedMs - firstTipAfterMs) / tipEveryMs);
  return (((firstIndex + steps) % count) + count) % count;
}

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
