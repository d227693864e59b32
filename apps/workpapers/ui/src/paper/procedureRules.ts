// The page's rules for the work programme: how a procedure's status reads,
// applying an expense template, the programme summary, applying a procedure
// update plan for a new basis, and the basis, library and edition labels.
// Pure functions over the paper; nothing here calls the native side.

import { yearFirstDay } from '@ledvik/ui-shared/dates/year';
import type {
  CatalogueProcedure,
  ExpenseProcedureAddition,
  ExpenseProgram,
  InstallRecord,
  Paper,
  PaperProcedure,
  PendingAnswer,
  PresentationStandard,
  ProcedureBasis,
  ReportingFramework,
  RetiredProcedure,
  SampleTransaction,
  SmeEdition,
} from './records';

export const donationsProcedureId = 'expense-template-donations-section18a-v1';
export const unsupportedTemplateText = 'Choose a supported expense template.';
export const operatingExpensesPackage = { packageId: 'ledvik-operating-expenses-procedures', packageVersion: '2026.10.2' };

// ---- Library procedures on the paper -------------------------------------------

export function catalogueToPaperProcedure(p: CatalogueProcedure): PaperProcedure {
  const out: PaperProcedure = {
    id: p.id,
    number: p.number,
    wording: p.wording,
    source: p.source,
    destination: p.destination,
    answerMode: p.answerMode,
    applicable: p.defaultApplicable,
    custom: false,
    completeness: p.completeness,
    response: '',
    naReason: '',
    ticked: false,
  };
  if (p.applicability) out.applicability = p.applicability;
  if (p.contentStatus !== undefined) out.contentStatus = p.contentStatus;
  return out;
}

export function paperToCatalogueProcedure(p: PaperProcedure): CatalogueProcedure {
  const out: CatalogueProcedure = {
    id: p.id,
    number: p.number,
    wording: p.wording,
    source: p.source,
    destination: p.destination,
    answerMode: p.answerMode,
    defaultApplicable: p.applicable,
    completeness: p.completeness,
  };
  if (p.applicability) out.applicability = p.applicability;
  if (p.contentStatus !== undefined) out.contentStatus = p.contentStatus;
  return out;
}

// ---- Status as shown and exported -----------------------------------------------

export interface ProcedureStatus {
  applicability: string;
  completion: string;
  /** Whether the procedure counts as applicable. */
  applies: boolean;
}

export function procedureStatus(procedure: PaperProcedure, paper: Pick<Paper, 'expenseProgram'>): ProcedureStatus {
  if (procedure.id === donationsProcedureId) {
    const claim = paper.expenseProgram?.section18a;
    if (claim !== 'yes') {
      const unresolved = claim !== 'no';
      return unresolved
        ? { applicability: 'Unresolved — deduction unknown', completion: 'Unresolved', applies: false }
        : { applicability: 'No — deduction not claimed', completion: 'Not required', applies: false };
    }
  }
  if (!procedure.applicable) return { applicability: 'No', completion: 'Not applicable', applies: false };
  const completion =
    procedure.answerMode === 'perTransaction' ? 'On each transaction' : procedure.ticked ? 'Yes' : 'No';
  return { applicability: 'Yes', completion, applies: true };
}

// ---- Expense templates ------------------------------------------------------------

export interface ExpenseTemplate {
  id: string;
  version?: number;
  procedures: readonly CatalogueProcedure[];
}

export type Applied = { ok: true; paper: Paper } | { ok: false; message: string };

/**
 * Applies `templateId` of `templates` (the supported ones) to the paper,
 * adding the operating-expenses programme's procedures (`programme`) and the
 * template's that the paper does not hold yet.
 */
export function applyExpenseTemplate(
  paper: Paper,
  templateId: string,
  templates: readonly ExpenseTemplate[],
  programme: readonly CatalogueProcedure[],
): Applied {
  const template = templates.find((t) => t.id === templateId);
  if (!template) return { ok: false, message: unsupportedTemplateText };
  const known = new Set(paper.procedures.map((p) => p.id));
  const fresh = (list: readonly CatalogueProcedure[]): CatalogueProcedure[] => {
    const out: CatalogueProcedure[] = [];
    for (const p of list) {
      if (known.has(p.id)) continue;
      known.add(p.id);
      out.push(p);
    }
    return out;
  };
  const fromProgramme = fresh(programme);
  const fromTemplate = fresh(template.procedures);
  const additions: ExpenseProcedureAddition[] = [
    { ...operatingExpensesPackage, procedureIds: fromProgramme.map((p) => p.id) },
    {
      packageId: `expense-template-${template.id}`,
      packageVersion: String(template.version ?? 1),
      procedureIds: fromTemplate.map((p) => p.id),
    },
  ].filter((a) => a.procedureIds.length > 0);
  const earlier = paper.expenseProgram;
  const applied = earlier?.appliedTemplates ?? [];
  const program: ExpenseProgram = {
    version: 2,
    templateId: template.id,
    templateVersion: 1,
    appliedTemplates: applied.includes(template.id) ? [...applied] : [...applied, template.id],
    section18a: earlier?.section18a ?? 'unknown',
    section18aReason: earlier?.section18aReason ?? '',
    additions: [...(earlier?.additions ?? []), ...additions],
  };
  return {
    ok: true,
    paper: {
      ...paper,
      procedures: [...paper.procedures, ...[...fromProgramme, ...fromTemplate].map(catalogueToPaperProcedure)],
      expenseProgram: program,
    },
  };
}

export function expenseProgrammeSummary(program: ExpenseProgram | undefined): string {
  if (!program) return 'Legacy Expenses procedures retained; expanded program not yet applied.';
  const additions = program.additions ?? [];
  const sources =
    additions.length === 0
      ? 'Not recorded; no historical provenance inferred'
      : additions.map((a) => `${a.packageId} v${a.packageVersion} (${a.procedureIds.length} procedures)`).join('; ');
  return (
    `Program v${program.version}; template ${program.templateId} v${program.templateVersion}; ` +
    `applied templates: ${program.appliedTemplates.join(', ')}. Section 18A deduction: ${program.section18a}. ` +
    `${program.section18aReason} Retained procedure basis/history describes pre-addition work. ` +
    `Recorded added wording sources: ${sources}. Only recorded additions are listed; earlier unrecorded sources ` +
    'are not inferred. Inactive conditional rows retain historical responses and confirmation evidence; these do ' +
    'not indicate current completion.'
  );
}

// ---- Procedure update plans -------------------------------------------------------

/** A line of a procedure change list. */
export interface ProcedureChangeLine {
  id: string;
  number: string;
  wording: string;
  appliesTo: string;
  proposed: boolean;
}

/** The plan `plan_procedure_update` answers for a paper and a basis. */
export interface ProcedurePlan {
  reason: string;
  pending: PendingAnswer[];
  added: ProcedureChangeLine[];
  modified: ProcedureChangeLine[];
  renumbered: ProcedureChangeLine[];
  retired: ProcedureChangeLine[];
  unchanged: number;
  /** What the plan says of the procedures the user added: a count, or a text; 0 or "" when none. */
  customKept: number | string;
  procedures: PaperProcedure[];
  /** Ids whose earlier answers no longer count: they start unanswered and their ticks go. */
  staledIds: string[];
  /** The procedures leaving the paper. */
  superseded: PaperProcedure[];
  /** The paper's new basis; its history ends with this change. */
  basis: ProcedureBasis;
}

/** The sample lines that carry a procedure's tick, as "Credits: <reference>", ... */
export function tickedOn(paper: Pick<Paper, 'credits' | 'debits' | 'cutoff'>, procedureId: string): string[] {
  const label = (schedule: string, lines: readonly SampleTransaction[]) =>
    lines.filter((l) => l.ticks.includes(procedureId)).map((l) => `${schedule}: ${l.reference === '' ? l.id : l.reference}`);
  return [...label('Credits', paper.credits), ...label('Debits', paper.debits), ...label('Cut-off', paper.cutoff)];
}

/** The plan applied to the paper: the only way a plan changes a paper. */
export function applyProcedurePlan(paper: Paper, plan: Pick<ProcedurePlan, 'procedures' | 'staledIds' | 'superseded' | 'basis' | 'reason'>): Paper {
  const changed = new Set(plan.staledIds);
  const held = new Map(paper.procedures.filter((p) => !p.custom).map((p) => [p.id, p]));
  const fromPlan = plan.procedures
    .filter((p) => !p.custom)
    .map((p): PaperProcedure => {
      const mine = held.get(p.id);
      if (!mine || changed.has(p.id)) return { ...p };
      return { ...p, applicable: mine.applicable, naReason: mine.naReason, response: mine.response, ticked: mine.ticked };
    });
  const history = plan.basis.history;
  const retiredOn = history.length > 0 ? history[history.length - 1]!.on : '';
  const retired: RetiredProcedure[] = plan.superseded.map((superseded) => ({
    procedure: { ...(held.get(superseded.id) ?? superseded) },
    retiredOn,
    reason: plan.reason,
    tickedOn: tickedOn(paper, superseded.id),
  }));
  const untick = (lines: SampleTransaction[]): SampleTransaction[] =>
    lines.map((l) => (l.ticks.some((t) => changed.has(t)) ? { ...l, ticks: l.ticks.filter((t) => !changed.has(t)) } : l));
  return {
    ...paper,
    procedures: [...fromPlan, ...paper.procedures.filter((p) => p.custom)],
    retiredProcedures: [...(paper.retiredProcedures ?? []), ...retired],
    procedureBasis: plan.basis,
    credits: untick(paper.credits),
    debits: untick(paper.debits),
    cutoff: untick(paper.cutoff),
  };
}

// ---- Labels -----------------------------------------------------------------------

export const frameworkLabels: Record<ReportingFramework, string> = {
  ifrsForSmes: 'IFRS for SMEs',
  ifrs: 'IFRS Accounting Standards',
};

/** A framework's label; an unknown framework reads as it is stored. */
export function frameworkLabel(framework: string): string {
  return (frameworkLabels as Record<string, string>)[framework] ?? framework;
}

export const editionLabels: Record<SmeEdition, string> = { '2015': '2015 edition', '2025': '2025 edition' };

export const questionLabels: Record<PendingAnswer, string> = {
  periodStart: 'the date this financial period begins',
  smeEdition: 'which IFRS for SMEs edition applies',
  presentation: 'whether full IFRS presentation follows IAS 1 or IFRS 18',
};

/** The questions' labels joined with " and ". */
export function questionList(pending: readonly PendingAnswer[]): string {
  return pending.map((p) => questionLabels[p]).join(' and ');
}

/** Periods beginning on or after this date use the 2025 edition and may use IFRS 18 without applying it early. */
export const thresholdDate = '2027-01-01';
export const proposedMarker = 'Proposed wording — pending methodology review';

/** The notice while framework-specific procedures wait for answers; none when nothing waits. */
export function pendingNotice(basis: ProcedureBasis | undefined): string | null {
  if (!basis || basis.pending.length === 0) return null;
  return `Some framework-specific procedures are not on this paper yet. Answer ${questionList(basis.pending)} on the Procedures page.`;
}

/** The basis summary: "IFRS for SMEs, 2025 edition (applied early)", "IFRS Accounting Standards", ... */
export function basisLabel(basis: Pick<ProcedureBasis, 'framework' | 'smeEdition' | 'earlyAdoption'>): string {
  const framework = frameworkLabel(basis.framework);
  if (basis.framework !== 'ifrsForSmes') return framework;
  if (basis.smeEdition === undefined) return `${framework}, edition not yet confirmed`;
  return `${framework}, ${editionLabels[basis.smeEdition]}${basis.earlyAdoption ? ' (applied early)' : ''}`;
}

/** A library's name: its title, and its package version when it has one. */
export function libraryLabel(record: Pick<InstallRecord, 'title' | 'packageVersion'>): string {
  return record.packageVersion !== undefined && record.packageVersion !== '' ? `${record.title} ${record.packageVersion}` : record.title;
}

export function publisherLabel(record: InstallRecord): string {
  if (record.origin === 'builtIn') return 'Built into this app';
  return record.declaredPublisher !== undefined ? `${record.declaredPublisher} (not verified)` : 'None declared';
}

// ---- Period start, editions and the basis sent --------------------------------------

export interface EditionChoice { key: string; edition: SmeEdition; earlyAdoption: boolean; label: string }

const isoDate = /^\d{4}-\d{2}-\d{2}$/;

/** A choice's key: the edition, and "-early" when it is applied early. */
export function editionKey(choice: Pick<EditionChoice, 'edition' | 'earlyAdoption'>): string {
  return choice.earlyAdoption ? `${choice.edition}-early` : choice.edition;
}

/** The editions a period beginning on `periodStart` ("YYYY-MM-DD") may use; none for any other text. */
export function editionChoices(periodStart: string): EditionChoice[] {
  if (!isoDate.test(periodStart)) return [];
  const choice = (edition: SmeEdition, earlyAdoption: boolean, label: string): EditionChoice => ({
    key: editionKey({ edition, earlyAdoption }),
    edition,
    earlyAdoption,
    label,
  });
  if (periodStart >= thresholdDate) {
    return [choice('2025', false, '2025 edition (required for periods beginning on or after 1 January 2027)')];
  }
  return [choice('2015', false, '2015 edition'), choice('2025', true, '2025 edition, applied early')];
}

/**
 * The period start offered for a year end: the first day of the year ending
 * on it (for a year end on its month's last day, the first day of the next
 * month a year earlier). Empty for a text that is not a date.
 */
export function defaultPeriodStart(yearEnd: string): string {
  return yearFirstDay(yearEnd) ?? '';
}

/** The reporting basis a procedure plan or a firm default is asked for. */
export interface BasisRequest {
  framework: ReportingFramework | string;
  yearEnd: string;
  periodStart: string | null;
  smeEdition: SmeEdition | null;
  earlyAdoption: boolean;
  presentation?: PresentationStandard;
  presentationEarly?: boolean;
}

/**
 * The basis a paper stands on for its engagement: the paper's own basis while
 * it is for the engagement's framework, else the engagement's framework with
 * nothing yet chosen.
 */
export function basisForEngagement(
  paper: Pick<Paper, 'procedureBasis'>,
  engagement: { framework: string; yearEnd: string },
): BasisRequest {
  const basis = paper.procedureBasis;
  if (!basis || basis.framework !== engagement.framework) {
    return { framework: engagement.framework, yearEnd: engagement.yearEnd, periodStart: null, smeEdition: null, earlyAdoption: false };
  }
  const request: BasisRequest = {
    framework: basis.framework,
    yearEnd: engagement.yearEnd,
    periodStart: basis.periodStart ?? null,
    smeEdition: basis.smeEdition ?? null,
    earlyAdoption: basis.earlyAdoption,
  };
  if (basis.presentation !== undefined) {
    request.presentation = basis.presentation;
    request.presentationEarly = basis.presentationEarly ?? false;
  }
  return request;
}

/** The paper's procedures as a procedure library lists them, in order. */
export function proceduresAsLibrary(paper: Pick<Paper, 'procedures'>): CatalogueProcedure[] {
  return paper.procedures.map(paperToCatalogueProcedure);
}
