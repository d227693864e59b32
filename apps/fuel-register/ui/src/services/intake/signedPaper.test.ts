import { describe, expect, it } from 'vitest';
import type { DieselDocument, StoredRecord } from '../../document/claimDocument';
import type { PageIdentity } from '../../rules/intake/pages';
import { applied, cand, digest, docWith, returnedSheet, rowCands, runFor } from '../../rules/review/review.test-support';
import { correctSignedPaper, signedPaperOf, type CorrectionServices } from './signedPaper';

const sheet = returnedSheet();
const PRINTED = sheet.identity.sheetId;

const scan = (fields: Record<string, unknown> = {}) => ({
  id: 'ev-scan',
  kind: 'scan_page',
  localPath: '/scans/wrong.pdf',
  mimeType: 'application/pdf',
  sheetId: PRINTED,
  pageNumber: 1,
  formVersion: 'v3',
  businessCode: 'BOER',
  tankCode: 'TA1',
  isoWeek: '2026-W28',
  qualityWarnings: [],
  createdAt: '2026-07-13T08:00:00.000Z',
  notes: '',
  identitySource: 'unverified',
  status: 'active',
  ...fields,
});
const withEvidence = (doc: DieselDocument, ...records: Record<string, unknown>[]): DieselDocument => ({
  ...doc,
  evidence: [...doc.evidence, ...(records as unknown as StoredRecord[])],
});

describe('the signed paper on file', () => {
  it('is not shown for a sheet without evidence, nor for evidence of another sheet', () => {
    expect(signedPaperOf(docWith(), sheet)).toBeNull();
    expect(signedPaperOf(withEvidence(docWith(), scan({ sheetId: 'BOER-TA1-2026-W29' })), sheet)).toBeNull();
  });

  it.each<[string, Record<string, unknown>, string, string[]]>([
    ['a scanned file not read', {}, 'Attached file: wrong.pdf', ['Identity unverified — the sheet identity was not read from the file. Check it matches this sheet.']],
    ['a scanned file read', { identitySource: 'pdf_decoded', originalFilename: 'week28.pdf' }, 'Attached file: week28.pdf', ['Identity read from the PDF.']],
    ['a paper reference with notes', { localPath: '', notes: ' Kept in the office file ' }, 'Signed paper-sheet reference recorded: Kept in the office file', [
      'Identity unverified — the sheet identity was not read from the file. Check it matches this sheet.',
    ]],
    ['a paper reference without notes', { localPath: '', identitySource: 'pdf_decoded' }, 'Signed paper-sheet reference recorded.', ['Identity read from the PDF.']],
    ['a file with one quality warning', { identitySource: 'pdf_decoded', qualityWarnings: ['soft'] }, 'Attached file: wrong.pdf', ['Identity read from the PDF.', 'Review note: this evidence has 1 file-quality warning.']],
    ['a file with two', { identitySource: 'pdf_decoded', qualityWarnings: ['soft', 'tilted'] }, 'Attached file: wrong.pdf', ['Identity read from the PDF.', 'Review note: this evidence has 2 file-quality warnings.']],
  ])('shows %s', (_, fields, description, lines) => {
    expect(signedPaperOf(withEvidence(docWith(), scan(fields)), sheet)).toEqual({ superseded: [], active: { id: 'ev-scan', description, lines, scanned: true } });
  });

  it('strikes superseded records through with their reason, or "corrected" without one', () => {
    const doc = withEvidence(
      docWith(),
      scan({ id: 'ev-1', status: 'superseded', supersededAt: '2026-07-14T09:30:00.000Z', supersededReason: 'wrong week filed', localPath: '/scans/w27.pdf' }),
      scan({ id: 'ev-2', status: 'superseded', supersededAt: '2026-07-15T09:30:00.000Z', localPath: '/scans/blurred.pdf' }),
      scan({ id: 'ev-3', identitySource: 'pdf_decoded' }),
    );
    expect(signedPaperOf(doc, sheet)).toEqual({
      superseded: [
        { id: 'ev-1', description: 'Attached file: w27.pdf', note: 'Superseded 2026-07-14 — wrong week filed. Replaced by the record below.' },
        { id: 'ev-2', description: 'Attached file: blurred.pdf', note: 'Superseded 2026-07-15 — corrected. Replaced by the record below.' },
      ],
      active: { id: 'ev-3', description: 'Attached file: wrong.pdf', lines: ['Identity read from the PDF.'], scanned: true },
    });
  });

  it("puts the active import's file before a scanned page, and a returned-sheet file of the sheet before a scanned page", () => {
    const { doc } = applied(docWith(), { ...runFor('run-a', digest('a')), originalFilename: 'week28.pdf' }, [rowCands(1, { litres: cand(50, 1, 1) })]);
    const both = withEvidence(doc, scan());
    const active = signedPaperOf(both, sheet)?.active;
    expect(active).toMatchObject({ id: `ev-weekly-pdf-${digest('a').slice(0, 24)}`, scanned: false, lines: ['Identity read from the PDF.'] });
    const withdrawn = {
      ...both,
      weeklyPdfImports: both.weeklyPdfImports.map((r) => ({ ...(r as object), withdrawnAt: '2026-07-16T00:00:00.000Z' })) as unknown as DieselDocument['weeklyPdfImports'],
    };
    expect(signedPaperOf(withdrawn, sheet)?.active?.id).toBe(`ev-weekly-pdf-${digest('a').slice(0, 24)}`);
  });
});

describe('correcting a filed scan', () => {
  const identity = (sheetId = PRINTED): PageIdentity => ({
    sheetId,
    businessCode: 'BOER',
    tankCode: 'TA1',
    isoWeek: sheetId.slice(-8),
    pageNumber: 1,
    totalPages: 3,
    formVersion: 'v3',
    source: 'qr',
  });
  const AT = new Date('2026-07-20T10:00:00.000Z');
  function services(chosen: string[] | null, opts: { identity?: PageIdentity | null; readFails?: string } = {}) {
    const calls: string[] = [];
    const s: CorrectionServices = {
      choosePdf: async () => {
        calls.push('dialog');
        return chosen;
      },
      readPdf: async (path) => {
        calls.push(`read ${path}`);
        if (opts.readFails) throw new Error(opts.readFails);
        return new Uint8Array([1, 2, 3]);
      },
      inspect: async () => ({ sha256: digest('e'), identity: opts.identity === undefined ? identity() : opts.identity }),
      store: async (path, sha256) => {
        calls.push(`store ${path} ${sha256.slice(0, 4)}`);
        return { originalFilename: 'right.pdf', managedPath: `/data/entities/c1/evidence/returned-weekly-sheet-${sha256}.pdf`, sha256, sizeBytes: 3, alreadyExisted: false };
      },
      now: () => AT,
    };
    return { s, calls };
  }
  const doc = withEvidence(docWith(), scan());

  it.each<[string, string, string[] | null, Parameters<typeof services>[1], unknown, string[]]>([
    ['a blank reason', ' ', ['/in/right.pdf'], {}, { kind: 'refused', message: 'Give a short reason for the correction.' }, []],
    ['no choice', 'wrong PDF', null, {}, { kind: 'none' }, ['dialog']],
    ['an unusable choice', 'wrong PDF', [], {}, { kind: 'refused', message: 'No file was selected.' }, ['dialog']],
    ['a file that is not a PDF', 'wrong PDF', ['/in/right.png'], {}, { kind: 'refused', message: 'Choose a PDF file for this weekly-sheet workflow.' }, ['dialog']],
    [
      'a PDF of another sheet',
      'wrong PDF',
      ['/in/w29.pdf'],
      { identity: identity('BOER-TA1-2026-W29') },
      { kind: 'refused', message: `This PDF is sheet BOER-TA1-2026-W29. You are filing evidence for ${PRINTED}. Choose the PDF for this sheet.` },
      ['dialog', 'read /in/w29.pdf'],
    ],
    [
      'a file that cannot be read',
      'wrong PDF',
      ['/in/right.pdf'],
      { readFails: 'The selected file is empty.' },
      { kind: 'refused', message: 'Could not correct the filed evidence: The selected file is empty.' },
      ['dialog', 'read /in/right.pdf'],
    ],
  ])('refuses %s and changes nothing', async (_, reason, chosen, opts, expected, calls) => {
    const w = services(chosen, opts);
    expect(await correctSignedPaper(doc, sheet, 'ev-scan', reason, w.s)).toEqual(expected);
    expect(w.calls).toEqual(calls);
  });

  it.each<[string, PageIdentity | null, string, string]>([
    ['read', identity(), 'pdf_decoded', 'Identity read from the PDF.'],
    ['not read', null, 'unverified', "The PDF's identity could not be read — recorded as unverified; check the file matches this sheet."],
  ])('files a managed copy of the right PDF whose identity was %s, and keeps the old record as superseded history', async (_, found, source, tail) => {
    const w = services(['/in/right.pdf'], { identity: found });
    const outcome = await correctSignedPaper(doc, sheet, 'ev-scan', ' wrong PDF filed ', w.s);
    if (outcome.kind !== 'corrected') throw new Error(JSON.stringify(outcome));
    expect(outcome.message).toBe(`Corrected: the previous record is superseded (kept as history) and right.pdf is now the active evidence. ${tail}`);
    expect(w.calls).toEqual(['dialog', 'read /in/right.pdf', `store /in/right.pdf eeee`]);
    const next = outcome.change(doc);
    const [old, made] = next.evidence as unknown as Record<string, unknown>[];
    expect(old).toMatchObject({ id: 'ev-scan', status: 'superseded', supersededAt: AT.toISOString(), supersededReason: 'wrong PDF filed', supersededByEvidenceId: `ev-${AT.getTime()}` });
    expect(made).toMatchObject({
      id: `ev-${AT.getTime()}`,
      kind: 'scan_page',
      localPath: `/data/entities/c1/evidence/returned-weekly-sheet-${digest('e')}.pdf`,
      originalFilename: 'right.pdf',
      mimeType: 'application/pdf',
      sheetId: PRINTED,
      formVersion: 'v3',
      identitySource: source,
      status: 'active',
      supersedesEvidenceId: 'ev-scan',
      createdAt: AT.toISOString(),
    });
    expect(signedPaperOf(next, sheet)?.active).toEqual({ id: `ev-${AT.getTime()}`, description: 'Attached file: right.pdf', lines: [source === 'pdf_decoded' ? 'Identity read from the PDF.' : 'Identity unverified — the sheet identity was not read from the file. Check it matches this sheet.'], scanned: true });
  });
});
