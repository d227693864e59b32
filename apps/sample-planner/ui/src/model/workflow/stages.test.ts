import { describe, expect, it } from 'vitest';
import { chooseStage, openingStage, railState, sectionReady, stageUnlocked, stages, type StageFacts, type StageId } from './stages';

const draft = (snapshots = 0) => ({ status: 'draft', finalisedSnapshots: snapshots });
const finalised = (snapshots = 1) => ({ status: 'finalised', finalisedSnapshots: snapshots });
const facts = (over: Partial<StageFacts>): StageFacts => ({
  project: null,
  sectionReady: false,
  engagementHasLedger: false,
  previewHeld: false,
  ...over,
});

describe('the stage locks', () => {
  // Which of the five stages open, in rail order, for each state of a section.
  const cases: { name: string; facts: StageFacts; open: string }[] = [
    { name: 'no project at all', facts: facts({}), open: 'project' },
    { name: 'no project, a ledger and a stray preview', facts: facts({ engagementHasLedger: true, previewHeld: true }), open: 'project finalise' },
    { name: 'an unready draft holds everything after the first', facts: facts({ project: draft(), engagementHasLedger: true, previewHeld: true }), open: 'project' },
    { name: 'an unready draft with snapshots still holds', facts: facts({ project: { status: 'reopened', finalisedSnapshots: 2 }, engagementHasLedger: true }), open: 'project' },
    { name: 'a ready section without a ledger keeps the populations locked', facts: facts({ project: draft(), sectionReady: true }), open: 'project risk' },
    { name: 'a ready section with a ledger', facts: facts({ project: draft(), sectionReady: true, engagementHasLedger: true }), open: 'project risk population' },
    { name: 'a paired preview opens the finalised run before any finalisation', facts: facts({ project: draft(), sectionReady: true, engagementHasLedger: true, previewHeld: true }), open: 'project risk population finalise' },
    { name: 'a snapshot opens the export', facts: facts({ project: { status: 'reopened', finalisedSnapshots: 1 }, sectionReady: true, engagementHasLedger: true }), open: 'project risk population finalise export' },
    { name: 'a finalised project needs no ready section', facts: facts({ project: finalised(), engagementHasLedger: true }), open: 'project risk population finalise export' },
    { name: 'a finalised project without a ledger', facts: facts({ project: finalised() }), open: 'project risk finalise export' },
  ];
  it.each(cases)('$name', ({ facts: f, open }) => {
    expect(stages.filter((s) => stageUnlocked(s.id, f)).map((s) => s.id).join(' ')).toBe(open);
  });

  it('marks the open stage current, whatever its lock', () => {
    const f = facts({ project: draft() });
    expect(stages.map((s) => railState(s.id, 'risk', f))).toEqual(['open', 'current', 'waiting', 'waiting', 'waiting']);
  });

  it.each([
    ['', true, false],
    ['   ', true, false],
    ['ppe', false, false],
    ['ppe', true, true],
  ] as const)('purpose %j saved %s is ready: %s', (purpose, saved, ready) => {
    expect(sectionReady(purpose, saved)).toBe(ready);
  });
});

describe('choosing a stage on the rail', () => {
  const unready = facts({ project: draft(), engagementHasLedger: true });
  const ready = facts({ project: draft(), sectionReady: true });
  const cases: { name: string; target: StageId; facts: StageFacts; busy: boolean; choice: unknown }[] = [
    { name: 'an unready draft returns to Scope & risk', target: 'risk', facts: unready, busy: false, choice: { kind: 'back-to-scope' } },
    { name: 'an unready draft may open Scope & risk itself', target: 'project', facts: unready, busy: false, choice: { kind: 'open', stage: 'project', locked: false } },
    { name: 'a finalised project opens Method & rules', target: 'risk', facts: facts({ project: finalised() }), busy: false, choice: { kind: 'open', stage: 'risk', locked: false } },
    { name: 'a locked stage opens on the locked panel', target: 'population', facts: ready, busy: false, choice: { kind: 'open', stage: 'population', locked: true } },
    { name: 'the export waits for a snapshot', target: 'export', facts: { ...ready, previewHeld: true }, busy: false, choice: { kind: 'open', stage: 'export', locked: true } },
    { name: 'nothing happens while work runs', target: 'project', facts: ready, busy: true, choice: { kind: 'ignored' } },
    { name: 'nor for an unready draft while work runs', target: 'risk', facts: unready, busy: true, choice: { kind: 'ignored' } },
  ];
  it.each(cases)('$name', ({ target, facts: f, busy, choice }) => {
    expect(chooseStage(target, f, busy)).toEqual(choice);
  });
});

describe('the stage an opened account lands on', () => {
  it.each([
    [{ forceScope: false, finalisedSnapshots: 1, readyExpenseGroup: false }, 'finalise'],
    [{ forceScope: true, finalisedSnapshots: 3, readyExpenseGroup: true }, 'project'],
    [{ forceScope: false, finalisedSnapshots: 0, readyExpenseGroup: true }, 'risk'],
    [{ forceScope: false, finalisedSnapshots: 0, readyExpenseGroup: false }, 'project'],
  ] as const)('%j lands on %s', (account, stage) => {
    expect(openingStage(account)).toBe(stage);
  });
});
