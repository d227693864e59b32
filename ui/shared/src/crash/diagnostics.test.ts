import { describe, expect, it } from 'vitest';
import { copyDiagnosticText, copyFailedText, crashDiagnosticText } from './diagnostics';

describe('the crash diagnostic text', () => {
  const stackless = (e: Error) => ((e.stack = ''), e);
  const cases: [string, unknown, string, string[]][] = [
    ['a thrown text', 'boom', '', ['Error name: Error', 'Message: boom']],
    ['an empty message', stackless(new RangeError('')), '', ['Error name: RangeError', 'Message: (no message)']],
    ['an empty thrown text', '', '  \n ', ['Message: (no message)']],
    ['no stacks', stackless(new Error('x')), '   ', []],
  ];
  it.each(cases)('%s', (_, error, componentStack, lines) => {
    const text = crashDiagnosticText('Ledvik Tools Launcher', error, componentStack).split('\n');
    expect(text.slice(0, 2)).toEqual(['Ledvik Tools error details', 'Tool: Ledvik Tools Launcher']);
    for (const line of lines) expect(text).toContain(line);
    expect(text[4]).toBe('');
    expect(text[6]).toBe('(not available)');
    expect(text[9]).toBe('(not available)');
  });

  it('keeps the stacks when there are some', () => {
    const e = new Error('x');
    const text = crashDiagnosticText('T', e, '\n    at Page\n');
    expect(text).toContain(e.stack!);
    expect(text.endsWith('at Page')).toBe(true);
  });
});

describe('copying the details', () => {
  function fakeDocument(copyResult: boolean | 'missing') {
    const areas: { value: string; removed: boolean }[] = [];
    const doc = {
      body: { appendChild: (a: unknown) => a },
      createElement: () => {
        const area = { value: '', readOnly: false, style: {}, removed: false, setAttribute() {}, select() {}, remove() { area.removed = true; } };
        areas.push(area);
        return area;
      },
      execCommand: copyResult === 'missing' ? undefined : () => copyResult,
    };
    return { doc: doc as never, areas };
  }

  it('uses the clipboard service when there is one, without the fallback', async () => {
    const written: string[] = [];
    await copyDiagnosticText('t', { clipboard: { writeText: async (t) => void written.push(t) } });
    expect(written).toEqual(['t']);
    const { doc, areas } = fakeDocument(true);
    await expect(
      copyDiagnosticText('t', { clipboard: { writeText: () => Promise.reject(new Error('denied')) }, document: doc }),
    ).rejects.toThrow('denied');
    expect(areas).toHaveLength(0);
  });

  it.each([
    [true, null],
    [false, copyFailedText],
    ['missing' as const, copyFailedText],
  ])('falls back to the copy request (%s)', async (result, failure) => {
    const { doc, areas } = fakeDocument(result);
    const copying = copyDiagnosticText('details', { document: doc });
    if (failure) await expect(copying).rejects.toThrow(failure);
    else await expect(copying).resolves.toBeUndefined();
    for (const area of areas) expect(area.removed).toBe(true);
  });
});
