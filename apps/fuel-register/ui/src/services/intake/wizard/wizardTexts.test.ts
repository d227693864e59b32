import { describe, expect, it } from 'vitest';
import { applied, cand, closeCands, digest, docWith, rowCands, runFor } from '../../../rules/review/review.test-support';
import { WeeklyPdfIdentityError } from '../../../rules/intake/pages';
import { WeeklyPdfRuntimeError } from '../intake';
import { alternativesOf, closeCorrection, FAILURE_HINTS, progressText, reviewableFields, wholeReadingFailure } from './wizardTexts';

const TAIL = ' No draft or ledger data was changed.';

describe('the progress line of a reading', () => {
  it.each([
    [{ stage: 'validating', completedPages: 0 }, 'Checking the selected PDF locally…'],
    [{ stage: 'hashing', completedPages: 0, totalPages: 3 }, 'Hashing the PDF locally…'],
    [{ stage: 'reading_page', completedPages: 0 }, 'Reading page text locally…'],
    [{ stage: 'reading_page', completedPages: 0, totalPages: 3 }, 'Reading page text locally (1 of 3)…'],
    [{ stage: 'rendering_page', completedPages: 2, totalPages: 3 }, 'Rendering at 200 DPI (3 of 3)…'],
    [{ stage: 'decoding_identity', completedPages: 3, totalPages: 3 }, 'Reading page identity (3 of 3)…'],
    [{ stage: 'recovering_identity', completedPages: 1, totalPages: 2 }, 'The identity code on this page is faint — looking closer (2 of 2)…'],
    [{ stage: 'complete', completedPages: 3, totalPages: 3 }, 'Read the returned sheet locally.'],
  ] as const)('%o → %s', (event, text) => {
    expect(progressText(event)).toBe(text);
  });
});

describe('a reading that fails as a whole', () => {
  it.each([
    ['page_identity_missing', 'Two things stop the identity code'],
    ['invalid_qr', 'Two things stop the identity code'],
    ['form_version_missing', 'Two things stop the identity code'],
    ['missing_page', 'Add every missing page of this week'],
    ['mixed_page_count', 'Add every missing page of this week'],
    ['duplicate_page', 'Add every missing page of this week'],
    ['empty_page_set', 'Add every missing page of this week'],
    ['page_count_out_of_range', 'Add every missing page of this week'],
    ['mixed_sheet_identity', 'These pages come from more than one weekly sheet. Import one sheet at a time.'],
    ['page_identity_mismatch', 'The printed code and the printed text on a page disagree'],
    ['ambiguous_page_identity', 'More than one sheet identity was read from a single page.'],
    ['unsupported_form_version', 'This sheet uses a form version this app does not read.'],
    ['mixed_form_version', 'The pages were printed from different form versions.'],
  ])('code %s gets its hint', (code, hint) => {
    const failure = wholeReadingFailure(new WeeklyPdfIdentityError(code as never, 'The pages disagree'));
    expect(failure.message).toBe(`The pages disagree.${TAIL}`);
    expect(failure.hint).toContain(hint);
    expect(FAILURE_HINTS[code]).toBe(failure.hint);
  });

  it('names the app when part of it failed to load, keeps a message without a code hint-free, and words a bare failure', () => {
    const load = wholeReadingFailure(new Error('Failed to fetch dynamically imported module: x.js'));
    expect(load.message).toBe(`The app could not load part of itself, so the returned PDF was never read. (Technical detail: Failed to fetch dynamically imported module: x.js).${TAIL}`);
    expect(load.hint).toBe('Close the Fuel Register and open it again. Nothing in the draft or the ledger was touched, and the PDF is fine — it was not the problem.');
    expect(wholeReadingFailure(new WeeklyPdfRuntimeError('empty_file', 'The selected photo is empty.'))).toEqual({ message: `The selected photo is empty.${TAIL}`, hint: null });
    expect(wholeReadingFailure({ code: 'FUEL_COMMAND_FAILED', message: 'The returned file could not be opened' })).toEqual({ message: `The returned file could not be opened.${TAIL}`, hint: null });
    expect(wholeReadingFailure(new Error(''))).toEqual({ message: `The returned PDF could not be read.${TAIL}`, hint: null });
  });
});

describe('the fields the line-by-line review steps through', () => {
  it('labels row and close fields, leaves out unreadable blanks, and lists at most three distinct alternatives', () => {
    const { run } = applied(
      docWith(),
      runFor('run-a', digest('a')),
      [
        rowCands(3, {
          litres: cand(50, 1, 3, { alternatives: [{ value: 50, combinedConfidence: 0.91 }, { value: 56, combinedConfidence: 0.4 }, { value: 56, combinedConfidence: 0.3 }, { value: '', combinedConfidence: 0.2 }, { value: 58, combinedConfidence: 0.1 }, { value: 59, combinedConfidence: 0.05 }] }),
          assetCode: cand(null, 1, 3, { confidence: 'unreadable', rawSuggestion: '' }),
        }),
      ],
      closeCands({ paperIssuedLitres: cand(50, 3, undefined) }),
    );
    const fields = reviewableFields(run);
    expect(fields.map((f) => f.label)).toEqual(['Row 03 · Litres', 'Close page · Paper issued']);
    expect(alternativesOf(fields[0]!.review)).toEqual([
      { value: '50', percent: 91, shown: true },
      { value: '56', percent: 40, shown: false },
      { value: '58', percent: 10, shown: false },
    ]);
    expect(alternativesOf({ ...fields[0]!.review, alternatives: [{ value: 50, combinedConfidence: 0.9 }] })).toEqual([]);
  });

  it.each([
    ['signaturePresent', 'Present', { ok: true, value: true }],
    ['signaturePresent', '0', { ok: true, value: false }],
    ['signaturePresent', 'maybe', { ok: false, message: 'Enter Yes or No for signature presence.' }],
    ['paperIssuedLitres', '120.5', { ok: true, value: 120.5 }],
    ['paperIssuedLitres', '', { ok: true, value: null }],
    ['foremanName', ' J Botha ', { ok: true, value: 'J Botha' }],
  ] as const)('close correction %s %j', (field, text, expected) => {
    expect(closeCorrection(field, text)).toEqual(expected);
  });
});
