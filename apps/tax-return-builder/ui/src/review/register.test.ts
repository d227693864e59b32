import { describe, expect, it } from 'vitest';
import { compileCurrentTax } from '../computation/compile';
import { compileDeferredTax } from '../deferred/deferredTax';
import { buildTaxDisclosure } from '../disclosure/disclosure';
import { buildTaxJournals } from '../disclosure/journals';
import { compileTaxReconciliation, temporaryConsistencyMessage } from '../disclosure/reconciliation';
import { createDefaultDocument, defaultCgt, defaultRow } from '../document/defaults';
import type { AdjustmentLine, PriorYearReviewRow, ReviewAcceptance, ScheduleRow, TaxWorkbookDocument } from '../document/document';
import { compileOutput } from './compiledOutput';
import {
  acceptancesToSave,
  acceptedReviewItem,
  buildReviewRegister,
  collectReviewItems,
  reopenedReviewItem,
  reviewFingerprint,
  reviewGuidance,
  reviewSlug,
  type ReviewItem,
} from './register';

const ringFenced = 'Capital losses are ring-fenced and may only be set off against capital gains.';
const ringFencedId = 'cgt:capital-losses-are-ring-fenced-and-may-only-be-s';

interface Parts {
  currentTax?: Partial<TaxWorkbookDocument['currentTax']>;
  schedule?: ScheduleRow[];
  priorYearReview?: PriorYearReviewRow[];
  reviewAcceptances?: ReviewAcceptance[];
}

function documentOf(parts: Parts = {}): TaxWorkbookDocument {
  const d = createDefaultDocument();
  return {
    ...d,
    taxRate: 27,
    responsiblePerson: 'A. Preparer',
    currentTax: { ...d.currentTax, temporaryDifferences: [], ...parts.currentTax },
    deferredTax: { ...d.deferredTax, schedule: parts.schedule ?? [], priorYearReview: parts.priorYearReview ?? [] },
    ...(parts.reviewAcceptances ? { reviewAcceptances: parts.reviewAcceptances } : {}),
  };
}

/** A document whose capital gains worksheet carries a ring-fenced capital loss. */
const cgtDocument = (netCapitalGain: number, reviewAcceptances?: ReviewAcceptance[]) =>
  documentOf({ currentTax: { cgt: { ...defaultCgt(), netCapitalGain, assessedCapitalLossBroughtForward: 100000 } }, reviewAcceptances });

const itemsOf = (document: TaxWorkbookDocument) => collectReviewItems(document, compileOutput(document));
const ringFencedOf = (document: TaxWorkbookDocument) => itemsOf(document).find((i) => i.id === ringFencedId)!;
const registerOf = (document: TaxWorkbookDocument) => buildReviewRegister(itemsOf(document), document.reviewAcceptances);

const unkinded = (id: string, description: string): ScheduleRow => ({ id, description, inputMode: 'measured', closingCarryingAmount: 100, closingTaxBase: 0 });
const line = (description: string, amount: number, key = ''): AdjustmentLine => ({ ...defaultRow(description, 'Temporary differences', key), amount });

describe('the fingerprint of a review item', () => {
  const context = (netCapitalGain: number) => ({
    accountingProfitOnDisposal: 0,
    accountingLossOnDisposal: 0,
    netCapitalGain,
    netCapitalLoss: 0,
    inclusionRate: 80,
    assessedCapitalLossBroughtForward: 100000,
  });

  it.each([
    ['gain 60,000', 60000, 'zrichl1mkybdk'],
    ['gain 60,001', 60001, '1ukdlug1pjd289'],
  ])('digests the message and its figures: %s', (_name, gain, fingerprint) => {
    expect(reviewFingerprint(ringFenced, context(gain))).toBe(fingerprint);
  });

  it('the capital gains worksheet item carries the vector identifier and fingerprint', () => {
    const items = itemsOf(cgtDocument(60000));
    expect(items.filter((i) => i.id === ringFencedId)).toEqual([
      {
        id: ringFencedId,
        source: 'cgt',
        sourceLabel: 'Capital gains',
        tab: 'current',
        helper: 'cgt',
        message: ringFenced,
        howToFix: 'Confirm the capital gains treatment on the CGT worksheet, then accept this item.',
        severity: 'advisory',
        fingerprint: 'zrichl1mkybdk',
      },
    ]);
    expect(ringFencedOf(cgtDocument(60001)).fingerprint).toBe('1ukdlug1pjd289');
  });

  it('keys are taken in their stored order', () => {
    expect(reviewFingerprint('m', { a: 1, b: 2 })).not.toBe(reviewFingerprint('m', { b: 2, a: 1 }));
  });
});

describe('the slug of a message', () => {
  it.each([
    ['cut at 48 characters', ringFenced, 'capital-losses-are-ring-fenced-and-may-only-be-s'],
    ['punctuation and spaces run into one "-", trimmed at both ends', '  --Hello,   World!!  ', 'hello-world'],
    ['digits kept, capitals lowered', 'Section 18A: R1 234,50 over', 'section-18a-r1-234-50-over'],
    ['letters outside a–z become "-"', 'Café façade', 'caf-fa-ade'],
    ['a "-" at the cut stays', `${'a'.repeat(47)} b`, `${'a'.repeat(47)}-`],
    ['nothing left', '—!—', ''],
  ])('%s', (_name, message, slug) => {
    expect(reviewSlug(message)).toBe(slug);
    expect(reviewSlug(message).length).toBeLessThanOrEqual(48);
  });
});

describe('identifiers of repeated messages', () => {
  it.each([
    [1, ['']],
    [2, ['', '#1']],
    [3, ['', '#1', '#2']],
  ])('%i rows with one message from one source', (count, suffixes) => {
    const schedule = Array.from({ length: count }, (_, i) => unkinded(`r${i}`, 'Plant'));
    const ids = itemsOf(documentOf({ schedule })).map((i) => i.id);
    expect(ids).toEqual(suffixes.map((s) => `deferred-tax:plant-needs-item-kind-asset-or-liability-before-${s}`));
  });

  it('two prior-year rows of one item, the cut ending on "-"', () => {
    const items = itemsOf(
      documentOf({
        schedule: [{ id: 'p', description: 'Plant', position: 'asset', openingBalance: 10, closingBalance: 10 }],
        priorYearReview: [
          { id: 'a', item: 'Plant', priorPerSchedule: 10, priorPerFS: 12 },
          { id: 'b', item: 'Plant', priorPerSchedule: 5, priorPerFS: 1 },
        ],
      }),
    );
    expect(items.map((i) => [i.id, i.source, i.tab])).toEqual([
      ['prior-year:plant-opening-deferred-tax-per-the-schedule-diff', 'prior-year', 'deferred'],
      ['prior-year:plant-opening-deferred-tax-per-the-schedule-diff#1', 'prior-year', 'deferred'],
    ]);
    expect(items[0]!.fingerprint).not.toBe(items[1]!.fingerprint);
  });
});

describe('the items gathered from the compiled output', () => {
  it.each([
    ['0.004 apart: none', 10, 10.004, 0],
    ['0.006 apart: one', 10, 10.006, 1],
    ['0.007 apart (the chip says "Agrees"): one', 10, 10.007, 1],
  ])('prior-year rows %s', (_name, schedule, fs, count) => {
    expect(itemsOf(documentOf({ priorYearReview: [{ id: 'a', item: 'Plant', priorPerSchedule: schedule, priorPerFS: fs }] }))).toHaveLength(count);
  });

  it('an unnamed prior-year row is "Prior-year row", advisory, with the prior-year guidance', () => {
    const [item] = itemsOf(documentOf({ priorYearReview: [{ id: 'a', item: '', priorPerSchedule: 1, priorPerFS: 2 }] }));
    expect(item).toMatchObject({
      message: 'Prior-year row: opening deferred tax per the schedule differs from the signed prior-year statements.',
      severity: 'advisory',
      sourceLabel: 'Prior-year deferred tax review',
    });
    expect(item!.howToFix).toMatch(/^Agree the opening balance/);
    expect(item).not.toHaveProperty('description');
  });

  it.each([
    ['no item kind', unkinded('r', ''), 'Deferred tax row: needs item kind (asset or liability) before measurement can compute.', /^Open the deferred tax row and choose/],
    [
      'closing tax base blank',
      { id: 'r', description: 'Plant', inputMode: 'measured', itemKind: 'asset', closingCarryingAmount: 100 } as ScheduleRow,
      'Plant: incomplete measured inputs — enter closing carrying amount and tax base (blank is not treated as zero).',
      /^Open the deferred tax row and enter both/,
    ],
  ])('a schedule row with %s is blocking', (_name, row, message, fix) => {
    const [item] = itemsOf(documentOf({ schedule: [row] }));
    expect(item).toMatchObject({ source: 'deferred-tax', sourceLabel: 'Deferred tax', tab: 'deferred', message, severity: 'blocking' });
    expect(item!.howToFix).toMatch(fix);
    expect(item).not.toHaveProperty('helper');
  });

  it('a link to review is blocking even where the table would call its words advisory', () => {
    const doc = documentOf({
      schedule: [{ id: 'p', description: 'Provisions', deferredLinkKey: 'provisions', position: 'asset', openingBalance: 0, closingBalance: 100 }],
      currentTax: { accountingProfit: 1000000, temporaryDifferences: [{ ...line('Provision for bonuses', 1000, 'provisions'), id: 'x' }] },
    });
    const out = compileOutput(doc);
    const entry = out.deferredTax.linkReview[0]!;
    expect(entry.status).toBe('review');
    const link = collectReviewItems(doc, out).find((i) => i.message.startsWith(`${entry.label}: `))!;
    expect(link).toMatchObject({ source: 'deferred-tax', message: `${entry.label}: ${entry.note}`, severity: 'blocking', description: entry.label });
    expect(reviewGuidance(link.message).severity).toBe('advisory');
  });

  it('the consistency warning comes last, from the reconciliation, blocking', () => {
    const doc = documentOf({ currentTax: { accountingProfit: 1000000, temporaryDifferences: [{ ...line('Other timing', 1000), id: 'x' }] } });
    const items = itemsOf(doc);
    expect(items.at(-1)).toMatchObject({ source: 'reconciliation', sourceLabel: 'Tax reconciliation', tab: 'reconciliation', message: temporaryConsistencyMessage, severity: 'blocking' });
  });

  it('the undecided assessed-loss recognition is blocking and opens the assessed-loss worksheet', () => {
    const items = itemsOf(documentOf({ currentTax: { accountingProfit: -100000, assessedLossBroughtForward: 500000 } }));
    expect(items.map((i) => [i.id, i.severity, i.helper, i.tab])).toEqual([
      ['assessed-loss:assessed-loss-confirm-whether-the-prior-year-afs', 'blocking', 'assessed-loss', 'current'],
      ['assessed-loss:assessed-loss-confirm-whether-a-deferred-tax-ass', 'blocking', 'assessed-loss', 'current'],
    ]);
  });

  it('gathers every source in order, each with its label, page and worksheet', () => {
    const doc = documentOf({ priorYearReview: [{ id: 'a', item: 'Plant', priorPerSchedule: 1, priorPerFS: 2 }] });
    const out = compileOutput(doc);
    const ct = out.currentTax;
    const base = compileCurrentTax(doc).permanentDifferences[0]!;
    const items = collectReviewItems(doc, {
      ...out,
      currentTax: {
        ...ct,
        permanentDifferences: [{ ...base, warning: 'Permanent' }],
        temporaryDifferences: [{ ...base, warning: 'Temporary' }],
        cgt: { ...ct.cgt, warnings: ['Gains'] },
        capitalDevelopment: { ...ct.capitalDevelopment, farmingLimit: { ...ct.capitalDevelopment.farmingLimit, warnings: ['Farm'] } },
        assessedLossDeferredTax: { ...ct.assessedLossDeferredTax, reviewNotes: ['Loss'] },
        donations: { ...ct.donations, warnings: ['Gift warning'], reviewNotes: ['Gift note'] },
        doubtfulDebts: { ...ct.doubtfulDebts, warnings: ['Debts'] },
        s6quat: { ...ct.s6quat, warnings: ['Rebate'] },
      },
      deferredTax: { ...out.deferredTax, ociWarnings: ['Through OCI'] },
      reconciliation: { ...out.reconciliation, temporaryConsistencyWarning: 'Recon' },
    });
    expect(items.map((i) => [i.id, i.sourceLabel, i.tab, i.helper ?? '', i.severity])).toEqual([
      ['current-tax:permanent', 'Current tax', 'current', '', 'advisory'],
      ['current-tax:temporary', 'Current tax', 'current', '', 'advisory'],
      ['cgt:gains', 'Capital gains', 'current', 'cgt', 'advisory'],
      ['farming:farm', 'Farming', 'current', 'farming', 'advisory'],
      ['assessed-loss:loss', 'Assessed loss', 'current', 'assessed-loss', 'advisory'],
      ['donations:gift-warning', 'Donations', 'current', '', 'advisory'],
      ['donations:gift-note', 'Donations', 'current', '', 'advisory'],
      ['doubtful-debts:debts', 'Doubtful debts', 'current', '', 'advisory'],
      ['s6quat:rebate', 'Section 6quat', 'current', '', 'advisory'],
      ['deferred-tax:through-oci', 'Deferred tax', 'deferred', '', 'advisory'],
      ['prior-year:plant-opening-deferred-tax-per-the-schedule-diff', 'Prior-year deferred tax review', 'deferred', '', 'advisory'],
      ['reconciliation:recon', 'Tax reconciliation', 'reconciliation', '', 'blocking'],
    ]);
  });

  it('trims messages and drops blank ones', () => {
    const doc = documentOf();
    const out = compileOutput(doc);
    const row = { ...compileCurrentTax(doc).permanentDifferences[0]!, description: 'Fines', warning: '  Please review: fines.  ' };
    const items = collectReviewItems(doc, {
      ...out,
      currentTax: { ...out.currentTax, permanentDifferences: [{ ...row, warning: '   ' }, row], temporaryDifferences: [] },
    });
    expect(items.map((i) => [i.id, i.message, i.description])).toEqual([['current-tax:please-review-fines', 'Please review: fines.', 'Fines']]);
  });
});

describe('severity and guidance', () => {
  it.each([
    ['1 incomplete inputs', 'X: INCOMPLETE MEASURED INPUTS and OCI', 'blocking', 'Open the deferred tax row and enter both'],
    ['2 item kind', 'X: needs item kind now', 'blocking', 'Open the deferred tax row and choose'],
    ['2 item kind, second form', 'pick the item kind (asset or liability)', 'blocking', 'Open the deferred tax row and choose'],
    ['3 temporary differences … deferred', temporaryConsistencyMessage, 'blocking', 'The temporary differences in the current tax computation'],
    ['3 deferred … does not agree', 'Deferred tax: the movement does not agree.', 'blocking', 'The temporary differences in the current tax computation'],
    ['3 "does not agree" before "deferred" is not the row', 'It does not agree with deferred tax.', 'advisory', 'Open the worksheet named above'],
    ['3 consistency', 'Consistency check failed.', 'blocking', 'The temporary differences in the current tax computation'],
    ['4 prior-year AFS', 'Assessed loss: confirm whether the prior-year AFS recognised a deferred tax asset.', 'blocking', 'Answer the recognition question'],
    ['4 closing loss', 'Confirm whether a deferred tax asset is recognised on the loss.', 'blocking', 'Answer the recognition question'],
    ['5 probable before prior year', 'Confirm that future taxable profits are probable (prior year too).', 'advisory', 'Document the conclusion on probable'],
    ['5 supportable', 'Is it supportable?', 'advisory', 'Document the conclusion on probable'],
    ['6 not recognised', 'dta not recognised on assessed loss', 'advisory', 'Non-recognition is a valid answer.'],
    ['7 negative', 'Assessed loss brought forward was negative and was treated as zero.', 'advisory', 'Check the figure you entered.'],
    ['8 prior-year', 'Plant: differs from the signed prior-year statements.', 'advisory', 'Agree the opening balance'],
    ['8 per the signed', 'as per the signed statements', 'advisory', 'Agree the opening balance'],
    ['8 prior financial statement', 'the prior financial statements', 'advisory', 'Agree the opening balance'],
    ['9 OCI', 'Revaluation: through OCI', 'advisory', 'This version recognises every deferred tax movement'],
    ['9 other comprehensive income', 'other comprehensive income', 'advisory', 'This version recognises every deferred tax movement'],
    ['10 ring-fenced', ringFenced, 'advisory', 'Confirm the capital gains treatment'],
    ['10 inclusion rate', 'The inclusion rate is not 80%.', 'advisory', 'Confirm the capital gains treatment'],
    ['10 assessed capital loss', 'An assessed capital loss remains.', 'advisory', 'Confirm the capital gains treatment'],
    ['11 section 18A', 'Section 18A limit applied.', 'advisory', 'Check the section 18A limit'],
    ['11 donation', 'Donations exceed the limit.', 'advisory', 'Check the section 18A limit'],
    ['anything else', 'Please review: normally only one is entered.', 'advisory', 'Open the worksheet named above'],
  ])('row %s', (_name, message, severity, fix) => {
    const g = reviewGuidance(message);
    expect(g.severity).toBe(severity);
    expect(g.howToFix.startsWith(fix)).toBe(true);
  });
});

describe('the register over the stored acceptances', () => {
  const accept = (doc: TaxWorkbookDocument, item: ReviewItem, reason = ' checked to the return ') =>
    acceptedReviewItem(doc.reviewAcceptances, item, '2027-01-02T00:00:00.000Z', doc.responsiblePerson, reason);

  it('an accepted advisory item reopens when a figure of its context moves', () => {
    const before = cgtDocument(60000);
    const acceptances = accept(before, ringFencedOf(before));
    expect(acceptances).toEqual([
      { id: ringFencedId, fingerprint: 'zrichl1mkybdk', acceptedAt: '2027-01-02T00:00:00.000Z', acceptedBy: 'A. Preparer', reason: 'checked to the return' },
    ]);

    const accepted = registerOf(cgtDocument(60000, acceptances));
    expect(accepted.accepted.map((i) => [i.id, i.acceptance])).toEqual([[ringFencedId, acceptances[0]]]);
    expect(accepted.open.map((i) => i.id)).not.toContain(ringFencedId);
    expect(accepted.open.length + accepted.accepted.length).toBe(accepted.items.length);
    expect(accepted.blocking).toEqual([]);

    const moved = cgtDocument(60001, acceptances);
    const reopened = registerOf(moved);
    expect(reopened.open.filter((i) => i.id === ringFencedId).map((i) => i.fingerprint)).toEqual(['1ukdlug1pjd289']);
    expect(reopened.accepted).toEqual([]);
    expect(moved.reviewAcceptances).toEqual(acceptances);
  });

  it('a blocking item is never accepted, not even by a stored acceptance of its fingerprint', () => {
    const doc = documentOf({ schedule: [unkinded('r', 'Plant')] });
    const [item] = itemsOf(doc);
    expect(item!.severity).toBe('blocking');
    expect(accept(doc, item!)).toEqual([]);
    const forged = documentOf({ schedule: [unkinded('r', 'Plant')], reviewAcceptances: [{ id: item!.id, fingerprint: item!.fingerprint, acceptedAt: '2027-01-02T00:00:00.000Z' }] });
    const register = registerOf(forged);
    expect([register.open.length, register.accepted.length, register.blocking.map((i) => i.id)]).toEqual([1, 0, [item!.id]]);
  });

  it('accepting again replaces the acceptance; a blank reason and person are left out; reopening removes it', () => {
    const doc = { ...cgtDocument(60000), responsiblePerson: '  ' };
    const item = ringFencedOf(doc);
    const stale: ReviewAcceptance = { id: ringFencedId, fingerprint: 'old', acceptedAt: '2026-01-01T00:00:00.000Z', reason: 'old' };
    const other: ReviewAcceptance = { id: 'cgt:other', fingerprint: 'x', acceptedAt: '2026-01-01T00:00:00.000Z' };
    const acceptances = acceptedReviewItem([stale, other], item!, '2027-01-02T00:00:00.000Z', doc.responsiblePerson, '   ');
    expect(acceptances).toEqual([other, { id: ringFencedId, fingerprint: 'zrichl1mkybdk', acceptedAt: '2027-01-02T00:00:00.000Z' }]);
    expect(reopenedReviewItem(acceptances, ringFencedId)).toEqual([other]);
    expect(acceptancesToSave(acceptances, [item!])).toEqual([acceptances[1]]);
  });
});

describe('the compiled output', () => {
  it('runs the current tax, deferred tax, reconciliation, journals and note in order, leaving the document as it was', () => {
    const doc = documentOf({
      schedule: [{ id: 'p', description: 'Plant', inputMode: 'measured', itemKind: 'asset', closingCarryingAmount: 1000000, closingTaxBase: 800000 }],
      currentTax: { accountingProfit: 1000000 },
    });
    const copy = structuredClone(doc);
    const out = compileOutput(doc);
    expect(doc).toEqual(copy);
    expect(Object.keys(out)).toEqual(['currentTax', 'deferredTax', 'reconciliation', 'journals', 'disclosure']);
    const ct = compileCurrentTax(doc);
    const dt = compileDeferredTax(doc, ct);
    const rec = compileTaxReconciliation(doc, ct, dt);
    expect(out).toEqual({ currentTax: ct, deferredTax: dt, reconciliation: rec, journals: buildTaxJournals(doc, ct, dt), disclosure: buildTaxDisclosure(doc, dt, rec) });
    expect(out.deferredTax.totals.totalLiability).toBe(54000);
  });
});
