import { describe, expect, it } from 'vitest';
import { documentChanges, documentUndo, undoneDocument, type DocumentChange } from './documentChanges';
import { storedDocumentText } from './storedText';

// The steps as the desktop program applies them to the stored JSON.
function applied(stored: unknown, changes: DocumentChange[]): unknown {
  let doc = JSON.parse(JSON.stringify(stored)) as unknown;
  for (const step of JSON.parse(JSON.stringify(changes)) as DocumentChange[]) {
    const { path } = step;
    if (path.length === 0) {
      doc = step.value;
      continue;
    }
    let at = doc as Record<string | number, unknown>;
    for (const name of path.slice(0, -1)) at = at[name] as Record<string | number, unknown>;
    const last = path.at(-1)!;
    if ('value' in step) at[last] = step.value;
    else delete at[last];
  }
  return doc;
}

const events = (n: number, from = 0) => Array.from({ length: n }, (_, i) => ({ id: `e${i + from}`, litresMl: 100 + i }));

describe('what changed in a document', () => {
  it.each([
    ['nothing', { a: 1, b: [1, 2] }, { a: 1, b: [1, 2] }, []],
    ['an appended element and a member set deep down', { events: events(3), c: { d: 'x' } }, { events: events(4), c: { d: 'y' } }, [
      { path: ['events', 3], value: { id: 'e3', litresMl: 103 } },
      { path: ['c', 'd'], value: 'y' },
    ]],
    ['a member removed, one left out by JSON, one added', { a: 1, b: 2 }, { a: undefined, c: 3, f: () => 1 }, [{ path: ['a'] }, { path: ['b'] }, { path: ['c'], value: 3 }]],
    ['a shorter array whole', { events: events(3) }, { events: events(2) }, [{ path: ['events'], value: events(2) }]],
    ['an array most of whose elements changed whole', { events: events(10) }, { events: events(10, 1) }, [{ path: ['events'], value: events(10, 1) }]],
    ['a kind changed', { a: [1], b: { c: 1 }, n: null }, { a: { 0: 1 }, b: 'x', n: 0 }, [
      { path: ['a'], value: { 0: 1 } },
      { path: ['b'], value: 'x' },
      { path: ['n'], value: 0 },
    ]],
    ['values equal as JSON', { d: '2027-01-04T06:00:00.000Z', x: null, u: [null] }, { d: new Date('2027-01-04T06:00:00.000Z'), x: NaN, u: [undefined] }, []],
  ] as const)('%s', (_, stored, next, changes) => {
    const found = documentChanges(stored, next);
    expect(found).toEqual(changes);
    expect(applied(stored, found)).toEqual(JSON.parse(JSON.stringify(next)));
    // Taken back, the changes give the stored document's text again, and
    // leave the document they start from as it was.
    const text = storedDocumentText(next);
    expect(storedDocumentText(undoneDocument(next, documentUndo(stored, found)))).toBe(storedDocumentText(stored));
    expect(storedDocumentText(next)).toBe(text);
  });

  it('takes back appended elements, added members and a whole document', () => {
    const stored = { events: events(3), c: { d: 'x' } };
    const cases: unknown[] = [
      { events: events(6), c: { d: 'x', e: [1, { f: 2 }] }, g: 'new' },
      { events: [...events(3), 'x', null], c: {} },
      [1, 2, 3],
      'text',
    ];
    for (const next of cases) {
      const before = JSON.stringify(next);
      const undo = documentUndo(stored, documentChanges(stored, next));
      expect(storedDocumentText(undoneDocument(next, undo))).toBe(storedDocumentText(stored));
      expect(JSON.stringify(next)).toBe(before);
    }
  });

  it('leaves alone what the documents share', () => {
    const shared = { rows: events(26_000) };
    const stored = { shared, status: 'review' };
    const next = { ...stored, status: 'final' };
    expect(documentChanges(stored, next)).toEqual([{ path: ['status'], value: 'final' }]);
  });
});
