import { describe, expect, it } from 'vitest';
import { applied, cand, digest, docWith, rowCands, runFor } from '../../../rules/review/review.test-support';
import { BLANK_FLAG, flaggedRowsLine, rowFlags, UNSURE_FLAG } from './rowFlags';

describe('the flags of the row check', () => {
  it('flags blanks, unknown codes, warnings and unsure readings, and passes over voided and empty rows', () => {
    const { doc, run, rows } = applied(docWith(), runFor('run-a', digest('a')), [
      rowCands(1, {
        date: cand('2026-07-07', 1, 1, { validationWarnings: ['The best handwritten date has a close alternative.'] }),
        assetCode: cand('TR01', 1, 1),
        litres: cand(40, 1, 1, { confidence: 'medium' }),
        activityCode: cand('ORCH', 1, 1),
      }),
      rowCands(2, { date: cand('2026-07-08', 1, 2), assetCode: cand('ZZ77', 1, 2, { suggestionStatus: 'review_required' }), litres: cand(10, 1, 2), activityCode: cand('ORCH', 1, 2) }),
      rowCands(3, { voided: cand(true, 1, 3), litres: cand(5, 1, 3) }),
    ]);
    const flags = rowFlags(doc, run, rows);
    expect(flags.get(rows[0]!.id)).toEqual({ date: 'The best handwritten date has a close alternative.', litres: UNSURE_FLAG });
    expect(flags.get(rows[1]!.id)).toEqual({ asset: 'ZZ77 is not in the register.' });
    expect(flags.has(rows[2]!.id)).toBe(false);
    expect(flags.has(rows[3]!.id)).toBe(false);
    const typed = rows.map((r) => (r.rowNumber === 5 ? { ...r, assetCode: 'TR01' } : r));
    expect(rowFlags(doc, run, typed).get(rows[4]!.id)).toEqual({ date: BLANK_FLAG, litres: BLANK_FLAG, activity: BLANK_FLAG });
  });

  it.each([
    [0, 'No rows are flagged.'],
    [1, '1 row is flagged — the reader was unsure, a value is blank, or a code is not in the register.'],
    [3, '3 rows are flagged — the reader was unsure, a value is blank, or a code is not in the register.'],
  ])('words %i flagged rows', (n, text) => {
    expect(flaggedRowsLine(n)).toBe(text);
  });
});
