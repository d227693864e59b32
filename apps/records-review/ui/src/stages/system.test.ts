import { describe, expect, it } from 'vitest';
import type { JournalPoster, Paper, SystemDescription } from '../records';
import { blankClient } from '../app/texts';
import { addCustomProcedure, deriveSystemNarrative, joinWithAnd, managementReportPoint, systemNarrative } from './narrative';
import { newPaper } from './paper';
import { PaperSave, saverTexts } from './paperSaver';
import { systemContinueProblem, systemTexts } from './SystemStage';

const poster = (name: string, role: string, ownApprovedBy: string, mayPost = true): JournalPoster => ({
  name,
  role,
  mayPost,
  approvesOthers: false,
  ownApprovedBy,
});

const base = newPaper(new Date(2025, 2, 1)).system;
const system = (over: Partial<SystemDescription>): SystemDescription => ({ ...base, ...over });
const abc = system({
  posters: [poster('Anna', 'Bookkeeper', 'Ben'), poster('Ben', '', ''), poster('Cara', 'CFO', 'Ben')],
  documentedPolicy: true,
  discussedWith: 'Dee',
  discussedCapacity: 'Financial Director',
});

describe('the system description', () => {
  it.each([
    [[], ''],
    [['Anna'], 'Anna'],
    [['Anna', 'Ben'], 'Anna and Ben'],
    [['Anna', 'Ben', 'Cara'], 'Anna, Ben and Cara'],
  ])('joins %o as %o', (names, joined) => expect(joinWithAnd(names)).toBe(joined));

  it('without posters is one sentence whatever else is answered', () => {
    const none = system({ documentedPolicy: true, discussedWith: 'Dee', posters: [poster('Off', '', '', false)] });
    expect(deriveSystemNarrative(none)).toBe('No one has been added as able to process journals yet.');
    expect(managementReportPoint(none)).toBeNull();
  });

  it('for Anna, Ben and Cara reads exactly, with the point naming Ben', () => {
    expect(deriveSystemNarrative(abc)).toBe(
      'Anna (Bookkeeper), Ben and Cara (CFO) can process journals. Journals processed by Anna and Cara are approved by Ben. Journals processed by Ben are not approved by anyone before being processed. There is a documented journal authorisation policy. The system was discussed with Dee, Financial Director. Routine month end journals recur for Inventory adjustments, Interest paid and received, Depreciation and Wages and salaries.',
    );
    expect(managementReportPoint(abc)).toBe(
      'No authorisation has been obtained from management for journals processed by Ben. This will be raised in the management report.',
    );
  });

  it.each([
    ['a padded approver is the same approver', { posters: [poster('Anna', '', 'Ben'), poster('Cara', '', '  Ben ')] }, 'Journals processed by Anna and Cara are approved by Ben.'],
    ['a blank capacity', { discussedWith: ' Dee ', discussedCapacity: '  ' }, 'The system was discussed with Dee. Routine'],
    ['no documented policy', { documentedPolicy: false }, 'There is no documented journal authorisation policy.'],
    ['an empty routine type', { routineTypes: ['Depreciation', ''] }, 'Routine month end journals recur for Depreciation and .'],
  ])('%s', (_name, over, part) => {
    expect(deriveSystemNarrative(system({ posters: [poster('Anna', '', '')], ...over }))).toContain(part);
  });

  it('leaves out a discussion with a blank "Discussed with" and routines when there are none', () => {
    const text = deriveSystemNarrative(system({ posters: [poster('Anna', '', '')], discussedWith: ' ', discussedCapacity: 'CFO', routineTypes: [] }));
    expect(text).not.toContain('discussed');
    expect(text).not.toContain('Routine');
  });

  it('prints the override unless it is blank', () => {
    expect(systemNarrative({ ...abc, narrativeOverride: '   ' })).toBe(deriveSystemNarrative(abc));
    expect(systemNarrative({ ...abc, narrativeOverride: ' Our words ' })).toBe(' Our words ');
    expect(systemNarrative({ ...abc, narrativeOverride: '' })).toBe(deriveSystemNarrative(abc));
  });
});

describe('procedures', () => {
  it('number a custom procedure from the count, skipping a used id', () => {
    const nine = addCustomProcedure(addCustomProcedure(newPaper(new Date()), { wording: 'a', scope: 'paperLevel' }), { wording: 'b', scope: 'paperLevel' });
    expect(nine.procedures).toHaveLength(9);
    const tenth = addCustomProcedure(nine, { wording: '  Check the approvals  ', scope: 'perDocument', hint: ' h ' });
    expect(tenth.procedures.at(-1)).toEqual({
      id: 'custom-10',
      wording: 'Check the approvals',
      source: '',
      scope: 'perDocument',
      response: '',
      custom: true,
      hint: 'h',
    });
    const used = { ...nine, procedures: [...nine.procedures.slice(0, 8), { ...nine.procedures[8]!, id: 'custom-10' }] };
    expect(addCustomProcedure(used, { wording: 'c', scope: 'paperLevel' }).procedures.at(-1)?.id).toBe('custom-11');
  });
});

describe('the System stage', () => {
  const paper = newPaper(new Date());
  it.each([
    ['requested, saved', 'requested', true, true, systemTexts.continueListing],
    ['not available', 'notAvailable', false, true, systemTexts.continueListing],
    ['obtained, unsaved in the shell', 'obtained', true, false, systemTexts.continueSave],
    ['obtained, unsaved in a browser', 'obtained', false, false, null],
    ['obtained, saved', 'obtained', true, true, null],
  ] as const)('Continue %s', (_name, listingStatus, insideShell, onDisk, problem) => {
    expect(systemContinueProblem({ ...paper, system: { ...paper.system, listingStatus } }, insideShell, onDisk)).toBe(problem);
  });
});

describe('the paper saver', () => {
  function saver(paper: Paper) {
    const seen = { problem: 'untouched' as string | null, line: null as string | null, saving: [] as boolean[], saved: [] as Paper[] };
    const s = new PaperSave(paper, { setProblem: (p) => (seen.problem = p), setSavedLine: (l) => (seen.line = l), setSaving: (b) => seen.saving.push(b) });
    return { s, seen };
  }
  const paper = newPaper(new Date());

  it('saves the newest paper with the trimmed client and says whether newer edits wait', async () => {
    const sent: [string, string, Paper][] = [];
    let answer!: (p: Paper) => void;
    const { s, seen } = saver(paper);
    const done = s.save((c, y, p) => (sent.push([c, y, p]), new Promise((ok) => (answer = ok))), { ...blankClient, clientName: ' Acme ', yearEnd: '2025-02-28' }, (p) => seen.saved.push(p));
    await s.save(async () => paper, blankClient, () => {}); // ignored while the first runs
    const newer = { ...paper, reference: 'newer' };
    s.paper = newer;
    answer({ ...paper, revision: 7 });
    await done;
    expect(sent.map(([c, y]) => [c, y])).toEqual([['Acme', '2025-02-28']]);
    expect(seen.saved).toEqual([{ ...newer, revision: 7 }]);
    expect(seen.line).toBe(saverTexts.newerEdits);
    expect(seen.saving).toEqual([true, false]);
  });

  it('shows a failure, and nothing once the screen is left', async () => {
    const failing = saver(paper);
    await failing.s.save(() => Promise.reject({ code: 'PAPER_REVISION_CONFLICT', message: 'Someone else saved.' }), blankClient, () => {});
    expect(failing.seen.problem).toBe('Someone else saved.');
    const left = saver(paper);
    const done = left.s.save(() => Promise.reject(new Error('x')), blankClient, () => {});
    left.s.leave();
    await done;
    expect(left.seen.problem).toBeNull();
    const ok = saver(paper);
    await ok.s.save(async (_c, _y, p) => p, blankClient, () => {});
    expect(ok.seen.line).toBe(saverTexts.saved);
  });
});
