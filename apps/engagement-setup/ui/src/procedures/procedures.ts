// The opening-balance procedure paper's rules: the built-in catalogue, the
// applicability a new paper starts with, the change operations and their
// error codes, the confirmation keys that tie each confirmed response and
// the conclusion to the current result, the paper's status and its summary.
//
// The result key and the findings come from the rest of the setup paper
// (the opening-balance results); every operation here takes them as
// arguments. Each operation returns a new paper or throws its error code,
// leaving its input unchanged.

import { countOf } from '@ledvik/ui-shared/display';
import type { AdditionalProcedure, ProcedureConclusion, ProcedurePaper, ProcedureResponse } from '../sections/records';

export const PROCEDURE_METHOD = 'opening-balance-method-proposed-v1';
export const PROCEDURE_APPROVAL_STATE = 'pending-ostrel-methodology-approval';

export type ProcedureRule = 'all' | 'comparatives' | 'initial' | 'auditedSource' | 'conditional';
export type Applicability = 'applicable' | 'notApplicable' | 'undetermined';

export interface CatalogueProcedure {
  id: string;
  title: string;
  action: string;
  source: string;
  rule: ProcedureRule;
  evidence: string;
  systemLink: string | null;
  kind: 'procedure' | 'summary';
}

const row = (
  id: string,
  title: string,
  action: string,
  source: string,
  rule: ProcedureRule,
  evidence: string,
  systemLink: string | null,
  kind: 'procedure' | 'summary' = 'procedure',
): CatalogueProcedure => ({ id, title, action, source, rule, evidence, systemLink, kind });

/** The opening-balance procedures, in catalogue order: M01 to M26 take a response, M27 is the computed summary. */
export const OPENING_PROCEDURES: readonly CatalogueProcedure[] = Object.freeze([
  row('M01', 'Confirm route and periods', 'Identify audit status, firm continuity, opening period and comparative basis.', 'ISA 510.1–4; scope design', 'all', 'Scope, predecessor relationship and access', 'setup'),
  row('M02', 'Identify source authority', 'Link signed statements, reports, versions and the schedule coverage used for opening amounts.', 'ISA 510.5; FIRM-WP-01 schedule', 'all', 'Source references, status and completeness assessment', 'source'),
  row('M03', 'Review both RE bridges', 'Confirm each closing basis, three retained-earnings checks and separate other reserves.', 'ISA 510.6(a); FIRM-WP-01', 'auditedSource', 'Bridge selections, evidence and differences', 'bridge'),
  row('M04', 'Trace other opening balances', 'Trace relevant balance and disclosure groups to statements or supported restatement evidence.', 'ISA 510.6(a); ISA 710.7(a)', 'conditional', 'AFS page links and distinct non-RE differences', 'raw'),
  row('M05', 'Review comparative presentation', 'Compare relevant draft amounts and disclosures, and link any restatement and representation work.', 'ISA 710.7–9; FIRM-WP-01', 'comparatives', 'Draft version, result and representation file', 'bridge'),
  row('M06', 'Follow suspected misstatements', 'Record additional work and current-period effects for each suspected prior matter.', 'ISA 510.7; ISA 710.8', 'conditional', 'Assertions, periods and findings', 'movement'),
  row('M07', 'Record discussions', 'Link management or governance discussions and responses for relevant matters.', 'ISA 510.7; ISA 230.10', 'conditional', 'Who, when, matter and correspondence', null),
  row('M08', 'Assess prior amendments', "Link the auditor's assessment of any need to amend prior statements.", 'FIRM-WP-01 conditional item', 'conditional', 'Decision, rationale and reviewer', null),
  row('M09', 'Evaluate proposed remediation', "Record management's proposal, timing and auditor evaluation without treating a proposal as resolution.", 'FIRM-WP-01 conditional item', 'conditional', 'Proposal and disposition', 'movement'),
  row('M10', 'Link amended statement versions', 'Link old and amended versions and recheck comparatives and follow-up.', 'ISA 710.8; FIRM-WP-01', 'conditional', 'Version, reliance and report-file references', 'history'),
  row('M11', 'Review impracticable reclassification', 'When applicable, record the operative framework, reason and related disclosure review.', 'FIRM-WP-01 framework item', 'conditional', 'Framework paragraph and draft note', null),
  row('M12', 'Review policy consistency', 'Link opening-policy and policy-change work and its accounting and disclosure conclusion.', 'ISA 510.6(b),8; ISA 710.7(b)', 'conditional', 'Change schedule and policy review', null),
  row('M13', 'Plan initial engagement evidence', 'Record predecessor access where relevant, risk-based work and alternatives when access is limited.', 'ISA 510.6(c); A3–A5', 'initial', 'Access, independence considerations and findings', 'setup'),
  row('M14', 'Link current asset and liability work', 'Link selected current-period tests to opening assertions and record remaining gaps.', 'ISA 510.A6', 'conditional', 'Receipt, payment and test references', null),
  row('M15', 'Review opening inventory evidence', 'Link count, roll-back, valuation or cutoff work as relevant and state limitations.', 'ISA 510.A6', 'conditional', 'Inventory file and outcome', null),
  row('M16', 'Review non-current support', 'Link underlying records or confirmations for relevant PPE, investments and debt.', 'ISA 510.A7', 'conditional', 'Supporting file and findings', null),
  row(
    'M17',
    'Review opening disclosures',
    'Review relevant commitments, contingencies and other non-TB disclosures. Open the Disclosure Checklist WP for this client. The answers, the findings list and the ISA 450 sheet are the evidence. A not-complied disclosure is a misstatement.',
    'ISA 510.1,5; ISA 450',
    'conditional',
    'Disclosure Checklist WP (disclosure-checklist-paper.json) and the findings export for the issues list',
    null,
  ),
  row('M18', 'Assess prior report matters', 'Link prior report modifications or other matters and their current relevance.', 'ISA 510.9,13; ISA 710.10–19', 'conditional', 'Prior report, resolution and report-file reference', null),
  row('M19', 'Separate limitation and misstatement judgments', 'Record auditor judgment and reporting follow-up for evidence, policy or uncorrected matters.', 'ISA 510.10–12', 'conditional', 'Judgment and assessment file', 'bridge'),
  row('M20', 'Assess evidence reliability', 'Record source suitability and investigate conflicts or limits before relying on calculations.', 'ISA 500.6–11', 'all', 'Accuracy, completeness and conflict work', 'source'),
  row('M21', 'Document review trail', 'Link tested items, judgments, discussions and preparer/reviewer extent to a saved revision.', 'ISA 230.7–11,14–16', 'all', 'Frozen revision and review extent', 'history'),
  row('M22', 'Link subsequent events work', "Record any relevant event and link the engagement's subsequent-events review.", 'FIRM-PROC-01 checklist', 'conditional', 'Event or reasoned no-issue and file reference', null),
  row('M23', 'Link going-concern assessment', 'Record indicators and link the engagement assessment and follow-up.', 'FIRM-PROC-01 checklist', 'conditional', 'Assessment file and response', null),
  row('M24', 'Escalate possible non-compliance', 'Flag a suspected matter to the responsible auditor and link their assessment or action.', 'FIRM-PROC-01 checklist', 'conditional', 'Responsible-auditor and engagement-file reference', null),
  row('M25', 'Escalate possible reportable irregularity', 'Refer a potential matter and record reporting-file follow-up without an automatic legal decision.', 'FIRM-PROC-01 checklist', 'conditional', 'Reviewer, reference and status', null),
  row('M26', 'Link sampling or detail tests', 'Where those tests support opening evidence, link population and untested-item evaluation.', 'FIRM-PROC-01 checklist', 'conditional', 'Population/testing file or reasoned N/A', null),
  row('M27', 'Summarise linked findings once', 'Present M02–M10 findings and exception dispositions once in the authored conclusion.', 'FIRM-WP-01 result links', 'all', 'Linked findings and conclusion', 'history', 'summary'),
]);

const CATALOGUED_IDS = OPENING_PROCEDURES.filter((p) => p.kind === 'procedure').map((p) => p.id);
const SUMMARY_ID = 'M27';

/** An additional procedure shown and exported as a catalogue row of its own. */
export function additionalCatalogueRow(entry: AdditionalProcedure): CatalogueProcedure {
  return row(entry.response.id, 'Engagement-specific procedure', entry.action, 'Auditor-added for this engagement', 'all', 'Auditor-defined evidence', null);
}

/** The findings behind the conclusion, in member order. */
export interface ProcedureFindings {
  arithmeticIssues: string[];
  unmatchedCount: number;
  auditedRoute: boolean;
}

export interface ProcedurePaperStatus {
  completeIds: string[];
  staleIds: string[];
  technicalStatus: 'draft' | 'reviewedWithExceptions' | 'reviewedNoExceptions';
  cleanEligible: boolean;
  conclusionCurrent: boolean;
  complete: boolean;
  requiredCount: number;
}

export type ResponseChange = Partial<Omit<ProcedureResponse, 'id' | 'confirmationKey'>>;
export type ConclusionChange = Partial<Omit<ProcedureConclusion, 'confirmationKey'>>;

const blank = (text: string | null | undefined) => (text ?? '').trim() === '';

// ---- New paper ----------------------------------------------------------------------

/** The applicability a response starts with, from its rule and the engagement's route. */
export function initialApplicability(rule: ProcedureRule, engagementType: string, priorAuditStatus: string): Applicability {
  switch (rule) {
    case 'all':
    case 'comparatives':
      return 'applicable';
    case 'initial':
      return engagementType === 'initial' ? 'applicable' : engagementType === 'continuing' ? 'notApplicable' : 'undetermined';
    case 'auditedSource':
      return priorAuditStatus === 'audited' ? 'applicable' : priorAuditStatus === 'unaudited' ? 'notApplicable' : 'undetermined';
    case 'conditional':
      return 'undetermined';
  }
}

const emptyResponse = (id: string, applicability: string): ProcedureResponse => ({
  id,
  applicability,
  applicabilityReason: '',
  status: 'notStarted',
  evidenceRefs: [],
  note: '',
  preparer: '',
  preparedOn: '',
  reviewer: '',
  reviewedOn: '',
  reviewExtent: '',
  confirmationKey: null,
});

const draftConclusion = (): ProcedureConclusion => ({ status: 'draft', text: '', evidenceSufficient: false, actor: '', date: '', confirmationKey: null });

/** A new procedure paper for the engagement's route (built only when none is saved). */
export function newProcedurePaper(engagementType: string, priorAuditStatus: string): ProcedurePaper {
  const responses: Record<string, ProcedureResponse> = {};
  for (const p of OPENING_PROCEDURES) {
    if (p.kind === 'procedure') responses[p.id] = emptyResponse(p.id, initialApplicability(p.rule, engagementType, priorAuditStatus));
  }
  return { methodVersion: PROCEDURE_METHOD, approvalState: PROCEDURE_APPROVAL_STATE, revision: 0, responses, additional: [], conclusion: draftConclusion() };
}

// ---- Changes ---------------------------------------------------------------------------

/** The paper after a change: the next revision, and the conclusion back to a draft. */
function changed(paper: ProcedurePaper, change: Partial<ProcedurePaper>): ProcedurePaper {
  return { ...paper, ...change, revision: paper.revision + 1, conclusion: { ...paper.conclusion, status: 'draft', confirmationKey: null } };
}

const hasOwn = (record: object, key: string) => Object.prototype.hasOwnProperty.call(record, key);
const additionalOf = (paper: ProcedurePaper) => paper.additional ?? [];

export function editProcedureResponse(paper: ProcedurePaper, id: string, change: ResponseChange): ProcedurePaper {
  if (id === SUMMARY_ID || !hasOwn(paper.responses, id)) throw new Error('PROCEDURE_ID_INVALID');
  const response: ProcedureResponse = { ...paper.responses[id], ...change, id, confirmationKey: null };
  return changed(paper, { responses: { ...paper.responses, [id]: response } });
}

/** The identifier after the existing ones: X01, X02, ... X99, X100. */
function nextAdditionalId(additional: readonly AdditionalProcedure[]): string {
  let largest = 0;
  for (const entry of additional) {
    const rest = entry.response.id.startsWith('X') ? entry.response.id.slice(1) : '';
    const n = /^\d+$/.test(rest) ? Number(rest) : 0;
    if (n > largest) largest = n;
  }
  return `X${String(largest + 1).padStart(2, '0')}`;
}

export function addAdditionalProcedure(paper: ProcedurePaper, action: string): ProcedurePaper {
  if (blank(action)) throw new Error('PROCEDURE_ACTION_REQUIRED');
  const additional = additionalOf(paper);
  const entry: AdditionalProcedure = { action: action.trim(), response: emptyResponse(nextAdditionalId(additional), 'applicable') };
  return changed(paper, { additional: [...additional, entry] });
}

export function editAdditionalProcedure(paper: ProcedurePaper, id: string, action?: string, change?: ResponseChange): ProcedurePaper {
  const additional = additionalOf(paper);
  const index = additional.findIndex((entry) => entry.response.id === id);
  if (index < 0) throw new Error('PROCEDURE_ID_INVALID');
  if (action !== undefined && blank(action)) throw new Error('PROCEDURE_ACTION_REQUIRED');
  const old = additional[index];
  const entry: AdditionalProcedure = {
    action: action !== undefined ? action.trim() : old.action,
    response: { ...old.response, ...(change ?? {}), id, confirmationKey: null },
  };
  return changed(paper, { additional: additional.map((e, i) => (i === index ? entry : e)) });
}

// ---- Keys ---------------------------------------------------------------------------------

const responseRecord = (r: ProcedureResponse) => ({
  id: r.id,
  applicability: r.applicability,
  applicabilityReason: r.applicabilityReason,
  status: r.status,
  evidenceRefs: r.evidenceRefs,
  note: r.note,
  preparer: r.preparer,
  preparedOn: r.preparedOn,
  reviewer: r.reviewer,
  reviewedOn: r.reviewedOn,
  reviewExtent: r.reviewExtent,
});

/** The key a confirmed response carries: the method, the result, the action and every answered field. */
export function responseConfirmationKey(response: ProcedureResponse, resultKey: string, action: string): string {
  return JSON.stringify([PROCEDURE_METHOD, resultKey, action, responseRecord(response)]);
}

/** The key a confirmed conclusion carries: the result, every stored response key, the findings and the conclusion. */
export function conclusionConfirmationKey(paper: ProcedurePaper, resultKey: string, findings: ProcedureFindings, conclusion: ProcedureConclusion): string {
  const keys: unknown[] = CATALOGUED_IDS.map((id) => (hasOwn(paper.responses, id) ? (paper.responses[id].confirmationKey ?? null) : null));
  for (const entry of additionalOf(paper)) keys.push([entry.action, entry.response.confirmationKey ?? null]);
  return JSON.stringify([
    PROCEDURE_METHOD,
    resultKey,
    keys,
    { arithmeticIssues: findings.arithmeticIssues, unmatchedCount: findings.unmatchedCount, auditedRoute: findings.auditedRoute },
    conclusion.status,
    conclusion.text,
    conclusion.evidenceSufficient,
    conclusion.actor,
    conclusion.date,
  ]);
}

// ---- Confirmation ----------------------------------------------------------------------------

/** The response with its confirmation key, once every check passes; the first failing check's code otherwise. */
export function confirmResponse(response: ProcedureResponse | null | undefined, resultKey: string, action: string): ProcedureResponse {
  if (!response || resultKey === '') throw new Error('PROCEDURE_ID_INVALID');
  if (response.applicability === 'undetermined' || response.status === 'notStarted') throw new Error('PROCEDURE_INCOMPLETE');
  if (response.status === 'notApplicable' || response.applicability === 'notApplicable') {
    if (response.status !== response.applicability) throw new Error('PROCEDURE_APPLICABILITY_CONFLICT');
    if (blank(response.applicabilityReason)) throw new Error('PROCEDURE_NA_REASON_REQUIRED');
  } else if (!response.evidenceRefs.some((ref) => !blank(ref))) {
    throw new Error('PROCEDURE_EVIDENCE_REQUIRED');
  }
  if (response.status === 'exception' && blank(response.note)) throw new Error('PROCEDURE_EXCEPTION_NOTE_REQUIRED');
  if ([response.preparer, response.preparedOn, response.reviewer, response.reviewedOn, response.reviewExtent].some(blank)) {
    throw new Error('PROCEDURE_REVIEW_REQUIRED');
  }
  return { ...response, confirmationKey: responseConfirmationKey(response, resultKey, action) };
}

export function confirmProcedureResponse(paper: ProcedurePaper, id: string, resultKey: string): ProcedurePaper {
  if (id === SUMMARY_ID || !hasOwn(paper.responses, id)) throw new Error('PROCEDURE_ID_INVALID');
  const response = confirmResponse(paper.responses[id], resultKey, '');
  return changed(paper, { responses: { ...paper.responses, [id]: response } });
}

export function confirmAdditionalProcedure(paper: ProcedurePaper, id: string, resultKey: string): ProcedurePaper {
  const additional = additionalOf(paper);
  const index = additional.findIndex((entry) => entry.response.id === id);
  if (index < 0) throw new Error('PROCEDURE_ID_INVALID');
  const response = confirmResponse(additional[index].response, resultKey, additional[index].action);
  return changed(paper, { additional: additional.map((e, i) => (i === index ? { ...e, response } : e)) });
}

export function editConclusion(paper: ProcedurePaper, change: ConclusionChange): ProcedurePaper {
  return { ...paper, revision: paper.revision + 1, conclusion: { ...paper.conclusion, ...change, status: 'draft', confirmationKey: null } };
}

export function confirmConclusion(
  paper: ProcedurePaper,
  resultKey: string,
  findings: ProcedureFindings,
  status: 'confirmedNoExceptions' | 'confirmedWithExceptions',
  text: string,
  evidenceSufficient: boolean,
  actor: string,
  date: string,
): ProcedurePaper {
  const state = procedurePaperStatus(paper, resultKey, findings);
  if (!state.complete) throw new Error('CONCLUSION_PROCEDURES_INCOMPLETE');
  if (status === 'confirmedNoExceptions' && (!state.cleanEligible || !evidenceSufficient)) throw new Error('CONCLUSION_CLEAN_BLOCKED');
  if (status === 'confirmedWithExceptions' && state.cleanEligible) throw new Error('CONCLUSION_EXCEPTION_NOT_PRESENT');
  if ([text, actor, date].some(blank)) throw new Error('CONCLUSION_AUTHORED_FIELDS_REQUIRED');
  const conclusion: ProcedureConclusion = { status, text, evidenceSufficient, actor, date, confirmationKey: null };
  conclusion.confirmationKey = conclusionConfirmationKey(paper, resultKey, findings, conclusion);
  return { ...paper, revision: paper.revision + 1, conclusion };
}

// ---- Status and summary ---------------------------------------------------------------------------

/** M01 to M26, then the additional procedures, each with its response (or none) and action. */
function required(paper: ProcedurePaper): { id: string; response: ProcedureResponse | null; action: string }[] {
  const out = CATALOGUED_IDS.map((id) => ({ id, response: hasOwn(paper.responses, id) ? paper.responses[id] : null, action: '' }));
  for (const entry of additionalOf(paper)) out.push({ id: entry.response.id, response: entry.response, action: entry.action });
  return out;
}

/** What is confirmed for this result, what went stale, and whether the conclusion still holds. */
export function procedurePaperStatus(paper: ProcedurePaper, resultKey: string, findings: ProcedureFindings): ProcedurePaperStatus {
  const list = required(paper);
  const methodCurrent = paper.methodVersion === PROCEDURE_METHOD && paper.approvalState === PROCEDURE_APPROVAL_STATE;
  const completeIds = methodCurrent
    ? list.filter((e) => e.response !== null && e.response.confirmationKey === responseConfirmationKey(e.response, resultKey, e.action)).map((e) => e.id)
    : [];
  const done = new Set(completeIds);
  const staleIds = list.filter((e) => e.response?.confirmationKey && !done.has(e.id)).map((e) => e.id);
  const complete = list.every((e) => done.has(e.id));
  const exceptions =
    list.some((e) => e.response?.status === 'exception') || findings.arithmeticIssues.length > 0 || findings.unmatchedCount > 0 || !findings.auditedRoute;
  const conclusion = paper.conclusion;
  return {
    completeIds,
    staleIds,
    technicalStatus: !complete ? 'draft' : exceptions ? 'reviewedWithExceptions' : 'reviewedNoExceptions',
    cleanEligible: complete && !exceptions && findings.auditedRoute,
    conclusionCurrent:
      complete && conclusion.status !== 'draft' && conclusion.confirmationKey === conclusionConfirmationKey(paper, resultKey, findings, conclusion),
    complete,
    requiredCount: list.length,
  };
}

const UNRESOLVED_KIND = 'Unresolved account difference';

function overview(findings: string[]): string {
  const counts = new Map<string, number>();
  for (const finding of findings) {
    const colon = finding.indexOf(':');
    let kind = (colon < 0 ? finding : finding.slice(0, colon)).trim();
    if (kind.startsWith(UNRESOLVED_KIND)) kind = UNRESOLVED_KIND;
    counts.set(kind, (counts.get(kind) ?? 0) + 1);
  }
  const kinds = [...counts].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  let shown = kinds
    .slice(0, 5)
    .map(([kind, count]) => `${count} × ${kind}`)
    .join('; ');
  const rest = kinds.length - 5;
  if (rest > 0) shown += `; and ${rest} other kind${rest > 1 ? 's' : ''}`;
  return `${findings.length} (${shown}). The full list is under Journals and results`;
}

/** The computed summary shown as M27 and at the head of the conclusion. */
export function procedureSummaryText(paper: ProcedurePaper, resultKey: string, findings: ProcedureFindings): string {
  const status = procedurePaperStatus(paper, resultKey, findings);
  const open = [...findings.arithmeticIssues];
  if (findings.unmatchedCount > 0) open.push(countOf(findings.unmatchedCount, 'unmatched raw account'));
  if (!findings.auditedRoute) open.push('Unaudited prior period: manual evidence route has no audited-TB agreement');
  let text = `Draft opening-balance review: ${status.completeIds.length}/${status.requiredCount} proposed procedures confirmed for this result. `;
  if (open.length > 0) text += `Open findings: ${overview(open)}. `;
  if (status.cleanEligible) return text + 'No recorded arithmetic or unmatched-account exception.';
  // Once the auditor has concluded with the findings as documented exceptions, nothing is asked of them any more.
  if (status.conclusionCurrent && paper.conclusion.status === 'confirmedWithExceptions')
    return text + 'Auditor conclusion confirmed with documented exceptions; the open findings are carried in it.';
  return text + 'Auditor conclusion and follow-up remain required.';
}

// ---- What the engagement already knows ------------------------------------------------------

/** Who prepares and reviews, and when, as far as the engagement and this paper already say. */
export interface KnownSignOff {
  preparer: string;
  preparedOn: string;
  reviewer: string;
  reviewedOn: string;
}

/**
 * The sign-off a blank field starts with: the engagement's preparer and the
 * day of the work, and the reviewer and review date last written on this
 * paper (the latest response in catalogue order that names a reviewer).
 */
export function knownSignOff(paper: ProcedurePaper, preparer: string, today: string): KnownSignOff {
  let reviewer = '';
  let reviewedOn = '';
  for (const entry of required(paper)) {
    if (entry.response && !blank(entry.response.reviewer)) {
      reviewer = entry.response.reviewer;
      reviewedOn = entry.response.reviewedOn;
    }
  }
  return { preparer: preparer.trim(), preparedOn: preparer.trim() === '' ? '' : today, reviewer, reviewedOn };
}

/**
 * The sign-off fields a response not yet touched leaves blank that the known
 * sign-off fills; empty when there are none. The fill is kept with the
 * response's first change, so a field the user later empties stays empty.
 */
export function signOffFill(response: ProcedureResponse, known: KnownSignOff): ResponseChange {
  const fill: ResponseChange = {};
  const touched =
    response.status !== 'notStarted' ||
    response.evidenceRefs.length > 0 ||
    [response.note, response.preparer, response.preparedOn, response.reviewer, response.reviewedOn, response.reviewExtent, response.applicabilityReason].some(
      (text) => !blank(text),
    );
  if (touched) return fill;
  for (const field of ['preparer', 'preparedOn', 'reviewer', 'reviewedOn'] as const) {
    if (blank(response[field]) && !blank(known[field])) fill[field] = known[field];
  }
  return fill;
}

/** The conclusion's "Conclusion by" and date while nothing of it is written: the engagement's preparer and the day of the work. */
export function conclusionFill(conclusion: ProcedureConclusion, known: KnownSignOff): ConclusionChange {
  const fill: ConclusionChange = {};
  // Kept with the conclusion's first change, like a response's sign-off.
  if (!blank(conclusion.text) || !blank(conclusion.actor) || !blank(conclusion.date)) return fill;
  if (blank(conclusion.actor) && !blank(known.preparer)) fill.actor = known.preparer;
  if (blank(conclusion.date) && !blank(known.preparedOn)) fill.date = known.preparedOn;
  return fill;
}

// ---- Equality on screen -------------------------------------------------------------------------------

function sortedText(value: unknown): string {
  const sort = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(sort);
    if (typeof v !== 'object' || v === null) return v;
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(v).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))) out[key] = sort((v as Record<string, unknown>)[key]);
    return out;
  };
  return JSON.stringify(sort(value));
}

/** Whether two papers on screen are the same (a missing `additional` reads as empty). */
export function sameProcedurePaper(a: ProcedurePaper | null | undefined, b: ProcedurePaper | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  return sortedText({ ...a, additional: a.additional ?? [] }) === sortedText({ ...b, additional: b.additional ?? [] });
}
