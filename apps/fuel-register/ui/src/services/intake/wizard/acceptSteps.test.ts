import { describe, expect, it } from 'vitest';
import { captureRow } from '../../../rules/capture/testDocument';
import { importGate } from '../../../rules/review/fieldReview';
import { applied, AT, cand, closeCands, digest, docWith, returnedSheet, rowCands, runFor, SHEET_RECORD } from '../../../rules/review/review.test-support';
import { acceptFlagged, acceptLine, acceptReadings, flaggedReadings, savePaperTotal, withRun } from './acceptSteps';

const closeBlock = returnedSheet().closeBlock;
const imported = (paper?: number) =>
  applied(docWith(), runFor('run-a', digest('a')), [
    rowCands(1, { litres: cand(60, 1, 1), date: cand('2026-07-07', 1, 1), assetCode: cand('TR01', 1, 1), activityCode: cand('ORCH', 1, 1) }),
    rowCands(2, { litres: cand(59.999, 1, 2, { confidence: 'medium' }), date: cand('2026-07-08', 1, 2), assetCode: cand('TR01', 1, 2), activityCode: cand('ORCH', 1, 2) }),
  ], paper === undefined ? null : closeCands({ paperIssuedLitres: cand(paper, 3, undefined) }));

describe('reconciling and accepting', () => {
  it('needs the paper total before accepting, and records a typed one as a human correction', () => {
    const { run, rows } = imported();
    expect(acceptReadings(run, rows, closeBlock, 'AB', true, AT)).toEqual({
      ok: false,
      message: 'The paper "total litres issued" could not be read. Enter it from the signed sheet’s close block to enable accepting all rows.',
    });
    expect(acceptLine(run, rows)).toBe('The paper total has not been entered yet.');
    expect(savePaperTotal(run, ' ', '120', AT)).toEqual({ ok: false, message: 'Enter the reviewer name or initials first.' });
    expect(savePaperTotal(run, 'AB', 'abc', AT)).toEqual({ ok: false, message: "Enter the paper 'total litres issued' from the sheet's close block as a number." });
    const saved = savePaperTotal(run, 'AB', '120', AT);
    if (!saved.ok) throw new Error(saved.message);
    expect(saved.message).toBe('Paper issued total recorded as 120 L (human-entered from the close block). It remains evidence-only.');
    expect(saved.run.close!.fields.paperIssuedLitres).toMatchObject({ reviewState: 'corrected', acceptedValue: 120, reviewedBy: 'AB' });
    expect(acceptLine(saved.run, rows)).toBe('Paper 120 L · captured 119.999 L — difference -0.001 L.');
  });

  it('accepts the confident readings and leaves the flagged ones, then accepts those on attestation and acknowledges', () => {
    const { doc, run, rows } = imported(119.999);
    expect(acceptReadings(run, rows, closeBlock, 'AB', false, AT)).toEqual({ ok: false, message: 'Tick the acknowledgement first.' });
    const first = acceptReadings(run, rows, closeBlock, 'AB', true, AT);
    if (!first.ok) throw new Error(first.message);
    expect(first.message).toBe('Accepted 7 readings. 2 cells the reader was unsure about stay for you — check them against the paper sheet, then accept.');
    // The close-page litres stay pending without being flagged; the attestation accepts every pending field.
    expect(flaggedReadings(first.run)).toBe(1);
    expect(acceptFlagged(first.run, 'AB', false, AT)).toEqual({ ok: false, message: 'Tick the attestation first.' });
    const flagged = acceptFlagged(first.run, 'AB', true, AT);
    if (!flagged.ok) throw new Error(flagged.message);
    expect(flagged.message).toBe('Accepted 2 flagged readings on your attestation, recorded against AB. Any blank cells still need a value before posting.');
    const done = acceptReadings(flagged.run, rows, closeBlock, 'AB', true, AT);
    if (!done.ok) throw new Error(done.message);
    expect(done.message).toBe('Accepted 0 readings and recorded the acknowledgement. The draft may proceed to the normal Validate → Post gate; nothing was posted.');
    const reviewed = withRun(doc, done.run);
    expect(importGate(SHEET_RECORD, rows, reviewed.weeklyPdfImports as never, closeBlock)).toMatchObject({ ok: true, reviewRequired: true });
    expect(acceptLine(done.run, [captureRow(SHEET_RECORD, 1, { litres: 119.999 })])).toBe('Paper 119.999 L · captured 119.999 L — reconciles.');
  });
});
