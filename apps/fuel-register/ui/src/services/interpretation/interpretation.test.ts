import { describe, expect, it } from 'vitest';
import {
  interpretReading,
  decideRegisterMatch,
  partialMatchWarning,
  WARN_INACTIVE_MATCH,
  WARN_MONTH_FIRST,
  WARN_SEVERAL_TIMES,
  WARN_WHOLE_SEPARATOR,
  WARN_DECIMAL_PUNCTUATION,
  WARN_METER,
  WARN_INVALID_TIME,
  WARN_FREE_TEXT,
  parseReplacementReference,
  lexiconPosterior,
  posteriorWarning,
  type RecognitionContext,
  type FieldCandidate,
} from './interpretation';
import {
  checkCandidatesAcrossPages,
  summariseRecognition,
  remainderWarning,
  WARN_EXPECTED_CLOSING,
  type PageCandidates,
} from './crossPage';
import { attachScanPageEvidence, correctScanPageEvidence, supersedeEvidence, type ScanAttachment } from './scanEvidence';
import { deterministicCandidate } from './interpretation';

// The ISO week 2026-W11 runs from Monday 9 March to Sunday 15 March.
const context = (over: Partial<RecognitionContext> = {}): RecognitionContext => ({
  weekStart: '2026-03-09',
  weekEnd: '2026-03-15',
  assets: [{ code: 'TR01', name: 'Main tractor', active: true }],
  activities: [{ code: 'ORCH', name: 'Orchard spraying', active: true }],
  operators: [],
  locations: [],
  ...over,
});

const read = (field: string, text: string, ctx = context()) =>
  interpretReading(field, text, 0.9, 1, 'hash', { pageNumber: 1, rowNumber: 1, region: `1:${field}` }, ctx);

describe('field rules', () => {
  it.each([
    // field, reading, value, domain confidence, exact (status), warning
    ['date', 'I2/O3', '2026-03-12', 1, true, null],
    ['date', '12', '2026-03-12', 0.72, false, null],
    ['date', '03/12', '2026-03-12', 0.72, false, WARN_MONTH_FIRST],
    ['time', '730', '07:30', 1, true, null],
    ['time', '7', '07:00', 0.92, false, null],
    ['time', '120', '12:00', 1, false, WARN_SEVERAL_TIMES],
    ['time', '2561', null, 0, false, WARN_INVALID_TIME],
    ['litres', '1,250', 1250, 0.98, true, null],
    ['litres', '1.250', 1250, 0.98, true, null],
    ['litres', '12,5', null, 0, false, WARN_WHOLE_SEPARATOR],
    ['litres', '250L', 250, 0.98, true, null],
    ['meterReading', '1234,5', 1234.5, 0.98, false, WARN_METER],
    ['meterReading', '1.234,5', null, 0, false, WARN_DECIMAL_PUNCTUATION],
    ['assetCode', 'TRO1', 'TR01', 0.94 + 0.06, true, null],
    ['notes', '  see\u0007 row   3 ', 'see row 3', 0.68, false, WARN_FREE_TEXT],
  ] as const)('%s %j → %j', (field, text, value, domain, exact, warning) => {
    const c = read(field, text);
    expect(c.value).toBe(value);
    expect(c.domainConfidence).toBeCloseTo(domain, 6);
    expect(c.validationWarnings).toEqual(warning ? [warning] : []);
    if (value === null) expect(c.suggestionStatus).toBe('unreadable');
    else expect(c.suggestionStatus).toBe(exact && !warning && c.combinedConfidence >= 0.86 ? 'high_confidence_suggestion' : 'review_required');
    expect(c.suggestionStatus === 'high_confidence_suggestion').toBe(exact);
  });

  it('matches a code written with an O for a zero exactly, and an inactive one with its warning', () => {
    const active = read('assetCode', 'TRO1');
    expect(active).toMatchObject({ value: 'TR01', suggestionStatus: 'high_confidence_suggestion', confidence: 'high' });
    const inactive = read('assetCode', 'TRO1', context({ assets: [{ code: 'TR01', active: false }] }));
    expect(inactive.value).toBe('TR01');
    expect(inactive.domainConfidence).toBeCloseTo(0.72 * 0.94 + 0.06, 6);
    expect(inactive.validationWarnings).toEqual([WARN_INACTIVE_MATCH]);
    expect(inactive.suggestionStatus).toBe('review_required');
  });

  it('takes a partial register match at 0.7 of its score with the partial-match warning', () => {
    const r = decideRegisterMatch(
      [
        { value: 'TR02', score: 0.3, active: true, source: 'active register code' },
        { value: 'TR01', score: 0.5, active: true, source: 'active register code' },
      ],
      'T?01',
    );
    expect(r.value).toBe('TR01');
    expect(r.confidence).toBeCloseTo(0.35, 6);
    expect(r.exact).toBe(false);
    expect(r.warnings).toEqual([partialMatchWarning('TR01')]);
    expect(r.alternatives.map((a) => a.value)).toEqual(['TR01', 'TR02']);
    // Through the register: an inactive ten-letter code three letters off scores 0.7 × 0.72.
    const c = read('activityCode', 'ABCDEFGXYZ', context({ activities: [{ code: 'ABCDEFGHIJ', active: false }] }));
    expect(c).toMatchObject({ value: 'ABCDEFGHIJ', suggestionStatus: 'review_required', confidence: 'medium' });
    expect(c.domainConfidence).toBeCloseTo(0.7 * 0.72 * 0.7, 6);
    expect(c.validationWarnings).toEqual([partialMatchWarning('ABCDEFGHIJ')]);
  });


  it('weighs the sheet\'s own codes by the ink, and leaves them when the ink says something else', () => {
    const scores = [{ value: 'TR01', logProb: -1 }, { value: 'TR02', logProb: -5 }];
    const p = lexiconPosterior(scores, -1.5, () => 1)!;
    expect(p.value).toBe('TR01');
    expect(p.confidence).toBeCloseTo(1 / (1 + Math.exp(-4)), 6);
    expect(p.exact).toBe(true);
    expect(lexiconPosterior(scores, -1 + 3.01, () => 1)).toBeNull();
    const close = lexiconPosterior([{ value: 'A1', logProb: -1 }, { value: 'A2', logProb: -1.2 }], undefined, () => 1)!;
    expect(close.warnings).toEqual([posteriorWarning('A1')]);
    const c = interpretReading('assetCode', 'TR01', 0.4, 1, 'h', { pageNumber: 1, rowNumber: 1, region: 'r' }, context(), scores, -1.5);
    expect(c.combinedConfidence).toBeCloseTo(0.9 * p.confidence + 0.1, 6);
    expect(c.confidenceExplanation).toBe("98 % against this sheet's own codes · alignment 100 % · raw read 40 %");
  });

  it.each([
    ['REPL 4', 4],
    ['rep. row 12', 12],
    ['RAP-7', 7],
    ['replace 0', null],
    ['row 5', null],
  ] as const)('replacement reference in %j → %j', (text, row) => {
    expect(parseReplacementReference(text)).toBe(row);
  });
});

const cand = (value: FieldCandidate['value'], region = 'r'): FieldCandidate =>
  deterministicCandidate(value, 0.95, { pageNumber: 1, rowNumber: 1, region }, 'h', 'test');

const issuePage = (rows: Record<string, FieldCandidate['value']>[]): PageCandidates => ({
  pageNumber: 1,
  alignment: { status: 'projective' },
  rowCandidates: rows.map((r, i) => ({
    rowNumber: i + 1,
    fields: Object.fromEntries(Object.entries(r).map(([k, v]) => [k, cand(v, k)])),
  })),
  occupiedRows: rows.map((_, i) => i + 1),
  warnings: [],
});

const closePage = (fields: Record<string, number>): PageCandidates => ({
  pageNumber: 2,
  alignment: { status: 'projective' },
  rowCandidates: [],
  closeCandidate: { pageNumber: 2, fields: Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, cand(v, k)])) },
  occupiedRows: [],
  warnings: [],
});

describe('cross-page checks', () => {
  it('fills the one unread litres cell from the close block total, low and flagged', () => {
    const pages = [
      issuePage([{ litres: 100 }, { litres: 200 }, { litres: null, assetCode: 'TR01' }]),
      closePage({ paperIssuedLitres: 450 }),
    ];
    const [issue, close] = checkCandidatesAcrossPages(pages, [], []);
    const filled = issue.rowCandidates[2].fields.litres;
    expect(filled).toMatchObject({
      value: 150,
      confidence: 'low',
      suggestionStatus: 'review_required',
      source: { pageNumber: 0, rowNumber: 3, region: 'reconciled' },
      validationWarnings: [remainderWarning(450, 150)],
    });
    expect(close.warnings).toEqual([]);
    expect(pages[0].rowCandidates[2].fields.litres.value).toBeNull();
  });

  it('downgrades an expected closing that does not reconcile with opening and issued', () => {
    const [, close] = checkCandidatesAcrossPages(
      [issuePage([{ litres: 450 }]), closePage({ openingPhysicalLitres: 1000, paperIssuedLitres: 450, paperExpectedClosingLitres: 600 })],
      [],
      [],
    );
    const expected = close.closeCandidate!.fields.paperExpectedClosingLitres;
    expect(expected).toMatchObject({ confidence: 'medium', suggestionStatus: 'review_required', validationWarnings: [WARN_EXPECTED_CLOSING] });
    expect(close.closeCandidate!.fields.paperIssuedLitres.validationWarnings).toEqual([]);
    expect(close.warnings).toEqual([WARN_EXPECTED_CLOSING]);
  });

  it('flags litres above the asset\'s tank and copies an activity written in the block column', () => {
    const [page] = checkCandidatesAcrossPages(
      [issuePage([{ assetCode: 'tr01', litres: 500, fieldBlock: 'orch' }])],
      [{ code: 'TR01', tankCapacityLitres: 400 }],
      [{ code: 'ORCH', active: true }],
    );
    const f = page.rowCandidates[0].fields;
    expect(f.litres.validationWarnings).toEqual(["The suggested 500 L exceeds TR01's configured 400 L capacity."]);
    expect(f.litres.confidence).toBe('medium');
    expect(f.activityCode).toMatchObject({ value: 'ORCH', confidence: 'medium', suggestionStatus: 'review_required', alternatives: [] });
  });

  it('counts the summary over merged rows and the first close page', () => {
    const page = issuePage([{ litres: 100, voided: true }, { litres: null, replacementRowNumber: 1 }]);
    const summary = summariseRecognition([page, closePage({ paperIssuedLitres: 100 }), { ...closePage({}), alignment: { status: 'unavailable' } }]);
    expect(summary).toEqual({
      pagesAligned: 2,
      occupiedRows: 2,
      suggestedFields: 4,
      highConfidenceSuggestions: 4,
      reviewRequiredFields: 0,
      unreadableFields: 1,
      voidSuggestions: 1,
      replacementSuggestions: 1,
      closeFieldsSuggested: 1,
    });
  });
});

describe('scan-page evidence', () => {
  const target = { sheetId: 'A', businessCode: 'B', tankCode: 'T', isoWeek: '2026-W11' };
  const attach = (over: Partial<ScanAttachment> = {}): ScanAttachment => ({
    id: 'ev-1', path: '/x.pdf', mimeType: 'application/pdf', target, formVersion: 'v1', createdAt: 't0', ...over,
  });

  it('refuses another sheet\'s file, a second in-force scan and a second supersede', () => {
    expect(attachScanPageEvidence([], attach({ path: '  ' }))).toEqual({ ok: false, error: 'Choose a PDF file to attach.' });
    expect(attachScanPageEvidence([], attach({ decoded: { ...target, sheetId: 'B' } }))).toEqual({
      ok: false,
      error: 'This PDF is sheet B. You are filing evidence for A. Choose the PDF for this sheet.',
    });
    const first = attachScanPageEvidence([], attach());
    if (!first.ok) throw new Error(first.error);
    expect(first.value).toMatchObject({ identitySource: 'unverified', status: 'active' });
    expect(attachScanPageEvidence([first.value], attach({ id: 'ev-2' }))).toEqual({
      ok: false,
      error: 'Evidence is already attached for A. Use "Correct this evidence" to replace it.',
    });
    const corrected = correctScanPageEvidence([first.value], 'ev-1', attach({ id: 'ev-2', createdAt: 't1' }), 'wrong scan');
    if (!corrected.ok) throw new Error(corrected.error);
    expect(corrected.value.map((r) => [r.id, r.status, r.supersededByEvidenceId, r.supersedesEvidenceId])).toEqual([
      ['ev-1', 'superseded', 'ev-2', undefined],
      ['ev-2', 'active', undefined, 'ev-1'],
    ]);
    expect(supersedeEvidence(corrected.value, 'ev-1', 'again', 't2', 'ev-3')).toEqual({
      ok: false,
      error: 'This evidence record is already superseded.',
    });
    expect(supersedeEvidence(corrected.value, 'ev-2', ' ', 't2', 'ev-3')).toEqual({ ok: false, error: 'Give a short reason for the correction.' });
  });
});
