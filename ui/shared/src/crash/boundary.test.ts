import { describe, expect, it } from 'vitest';
import { buildCrashReport, copyOutcome, crashDiagnosticText, type CopyHost } from './diagnostics';

describe('the crash boundary report', () => {
  const withStack = (e: Error, stack: string) => ((e.stack = stack), e);
  const blank = Object.create(null) as object;
  const cases: { name: string; thrown: unknown; components: string; name3: string; message: string; stack: string; tail: string }[] = [
    { name: 'a thrown text', thrown: 'disk gone', components: 'in Page', name3: 'Error', message: 'disk gone', stack: '(not available)', tail: 'in Page' },
    { name: 'an error with an empty message', thrown: withStack(new TypeError(''), 'TypeError\n    at draw'), components: '', name3: 'TypeError', message: '(no message)', stack: 'TypeError\n    at draw', tail: '(not available)' },
    { name: 'an empty thrown text and a blank stack', thrown: '', components: ' \n\t ', name3: 'Error', message: '(no message)', stack: '(not available)', tail: '(not available)' },
    { name: 'an error without a stack or a name', thrown: Object.assign(withStack(new Error('x'), ''), { name: '' }), components: '\n  in Rail\n  in App\n', name3: 'Error', message: 'x', stack: '(not available)', tail: 'in Rail\n  in App' },
    { name: 'a value with no text form', thrown: blank, components: 'in App', name3: 'Error', message: '(no message)', stack: '(not available)', tail: 'in App' },
    { name: 'a thrown object that is not an error', thrown: { message: 'looks like one' }, components: '', name3: 'Error', message: '[object Object]', stack: '(not available)', tail: '(not available)' },
  ];
  it.each(cases)('$name', ({ thrown, components, name3, message, stack, tail }) => {
    const report = buildCrashReport('Ledvik Sample Planner', thrown, components);
    expect(report).toBe(
      [
        'Ledvik Tools error details',
        'Tool: Ledvik Sample Planner',
        `Error name: ${name3}`,
        `Message: ${message}`,
        '',
        'JavaScript stack:',
        stack,
        '',
        'React component stack:',
        tail,
      ].join('\n'),
    );
  });

  it('keeps the crash guard text under its own headings', () => {
    const guard = crashDiagnosticText('T', 'boom', '').split('\n');
    expect([guard[5], guard[8]]).toEqual(['Script stack trace:', 'Component stack:']);
  });
});

describe('copying the report', () => {
  // A page without the clipboard interface: records the text areas it makes
  // and what the copy command answers.
  function pageWithoutClipboard(copy: boolean | 'throws' | 'missing') {
    const areas: { value: string; readOnly: boolean; style: Record<string, string>; attached: boolean; selected: boolean }[] = [];
    const document = {
      body: {
        appendChild: (area: (typeof areas)[number]) => {
          area.attached = true;
          return area;
        },
      },
      createElement: (tag: string) => {
        expect(tag).toBe('textarea');
        const area = {
          value: '',
          readOnly: false,
          style: {} as Record<string, string>,
          attached: false,
          selected: false,
          setAttribute() {},
          select() {
            area.selected = true;
          },
          remove() {
            area.attached = false;
          },
        };
        areas.push(area);
        return area;
      },
      execCommand:
        copy === 'missing'
          ? undefined
          : () => {
              if (copy === 'throws') throw new Error('not allowed');
              return copy;
            },
    };
    return { host: { document } as unknown as CopyHost, areas };
  }

  it.each([
    { copy: true, outcome: 'copied' },
    { copy: false, outcome: 'failed' },
    { copy: 'throws', outcome: 'failed' },
    { copy: 'missing', outcome: 'failed' },
  ] as const)('without the clipboard interface, a copy command answering $copy gives $outcome and leaves no text area', async ({ copy, outcome }) => {
    const { host, areas } = pageWithoutClipboard(copy);
    expect(await copyOutcome('the report', host)).toBe(outcome);
    for (const area of areas) {
      expect(area).toMatchObject({ value: 'the report', readOnly: true, attached: false, selected: true });
      expect(area.style).toMatchObject({ position: 'fixed', opacity: '0' });
    }
    expect(areas).toHaveLength(copy === 'missing' ? 0 : 1);
  });

  it('writes through the clipboard interface and tries nothing else, whether it takes the text or refuses', async () => {
    for (const refuse of [false, true]) {
      const written: string[] = [];
      const { host, areas } = pageWithoutClipboard(true);
      host.clipboard = {
        writeText: async (text) => {
          if (refuse) throw new DOMException('Write permission denied.', 'NotAllowedError');
          written.push(text);
        },
      };
      expect(await copyOutcome('the report', host)).toBe(refuse ? 'failed' : 'copied');
      expect(written).toEqual(refuse ? [] : ['the report']);
      expect(areas).toEqual([]);
    }
  });
});
