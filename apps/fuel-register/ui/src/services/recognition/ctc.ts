// The model's side of reading a cell: the input tensor built from a crop, the
// greedy reading of its output, and the likelihood of given label sequences
// under that output (connectionist temporal classification, blank = class 0).

import { MAX_CROP_PIXELS, TENSOR_HEIGHT, TENSOR_WIDTH } from './modelAssets';

export type CharClass = 'numeric' | 'code' | 'text';

export interface LexiconEntry {
  value: string;
  surfaceForms: string[];
}

export interface ScoredEntry {
  value: string;
  logProb: number;
}

export const ERR_CROP_DIMENSIONS = 'A handwriting crop has invalid dimensions.';
export const ERR_INVALID_TENSOR = 'The handwriting model returned an invalid tensor.';
export const ERR_EXCESSIVE_TEXT = 'The handwriting model returned excessive text.';
export const ERR_LABELS_TOO_LONG = 'A candidate label sequence is too long to score.';
export const ERR_LABEL_BLANK = 'A candidate label may not be the CTC blank.';
export const ERR_LABEL_RANGE = 'A candidate label is outside the class range.';

/** The 1 × 3 × 48 × 320 float input of one crop: its red channel, resized to 48 high, left-aligned. */
export function buildInputTensor(width: number, height: number, rgba: Uint8Array | Uint8ClampedArray): Float32Array {
  if (
    !Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1 ||
    width * height > MAX_CROP_PIXELS || rgba.length !== width * height * 4
  ) {
    throw new Error(ERR_CROP_DIMENSIONS);
  }
  const H = TENSOR_HEIGHT;
  const W = TENSOR_WIDTH;
  const target = Math.max(1, Math.min(W, Math.ceil((H * width) / height)));
  const plane = new Float32Array(H * W);
  const red = (x: number, y: number) =>
    x < 0 || y < 0 || x >= width || y >= height ? 255 : rgba[(y * width + x) * 4];
  const clampX = (x: number) => Math.min(width - 1, Math.max(0, x));
  const clampY = (y: number) => Math.min(height - 1, Math.max(0, y));
  for (let dy = 0; dy < H; dy++) {
    const sy = ((dy + 0.5) * height) / H - 0.5;
    const y0 = Math.floor(sy);
    const fy = sy - y0;
    const ya = clampY(y0);
    const yb = clampY(y0 + 1);
    for (let dx = 0; dx < target; dx++) {
      const sx = ((dx + 0.5) * width) / target - 0.5;
      const x0 = Math.floor(sx);
      const fx = sx - x0;
      const xa = clampX(x0);
      const xb = clampX(x0 + 1);
      const top = red(xa, ya) * (1 - fx) + red(xb, ya) * fx;
      const bottom = red(xa, yb) * (1 - fx) + red(xb, yb) * fx;
      plane[dy * W + dx] = (top * (1 - fy) + bottom * fy) / 127.5 - 1;
    }
  }
  const tensor = new Float32Array(3 * H * W);
  for (let c = 0; c < 3; c++) tensor.set(plane, c * H * W);
  return tensor;
}

const NUMERIC = /^[0-9.,\-/: ]$/;
const CODE = /^[A-Za-z0-9\-/ ]$/;
const TEXT = /^[\u0020-\u007e\u00c0-\u00ff]$/;

export function allowedByClass(character: string, charClass: CharClass): boolean {
  const pattern = charClass === 'numeric' ? NUMERIC : charClass === 'code' ? CODE : TEXT;
  return pattern.test(character);
}

/** Which output classes a character class may emit: the blank always, class i for character i − 1. */
export function allowedMask(characters: readonly string[], charClass: CharClass): Uint8Array {
  const mask = new Uint8Array(characters.length + 1);
  mask[0] = 1;
  characters.forEach((c, i) => {
    if (allowedByClass(c, charClass)) mask[i + 1] = 1;
  });
  return mask;
}

export interface GreedyReading {
  rawText: string;
  modelConfidence: number;
}

export function checkOutputShape(dims: readonly number[], data: unknown, classes: number): { T: number; C: number } {
  if (!(data instanceof Float32Array) || dims.length !== 3 || dims[0] !== 1 || dims[2] !== classes || data.length !== dims[1] * dims[2]) {
    throw new Error(ERR_INVALID_TENSOR);
  }
  return { T: dims[1], C: dims[2] };
}

export function greedyDecode(
  data: Float32Array,
  T: number,
  C: number,
  characters: readonly string[],
  mask: Uint8Array,
): GreedyReading {
  let previous = -1;
  let text = '';
  const probabilities: number[] = [];
  for (let t = 0; t < T; t++) {
    const row = t * C;
    let best = -1;
    for (let c = 0; c < C; c++) if (mask[c] && (best < 0 || data[row + c] > data[row + best])) best = c;
    const score = data[row + best];
    let probability = score;
    if (!(score >= 0 && score <= 1)) {
      let sum = 0;
      for (let c = 0; c < C; c++) sum += Math.exp(data[row + c] - score);
      probability = 1 / sum;
    }
    if (best !== 0 && best !== previous) {
      text += characters[best - 1];
      probabilities.push(probability);
      if (probabilities.length > 128) throw new Error(ERR_EXCESSIVE_TEXT);
    }
    previous = best;
  }
  const mean = probabilities.length ? probabilities.reduce((a, b) => a + b, 0) / probabilities.length : 0;
  return {
    rawText: text.replace(/[\u0000-\u001f\u007f-\u009f]/g, '').trim(),
    modelConfidence: Math.min(1, Math.max(0, mean)),
  };
}

/** Turns the output into log-probabilities in place: logarithms of probabilities, else log-softmax per step. */
export function toLogProbabilities(data: Float32Array, T: number, C: number): void {
  if (T === 0) return;
  let sum = 0;
  let negative = false;
  for (let c = 0; c < C; c++) {
    if (data[c] < 0) negative = true;
    sum += data[c];
  }
  if (!negative && Math.abs(sum - 1) <= 0.05) {
    for (let i = 0; i < T * C; i++) data[i] = Math.log(data[i]);
    return;
  }
  for (let t = 0; t < T; t++) {
    const row = t * C;
    let max = -Infinity;
    for (let c = 0; c < C; c++) max = Math.max(max, data[row + c]);
    let s = 0;
    for (let c = 0; c < C; c++) s += Math.exp(data[row + c] - max);
    const log = max + Math.log(s);
    for (let c = 0; c < C; c++) data[row + c] -= log;
  }
}

const logSum = (a: number, b: number) => {
  if (a === -Infinity) return b;
  if (b === -Infinity) return a;
  const max = Math.max(a, b);
  return max + Math.log1p(Math.exp(Math.min(a, b) - max));
};

/** The log-probability of a label sequence under log-probability outputs. */
export function ctcLogLikelihood(logProbs: Float32Array, T: number, C: number, labels: readonly number[]): number {
  if (labels.length > 64) throw new Error(ERR_LABELS_TOO_LONG);
  for (const l of labels) {
    if (l === 0) throw new Error(ERR_LABEL_BLANK);
    if (!Number.isInteger(l) || l < 0 || l > C - 1) throw new Error(ERR_LABEL_RANGE);
  }
  if (!labels.length) {
    if (T === 0) return -Infinity;
    let s = 0;
    for (let t = 0; t < T; t++) s += logProbs[t * C];
    return s;
  }
  let repeats = 0;
  for (let i = 1; i < labels.length; i++) if (labels[i] === labels[i - 1]) repeats++;
  if (labels.length + repeats > T) return -Infinity;
  const S = 2 * labels.length + 1;
  const state = (s: number) => (s % 2 === 0 ? 0 : labels[(s - 1) / 2]);
  let alpha = new Float64Array(S).fill(-Infinity);
  alpha[0] = logProbs[0];
  alpha[1] = logProbs[state(1)];
  for (let t = 1; t < T; t++) {
    const next = new Float64Array(S).fill(-Infinity);
    const first = Math.max(0, S - 2 * (T - t));
    for (let s = first; s < S; s++) {
      let v = logSum(alpha[s], s > 0 ? alpha[s - 1] : -Infinity);
      const label = state(s);
      if (s > 1 && label !== 0 && label !== state(s - 2)) v = logSum(v, alpha[s - 2]);
      next[s] = v === -Infinity ? -Infinity : v + logProbs[t * C + label];
    }
    alpha = next;
  }
  return logSum(alpha[S - 1], alpha[S - 2]);
}

/** Each character's class: its first position in the list, plus 1. */
export function classMap(characters: readonly string[]): Map<string, number> {
  const map = new Map<string, number>();
  characters.forEach((c, i) => {
    if (!map.has(c)) map.set(c, i + 1);
  });
  return map;
}

/** The labels of a text, or null when a character of it is not in the list. */
export function labelsOf(text: string, map: ReadonlyMap<string, number>): number[] | null {
  const labels: number[] = [];
  for (const ch of text) {
    const l = map.get(ch);
    if (l === undefined) return null;
    labels.push(l);
  }
  return labels;
}

/** The best entries of a lexicon under log-probability outputs, at most 5, best first. */
export function scoreLexicon(
  logProbs: Float32Array,
  T: number,
  C: number,
  lexicon: readonly LexiconEntry[],
  map: ReadonlyMap<string, number>,
): ScoredEntry[] {
  const scored: ScoredEntry[] = [];
  for (const entry of lexicon) {
    let best = -Infinity;
    for (const form of entry.surfaceForms) {
      const labels = labelsOf(form, map);
      if (labels) best = Math.max(best, ctcLogLikelihood(logProbs, T, C, labels));
    }
    if (Number.isFinite(best)) scored.push({ value: entry.value, logProb: best });
  }
  return scored.sort((a, b) => b.logProb - a.logProb).slice(0, 5);
}
