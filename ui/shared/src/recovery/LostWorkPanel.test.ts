import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { folderLine, LostWorkPanel, savedStateLines, type FolderStatus } from './LostWorkPanel';

interface Backup {
  file: string;
  answers: number;
}

const words = { describeBackup: (b: Backup) => `Saved with ${b.answers} answers.`, damagedAdvice: '. Open it again.' };
const backup = { file: 'paper.json.bak', answers: 3 };

describe('the lines of a client folder', () => {
  it.each<[string, FolderStatus<Backup>, string[]]>([
    ['a backup', { folder: '/p/e/Acme', damagedFile: null, backup }, ['Last good save (paper.json.bak): Saved with 3 answers.']],
    ['no backup', { folder: '/p/e/Acme', damagedFile: null, backup: null }, ['No earlier save is kept yet. One is kept from the second save onwards.']],
    [
      'a damaged file waiting',
      { folder: '/p/e/Acme', damagedFile: 'paper.json.corrupt', backup },
      ['Last good save (paper.json.bak): Saved with 3 answers.', 'A file that could not be read is waiting: paper.json.corrupt. Open it again.'],
    ],
  ])('with %s', (_, status, lines) => {
    expect(folderLine(status)).toBe("This client's folder: /p/e/Acme");
    expect(savedStateLines(status, words)).toEqual(lines);
  });
});

describe('the panel', () => {
  it('starts closed: the toggle in the look, its state announced, nothing asked', () => {
    let asked = 0;
    const html = renderToStaticMarkup(
      createElement(LostWorkPanel<Backup>, {
        texts: { points: ['One.'], ...words },
        look: { root: 'x-lost', toggle: 'x-link', panel: 'x-panel' },
        checkFolder: async () => {
          asked += 1;
          return { folder: '/p', damagedFile: null, backup: null };
        },
        client: { clientName: 'Acme', yearEnd: '2025-02-28' },
      }),
    );
    expect(html).toMatch(/^<div class="x-lost"><button type="button" class="x-link" aria-expanded="false" aria-controls="[^"]+-panel">Lost your work\?<\/button><\/div>$/);
    expect(asked).toBe(0);
  });
});
