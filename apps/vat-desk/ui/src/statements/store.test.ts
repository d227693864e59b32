import { describe, expect, it } from 'vitest';
import type { PdfText } from '../records';
import { acceptStatement, confirmClassification } from '../sars_account/review';
import { buildStatementModel } from './model';
import {
  createStatementRecord,
  emptyStatementStore,
  importMessages,
  importStatementPdf,
  loadStatementStore,
  reviewStatusWords,
  selectedStatementId,
  shownReviewStatus,
  statementHistory,
  statementStatusLabel,
  supersedeStatement,
  type StatementRecord,
  type StatementStore,
} from './store';
import { consistentRows, extracted, pdfText, readerOf, statement } from './statementFixture.test-support';

const shaA = 'a'.repeat(64);
const shaB = 'b'.repeat(64);
const statementWith = (sha: string, rows = consistentRows): PdfText => ({ ...statement({ rows }), sha256: sha });
const failing = (sha: string) => statementWith(sha, [{ ...consistentRows[0]!, penalty: undefined }, ...consistentRows.slice(1)]);
const at = (ms: number) => () => new Date(ms);
const file = { name: 'VATSA March.pdf', bytes: [37, 80, 68, 70] };

async function importOf(store: StatementStore, text: PdfText, options: { vat?: string | null; preparer?: string; reason?: string; ms?: number } = {}) {
  return importStatementPdf(
    { store, clientVatNumber: options.vat === undefined ? '4123456789' : options.vat, preparer: options.preparer ?? '  Thandi Mokoena ', reason: options.reason ?? '', file },
    { readPdf: readerOf(text), now: at(options.ms ?? 1_750_000_000_000) },
  );
}

async function recordOf(sha = shaA): Promise<StatementRecord> {
  const model = buildStatementModel(await extracted(statementWith(sha)));
  return createStatementRecord(model, { id: `vatsa-${sha.slice(0, 16)}-1`, importedBy: 'Thandi', importedAt: '2025-06-01T08:00:00.000Z' });
}

describe('importing a statement', () => {
  it('opens a first statement as the active one', async () => {
    const result = await importOf(emptyStatementStore(), statementWith(shaA));
    const id = `vatsa-${shaA.slice(0, 16)}-${(1_750_000_000_000).toString(36)}`;
    expect(result).toMatchObject({ selectedId: id, message: importMessages.imported, opened: true });
    expect(result.store.activeStatementId).toBe(id);
    expect(result.store.statements[0]).toMatchObject({
      id,
      reviewStatus: 'ready_for_user_review',
      validationOutcome: 'ready_for_user_review',
      active: true,
      importedBy: 'Thandi Mokoena',
      importedAt: '2025-06-15T15:06:40.000Z',
      reviewEvents: [],
      rejectedBy: null,
    });
  });

  it('selects the stored statement when the same PDF comes again, and adds nothing', async () => {
    const first = await importOf(emptyStatementStore(), statementWith(shaA));
    const again = await importOf(first.store, statementWith(shaA), { reason: 'again', ms: 1_750_000_999_000 });
    expect(again).toEqual({ store: first.store, selectedId: first.selectedId, message: importMessages.duplicate, opened: false });
  });

  it('keeps a statement of another VAT number as rejected evidence with one event, also when its checks fail', async () => {
    for (const text of [statementWith(shaA), failing(shaA)]) {
      const result = await importOf(emptyStatementStore(), text, { vat: '4 999 999 999' });
      expect(result.message).toBe(importMessages.foreignVatNumber);
      expect(result.store.activeStatementId).toBeNull();
      const [kept] = result.store.statements;
      expect(kept).toMatchObject({ reviewStatus: 'rejected', active: false, rejectedBy: 'Thandi Mokoena', rejectedAt: '2025-06-15T15:06:40.000Z', rejectionReason: 'Source VAT number does not match the selected client.' });
      expect(kept!.reviewEvents).toEqual([
        {
          id: `${kept!.id}:review-event:1`,
          action: 'statement_rejected',
          statementId: kept!.id,
          transactionId: null,
          actionBy: 'Thandi Mokoena',
          actionAt: '2025-06-15T15:06:40.000Z',
          reason: 'Source VAT number does not match the selected client.',
        },
      ]);
      expect(result.selectedId).toBe(kept!.id);
    }
  });

  it('accepts any statement VAT number for a client without one, matching on digits', async () => {
    expect((await importOf(emptyStatementStore(), statementWith(shaA), { vat: null })).message).toBe(importMessages.imported);
    expect((await importOf(emptyStatementStore(), statementWith(shaA), { vat: '412 345 6789' })).message).toBe(importMessages.imported);
  });

  it('asks why a statement replaces the active one, stores nothing, then supersedes it once a reason is given', async () => {
    const first = await importOf(emptyStatementStore(), statementWith(shaA));
    const refused = await importOf(first.store, statementWith(shaB), { ms: 1_750_000_100_000 });
    expect(refused).toEqual({ store: first.store, selectedId: null, message: importMessages.reasonMissing, opened: false });

    const replaced = await importOf(first.store, statementWith(shaB), { reason: ' Amended statement from SARS ', ms: 1_750_000_100_000 });
    expect(replaced.message).toBe(importMessages.replaced);
    const [old, fresh] = replaced.store.statements;
    expect(replaced.store.activeStatementId).toBe(fresh!.id);
    expect(fresh).toMatchObject({ active: true, reviewStatus: 'ready_for_user_review' });
    expect(old).toMatchObject({
      reviewStatus: 'superseded',
      active: false,
      supersededByStatementId: fresh!.id,
      supersededBy: 'Thandi Mokoena',
      supersessionReason: 'Amended statement from SARS',
      supersededAt: fresh!.importedAt,
    });
    expect(old!.reviewEvents).toEqual([
      {
        id: `${old!.id}:review-event:1`,
        action: 'statement_superseded',
        statementId: old!.id,
        transactionId: null,
        actionBy: 'Thandi Mokoena',
        actionAt: fresh!.importedAt,
        reason: 'Amended statement from SARS',
      },
    ]);
    // The store it was given still holds the first statement as it was.
    expect(first.store.statements[0]!.reviewStatus).toBe('ready_for_user_review');
  });

  it('never lets a failing statement replace the active one, even with a reason', async () => {
    const first = await importOf(emptyStatementStore(), statementWith(shaA));
    const result = await importOf(first.store, failing(shaB), { reason: 'Amended', ms: 1_750_000_100_000 });
    expect(result.message).toBe(importMessages.failedValidation);
    expect(result.store.activeStatementId).toBe(first.store.activeStatementId);
    expect(result.store.statements.map((s) => [s.reviewStatus, s.active])).toEqual([
      ['ready_for_user_review', true],
      ['rejected', false],
    ]);
    expect(result.selectedId).toBe(result.store.statements[1]!.id);
  });

  it('opens for review a statement whose only failures are movement classifications, and it can then be accepted', async () => {
    const misc = (sha: string) => statementWith(sha, [{ ...consistentRows[0]!, description: 'MISC ADJ' }, ...consistentRows.slice(1)]);
    const alone = await importOf(emptyStatementStore(), misc(shaA));
    expect(alone.message).toBe(`${importMessages.imported} ${importMessages.classificationToConfirm}`);
    expect(alone.opened).toBe(true);

    const first = await importOf(emptyStatementStore(), statementWith(shaB));
    const result = await importOf(first.store, misc(shaA), { reason: 'Amended statement', ms: 1_750_000_100_000 });
    expect(result.message).toBe(`${importMessages.replaced} ${importMessages.classificationToConfirm}`);
    const [old, fresh] = result.store.statements;
    expect(old).toMatchObject({ reviewStatus: 'superseded', active: false });
    expect(fresh).toMatchObject({ validationOutcome: 'rejected', reviewStatus: 'rejected', active: true, rejectedAt: null });
    expect(result.store.activeStatementId).toBe(fresh!.id);
    expect(fresh!.validation.checks.filter((c) => c.result === 'fail').map((c) => c.code)).toEqual(['unknown_balance_movement', 'classification_types']);

    const decision = { actionBy: 'Thandi Mokoena', reason: 'Agreed to SARS eFiling.', actionAt: '2025-06-16T08:00:00.000Z' };
    expect(() => acceptStatement(fresh!, decision)).toThrow('Only a fully reconciled VATSA evidence set can be accepted.');
    const misc1 = fresh!.model.transactions[0]!;
    const confirmed = confirmClassification(fresh!, misc1.id, {
      confirmedType: 'journal_correction',
      confirmedStream: 'vat',
      confirmedTaxPeriod: '202502',
      ...decision,
    });
    expect(confirmed).toMatchObject({ validationOutcome: 'ready_for_user_review', active: true });
    expect(acceptStatement(confirmed, decision)).toMatchObject({ reviewStatus: 'accepted', acceptedBy: 'Thandi Mokoena' });
    // Reloaded from the workbook, it is still the active statement.
    expect(loadStatementStore(JSON.parse(JSON.stringify(result.store))).activeStatementId).toBe(fresh!.id);
  });

  it.each<[string, () => Promise<PdfText>, string]>([
    ['a refusal of the reader', () => Promise.reject(new Error('Password-protected PDF.')), 'The statement was not imported: Password-protected VATSA PDFs are not supported.'],
    ['an unsupported layout', async () => pdfText([statement({ rows: consistentRows }).pages[0]!]), 'The statement was not imported: The PDF does not match a supported VATSA statement layout.'],
  ])('stores nothing after %s', async (_label, readPdf, message) => {
    const store = emptyStatementStore();
    const result = await importStatementPdf({ store, clientVatNumber: null, preparer: 'Thandi', reason: '', file }, { readPdf });
    expect(result).toEqual({ store, selectedId: null, message, opened: false });
  });

  it('asks for the preparer before reading anything', async () => {
    const store = emptyStatementStore();
    let read = false;
    const result = await importStatementPdf(
      { store, clientVatNumber: null, preparer: '  ', reason: '', file },
      {
        readPdf: async () => {
          read = true;
          return statementWith(shaA);
        },
      },
    );
    expect(result).toEqual({ store, selectedId: null, message: importMessages.preparerMissing, opened: false });
    expect(read).toBe(false);
  });
});

describe('records and supersession', () => {
  it.each<[string, { id: string; importedBy: string }, string]>([
    ['a blank id', { id: ' ', importedBy: 'Thandi' }, 'Statement ID is required.'],
    ['a blank importer', { id: 'vatsa-1', importedBy: '' }, 'Importer name is required.'],
  ])('refuses a record with %s', async (_label, input, message) => {
    const model = buildStatementModel(await extracted(statementWith(shaA)));
    expect(() => createStatementRecord(model, { ...input, importedAt: 'now' })).toThrow(message);
  });

  const supersession = { supersededByStatementId: 'vatsa-next', actionBy: 'Sipho', reason: 'Amended', actionAt: '2025-07-01T00:00:00.000Z' };

  it.each<[string, (r: StatementRecord) => StatementRecord, Partial<typeof supersession>, string]>([
    ['an inactive statement', (r) => ({ ...r, active: false }), {}, 'Only the active statement can be changed.'],
    ['a superseded statement', (r) => ({ ...r, reviewStatus: 'superseded' }), {}, 'Only the active statement can be changed.'],
    ['no reviewer', (r) => r, { actionBy: ' ' }, 'Reviewer name is required.'],
    ['no reason', (r) => r, { reason: '' }, 'Supersession reason is required.'],
    ['no replacement', (r) => r, { supersededByStatementId: '' }, 'Replacement statement ID is required.'],
    ['itself as the replacement', (r) => r, { supersededByStatementId: `vatsa-${shaA.slice(0, 16)}-1` }, 'A statement cannot supersede itself.'],
  ])('refuses to supersede %s and leaves it unchanged', async (_label, change, input, message) => {
    const record = change(await recordOf());
    const before = structuredClone(record);
    expect(() => supersedeStatement(record, { ...supersession, ...input })).toThrow(message);
    expect(record).toEqual(before);
  });

  it('supersedes an accepted statement with the next event number', async () => {
    const accepted: StatementRecord = {
      ...(await recordOf()),
      reviewStatus: 'accepted',
      acceptedBy: 'Sipho',
      acceptedAt: '2025-06-02T00:00:00.000Z',
      reviewEvents: [{ id: `vatsa-${shaA.slice(0, 16)}-1:review-event:1`, action: 'statement_accepted', statementId: `vatsa-${shaA.slice(0, 16)}-1`, transactionId: null, actionBy: 'Sipho', actionAt: '2025-06-02T00:00:00.000Z', reason: 'Agreed' }],
    };
    const out = supersedeStatement(accepted, { ...supersession, supersededByStatementId: ' vatsa-next ' });
    expect(out).toMatchObject({ reviewStatus: 'superseded', active: false, supersededByStatementId: 'vatsa-next', acceptedBy: 'Sipho' });
    expect(out.reviewEvents.map((e) => [e.id, e.action])).toEqual([
      [`vatsa-${shaA.slice(0, 16)}-1:review-event:1`, 'statement_accepted'],
      [`vatsa-${shaA.slice(0, 16)}-1:review-event:2`, 'statement_superseded'],
    ]);
    expect(accepted.reviewEvents).toHaveLength(1);
  });

  it.each([
    ['ready for review', { reviewStatus: 'ready_for_user_review', active: true, rejectedAt: null }, 'ready_for_user_review', 'Ready for user review'],
    ['needing manual review', { reviewStatus: 'full_manual_review_required', active: true, rejectedAt: null }, 'full_manual_review_required', 'Full manual review required'],
    ['in use while a movement waits for confirmation', { reviewStatus: 'rejected', active: true, rejectedAt: null }, 'full_manual_review_required', 'Full manual review required'],
    ['kept out of use by its checks', { reviewStatus: 'rejected', active: false, rejectedAt: null }, 'rejected', 'Rejected'],
    ['rejected by a reviewer', { reviewStatus: 'rejected', active: false, rejectedAt: '2025-06-16T08:00:00.000Z' }, 'rejected', 'Rejected'],
    ['accepted', { reviewStatus: 'accepted', active: true, rejectedAt: null }, 'accepted', 'Accepted'],
    ['superseded', { reviewStatus: 'superseded', active: false, rejectedAt: null }, 'superseded', 'Superseded'],
  ] as const)('shows a statement %s with the status it is in', (_, record, shown, label) => {
    expect(shownReviewStatus(record)).toBe(shown);
    expect(statementStatusLabel(record)).toBe(label);
  });

  it('says no statement is selected when there is none', () => {
    expect(statementStatusLabel(undefined)).toBe('No statement selected');
  });

  it('lists a statement in use while a movement waits for confirmation as waiting for review', async () => {
    const misc = statementWith(shaA, [{ ...consistentRows[0]!, description: 'MISC ADJ' }, ...consistentRows.slice(1)]);
    const { store } = await importOf(emptyStatementStore(), misc);
    expect(store.statements[0]).toMatchObject({ reviewStatus: 'rejected', active: true });
    expect(statementHistory(store).map((h) => h.label)).toEqual(['VATSA March.pdf · Full Manual Review Required']);
  });

  it('words review statuses for the history list', () => {
    expect(reviewStatusWords('ready_for_user_review')).toBe('Ready For User Review');
    expect(reviewStatusWords('superseded')).toBe('Superseded');
  });

  it('lists the history newest first and falls back from a gone selection to the active, then the newest statement', async () => {
    const first = await importOf(emptyStatementStore(), statementWith(shaA));
    const second = await importOf(first.store, failing(shaB), { ms: 1_750_000_100_000 });
    const store = second.store;
    expect(statementHistory(store).map((h) => h.label)).toEqual(['VATSA March.pdf · Rejected', 'VATSA March.pdf · Ready For User Review']);
    expect(selectedStatementId(store, second.selectedId)).toBe(second.selectedId);
    expect(selectedStatementId(store, 'vatsa-gone')).toBe(first.selectedId);
    expect(selectedStatementId({ ...store, activeStatementId: null }, null)).toBe(second.selectedId);
    expect(selectedStatementId(emptyStatementStore(), 'vatsa-gone')).toBeNull();
  });
});

describe('loading the stored statements', () => {
  const yearEnd = (statementId: string) => ({
    schemaVersion: 1,
    id: `vatsa-year-end-${statementId}`,
    statementId,
    reportingDate: '2025-02-28',
    booksVatControlBalanceCents: null,
    booksBalanceSignConvention: null,
    reconcilingItems: [],
    accountingPresentation: null,
    preparedBy: '',
    preparedAt: null,
  });

  it('keeps a stored store as it was written', async () => {
    const result = await importOf(emptyStatementStore(), statementWith(shaA));
    const stored = JSON.parse(JSON.stringify({ ...result.store, yearEndControls: [yearEnd(result.selectedId!)] }));
    expect(loadStatementStore(stored)).toEqual(stored);
  });

  it('reads no active statement when the active id names a superseded one', async () => {
    const first = await importOf(emptyStatementStore(), statementWith(shaA));
    const second = await importOf(first.store, statementWith(shaB), { reason: 'Amended', ms: 1_750_000_100_000 });
    const stored = JSON.parse(JSON.stringify({ ...second.store, activeStatementId: first.selectedId }));
    expect(loadStatementStore(stored).activeStatementId).toBeNull();
    expect(loadStatementStore({ ...stored, activeStatementId: 'vatsa-missing' }).activeStatementId).toBeNull();
    expect(loadStatementStore({ ...stored, activeStatementId: second.selectedId }).activeStatementId).toBe(second.selectedId);
  });

  it.each<[string, (s: Record<string, any>) => void]>([
    ['an unknown check code', (s) => (s.validation.checks[0].code = 'page_count')],
    ['an unknown review status', (s) => (s.reviewStatus = 'pending')],
    ['automatic posting allowed', (s) => (s.validation.automaticPostingAllowed = true)],
    ['fractional cents', (s) => (s.model.source.rows[0].tax.cents = 1.5)],
    ['a text item without its place', (s) => delete s.model.source.pages[0].textItems[3].x],
    ['a blank id', (s) => (s.id = ' ')],
  ])('drops a statement with %s, and its year-end control', async (_label, damage) => {
    const a = await importOf(emptyStatementStore(), statementWith(shaA), { vat: null });
    const b = await importOf(a.store, statementWith(shaB), { reason: 'Amended', ms: 1_750_000_100_000 });
    const stored = JSON.parse(JSON.stringify({ ...b.store, yearEndControls: [yearEnd(a.selectedId!), yearEnd(b.selectedId!)] }));
    damage(stored.statements[1]);
    const loaded = loadStatementStore(stored);
    expect(loaded.statements.map((s) => s.id)).toEqual([a.selectedId]);
    expect(loaded.yearEndControls.map((c) => c.statementId)).toEqual([a.selectedId]);
    expect(loaded.activeStatementId).toBeNull();
  });

  it.each<[string, unknown]>([
    ['nothing', undefined],
    ['a list', []],
    ['another version', { schemaVersion: 2, activeStatementId: null, statements: [], yearEndControls: [] }],
  ])('reads %s as the empty store', (_label, stored) => {
    expect(loadStatementStore(stored)).toEqual(emptyStatementStore());
  });

  it('keeps the first of two statements with one id, and drops a malformed year-end control', async () => {
    const a = await importOf(emptyStatementStore(), statementWith(shaA));
    const stored = JSON.parse(JSON.stringify(a.store));
    stored.statements.push({ ...stored.statements[0], importedBy: 'Someone else' });
    stored.yearEndControls = [{ ...yearEnd(a.selectedId!), reconcilingItems: [{ id: 'x', description: 'd', amountCents: 0.5, reason: 'r', evidenceReference: 'e', actionBy: 'a', createdAt: 'c' }] }];
    const loaded = loadStatementStore(stored);
    expect(loaded.statements.map((s) => s.importedBy)).toEqual(['Thandi Mokoena']);
    expect(loaded.yearEndControls).toEqual([]);
  });
});
