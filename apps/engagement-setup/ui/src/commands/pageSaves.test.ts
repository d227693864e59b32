// The page's save actions through the setup session: the paper each one
// sends and the message after it, the mapping operations and the envelope
// edits.
import { describe, expect, it } from 'vitest';
import { proposeExactMapping, sourceBinding, type MappingPaper } from '@ledvik/ui-shared/opening-balance';
import { newSetupPaper, SetupSession, toSetupError, type OpeningSetupService, type SetupContext } from './setupService';
import type { SetupPaper } from '../records';
import type { ClosingPaper, JournalReviews, MovementPaper, ProcedurePaper } from '../sections/records';
import { effectiveOverride, setPriorAuditStatus, setPriorClosingDate, setYearEndBox } from '../opening/envelope';
import { addManualGroup, refreshMappingForSources, unmapGroup } from '../paper/mappingActions';
import type { StoredSource } from '../paper/paperParts';
import {
  acceptSourceIntoPaper,
  closingIntoPaper,
  journalReviewsIntoPaper,
  mappingIntoPaper,
  movementIntoPaper,
  procedureIntoPaper,
  saveReviewDraftIntoPaper,
  type ShapedSave,
} from '../paper/saveActions';

const context: SetupContext = { root: '/papers', clientName: 'Acme', yearEnd: '2025-02-28' };

function source(side: 'prior' | 'client', codes: string[], revision = 1, extra: Partial<StoredSource> = {}): StoredSource {
  const fingerprint = (side === 'prior' ? 'a' : 'b').repeat(64);
  return {
    role: side === 'prior' ? 'priorAuditedClosing' : 'clientOpeningComparative',
    auditStatus: side === 'prior' ? 'audited' : 'unaudited',
    basename: side === 'prior' ? 'wtb.xlsx' : 'tb.xlsx',
    byteFingerprint: fingerprint,
    selectionFingerprint: 'c'.repeat(64),
    sourceRevision: revision,
    acceptedTotal: '0',
    selection: { sheetName: 'TB', balanceDate: '2024-02-28' },
    rows: codes.map((code, i) => ({ id: `${fingerprint}:TB:${i + 2}`, sourceRowNumber: i + 2, accountCode: code, amount: '1', disposition: 'accepted' })),
    ...extra,
  };
}

/** A session over a service that records every paper sent and stores it with the next revision. */
async function sessionOn(paper: SetupPaper | null) {
  const sent: SetupPaper[] = [];
  const service: OpeningSetupService = {
    available: true,
    loadSetup: async () => paper,
    saveSetup: async (_context, offered) => {
      sent.push(offered);
      return { ...offered, revision: (offered.revision as number) + 1 };
    },
  };
  const session = new SetupSession(service);
  await session.load(context);
  return { session, sent };
}

async function run(paper: SetupPaper, shape: (paper: SetupPaper) => ShapedSave | null) {
  const { session, sent } = await sessionOn(paper);
  const saved = await session.saveShaped(shape);
  return { saved, sent, state: session.state };
}

const withSources = (): SetupPaper => {
  const prior = source('prior', ['1000', '2000']);
  const client = source('client', ['1000', '2000', '3000']);
  return { ...newSetupPaper(context), priorSource: prior, clientSource: client, mapping: proposeExactMapping(prior, client), revision: 3 };
};

describe('accepting a source', () => {
  it('stores the first side alone: audited and caseware for the prior side, the draft cleared, no mapping yet', async () => {
    const paper = { ...newSetupPaper(context), priorReviewDraft: { role: 'priorAuditedClosing' } };
    const { saved, sent, state } = await run(paper, (p) => acceptSourceIntoPaper(p, source('prior', ['1000'])));
    expect(saved).toBe(true);
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ priorAuditStatus: 'audited', provider: 'caseware', priorReviewDraft: null, mapping: null, priorSourceHistory: [], yearEndConfirmed: true });
    expect(state.status).toBe('Audited balances at 28 February 2024 added: 1 account from wtb.xlsx.');
  });

  it('proposes the exact mapping once both sides exist, and says how many accounts came in', async () => {
    const prior = source('prior', ['1000', '2000']);
    const client = source('client', ['1000', '2000', '3000']);
    const paper = { ...newSetupPaper(context), priorSource: prior, priorAuditStatus: 'audited', provider: 'caseware', clientReviewDraft: { role: 'clientOpeningComparative' } };
    const { sent, state } = await run(paper, (p) => acceptSourceIntoPaper(p, client));
    expect(sent[0].clientReviewDraft).toBeNull();
    expect(sent[0].mapping).toEqual(proposeExactMapping(prior, client));
    expect(sent[0].mappingHistory).toEqual([]);
    expect(state.status).toBe('Client balances at 28 February 2024 added: 3 accounts from tb.xlsx.');
  });

  it('appends the replaced source and the retired mapping to their histories', async () => {
    const paper = withSources();
    const newer = source('client', ['1000'], 2);
    const { sent } = await run(paper, (p) => acceptSourceIntoPaper(p, newer));
    expect(sent[0].clientSourceHistory).toEqual([paper.clientSource]);
    expect(sent[0].mappingHistory).toEqual([paper.mapping]);
    expect((sent[0].mapping as MappingPaper).clientBinding).toBe(sourceBinding(newer));
    expect((sent[0].mapping as MappingPaper).groups.map((g) => g.id)).toEqual(['exact:1000']);
  });

  it('a current mapping is left as it is', () => {
    const paper = withSources();
    expect(refreshMappingForSources(paper)).toBe(paper);
    expect(refreshMappingForSources(newSetupPaper(context)).mapping).toBeNull();
  });
});

describe('the other save actions', () => {
  it('a review draft', async () => {
    const draft = { role: 'priorAuditedClosing', reviewRevision: 0 };
    const { sent, state } = await run(newSetupPaper(context), (p) => saveReviewDraftIntoPaper(p, draft));
    expect(sent[0]).toMatchObject({ priorReviewDraft: draft, priorAuditStatus: 'audited', provider: 'caseware' });
    expect(state.status).toBe('Review draft saved. Unresolved rows remain open for review.');
  });

  it('a mapping keeps the history while its bindings hold and appends the old one when they change', async () => {
    const paper = withSources();
    const old = paper.mapping as MappingPaper;
    const extended = unmapGroup(old, 'exact:1000');
    const same = await run(paper, (p) => mappingIntoPaper(p, extended));
    expect(same.sent[0].mappingHistory).toEqual([]);
    expect(same.state.status).toBe('Matching saved.');
    const rebound = { ...old, clientBinding: 'clientOpeningComparative:x:y:2' };
    const other = await run(paper, (p) => mappingIntoPaper(p, rebound));
    expect(other.sent[0].mappingHistory).toEqual([old]);
  });

  const closing = (revision: number, methodVersion = 'opening-balance-closing-basis-v1') => ({ methodVersion, revision }) as unknown as ClosingPaper;

  it('a closing: revision one above the current, always appended, method v2 when a source is precise', async () => {
    const first = await run(withSources(), (p) => closingIntoPaper(p, closing(9)));
    expect(first.sent[0].closing).toMatchObject({ revision: 1, methodVersion: 'opening-balance-closing-basis-v1' });
    expect(first.sent[0].closingHistory).toEqual([]);
    expect(first.state.status).toBe('Saved for this engagement.');

    const stored = { ...withSources(), closing: closing(4) };
    const again = await run(stored, (p) => closingIntoPaper(p, closing(4)));
    expect(again.sent[0].closing).toMatchObject({ revision: 5 });
    expect(again.sent[0].closingHistory).toEqual([closing(4)]);

    const precise = { ...withSources(), clientSource: source('client', ['1000'], 1, { precisionVersion: 1 }) };
    const v2 = await run(precise, (p) => closingIntoPaper(p, closing(0)));
    expect(v2.sent[0].closing).toMatchObject({ methodVersion: 'opening-balance-closing-basis-v2' });
    expect(v2.sent[0].schemaVersion).toBe(3);
  });

  it('a movement review appends the old review only when its binding changes', async () => {
    const review = (binding: string, revision: number) => ({ methodVersion: 'm', binding, revision, decisions: [], events: [] }) as MovementPaper;
    const paper = { ...withSources(), movement: review('b1', 0) };
    const same = await run(paper, (p) => movementIntoPaper(p, review('b1', 1)));
    expect(same.sent[0]).toMatchObject({ movement: review('b1', 1), movementHistory: [] });
    const other = await run(paper, (p) => movementIntoPaper(p, review('b2', 0)));
    expect(other.sent[0].movementHistory).toEqual([review('b1', 0)]);
    expect(other.state.status).toBe('Saved for this engagement.');
  });

  it('an unchanged procedure paper or journal map sends nothing; a changed one appends the current', async () => {
    const procedure = { methodVersion: 'p', revision: 2, responses: { M01: { id: 'M01' }, M02: { id: 'M02' } } } as unknown as ProcedurePaper;
    const reordered = { revision: 2, methodVersion: 'p', responses: { M02: { id: 'M02' }, M01: { id: 'M01' } } } as unknown as ProcedurePaper;
    const reviews = { d1: { units: 'whole', currency: 'ZAR' } } as unknown as JournalReviews;
    const paper = { ...withSources(), procedure, journalReviews: reviews };
    for (const shape of [(p: SetupPaper) => procedureIntoPaper(p, reordered), (p: SetupPaper) => journalReviewsIntoPaper(p, { d1: { currency: 'ZAR', units: 'whole', destinations: undefined } } as unknown as JournalReviews)]) {
      const { saved, sent } = await run(paper, shape);
      expect(saved).toBe(true);
      expect(sent).toEqual([]);
    }
    const changed = await run(paper, (p) => procedureIntoPaper(p, { ...procedure, revision: 3 }));
    expect(changed.sent[0].procedureHistory).toEqual([procedure]);
    const emptied = await run(paper, (p) => journalReviewsIntoPaper(p, {}));
    expect(emptied.sent[0]).toMatchObject({ journalReviews: {}, journalReviewHistory: [reviews] });
    expect(emptied.state.status).toBe('Journal review saved; proposed lines are not posted.');
    const fromEmpty = await run(withSources(), (p) => journalReviewsIntoPaper(p, reviews));
    expect(fromEmpty.sent[0].journalReviewHistory).toBeUndefined();
  });

  it('at a full history the next append drops the oldest entry', async () => {
    const paper = withSources();
    const mappings = Array.from({ length: 20 }, (_, i) => ({ ...(paper.mapping as MappingPaper), priorBinding: `old${i}` }));
    const closings = Array.from({ length: 200 }, (_, i) => closing(i + 1));
    const full = { ...paper, mappingHistory: mappings, closingHistory: closings, closing: closing(201) };
    const rebound = await run(full, (p) => mappingIntoPaper(p, { ...(p.mapping as MappingPaper), clientBinding: 'new' }));
    expect(rebound.saved).toBe(true);
    expect(rebound.sent[0].mappingHistory).toEqual([...mappings.slice(1), paper.mapping]);
    const closed = await run(full, (p) => closingIntoPaper(p, closing(0)));
    const history = closed.sent[0].closingHistory as ClosingPaper[];
    expect([history.length, history[0].revision, history[199].revision]).toEqual([200, 2, 201]);
  });

  it('a failed save keeps the paper on the screen as it was', async () => {
    const paper = withSources();
    const service: OpeningSetupService = { available: true, loadSetup: async () => paper, saveSetup: async () => Promise.reject(toSetupError('SETUP_CONFLICT')) };
    const session = new SetupSession(service);
    await session.load(context);
    expect(await session.saveShaped((p) => closingIntoPaper(p, closing(0)))).toBe(false);
    expect(session.state.paper).toBe(paper);
    expect(session.state.error).toBe('Another window saved this setup. Reopen it before trying again.');
  });
});

describe('the mapping operations of the page', () => {
  const prior = source('prior', ['1000', '2000', '3000']);
  const client = source('client', ['1000', '2000', '4000', '5000']);
  const at4 = (): MappingPaper => {
    let m = proposeExactMapping(prior, client);
    m = unmapGroup(m, 'exact:1000');
    m = unmapGroup(m, 'exact:2000');
    m = addManualGroup(m, prior, client, [prior.rows[0].id], [client.rows[0].id], 'Same');
    return unmapGroup(m, 'manual:3');
  };

  it('numbers manual groups by the revision that makes them, and an unmap carries the group as it was', () => {
    const m4 = at4();
    expect(m4.revision).toBe(4);
    const m5 = addManualGroup(m4, prior, client, [prior.rows[2].id], [client.rows[2].id, client.rows[3].id], '  Renamed account  ');
    const group = { id: 'manual:5', priorRowIds: [prior.rows[2].id], clientRowIds: [client.rows[2].id, client.rows[3].id], origin: 'manual', note: 'Renamed account' };
    expect(m5.groups.at(-1)).toEqual(group);
    expect(m5.events.at(-1)).toEqual({ revision: 5, action: 'group', group });
    const m6 = unmapGroup(m5, 'manual:5');
    expect([m6.revision, m6.groups.length, m6.events.at(-1)]).toEqual([6, 0, { revision: 6, action: 'unmap', group }]);
    expect(m5.revision).toBe(5);
    expect(() => unmapGroup(m6, 'manual:5')).toThrow('MAPPING_GROUP_MISSING');
  });

  it.each<[string, () => MappingPaper, string[], string[], string, string]>([
    ['stale before empty', () => ({ ...at4(), priorBinding: 'old' }), [], [], '', 'MAPPING_STALE'],
    ['empty before the note', at4, [], [], '', 'MAPPING_EMPTY'],
    ['a note of spaces', at4, [prior.rows[0].id], [], '   ', 'MAPPING_NOTE_REQUIRED'],
    ['an id twice', at4, [prior.rows[0].id, prior.rows[0].id], [], 'x', 'MAPPING_OVERLAP'],
    ['an id already grouped', () => proposeExactMapping(prior, client), [prior.rows[0].id], [], 'x', 'MAPPING_OVERLAP'],
    ['a client id on the prior side', at4, [client.rows[0].id], [], 'x', 'MAPPING_OVERLAP'],
  ])('refuses %s', (_name, mapping, priorIds, clientIds, note, code) => {
    expect(() => addManualGroup(mapping(), prior, client, priorIds, clientIds, note)).toThrow(code);
  });
});

describe('the envelope edits', () => {
  it('the year-end box, the comparison date and the provider that follows the audit status', () => {
    const paper = newSetupPaper(context);
    expect(effectiveOverride(paper)).toBe(false);
    const on = setYearEndBox(paper, true);
    expect([on.priorYearEndOverride, on.priorClosingDate]).toEqual([true, '2024-02-29']);
    const moved = setPriorClosingDate(on, '2024-06-30');
    expect(effectiveOverride(moved)).toBe(true);
    const off = setYearEndBox(moved, false);
    expect([off.priorYearEndOverride, off.priorClosingDate, effectiveOverride(off)]).toEqual([false, '2024-02-29', false]);
    expect(effectiveOverride({ ...paper, priorYearEndOverride: undefined, priorClosingDate: '2024-01-31' })).toBe(true);
    const audited = setPriorAuditStatus(paper, 'audited');
    expect([audited.priorAuditStatus, audited.provider]).toEqual(['audited', 'caseware']);
    const unaudited = setPriorAuditStatus(audited, 'unaudited');
    expect([unaudited.priorAuditStatus, unaudited.provider]).toEqual(['unaudited', '']);
    expect(setPriorAuditStatus(audited, '').provider).toBe('');
  });
});
