// Block capitals and digits drawn in pen strokes on white, as an operator
// writes them in a cell: for the recognition tests and the recorded output.

import type { CellImage } from './cells';

type Stroke = [number, number, number, number];

// Each character in a 4 wide by 6 high box, as straight strokes.
const GLYPHS: Record<string, Stroke[]> = {
  '0': [[1, 0, 3, 0], [3, 0, 4, 1], [4, 1, 4, 5], [4, 5, 3, 6], [3, 6, 1, 6], [1, 6, 0, 5], [0, 5, 0, 1], [0, 1, 1, 0]],
  '1': [[1, 1, 2, 0], [2, 0, 2, 6], [1, 6, 3, 6]],
  '2': [[0, 0, 4, 0], [4, 0, 4, 3], [4, 3, 0, 3], [0, 3, 0, 6], [0, 6, 4, 6]],
  '3': [[0, 0, 4, 0], [4, 0, 4, 6], [0, 3, 4, 3], [0, 6, 4, 6]],
  '5': [[4, 0, 0, 0], [0, 0, 0, 3], [0, 3, 4, 3], [4, 3, 4, 6], [4, 6, 0, 6]],
  '7': [[0, 0, 4, 0], [4, 0, 1, 6]],
  ':': [[2, 1.5, 2, 2], [2, 4.5, 2, 5]],
  '/': [[4, 0, 0, 6]],
  T: [[0, 0, 4, 0], [2, 0, 2, 6]],
  R: [[0, 6, 0, 0], [0, 0, 4, 0], [4, 0, 4, 3], [4, 3, 0, 3], [1, 3, 4, 6]],
  O: [[0.5, 0, 3.5, 0], [3.5, 0, 4, 1], [4, 1, 4, 5], [4, 5, 3, 6], [3, 6, 1, 6], [1, 6, 0, 5], [0, 5, 0, 1], [0, 1, 1, 0]],
  C: [[4, 0, 0, 0], [0, 0, 0, 6], [0, 6, 4, 6]],
  H: [[0, 0, 0, 6], [4, 0, 4, 6], [0, 3, 4, 3]],
};

export const PEN_BLUE: [number, number, number] = [30, 60, 190];

/** The text written left to right in a white cell of the given size, in blue pen. */
export function writeCell(text: string, width: number, height: number, ink = PEN_BLUE): CellImage {
  const data = new Uint8ClampedArray(width * height * 4).fill(255);
  const unit = (height * 0.6) / 6;
  const pen = Math.max(1.2, unit * 0.45);
  let originX = height * 0.25;
  const originY = height * 0.2;
  for (const ch of text) {
    for (const [x0, y0, x1, y1] of GLYPHS[ch] ?? []) {
      const ax = originX + x0 * unit, ay = originY + y0 * unit, bx = originX + x1 * unit, by = originY + y1 * unit;
      const minX = Math.max(0, Math.floor(Math.min(ax, bx) - pen)), maxX = Math.min(width - 1, Math.ceil(Math.max(ax, bx) + pen));
      const minY = Math.max(0, Math.floor(Math.min(ay, by) - pen)), maxY = Math.min(height - 1, Math.ceil(Math.max(ay, by) + pen));
      for (let y = minY; y <= maxY; y++) {
        for (let x = minX; x <= maxX; x++) {
          const dx = bx - ax, dy = by - ay;
          const t = Math.max(0, Math.min(1, ((x + 0.5 - ax) * dx + (y + 0.5 - ay) * dy) / (dx * dx + dy * dy || 1)));
          const d = Math.hypot(x + 0.5 - (ax + t * dx), y + 0.5 - (ay + t * dy));
          if (d <= pen / 2) data.set([...ink, 255], (y * width + x) * 4);
        }
      }
    }
    originX += unit * 6.5;
  }
  return { width, height, data };
}
