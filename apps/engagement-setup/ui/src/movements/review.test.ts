import { describe, expect, it } from 'vitest';
import { closingState } from '../closing/closingBasis';
import { pair } from '../closing/testClosing';
import type { SetupPaper } from '../records';
import type { MovementPaper } from '../sections/records';
import { buildMovementGroups, findMovementCandidates, selectObservedGroups, type MovementGroup } from './candidates';
import {
  checkCandidateCurrent,
  confirmMovement,
  movementBinding,
  movementReviewCurrent,
  newMovementReview,
  openMovementGroups,
  paperWithMovementReview,
  rejectMovement,
  saveMovementReview,
  unconfirmMovement,
} from './review';

const group = (id: string, difference: string): MovementGroup => ({
  id,
  priorRowIds: [`p-${id}`],
  clientRowIds: [`c-${id}`],
  priorDerived: '0',
  clientDerived: difference,
  difference,
  rawDifference: difference,
  category: 'other',
  family: 'cash',
  descriptions: ['Bank'],
});
const groups = [group('g1', '100'), group('g2', '-100'), group('g3', '-100'), group('g4', '50'), group('g5', '-50')];
const [A, B, C] = (() => {
  const found = findMovementCandidates(groups).candidates;
  const byId = (id: string) => found.find((c) => c.id === id)!;
  return [byId('g1|g2'), byId('g4|g5'), byId('g1|g3')];
})();
const fresh = () => newMovementReview(movementBinding('key', groups));

describe('movement decisions', () => {
  type Step = (r: MovementPaper) => MovementPaper;
  const confirm: Step = (r) => confirmMovement(r, A, 'reclassification', 'Moved between banks', groups);
  const reject: Step = (r) => rejectMovement(r, A, 'Not one movement', groups);
  const unconfirm: Step = (r) => unconfirmMovement(r, A.id, 'Evidence withdrawn');
  const states: Record<string, Step[]> = { none: [], confirmed: [confirm], rejected: [reject], unconfirmed: [confirm, unconfirm] };

  it.each([
    ['none', 'confirm', 'confirmed'],
    ['none', 'reject', 'rejected'],
    ['none', 'unconfirm', 'MOVEMENT_NOT_CONFIRMED'],
    ['confirmed', 'confirm', 'confirmed'],
    ['confirmed', 'unconfirm', 'unconfirmed'],
    ['confirmed', 'reject', 'MOVEMENT_UNCONFIRM_FIRST'],
    ['rejected', 'confirm', 'confirmed'],
    ['rejected', 'reject', 'rejected'],
    ['rejected', 'unconfirm', 'MOVEMENT_NOT_CONFIRMED'],
    ['unconfirmed', 'confirm', 'confirmed'],
    ['unconfirmed', 'reject', 'rejected'],
    ['unconfirmed', 'unconfirm', 'MOVEMENT_NOT_CONFIRMED'],
  ])('from %s, %s gives %s', (from, action, outcome) => {
    const start = states[from].reduce((r, step) => step(r), fresh());
    const step = { confirm, reject, unconfirm }[action]!;
    if (outcome.startsWith('MOVEMENT_')) {
      expect(() => step(start)).toThrow(outcome);
      return;
    }
    const after = step(start);
    expect(after.revision).toBe(start.revision + 1);
    expect(after.decisions).toHaveLength(1);
    expect(after.decisions[0]).toMatchObject({ candidateId: 'g1|g2', groupIds: ['g1', 'g2'], status: outcome, revision: after.revision });
    expect(after.events.at(-1)).toEqual({ revision: after.revision, action, decision: after.decisions[0] });
    expect(start.events).toHaveLength(states[from].length);
  });

  it('keeps one decision per candidate, ordered by its latest event', () => {
    const thrice = confirmMovement(unconfirmMovement(confirmMovement(fresh(), A, 'reclassification', 'x', groups), A.id, 'y'), A, 'auditAdjustment', 'z', groups);
    expect(thrice.events.map((e) => [e.revision, e.action])).toEqual([
      [1, 'confirm'],
      [2, 'unconfirm'],
      [3, 'confirm'],
    ]);
    expect(thrice.decisions).toEqual([{ candidateId: A.id, groupIds: ['g1', 'g2'], status: 'confirmed', treatment: 'auditAdjustment', note: 'z', revision: 3 }]);
    const aba = rejectMovement(rejectMovement(rejectMovement(fresh(), A, 'a', groups), B, 'b', groups), A, 'a again', groups);
    expect(aba.decisions.map((d) => [d.candidateId, d.revision])).toEqual([
      [B.id, 2],
      [A.id, 3],
    ]);
  });

  it('keeps the treatment of an undone confirmation, trims notes and refuses blank ones', () => {
    const undone = unconfirmMovement(confirmMovement(fresh(), A, 'auditAdjustment', '  Investigate  ', groups), A.id, ' Withdrawn ');
    expect(undone.decisions[0]).toMatchObject({ status: 'unconfirmed', treatment: 'auditAdjustment', note: 'Withdrawn' });
    expect(undone.events[0].decision.note).toBe('Investigate');
    expect(rejectMovement(fresh(), A, 'no', groups).decisions[0].treatment).toBeNull();
    expect(() => confirmMovement(fresh(), A, 'reclassification', ' \t ', groups)).toThrow('MOVEMENT_REASON_REQUIRED');
    expect(() => confirmMovement(fresh(), A, '', 'note', groups)).toThrow('MOVEMENT_REASON_REQUIRED');
    expect(() => rejectMovement(fresh(), A, '   ', groups)).toThrow('MOVEMENT_REASON_REQUIRED');
    expect(() => unconfirmMovement(confirmMovement(fresh(), A, 'reclassification', 'x', groups), A.id, ' ')).toThrow('MOVEMENT_REASON_REQUIRED');
  });

  it('refuses a group in two confirmed candidates until the first is unconfirmed', () => {
    const first = confirmMovement(fresh(), A, 'reclassification', 'x', groups);
    expect(() => confirmMovement(first, C, 'reclassification', 'y', groups)).toThrow('MOVEMENT_OVERLAP');
    const released = unconfirmMovement(first, A.id, 'Wrong pair');
    const second = confirmMovement(released, C, 'reclassification', 'y', groups);
    expect(openMovementGroups(groups, second).map((g) => g.id)).toEqual(['g2', 'g4', 'g5']);
    expect(openMovementGroups(groups, released).map((g) => g.id)).toEqual(['g1', 'g2', 'g3', 'g4', 'g5']);
  });

  it('refuses a candidate the current groups no longer yield', () => {
    const moved = groups.map((g) => (g.id === 'g2' ? { ...g, difference: '-90' } : g));
    expect(() => confirmMovement(fresh(), A, 'reclassification', 'x', moved)).toThrow('MOVEMENT_CANDIDATE_STALE');
    expect(() => rejectMovement(fresh(), A, 'x', moved)).toThrow('MOVEMENT_CANDIDATE_STALE');
    const chosen = selectObservedGroups(groups, ['g4', 'g5']);
    expect(() => checkCandidateCurrent(chosen, groups)).not.toThrow();
    expect(() => checkCandidateCurrent(chosen, moved.map((g) => (g.id === 'g5' ? { ...g, difference: '-40' } : g)))).toThrow('MOVEMENT_SELECTION_NOT_BALANCED');
    expect(() => checkCandidateCurrent({ ...A, groupIds: ['g2', 'g1'] }, groups)).toThrow('MOVEMENT_CANDIDATE_STALE');
  });
});

describe('binding and saving', () => {
  it('binds to the closing key and every group, so any mapping group change stales the review', () => {
    const { prior, client, mapping, closing } = pair();
    closing.confirmationKey = closingState(prior, client, mapping, closing).key;
    const bindingOf = (m: typeof mapping) => {
      const state = closingState(prior, client, m, closing);
      return movementBinding(state.key, buildMovementGroups(state.priorBridge, state.clientBridge, m).groups);
    };
    const review = newMovementReview(bindingOf(mapping));
    expect(movementReviewCurrent(review, bindingOf(mapping))).toBe(true);
    expect(JSON.parse(review.binding)[0]).toBe('opening-balance-movements-v1');
    const unmapped = {
      ...mapping,
      revision: 1,
      groups: mapping.groups.filter((g) => g.id !== 'exact:2000'),
      events: [{ revision: 1, action: 'unmap', group: mapping.groups[1] }],
    };
    expect(movementReviewCurrent(review, bindingOf(unmapped))).toBe(false);
    expect(movementReviewCurrent({ ...review, methodVersion: 'other' }, review.binding)).toBe(false);
    expect(() => newMovementReview('')).toThrow('MOVEMENT_BINDING_REQUIRED');
    const texts = movementBinding('k"\n', [groupOf('é')]);
    expect(texts).toBe('["opening-balance-movements-v1","k\\"\\n",[["é",[],[],"0","0","other",null]]]');
  });

  it('moves a saved review of another binding to the history, dropping the oldest of a full one', async () => {
    const old = (n: number): MovementPaper => ({ ...newMovementReview(`b${n}`) });
    const current = newMovementReview('b-new');
    const paper: SetupPaper = { revision: 4, movement: old(20), movementHistory: Array.from({ length: 20 }, (_, i) => old(i)) };
    const sent: SetupPaper[] = [];
    const saved = await saveMovementReview(paper, current, async (p, line) => {
      sent.push(p);
      expect(line).toBe('Movement review saved.');
      return true;
    });
    expect(saved).toBe(true);
    const history = sent[0].movementHistory as MovementPaper[];
    expect(history.map((h) => h.binding)).toEqual([...Array.from({ length: 19 }, (_, i) => `b${i + 1}`), 'b20']);
    expect(sent[0].movement).toBe(current);
    const extended = { ...old(20), revision: 1 };
    const same = paperWithMovementReview(paper, extended);
    expect(same.movementHistory).toBe(paper.movementHistory);
    const first = paperWithMovementReview({ revision: 0, movement: null, movementHistory: [] }, current);
    expect(first.movementHistory).toEqual([]);
    expect(await saveMovementReview(paper, current, async () => false)).toBe(false);
  });
});

function groupOf(id: string): MovementGroup {
  return { id, priorRowIds: [], clientRowIds: [], priorDerived: '0', clientDerived: '0', difference: '0', rawDifference: '0', category: 'other', family: null, descriptions: [] };
}
