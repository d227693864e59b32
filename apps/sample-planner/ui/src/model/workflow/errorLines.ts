// How a failure reads under "Please check": its message split into lines,
// with the pieces a user cannot act on (empty words, serialised objects,
// stack frames) left out. When nothing readable is left, one plain sentence
// stands in.

import { unfinishedStep } from '@ledvik/ui-shared/failure';

export { unfinishedStep };

const meaningless = new Set(['undefined', 'null', 'Unknown', '[object Object]']);
const stackFrame = /^\s+at\s+\S/;

function messageOf(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const message = (failure as { message: unknown }).message;
    if (typeof message === 'string') return message;
  }
  try {
    return String(failure);
  } catch {
    return '';
  }
}

export function errorLines(failure: unknown): string[] {
  const lines: string[] = [];
  for (const raw of messageOf(failure).split(/\r\n|\r|\n/)) {
    if (stackFrame.test(raw)) continue;
    const line = raw.trim();
    if (line === '' || meaningless.has(line) || line.startsWith('{') || line.startsWith('[')) continue;
    lines.push(line);
  }
  return lines.length > 0 ? lines : [unfinishedStep];
}
