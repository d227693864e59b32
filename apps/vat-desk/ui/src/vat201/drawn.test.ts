// Returns drawn by reportlab piece by piece, as exporters write them, and
// read by the native PDF text reader in content order (the readings kept in
// testing/drawn-returns.json, which the program's native tests hold equal to
// the reader's): each reads every box as printed with high confidence, or is
// graded low naming the box that does not read as one amount.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { boxValue, vat201Boxes } from './boxes';
import { extractVat201Text, notOneAmountWarning, parseVat201Text, type PdfTextLayer } from './reading';

const drawn = JSON.parse(readFileSync(new URL('./testing/drawn-returns.json', import.meta.url), 'utf8')) as Record<string, PdfTextLayer>;

const readDrawn = async (kind: string) => {
  const layer = drawn[kind];
  if (layer === undefined) throw new Error(`no kept reading of ${kind}`);
  const extracted = await extractVat201Text(new Uint8Array([37]), async () => layer);
  expect(extracted.error).toBeUndefined();
  return parseVat201Text(extracted.text);
};

type Boxes = Record<string, number>;

// Every amount with two digit groups, so a reading that keeps only the
// first group of each (a thousandth) still holds every sum.
const thousands: Boxes = { 1: 115000, '1A': 23000, 2: 40000, '2A': 60000, 3: 10000, 4: 15000, '4A': 3000, 12: 2000, 13: 20000, 14: 6000, 15: 7000, 18: 1000, 19: 14000, 20: 6000, 38: 6000 };
// The boxes in the sums under a thousand, those outside them large.
const largeOutside: Boxes = { 1: 920, 2: 980500, '2A': 1250000, 3: 2400000, 4: 120, 13: 120, 14: 50, 15: 30, 19: 80, 20: 40, 38: 40 };
const nilOutput: Boxes = { 1: 0, 2: 350000, '2A': 1250000, 3: 96000, 4: 0, 13: 0, 14: 0, 15: 600, 17: 150, 19: 750, 20: -750, 38: -750 };
const box38: Boxes = { 1: 690000, 4: 90000, 13: 90000, 14: 3816.87, 15: 5000, 19: 8816.87, 20: 81183.13, 38: 81183.13 };
const earlier: Boxes = { 1: 11500, 4: 1500, 13: 1500, 14: 200, 15: 300, 19: 500, 20: 1000, 38: 1000 };
const labelLast: Boxes = { 1: 1587000, 4: 207000, 13: 207000, 14: 42000, 15: 98000, 19: 140000, 20: 67000, 38: 67000 };

/** Every box of the return: the drawn amount, or null for a box not on it. */
const allBoxes = (values: Parameters<typeof boxValue>[0]) => Object.fromEntries(vat201Boxes.map((b) => [b.code, boxValue(values, b.code)]));
const expectedBoxes = (boxes: Boxes) => Object.fromEntries(vat201Boxes.map((b) => [b.code, boxes[b.code] ?? null]));

describe('returns drawn as exporters write them, read by the native reader', () => {
  it.each<[string, Boxes]>([
    ['return', earlier],
    ['label-last', labelLast],
    ['label-last-r-left', labelLast],
    ['drawn-in-order', thousands],
    ['drawn-right-to-left', thousands],
    ['drawn-r-first', thousands],
    ['drawn-nbsp', thousands],
    ['drawn-nbsp-r-first', thousands],
    ['drawn-glyphs', thousands],
    ['drawn-two-columns', thousands],
    ['drawn-two-columns-in-order', thousands],
    ['drawn-large-outside', largeOutside],
    ['drawn-nil-output', nilOutput],
    ['drawn-box-38', box38],
  ])('reads %s with every box as printed, at high confidence', async (kind, boxes) => {
    const read = await readDrawn(kind);
    expect(read.warnings).toEqual([]);
    expect(read.confidence).toBe('high');
    expect(allBoxes(read.values)).toEqual(expectedBoxes(boxes));
    expect([read.values.taxPeriod, read.values.vatNumber]).toEqual(['202506', '4123456789']);
  });

  // The page itself shows these figures' groups out of their order; every
  // sum still holds, and the boxes lie outside them.
  it.each<[string, string, string, Boxes]>([
    ['drawn-box-2a-shown', '2A', '250 000.00 1', largeOutside],
    ['drawn-box-38-shown', '38', '183.13 81', box38],
  ])('grades %s low, naming Box %s shown as %j', async (kind, code, shown, boxes) => {
    const read = await readDrawn(kind);
    expect(read.confidence).toBe('low');
    expect(read.warnings).toEqual([notOneAmountWarning(code, shown)]);
    const others: Record<string, number | null> = expectedBoxes(boxes);
    delete others[code];
    expect(allBoxes(read.values)).toMatchObject(others);
    expect(boxValue(read.values, code)).not.toBe(boxes[code]);
  });
});
