import { describe, expect, it } from 'vitest';
import type { ProcedurePaper, ProcedureResponse } from '../sections/records';
import {
  addAdditionalProcedure,
  confirmAdditionalProcedure,
  confirmConclusion,
  confirmProcedureResponse,
  confirmResponse,
  conclusionFill,
  editAdditionalProcedure,
  editConclusion,
  editProcedureResponse,
  knownSignOff,
  newProcedurePaper,
  OPENING_PROCEDURES,
  procedurePaperStatus,
  procedureSummaryText,
  sameProcedurePaper,
  signOffFill,
  type ProcedureFindings,
} from './procedures';

const clean: ProcedureFindings = { arithmeticIssues: [], unmatchedCount: 0, auditedRoute: true };
const unaudited: ProcedureFindings = { arithmeticIssues: [], unmatchedCount: 0, auditedRoute: false };
const KEY = '["result",1]';

const reviewed = {
  preparer: 'P. Preparer',
  preparedOn: '2025-03-01',
  reviewer: 'R. Reviewer',
  reviewedOn: '2025-03-02',
  reviewExtent: 'Full',
};
const performed = { applicability: 'applicable', status: 'performed', evidenceRefs: ['WP 1'], ...reviewed };

/** A paper whose every catalogued response is performed and confirmed for the key. */
function confirmedPaper(key = KEY): ProcedurePaper {
  let paper = newProcedurePaper('continuing', 'audited');
  for (const id of Object.keys(paper.responses)) {
    paper = editProcedureResponse(paper, id, performed);
    paper = confirmProcedureResponse(paper, id, key);
  }
  return paper;
}

describe('catalogue and new paper', () => {
  it('holds 26 procedures and the summary, in order', () => {
    expect(OPENING_PROCEDURES.map((p) => p.id)).toEqual([...Array(27)].map((_, i) => `M${String(i + 1).padStart(2, '0')}`));
    expect(OPENING_PROCEDURES.filter((p) => p.kind === 'summary').map((p) => p.id)).toEqual(['M27']);
  });

  it('a continuing engagement with an unaudited prior period starts with its applicability', () => {
    const paper = newProcedurePaper('continuing', 'unaudited');
    const by = (value: string) => Object.values(paper.responses).filter((r) => r.applicability === value).map((r) => r.id);
    expect(by('notApplicable')).toEqual(['M03', 'M13']);
    expect(by('applicable')).toEqual(['M01', 'M02', 'M05', 'M20', 'M21']);
    expect(by('undetermined')).toHaveLength(19);
    const empty = newProcedurePaper('', '');
    expect([empty.responses.M03.applicability, empty.responses.M13.applicability]).toEqual(['undetermined', 'undetermined']);
    expect(empty.responses.M27).toBeUndefined();
  });

  it('a new unaudited paper has the exact summary', () => {
    expect(procedureSummaryText(newProcedurePaper('continuing', 'unaudited'), KEY, unaudited)).toBe(
      'Draft opening-balance review: 0/26 proposed procedures confirmed for this result. Open findings: 1 (1 × Unaudited prior period). The full list is under Journals and results. Auditor conclusion and follow-up remain required.',
    );
  });
});

describe('additional procedures', () => {
  it('numbers X01 to X09, then X10; after X99, X100', () => {
    let paper = newProcedurePaper('continuing', 'audited');
    for (let i = 0; i < 10; i += 1) paper = addAdditionalProcedure(paper, ` Step ${i} `);
    expect(paper.additional.map((a) => a.response.id).slice(-2)).toEqual(['X09', 'X10']);
    expect(paper.additional[0]).toMatchObject({ action: 'Step 0', response: { applicability: 'applicable', status: 'notStarted' } });
    const at99 = { ...paper, additional: [{ ...paper.additional[0], response: { ...paper.additional[0].response, id: 'X99' } }] };
    expect(addAdditionalProcedure(at99, 'More').additional[1].response.id).toBe('X100');
    expect(() => addAdditionalProcedure(paper, '  ')).toThrow('PROCEDURE_ACTION_REQUIRED');
    expect(() => editAdditionalProcedure(paper, 'X77', 'x')).toThrow('PROCEDURE_ID_INVALID');
    expect(() => editAdditionalProcedure(paper, 'X01', ' ')).toThrow('PROCEDURE_ACTION_REQUIRED');
  });

  it('an additional procedure is required and confirmed with its action', () => {
    let paper = addAdditionalProcedure(confirmedPaper(), 'Count cash');
    expect(procedurePaperStatus(paper, KEY, clean)).toMatchObject({ complete: false, requiredCount: 27 });
    paper = editAdditionalProcedure(paper, 'X01', undefined, performed);
    paper = confirmAdditionalProcedure(paper, 'X01', KEY);
    expect(procedurePaperStatus(paper, KEY, clean)).toMatchObject({ complete: true, technicalStatus: 'reviewedNoExceptions' });
    const renamed = { ...paper, additional: [{ ...paper.additional[0], action: 'Count petty cash' }] };
    expect(procedurePaperStatus(renamed, KEY, clean).staleIds).toEqual(['X01']);
  });
});

describe('confirming a response', () => {
  const base = newProcedurePaper('continuing', 'audited').responses.M04;
  const response = (change: Partial<ProcedureResponse>): ProcedureResponse => ({ ...base, ...performed, ...change });
  it.each<[string, ProcedureResponse | null, string, string]>([
    ['no response', null, KEY, 'PROCEDURE_ID_INVALID'],
    ['no result key', response({}), '', 'PROCEDURE_ID_INVALID'],
    ['undetermined', response({ applicability: 'undetermined' }), KEY, 'PROCEDURE_INCOMPLETE'],
    ['not started', response({ status: 'notStarted' }), KEY, 'PROCEDURE_INCOMPLETE'],
    ['applicable but not applicable', response({ status: 'notApplicable', applicabilityReason: 'Why' }), KEY, 'PROCEDURE_APPLICABILITY_CONFLICT'],
    ['not applicable without reason', response({ status: 'notApplicable', applicability: 'notApplicable', applicabilityReason: ' ' }), KEY, 'PROCEDURE_NA_REASON_REQUIRED'],
    ['blank evidence lines', response({ evidenceRefs: [' ', ''] }), KEY, 'PROCEDURE_EVIDENCE_REQUIRED'],
    ['an exception without a note', response({ status: 'exception', note: '' }), KEY, 'PROCEDURE_EXCEPTION_NOTE_REQUIRED'],
    ['no review extent', response({ reviewExtent: ' ' }), KEY, 'PROCEDURE_REVIEW_REQUIRED'],
  ])('%s fails', (_name, r, key, code) => {
    expect(() => confirmResponse(r, key, '')).toThrow(code);
  });

  it('a not-applicable response with a rationale and no evidence confirms', () => {
    const r = confirmResponse(response({ status: 'notApplicable', applicability: 'notApplicable', applicabilityReason: 'No inventory', evidenceRefs: [] }), KEY, '');
    expect(r.confirmationKey).toMatch(/^\["opening-balance-method-proposed-v1","\[\\"result\\",1\]","",\{"id":"M04","applicability":"notApplicable"/);
  });

  it('refuses M27 and unknown ids', () => {
    const paper = newProcedurePaper('continuing', 'audited');
    expect(() => editProcedureResponse(paper, 'M27', {})).toThrow('PROCEDURE_ID_INVALID');
    expect(() => confirmProcedureResponse(paper, 'M27', KEY)).toThrow('PROCEDURE_ID_INVALID');
    expect(() => confirmAdditionalProcedure(paper, 'X01', KEY)).toThrow('PROCEDURE_ID_INVALID');
  });
});

describe('status and conclusion', () => {
  it("a response confirmed for another result's key is stale, and the paper a draft", () => {
    const status = procedurePaperStatus(confirmedPaper('["other"]'), KEY, clean);
    expect(status).toMatchObject({ technicalStatus: 'draft', complete: false, completeIds: [] });
    expect(status.staleIds).toHaveLength(26);
    const wrongMethod = { ...confirmedPaper(), methodVersion: 'older' };
    expect(procedurePaperStatus(wrongMethod, KEY, clean).completeIds).toEqual([]);
  });

  it('a clean paper confirms no exceptions only with evidence sufficient; with exceptions not at all', () => {
    const paper = confirmedPaper();
    const confirm = (status: 'confirmedNoExceptions' | 'confirmedWithExceptions', sufficient: boolean) =>
      confirmConclusion(paper, KEY, clean, status, 'Concluded', sufficient, 'A. Partner', '2025-03-03');
    expect(() => confirm('confirmedWithExceptions', true)).toThrow('CONCLUSION_EXCEPTION_NOT_PRESENT');
    expect(() => confirm('confirmedNoExceptions', false)).toThrow('CONCLUSION_CLEAN_BLOCKED');
    expect(() => confirmConclusion(paper, KEY, clean, 'confirmedNoExceptions', ' ', true, 'A', 'd')).toThrow('CONCLUSION_AUTHORED_FIELDS_REQUIRED');
    const done = confirm('confirmedNoExceptions', true);
    expect(procedurePaperStatus(done, KEY, clean)).toMatchObject({ conclusionCurrent: true, cleanEligible: true });
    expect(procedurePaperStatus(done, KEY, { ...clean, unmatchedCount: 1 }).conclusionCurrent).toBe(false);
    expect(procedurePaperStatus(done, '["new"]', clean).conclusionCurrent).toBe(false);
    const edited = editConclusion(done, { text: 'Changed' });
    expect(edited.conclusion).toMatchObject({ status: 'draft', confirmationKey: null, text: 'Changed' });
    expect(edited.revision).toBe(done.revision + 1);
    expect(editProcedureResponse(done, 'M01', { note: 'x' }).conclusion.status).toBe('draft');
    expect(procedureSummaryText(done, KEY, clean)).toBe(
      'Draft opening-balance review: 26/26 proposed procedures confirmed for this result. No recorded arithmetic or unmatched-account exception.',
    );
  });

  it('one exception response blocks a clean conclusion', () => {
    let paper = confirmedPaper();
    paper = editProcedureResponse(paper, 'M06', { status: 'exception', note: 'Cut-off error' });
    paper = confirmProcedureResponse(paper, 'M06', KEY);
    expect(procedurePaperStatus(paper, KEY, clean)).toMatchObject({ complete: true, cleanEligible: false, technicalStatus: 'reviewedWithExceptions' });
    expect(() => confirmConclusion(paper, KEY, clean, 'confirmedNoExceptions', 'T', true, 'A', 'D')).toThrow('CONCLUSION_CLEAN_BLOCKED');
    expect(() => confirmConclusion(newProcedurePaper('', ''), KEY, clean, 'confirmedWithExceptions', 'T', true, 'A', 'D')).toThrow('CONCLUSION_PROCEDURES_INCOMPLETE');
  });

  it.each([
    [['A: 1', 'B: 1', 'C', 'D', 'E', 'F'], 'Open findings: 6 (1 × A; 1 × B; 1 × C; 1 × D; 1 × E; and 1 other kind). '],
    [['A', 'B', 'C', 'D', 'E', 'F', 'G'], 'Open findings: 7 (1 × A; 1 × B; 1 × C; 1 × D; 1 × E; and 2 other kinds). '],
    [['Unresolved account difference g1: 5', 'Unresolved account difference g2: -5', 'Zeta'], 'Open findings: 3 (2 × Unresolved account difference; 1 × Zeta). '],
  ])('the overview of %j', (issues, overview) => {
    const text = procedureSummaryText(newProcedurePaper('', ''), KEY, { ...clean, arithmeticIssues: issues });
    expect(text).toContain(`${overview.slice(0, -2)}. The full list is under Journals and results. `);
  });

  it('compares papers by sorted text, a missing additional list as empty', () => {
    const paper = newProcedurePaper('', '');
    const { additional: _dropped, ...rest } = paper;
    expect(sameProcedurePaper(paper, rest as ProcedurePaper)).toBe(true);
    expect(sameProcedurePaper(null, undefined)).toBe(true);
    expect(sameProcedurePaper(paper, null)).toBe(false);
    expect(sameProcedurePaper(paper, { ...paper, revision: 1 })).toBe(false);
  });
});

describe('what the engagement already knows of the sign-off', () => {
  it('fills only the blank fields: the preparer and day of the work, and the reviewer last written on the paper', () => {
    const fresh = newProcedurePaper('continuing', 'audited');
    const reviewedOnce = editProcedureResponse(fresh, 'M04', { reviewer: 'R. Reviewer', reviewedOn: '2025-04-02' });
    const cases: [string, ProcedurePaper, string, ProcedureResponse, Record<string, string>][] = [
      ['a new paper: preparer and date', fresh, 'Thandi Mokoena', fresh.responses.M01, { preparer: 'Thandi Mokoena', preparedOn: '2025-04-15' }],
      [
        'a reviewer already written carries to the next',
        reviewedOnce,
        'Thandi Mokoena',
        reviewedOnce.responses.M05,
        { preparer: 'Thandi Mokoena', preparedOn: '2025-04-15', reviewer: 'R. Reviewer', reviewedOn: '2025-04-02' },
      ],
      ['what the user typed stays', fresh, 'Thandi Mokoena', { ...fresh.responses.M01, preparer: 'TM', preparedOn: '2025-04-01' }, {}],
      ['a response already answered is left as it is, an emptied field empty', fresh, 'Thandi Mokoena', { ...fresh.responses.M01, status: 'performed' }, {}],
      ['no preparer known: nothing, not even the date', fresh, '  ', fresh.responses.M01, {}],
    ];
    for (const [name, paper, preparer, response, fill] of cases) {
      expect(signOffFill(response, knownSignOff(paper, preparer, '2025-04-15')), name).toEqual(fill);
    }
  });

  it('fills "Conclusion by" and its date when blank, and a response filled this way confirms', () => {
    const fresh = newProcedurePaper('continuing', 'audited');
    const known = knownSignOff(fresh, 'Thandi Mokoena', '2025-04-15');
    expect(conclusionFill(fresh.conclusion, known)).toEqual({ actor: 'Thandi Mokoena', date: '2025-04-15' });
    expect(conclusionFill({ ...fresh.conclusion, actor: 'A. Partner', date: '2025-05-01' }, known)).toEqual({});
    expect(conclusionFill({ ...fresh.conclusion, text: 'Written first' }, known)).toEqual({});
    const answer = {
      applicability: 'applicable',
      status: 'performed',
      evidenceRefs: ['WP 1'],
      reviewer: 'R. Reviewer',
      reviewedOn: '2025-04-16',
      reviewExtent: 'Full',
    };
    expect(() => confirmProcedureResponse(editProcedureResponse(fresh, 'M01', answer), 'M01', KEY)).toThrow('PROCEDURE_REVIEW_REQUIRED');
    // The first change keeps the fill shown with it, as the screen lays it under the user's change.
    const filled = editProcedureResponse(fresh, 'M01', { ...signOffFill(fresh.responses.M01, known), ...answer });
    expect(signOffFill(filled.responses.M01, known)).toEqual({});
    expect(confirmProcedureResponse(filled, 'M01', KEY).responses.M01).toMatchObject({ preparer: 'Thandi Mokoena', preparedOn: '2025-04-15', reviewer: 'R. Reviewer' });
  });
});

describe('the summary once the conclusion carries the exceptions', () => {
  it('asks for no follow-up after "Confirmed with exceptions", and asks again once the findings change', () => {
    const findings = { ...clean, arithmeticIssues: ['Needs explanation: Inventory (-10000).'] };
    const concluded = confirmConclusion(confirmedPaper(), KEY, findings, 'confirmedWithExceptions', 'Posting error left unadjusted', false, 'TM', '2025-04-15');
    expect(procedureSummaryText(concluded, KEY, findings)).toMatch(/Auditor conclusion confirmed with documented exceptions; the open findings are carried in it\.$/);
    const changed = { ...findings, arithmeticIssues: [...findings.arithmeticIssues, 'Retained-earnings residual 10000.'] };
    expect(procedureSummaryText(concluded, KEY, changed)).toMatch(/Auditor conclusion and follow-up remain required\.$/);
    expect(procedureSummaryText(confirmedPaper(), KEY, findings)).toMatch(/Auditor conclusion and follow-up remain required\.$/);
  });
});
