import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { pageSources } from '../../../../../ui/shared/src/rules/boundaries';
import { confirmConclusion, newProcedurePaper } from '../procedures/procedures';
import { REFUSAL_WORDS, refusalText } from './refusals';

describe('a refused step in words', () => {
  it.each([
    ['a code of the table', new Error('CONCLUSION_CLEAN_BLOCKED'), REFUSAL_WORDS.CONCLUSION_CLEAN_BLOCKED],
    ['the same as a bare text', 'MOVEMENT_SELECTION_SIZE', 'Choose between two and four different lines for a movement of your own.'],
    ['a code the table lacks', new Error('SOME_OTHER_CODE'), 'Fallback words.'],
    ['a serialised object', new Error('{"code":"X"}'), 'Fallback words.'],
    ['nothing', new Error(''), 'Fallback words.'],
    ['a sentence of its own', new Error('The closing answers are incomplete.'), 'The closing answers are incomplete.'],
  ])('%s', (_name, reason, words) => {
    expect(refusalText(reason, 'Fallback words.')).toBe(words);
  });

  it('a clean conclusion refused names what holds it, never the code', () => {
    const paper = newProcedurePaper('initial', 'audited');
    let thrown: unknown;
    try {
      confirmConclusion(paper, 'key', { issues: [] } as never, 'confirmedNoExceptions', 'Clean', false, 'AB', '2025-03-01');
    } catch (reason) {
      thrown = reason;
    }
    const shown = refusalText(thrown, 'Fallback words.');
    expect(shown).not.toMatch(/[A-Z]+_[A-Z_]+/);
    expect(shown).not.toBe('Fallback words.');
  });
});

describe('the pages of every program', () => {
  const root = fileURLToPath(new URL('../../../../../', import.meta.url));
  const sources = pageSources(root).filter((f) => !/\.test\.tsx?$|test-support|\.bench\./.test(f.path));
  const programOf = (path: string) => (path.startsWith('apps/') ? path.split('/')[1] : 'shared');

  it('give words for every code their rules refuse with', () => {
    const thrown = /throw new Error\('([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)'\)/g;
    const missing: string[] = [];
    for (const file of sources) {
      for (const [, code] of file.text.matchAll(thrown)) {
        const program = programOf(file.path);
        // Words for a shared rule's code live with the programs that show it.
        const worded = sources.some(
          (other) =>
            (program === 'shared' || programOf(other.path) === program || programOf(other.path) === 'shared') &&
            new RegExp(`(^|[\\s{,])'?${code}'?\\s*:\\s*['"\`]`, 'm').test(other.text),
        );
        if (!worded) missing.push(`${file.path}: ${code}`);
      }
    }
    expect(missing).toEqual([]);
    // The scan sees every program's page.
    expect(new Set(sources.map((f) => programOf(f.path))).size).toBeGreaterThan(10);
  });

  it("show a caught refusal only through the words, never its message as it came", () => {
    const raw = /\b(?:e|reason|error)\s+instanceof\s+Error[^;\n]*\?\s*(?:e|reason|error)\.message/;
    const showing = sources.filter((f) => f.path.startsWith('apps/engagement-setup/ui/src/stages/') && raw.test(f.text)).map((f) => f.path);
    expect(showing).toEqual([]);
  });
});
