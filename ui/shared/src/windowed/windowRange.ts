// Which items of a long list of varying heights stand in a scrolled view:
// each item's top from the heights measured so far (an estimate for the
// rest), and the first and last item that reach into the view and a margin
// around it.

/** The top of each item and, last, the list's whole height. */
export function itemTops(count: number, heightOf: (index: number) => number): Float64Array {
  const tops = new Float64Array(count + 1);
  for (let i = 0; i < count; i += 1) tops[i + 1] = tops[i]! + heightOf(i);
  return tops;
}

/** The index of the item covering `offset` (the last item when past the end). */
function itemAt(tops: Float64Array, offset: number): number {
  const count = tops.length - 1;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (tops[middle]! <= offset) low = middle;
    else high = middle - 1;
  }
  return Math.max(0, low);
}

/** The items from `start` up to before `end` that show between `top` and `top + height`, widened by `margin` on each side. */
export function windowRange(tops: Float64Array, top: number, height: number, margin: number): { start: number; end: number } {
  const count = tops.length - 1;
  if (count <= 0) return { start: 0, end: 0 };
  const start = itemAt(tops, Math.max(0, top - margin));
  const end = Math.min(count, itemAt(tops, top + height + margin) + 1);
  return { start, end };
}
