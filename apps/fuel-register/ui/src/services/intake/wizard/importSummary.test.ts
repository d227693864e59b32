import { describe, expect, it } from 'vitest';
import { acceptFlaggedReadings, acknowledgeImport } from '../../../rules/review/fieldReview';
import { applied, AT, cand, digest, docWith, returnedSheet, rowCands, runFor } from '../../../rules/review/review.test-support';
import { importBadge, importSection } from './importSummary';

const imported = () =>
  applied(docWith(), { ...runFor('run-a', digest('a')), originalFilename: 'week28.pdf' }, [
    rowCands(1, { litres: cand(50, 1, 1), date: cand('2026-07-07', 1, 1, { validationWarnings: ['The best handwritten date has a close alternative.'] }) }),
  ]);

describe('the returned-sheet section of the capture screen', () => {
  it('counts the suggestions still to review, then names the reviewer once accepted', () => {
    const { doc, run, rows } = imported();
    const sheet = returnedSheet();
    expect(importSection(doc, sheet, rows)).toMatchObject({
      lines: ['Imported draft: week28.pdf', '2 suggestions still need review — open the import wizard to check and accept.'],
      openingStep: 2,
    });
    const accepted = acceptFlaggedReadings(run, 'AB', AT);
    if (!accepted.ok) throw new Error(accepted.message);
    const ack = acknowledgeImport(accepted.run, rows, 'AB', AT, sheet.closeBlock);
    if (!ack.ok) throw new Error(ack.message);
    const reviewed = { ...doc, weeklyPdfImports: [ack.run as unknown as (typeof doc.weeklyPdfImports)[number]] };
    expect(importSection(reviewed, sheet, rows).lines[1]).toBe('Accepted by AB. The draft may proceed to the normal Validate → Post gate.');
    expect(importSection(docWith(), sheet, []).lines).toEqual([]);
  });

  it('badges a cell with the least confident field, its status and a warning', () => {
    const { run, rows } = imported();
    expect(importBadge(run, rows[0]!, 'date', false)).toEqual({ text: 'Imported · needs field review · p1 r01 · high-confidence suggestion · warning', highlighted: true });
    expect(importBadge(run, rows[1]!, 'litres', false)).toEqual({ text: 'Imported · manual entry required · p1 r02 · unreadable', highlighted: false });
    const corrected = { ...run, rows: run.rows.map((e, i) => (i === 0 ? { ...e, fields: { ...e.fields, litres: { ...e.fields.litres!, reviewState: 'corrected' as const } } } : e)) };
    expect(importBadge(corrected, rows[0]!, 'litres', false)?.text).toBe('Imported · manually corrected · p1 r01 · high-confidence suggestion');
    expect(importBadge(run, rows[0]!, 'litres', true)?.text).toBe('Imported · acknowledged · p1 r01 · high-confidence suggestion');
  });
});
