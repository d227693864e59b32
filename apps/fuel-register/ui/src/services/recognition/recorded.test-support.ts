// The real model's output on a few written cells, as recorded (the eight most
// probable classes of each time step), expanded back to full tensors, and the
// character list those classes index.

import recorded from './fixtures/recorded-output.json';
import { CHARACTER_COUNT } from './modelAssets';
import type { TextLineSession } from './workerCore';

interface RecordedOutput {
  width: number;
  height: number;
  T: number;
  C: number;
  steps: [number, number][][];
}

const outputs = recorded.outputs as unknown as Record<string, RecordedOutput>;

/** A character list of the model's length in which every recorded class names its real character. */
export function recordedCharacters(): string[] {
  const list = Array.from({ length: CHARACTER_COUNT }, (_, i) => String.fromCodePoint(0xe000 + i));
  for (const [cls, ch] of Object.entries(recorded.characters as Record<string, string>)) list[Number(cls) - 1] = ch;
  return list;
}

export const recordedTexts = Object.keys(outputs);

export function recordedTensor(text: string): { dims: number[]; data: Float32Array } {
  const o = outputs[text];
  const data = new Float32Array(o.T * o.C);
  for (let t = 0; t < o.T; t++) {
    const top = o.steps[t];
    const rest = Math.max(0, 1 - top.reduce((s, [, p]) => s + p, 0)) / (o.C - top.length);
    data.fill(rest, t * o.C, (t + 1) * o.C);
    for (const [c, p] of top) data[t * o.C + c] = p;
  }
  return { dims: [1, o.T, o.C], data };
}

/** A session that answers each run with the recorded output of the next text in the list. */
export function recordedSession(texts: readonly string[]): TextLineSession & { runs: number } {
  const session = {
    runs: 0,
    async run() {
      const text = texts[session.runs++ % texts.length];
      return recordedTensor(text);
    },
  };
  return session;
}
