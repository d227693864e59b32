import { describe, expect, it } from 'vitest';
import { captureRow } from '../capture/testDocument';
import { discardSheetDraft } from '../posting/posting';
import { applyImportRun, matchRegisterCode, mergeRecognisedRows, METADATA_MISMATCH, planImport, RUN_ID_IN_USE } from './applyImport';
import {
  acceptConfidentReadings,
  acceptFlaggedReadings,
  acceptUnflaggedReadings,
  acknowledgeImport,
  bulkAcceptanceMessage,
  confirmField,
  correctField,
  draftFingerprint,
  FLAGGED_REVIEWER_MISSING,
  GATE_OLDER_RUN,
  importGate,
  paperTotalCheck,
  syncReviewWithRows,
  withoutSheetAcknowledgements,
  type ReviewTarget,
} from './fieldReview';
import { STATEMENT_AUTOMATIC, STATEMENT_HAND_ENTRY, type FieldReview, type ImportRun } from './importRun';
import { applied, AT, cand, closeCands, digest, docWith, evidenceFor, returnedSheet, rowCands, runFor, SHEET_RECORD } from './review.test-support';

const runsOf = (doc: { weeklyPdfImports: unknown[] }): ImportRun[] => doc.weeklyPdfImports as ImportRun[];
const closeBlock = returnedSheet().closeBlock;

describe('applying an import run', () => {
  it('returns the earlier run for the same file even after a later file superseded it', () => {
    const first = applied(docWith(), runFor('run-a', digest('a')));
    const second = applied(first.doc, runFor('run-b', digest('b')));
    const a = runsOf(second.doc).find((r) => r.id === 'run-a')!;
    expect(a.supersededAt).toBe(AT);
    expect(a.supersededByRunId).toBe('run-b');
    const again = applyImportRun(second.doc, SHEET_RECORD, runFor('run-c', digest('a')), evidenceFor(digest('a')), [], null, true);
    expect(again.status).toBe('duplicate');
    expect(again.status === 'duplicate' && again.run.id).toBe('run-a');
  });

  it('applies the same file again after a discard withdrew its run', () => {
    const first = applied(docWith(), runFor('run-a', digest('a')));
    const discarded = discardSheetDraft(first.doc, SHEET_RECORD, 'start_over', 'AB', new Date(AT));
    if (!discarded.ok) throw new Error(discarded.message);
    expect(planImport(discarded.document, SHEET_RECORD, digest('a')).kind).toBe('ready');
    const again = applyImportRun(discarded.document, SHEET_RECORD, runFor('run-c', digest('a')), evidenceFor(digest('a')), [], null, false);
    expect(again.status).toBe('applied');
  });

  it.each([
    ['pages 1 and 2 of a three-page sheet', runFor('run-x', digest('a'), { pageNumbers: [1, 2] }), evidenceFor(digest('a')), METADATA_MISMATCH],
    ['evidence of pages 1 and 2', runFor('run-x', digest('a')), evidenceFor(digest('a'), { pageNumbers: [1, 2] }), METADATA_MISMATCH],
    ['another printed sheet id', runFor('run-x', digest('a'), { printedSheetId: 'BOER-TA1-2026-W29' }), evidenceFor(digest('a')), METADATA_MISMATCH],
    ['evidence of another file', runFor('run-x', digest('a')), evidenceFor(digest('b')), METADATA_MISMATCH],
    ['an evidence kind that is not a returned sheet', runFor('run-x', digest('a')), evidenceFor(digest('a'), { kind: 'scan_page' }), METADATA_MISMATCH],
  ])('blocks %s with the metadata text and changes nothing', (_name, run, evidence, message) => {
    const doc = docWith();
    const result = applyImportRun(doc, SHEET_RECORD, run, evidence, [], null, true);
    expect(result).toEqual({ status: 'blocked', document: doc, message });
  });

  it('blocks a run id already in use, a missing sheet and a posted sheet', () => {
    const first = applied(docWith(), runFor('run-a', digest('a')));
    const reused = applyImportRun(first.doc, SHEET_RECORD, runFor('run-a', digest('b')), evidenceFor(digest('b')), [], null, true);
    expect(reused.status === 'blocked' && reused.message).toBe(RUN_ID_IN_USE);
    const gone = applyImportRun(first.doc, 'no-such', runFor('run-b', digest('b')), evidenceFor(digest('b')), [], null, true);
    expect(gone.status === 'blocked' && gone.message).toBe('The matching generated sheet no longer exists.');
    const posted = applyImportRun(docWith([], 'Posted'), SHEET_RECORD, runFor('run-b', digest('b')), evidenceFor(digest('b')), [], null, true);
    expect(posted.status === 'blocked' && posted.message).toBe('Cannot move sheet from Posted to OcrReview.');
  });

  it('asks for confirmation over typed rows or another active file, and supersedes on confirmation', () => {
    const typed = docWith([captureRow(SHEET_RECORD, 1)]);
    const plan = applyImportRun(typed, SHEET_RECORD, runFor('run-a', digest('a')), evidenceFor(digest('a')), [], null, false);
    expect(plan.status === 'confirmation_required' && plan.plan).toMatchObject({ kind: 'confirmation_required', count: 1, reasons: ['meaningful_draft'] });

    const first = applied(docWith(), runFor('run-a', digest('a')));
    const other = applyImportRun(first.doc, SHEET_RECORD, runFor('run-b', digest('b')), evidenceFor(digest('b')), [], null, false);
    expect(other.status === 'confirmation_required' && other.plan).toMatchObject({ reasons: ['different_pdf'] });

    const confirmed = applied(first.doc, runFor('run-b', digest('b')));
    expect(runsOf(confirmed.doc).map((r) => [r.id, r.supersededByRunId ?? null, r.supersededAt ?? null])).toEqual([
      ['run-a', 'run-b', AT],
      ['run-b', null, null],
    ]);
    const sheet = confirmed.doc.sheets.find((s) => s.id === SHEET_RECORD)!;
    expect(sheet.status).toBe('OcrReview');
    expect(confirmed.doc.evidence.map((e) => [e.id, e.importRunId])).toEqual([
      [evidenceFor(digest('a')).id, 'run-a'],
      [evidenceFor(digest('b')).id, 'run-b'],
    ]);
  });

  it('reuses the evidence record already filed for the same file', () => {
    const doc = { ...docWith(), evidence: [{ ...evidenceFor(digest('a')), id: 'ev-earlier' }] };
    const result = applyImportRun(doc, SHEET_RECORD, runFor('run-a', digest('a')), evidenceFor(digest('a')), [], null, false);
    expect(result.status === 'applied' && [result.evidenceReused, result.run.evidenceId, result.document.evidence.length]).toEqual([true, 'ev-earlier', 1]);
  });
});

describe('merging candidates into the rows', () => {
  it('writes a low-confidence litres reading nowhere: preserved over typed litres, else unreadable "low"', () => {
    const doc = docWith([captureRow(SHEET_RECORD, 1, { litres: 40 })]);
    const low = (row: number) => rowCands(row, { litres: cand(55, 1, row, { confidence: 'low' }) });
    const { rows, run } = applied(doc, runFor('run-a', digest('a')), [low(1), low(2)]);
    expect(rows.slice(0, 2).map((r) => r.litres)).toEqual([40, 0]);
    const litres = (n: number) => run.rows.find((e) => e.printedRowNumber === n)!.fields.litres!;
    expect([litres(1).reviewState, litres(1).confidence, litres(1).acceptedValue]).toEqual(['preserved', 'low', 40]);
    expect([litres(2).reviewState, litres(2).confidence, litres(2).acceptedValue]).toEqual(['unreadable', 'low', null]);
  });

  it('writes accepted readings and makes one row per printed row', () => {
    const { rows, run } = applied(docWith(), runFor('run-a', digest('a')), [
      rowCands(3, { date: cand('2026-07-08', 1, 3), assetCode: cand('tr01', 1, 3), litres: cand(61, 1, 3, { confidence: 'medium' }), fieldBlock: cand('North', 1, 3, { suggestionStatus: 'review_required' }) }),
      rowCands(12, { date: cand('2026-07-20', 2, 12), litres: cand(30, 1, 12) }),
    ]);
    expect(rows.length).toBe(20);
    expect(rows[2]).toMatchObject({ id: `row-${SHEET_RECORD}-run-a-03`, date: '2026-07-08', assetCode: 'TR01', litres: 61, locationCode: 'North', importRunId: 'run-a' });
    // Row 12: a date outside the week and a litres reading from the wrong page are not written.
    expect(rows[11]).toMatchObject({ date: '', litres: 0 });
    expect(run.rows[11]!.fields.date!.reviewState).toBe('unreadable');
    expect(run.close!.fields.paperIssuedLitres).toMatchObject({ reviewState: 'unreadable', confidence: 'unreadable', source: { pageNumber: 3, region: 'v3.close.paperIssuedLitres' } });
  });

  it.each([
    ['TR01', 'TR01'],
    [' tr01 ', 'TR01'],
    ['Main   tractor', 'TR01'],
    ['TR-01', 'TR01'],
    ['', null],
    ['XX99', null],
  ])('matches %j to %j', (text, code) => {
    expect(matchRegisterCode(text, docWith().assets)).toBe(code);
  });

  it('gives no asset for a text that is one asset code and another asset name', () => {
    const assets = [
      { code: 'TR01', name: 'Main tractor', active: true },
      { code: 'BK01', name: 'TR01', active: true },
    ];
    expect(matchRegisterCode('TR01', assets)).toBeNull();
    // Two codes that differ only in punctuation are one compact code: none either.
    expect(matchRegisterCode('TR01', [{ code: 'TR01', active: true }, { code: 'TR-01', active: true }])).toBeNull();
    expect(matchRegisterCode('TR01', [{ code: 'TR01', active: true }, { code: 'TR-01', active: false }])).toBe('TR01');
    const doc = { ...docWith(), assets };
    const { rows, run } = applied(doc, runFor('run-a', digest('a')), [rowCands(1, { assetCode: cand('TR01', 1, 1) })]);
    expect(rows[0]!.assetCode).toBe('');
    expect(run.rows[0]!.fields.assetCode!.reviewState).toBe('unreadable');
  });

  it('drops the replacement link of a row that ends up voided, and links a replacement to its voided original', () => {
    const doc = docWith([captureRow(SHEET_RECORD, 1, { voided: true, voidInitials: 'AB' }), captureRow(SHEET_RECORD, 2, { replacesRowId: `row-${SHEET_RECORD}-1` })]);
    const voidIt = applied(doc, runFor('run-a', digest('a')), [rowCands(2, { voided: cand(true, 1, 2) })]);
    expect(voidIt.rows[1]!.voided).toBe(true);
    expect(voidIt.rows[1]!.replacesRowId).toBeUndefined();

    const link = applied(docWith(), runFor('run-a', digest('a')), [
      rowCands(4, { voided: cand(true, 1, 4), voidInitials: cand('YH', 1, 4) }),
      rowCands(5, { replacementRowNumber: cand(4, 1, 5) }),
      rowCands(6, { replacementRowNumber: cand(7, 1, 6) }),
    ]);
    expect(link.rows[4]!.replacesRowId).toBe(link.rows[3]!.id);
    expect(link.run.rows[5]!.fields.replacementRowNumber).toMatchObject({ reviewState: 'unreadable', confidence: 'low', acceptedValue: null });
  });

  it('keeps rows off the printed rows and later repeats of a number after the merged rows', () => {
    const sheet = returnedSheet();
    const extra = captureRow(SHEET_RECORD, 25);
    const repeat = { ...captureRow(SHEET_RECORD, 1), id: 'row-repeat' };
    const merge = mergeRecognisedRows(sheet, [captureRow(SHEET_RECORD, 1), repeat, extra], 'run-a', [], null, { assets: [], activities: [], operators: [], locations: [] });
    expect(merge.rows.slice(20).map((r) => r.id)).toEqual(['row-repeat', extra.id]);
    expect(merge.rows[0]!.importRunId).toBe('run-a');
  });
});

describe('reviewing fields', () => {
  const base = () => applied(docWith(), runFor('run-a', digest('a')), [rowCands(1, { date: cand('2026-07-07', 1, 1), litres: cand(50, 1, 1), assetCode: cand('TR01', 1, 1) })]);
  const litres1: ReviewTarget = { kind: 'row', printedRowNumber: 1, field: 'litres' };

  it.each<[string, (run: ImportRun) => ImportRun, ReviewTarget, string, string, string]>([
    ['blank reviewer', (r) => r, litres1, ' ', AT, 'Enter the reviewer name or initials.'],
    ['missing time', (r) => r, litres1, 'AB', '', 'The field review time is missing.'],
    ['missing row', (r) => r, { kind: 'row', printedRowNumber: 42, field: 'litres' }, 'AB', AT, 'Printed row 42 is not part of this import.'],
    ['ambiguous row', (r) => ({ ...r, rows: [...r.rows, r.rows[0]!] }), litres1, 'AB', AT, 'Printed row 1 has ambiguous review provenance.'],
    ['missing row field', (r) => ({ ...r, rows: r.rows.map((e, i) => (i === 0 ? { ...e, fields: {} } : e)) }), litres1, 'AB', AT, 'Printed row 1 has no litres review field.'],
    ['missing close field', (r) => ({ ...r, close: { sourcePageNumber: 3, fields: {} } }), { kind: 'close', field: 'paperIssuedLitres' }, 'AB', AT, 'The close page has no paperIssuedLitres review field.'],
    ['no accepted value', (r) => r, { kind: 'row', printedRowNumber: 2, field: 'litres' }, 'AB', AT, 'This field has no accepted value to confirm.'],
    [
      'unreadable',
      (r) => ({ ...r, rows: r.rows.map((e, i) => (i === 0 ? { ...e, fields: { ...e.fields, litres: { ...e.fields.litres!, reviewState: 'unreadable' } } } : e)) }),
      litres1,
      'AB',
      AT,
      'This field is unreadable and cannot be confirmed as a value.',
    ],
  ])('confirming refuses: %s', (_name, shape, target, reviewer, at, message) => {
    expect(confirmField(shape(base().run), target, reviewer, at)).toEqual({ ok: false, message });
  });

  it.each<[string, (run: ImportRun) => ImportRun, ReviewTarget, string, string, string]>([
    ['blank reviewer', (r) => r, litres1, ' ', AT, 'Enter the reviewer name or initials.'],
    ['missing time', (r) => r, litres1, 'AB', ' ', 'The field review time is missing.'],
    ['missing row', (r) => r, { kind: 'row', printedRowNumber: 42, field: 'litres' }, 'AB', AT, 'Printed row 42 is not part of this import.'],
    ['ambiguous row', (r) => ({ ...r, rows: [...r.rows, r.rows[0]!] }), litres1, 'AB', AT, 'Printed row 1 has ambiguous review provenance.'],
    ['missing close field', (r) => ({ ...r, close: { sourcePageNumber: 3, fields: {} } }), { kind: 'close', field: 'foremanName' }, 'AB', AT, 'The close page has no foremanName review field.'],
  ])('correcting refuses: %s', (_name, shape, target, reviewer, at, message) => {
    const run = shape(base().run);
    expect(correctField(run, target, reviewer, at, 52)).toEqual({ ok: false, message });
  });

  it('corrects a field that was unreadable and had no value, which cannot be confirmed', () => {
    const litres2: ReviewTarget = { kind: 'row', printedRowNumber: 2, field: 'litres' };
    const { run } = base();
    expect(run.rows[1]!.fields.litres).toMatchObject({ reviewState: 'unreadable', acceptedValue: null });
    const corrected = correctField(run, litres2, 'AB', AT, '44');
    expect(corrected.ok).toBe(false);
    const typed = correctField(run, litres2, ' AB ', AT, 44);
    if (!typed.ok) throw new Error(typed.message);
    expect([typed.changed, typed.run.rows[1]!.fields.litres]).toEqual([true, expect.objectContaining({ reviewState: 'corrected', acceptedValue: 44, reviewedBy: 'AB', reviewedAt: AT })]);
  });

  it('confirms a suggestion once and leaves a reviewed one unchanged', () => {
    const { run } = base();
    const once = confirmField({ ...run, acknowledgement: { statement: STATEMENT_AUTOMATIC, reviewer: 'AB', acknowledgedAt: AT, reviewedDraftFingerprint: 'x' } }, litres1, ' AB ', AT);
    if (!once.ok) throw new Error(once.message);
    expect(once.changed).toBe(true);
    expect(once.run.acknowledgement).toBeUndefined();
    expect(once.run.rows[0]!.fields.litres).toMatchObject({ reviewState: 'confirmed', reviewedBy: 'AB', reviewedAt: AT });
    const twice = confirmField(once.run, litres1, 'CD', AT);
    expect(twice.ok && [twice.changed, twice.run]).toEqual([false, once.run]);
  });

  it.each<[ReviewTarget, unknown, boolean]>([
    [litres1, 0, false],
    [litres1, 10_000_001, false],
    [litres1, 12.5, true],
    [litres1, '12', false],
    [{ kind: 'row', printedRowNumber: 1, field: 'date' }, '2026-02-30', false],
    [{ kind: 'row', printedRowNumber: 1, field: 'date' }, ' 2026-07-09 ', true],
    [{ kind: 'row', printedRowNumber: 1, field: 'time' }, '24:00', false],
    [{ kind: 'row', printedRowNumber: 1, field: 'replacementRowNumber' }, 1.5, false],
    [{ kind: 'row', printedRowNumber: 1, field: 'voided' }, 'yes', false],
    [{ kind: 'row', printedRowNumber: 1, field: 'assetCode' }, '   ', true],
    [{ kind: 'close', field: 'paperVarianceLitres' }, -12, true],
    [{ kind: 'close', field: 'paperIssuedLitres' }, -1, false],
    [{ kind: 'close', field: 'signaturePresent' }, 'No', false],
    [{ kind: 'close', field: 'pagesReturned' }, 3, true],
  ])('correcting %j to %j is accepted: %s', (target, value, ok) => {
    const result = correctField(base().run, target, 'AB', AT, value as never);
    expect(result.ok ? true : result.message).toBe(ok ? true : 'The correction is not valid for this field.');
  });

  it('changes nothing when the same correction is repeated', () => {
    const first = correctField(base().run, litres1, 'AB', AT, 52);
    if (!first.ok) throw new Error(first.message);
    expect(first.run.rows[0]!.fields.litres).toMatchObject({ reviewState: 'corrected', acceptedValue: 52, reviewedBy: 'AB' });
    const again = correctField(first.run, litres1, 'AB', AT, 52);
    expect(again.ok && [again.changed, again.run]).toEqual([false, first.run]);
  });

  it('turns a confirmed cell edited in the grid into a correction without reviewer, removes the acknowledgement and closes the gate', () => {
    const { run, rows, doc } = base();
    const accepted = acceptFlaggedReadings(run, 'AB', AT);
    if (!accepted.ok) throw new Error(accepted.message);
    const ack = acknowledgeImport(accepted.run, rows, 'AB', AT, closeBlock);
    if (!ack.ok) throw new Error(ack.message);
    expect(importGate(SHEET_RECORD, rows, [...runsOf(doc).filter((r) => r.id !== 'run-a'), ack.run], closeBlock)).toMatchObject({ ok: true, reviewRequired: true });

    const edited = rows.map((r) => (r.rowNumber === 1 ? { ...r, litres: 49 } : r));
    const synced = syncReviewWithRows(ack.run, edited);
    expect(synced.rows[0]!.fields.litres).toMatchObject({ reviewState: 'corrected', acceptedValue: 49, reviewedBy: null, reviewedAt: null });
    expect(synced.acknowledgement).toBeUndefined();
    const gate = importGate(SHEET_RECORD, edited, [synced], closeBlock);
    expect(gate).toMatchObject({ ok: false, message: STATEMENT_AUTOMATIC });
    // An edit that no review covers still makes the stored acknowledgement stale.
    const unsynced = importGate(SHEET_RECORD, edited, [ack.run], closeBlock);
    expect(unsynced.ok).toBe(false);
  });

  const mixedRun = (): ImportRun => {
    const { run } = applied(docWith(), runFor('run-a', digest('a')), [
      rowCands(1, { date: cand('2026-07-07', 1, 1), litres: cand(50, 1, 1), meterReading: cand(1200, 1, 1) }),
      rowCands(2, { date: cand('2026-07-08', 1, 2), voided: cand(true, 1, 2) }),
      rowCands(3, { date: cand('2026-07-09', 1, 3), replacementRowNumber: cand(2, 1, 3), litres: cand(20, 1, 3) }),
      rowCands(4, { date: cand('2026-07-09', 1, 4, { validationWarnings: ['The best handwritten date has a close alternative.'] }), litres: cand(33, 1, 4, { confidence: 'medium' }) }),
    ], closeCands({ paperIssuedLitres: cand(103, 3, undefined), foremanName: cand('Piet', 3, undefined) }));
    return run;
  };
  const states = (run: ImportRun): Record<string, string> => {
    const out: Record<string, string> = {};
    for (const e of run.rows) for (const [f, r] of Object.entries(e.fields)) if ((r as FieldReview).acceptedValue !== null) out[`${e.printedRowNumber}.${f}`] = (r as FieldReview).reviewState;
    for (const [f, r] of Object.entries(run.close!.fields)) if ((r as FieldReview).acceptedValue !== null) out[`close.${f}`] = (r as FieldReview).reviewState;
    return out;
  };

  it('accepts confident readings outside meter, void, replacement and close litres', () => {
    const result = acceptConfidentReadings(mixedRun(), 'AB', AT);
    expect(states(result.run)).toEqual({
      '1.date': 'confirmed',
      '1.litres': 'confirmed',
      '1.meterReading': 'suggested',
      '2.date': 'suggested',
      '2.voided': 'suggested',
      '3.date': 'suggested',
      '3.litres': 'suggested',
      '3.replacementRowNumber': 'suggested',
      '4.date': 'suggested',
      '4.litres': 'suggested',
      'close.paperIssuedLitres': 'suggested',
      'close.foremanName': 'confirmed',
    });
    expect([result.confirmed, result.skipped]).toEqual([3, 9]);
  });

  it('accepts unflagged readings but never flagged ones or close litres', () => {
    const result = acceptUnflaggedReadings(mixedRun(), 'AB', AT);
    expect(Object.entries(states(result.run)).filter(([, s]) => s === 'suggested').map(([k]) => k)).toEqual(['4.date', '4.litres', 'close.paperIssuedLitres']);
    expect([result.confirmed, result.skipped]).toEqual([9, 3]);
  });

  it('accepts flagged readings only with a reviewer, and marks them attested', () => {
    expect(acceptFlaggedReadings(mixedRun(), '  ', AT)).toEqual({ ok: false, message: FLAGGED_REVIEWER_MISSING });
    const result = acceptFlaggedReadings(mixedRun(), 'AB', AT);
    if (!result.ok) throw new Error(result.message);
    expect(result.confirmed).toBe(12);
    expect(result.run.rows[3]!.fields.date).toMatchObject({ reviewState: 'confirmed', bulkAttested: true, reviewedBy: 'AB' });
  });

  it.each([
    [3, 0, 'Accepted 3 readings and recorded the acknowledgement. The draft may proceed to the normal Validate → Post gate; nothing was posted.'],
    [1, 0, 'Accepted 1 reading and recorded the acknowledgement. The draft may proceed to the normal Validate → Post gate; nothing was posted.'],
    [3, 1, 'Accepted 3 readings. 1 cell the reader was unsure about stays for you — check it against the paper sheet, then accept.'],
    [3, 2, 'Accepted 3 readings. 2 cells the reader was unsure about stay for you — check them against the paper sheet, then accept.'],
  ])('words %i accepted and %i skipped', (k, m, text) => {
    expect(bulkAcceptanceMessage(k, m)).toBe(text);
  });
});

describe('acknowledgement and the import gate', () => {
  it.each([
    [2, '2 accepted imported fields still need explicit confirmation or correction.'],
    [1, '1 accepted imported field still need explicit confirmation or correction.'],
  ])('refuses with %i pending fields', (pending, message) => {
    const fields = pending === 2 ? { date: cand('2026-07-07', 1, 1), litres: cand(50, 1, 1) } : { litres: cand(50, 1, 1) };
    const { run, rows } = applied(docWith(), runFor('run-a', digest('a')), [rowCands(1, fields)]);
    expect(acknowledgeImport(run, rows, 'AB', AT, closeBlock)).toMatchObject({ ok: false, message });
    expect(acknowledgeImport(run, rows, ' ', AT, closeBlock)).toMatchObject({ ok: false, message: 'Enter the reviewer name or initials.' });
  });

  it('records the automatic-reading statement after a reading, the hand-entry statement when everything was typed', () => {
    const read = applied(docWith(), runFor('run-a', digest('a')), [rowCands(1, { litres: cand(50, 1, 1), date: cand('2026-07-07', 1, 1) })]);
    const accepted = acceptFlaggedReadings(read.run, 'AB', AT);
    if (!accepted.ok) throw new Error(accepted.message);
    const ack = acknowledgeImport(accepted.run, read.rows, 'AB', AT, closeBlock);
    expect(ack.ok && ack.run.acknowledgement).toEqual({
      statement: STATEMENT_AUTOMATIC,
      reviewer: 'AB',
      acknowledgedAt: AT,
      reviewedDraftFingerprint: draftFingerprint(read.rows, accepted.run, closeBlock),
    });

    const blank = applied(docWith(), runFor('run-b', digest('b')));
    const typed = blank.rows.map((r) => (r.rowNumber === 1 ? { ...r, date: '2026-07-07', assetCode: 'TR01', litres: 20, activityCode: 'ORCH' } : r));
    const hand = acknowledgeImport(blank.run, typed, 'AB', AT, closeBlock);
    expect(hand.ok && hand.run.acknowledgement!.statement).toBe(STATEMENT_HAND_ENTRY);
    expect(importGate(SHEET_RECORD, typed, [hand.ok ? hand.run : blank.run], closeBlock)).toMatchObject({ ok: true, reviewRequired: true });
  });

  it('is open without review for a sheet no import touched, and closed on ambiguous provenance', () => {
    const rows = [captureRow(SHEET_RECORD, 1)];
    expect(importGate(SHEET_RECORD, rows, [], closeBlock)).toEqual({ ok: true, reviewRequired: false });
    expect(importGate(SHEET_RECORD, [{ ...rows[0]!, importRunId: 'run-z' }], [], closeBlock)).toMatchObject({
      ok: false,
      message: 'The imported draft has ambiguous or missing review provenance.',
    });
  });

  it('closes on a row of an older run and on a dateless imported row', () => {
    const first = applied(docWith(), runFor('run-a', digest('a')), [rowCands(1, { litres: cand(50, 1, 1) })]);
    const second = applied(first.doc, runFor('run-b', digest('b')));
    const mixed = second.rows.map((r) => (r.rowNumber === 2 ? { ...r, importRunId: 'run-a' } : r));
    expect(importGate(SHEET_RECORD, mixed, runsOf(second.doc), closeBlock)).toMatchObject({ ok: false, message: GATE_OLDER_RUN });

    const dateless = first.rows.map((r) => (r.rowNumber === 1 ? { ...r, assetCode: 'TR01' } : r));
    expect(importGate(SHEET_RECORD, dateless, runsOf(first.doc), closeBlock)).toMatchObject({
      ok: false,
      message: 'Row 1: enter a valid date before posting the imported draft.',
    });
  });

  it('compares the paper total to the captured litres in millilitres', () => {
    const { run } = applied(docWith(), runFor('run-a', digest('a')), [], closeCands({ paperIssuedLitres: cand(120, 3, undefined) }));
    const rows = [captureRow(SHEET_RECORD, 1, { litres: 60 }), captureRow(SHEET_RECORD, 2, { litres: 59.999 })];
    expect(paperTotalCheck(run, rows)).toEqual({ kind: 'mismatch', paperLitres: 120, capturedLitres: 119.999, differenceLitres: -0.001 });
    expect(paperTotalCheck(run, [captureRow(SHEET_RECORD, 1, { litres: 120 })]).kind).toBe('match');
    const { run: odd } = applied(docWith(), runFor('run-b', digest('b')), [], closeCands({ paperIssuedLitres: cand(1.005, 3, undefined) }));
    expect(paperTotalCheck(odd, [captureRow(SHEET_RECORD, 1, { litres: 1.005 })]).kind).toBe('match');
    expect(paperTotalCheck(undefined, rows)).toEqual({ kind: 'unavailable', capturedLitres: 119.999 });
  });

  it('fingerprints the draft in its fixed member order', () => {
    const row = captureRow(SHEET_RECORD, 1);
    expect(draftFingerprint([row], undefined, null)).toBe(
      JSON.stringify({
        rows: [
          { id: row.id, sheetId: SHEET_RECORD, rowNumber: 1, date: '2026-07-07', time: '', assetCode: 'TR01', litres: 50, meterReading: null, operatorCode: 'YH', activityCode: 'ORCH', locationCode: '', voided: false, voidInitials: '', replacesRowId: null, importRunId: null, notes: '' },
        ],
        close: [
          'openingPhysicalLitres', 'paperIssuedLitres', 'paperExpectedClosingLitres', 'physicalClosingLitres', 'paperVarianceLitres', 'closingReadingDate',
          'closingReadingTime', 'signaturePresent', 'pagesReturned', 'foremanName', 'handedToOfficeDate', 'officeReceivedBy', 'officeReceivedDate',
        ].map((f) => [f, null, 'unreadable', null, null]),
        closeBlock: null,
      }),
    );
  });
});

describe('changes of the draft outside the review', () => {
  it('remove the acknowledgement of the sheet active run only, and bring its reviews up to date with the rows', () => {
    const first = applied(docWith(), runFor('run-a', digest('a')), [rowCands(1, { litres: cand(50, 1, 1), date: cand('2026-07-07', 1, 1) })]);
    const accepted = acceptFlaggedReadings(first.run, 'AB', AT);
    if (!accepted.ok) throw new Error(accepted.message);
    const ack = acknowledgeImport(accepted.run, first.rows, 'AB', AT, closeBlock);
    if (!ack.ok) throw new Error(ack.message);
    const otherAck = { ...runFor('run-o', digest('o'), { sheetId: 'sheet-2' }), acknowledgement: ack.run.acknowledgement };
    const doc = { ...first.doc, weeklyPdfImports: [ack.run, otherAck] as unknown as typeof first.doc.weeklyPdfImports };

    const signed = withoutSheetAcknowledgements(doc, SHEET_RECORD);
    expect(runsOf(signed).map((r) => r.acknowledgement !== undefined)).toEqual([false, true]);
    expect(runsOf(signed)[0]!.rows[0]!.fields.litres!.reviewState).toBe('confirmed');

    const edited = first.rows.map((r) => (r.rowNumber === 1 ? { ...r, litres: 51 } : r));
    const typed = withoutSheetAcknowledgements(doc, SHEET_RECORD, edited);
    expect(runsOf(typed)[0]!.rows[0]!.fields.litres).toMatchObject({ reviewState: 'corrected', acceptedValue: 51, reviewedBy: null });
    expect(withoutSheetAcknowledgements(signed, SHEET_RECORD)).toBe(signed);
  });
});
