// The page's rules for the work programme: how a procedure's status reads,
// applying an expense template, the programme summary, applying a procedure
// update plan for a new basis, and the basis, library and edition labels.
// Pure functions over the paper; nothing here calls the native side.

import type {
  CatalogueProcedure,
  ExpenseProcedureAddition,
  ExpenseProgram,
  InstallRecord,
  Paper,
  PaperProcedure,
  PendingAnswer,
  ProcedureBasis,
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

export interface ProcedurePlan {
  procedures: readonly PaperProcedure[];
  basis: ProcedureBasis;
  /** Identifiers whose wording changed: they start unanswered, their ticks go. */
  changed: readonly string[];
  superseded: readonly PaperProcedure[];
  reason: string;
}

/** The sample lines that carry a procedure's tick, as "Credits: <reference>", ... */
export function tickedOn(paper: Pick<Paper, 'credits' | 'debits' | 'cutoff'>, procedureId: string): string[] {
  const label = (schedule: string, lines: readonly SampleTransaction[]) =>
    lines.filter((l) => l.ticks.includes(procedureId)).map((l) => `${schedule}: ${l.reference === '' ? l.id : l.reference}`);
  return [...label('Credits', paper.credits), ...label('Debits', paper.debits), ...label('Cut-off', paper.cutoff)];
}

export function applyProcedurePlan(paper: Paper, plan: ProcedurePlan): Paper {
  const changed = new Set(plan.changed);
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

const pendingLabels: Record<PendingAnswer, string> = {
  periodStart: 'the date this financial period begins',
  smeEdition: 'which IFRS for SMEs edition applies',
  presentation: 'whether full IFRS presentation follows IAS 1 or IFRS 18',
};

/** The notice while framework-specific procedures wait for answers; none when nothing waits. */
export function pendingNotice(basis: ProcedureBasis | undefined): string | null {
  if (!basis || basis.pending.length === 0) return null;
  const items = basis.pending.map((p) => pendingLabels[p]).join(' and ');
  return `Some framework-specific procedures are not on this paper yet. Answer ${items} on the Procedures page.`;
}

export function basisLabel(basis: Pick<ProcedureBasis, 'framework' | 'smeEdition' | 'earlyAdoption'>): string {
  if (basis.framework === 'ifrs') return 'IFRS Accounting Standards';
  if (basis.smeEdition === undefined) return 'IFRS for SMEs, edition not yet confirmed';
  return `IFRS for SMEs, ${basis.smeEdition} edition${basis.earlyAdoption ? ' (applied early)' : ''}`;
}

export function libraryLabel(record: InstallRecord): string {
  return record.packageVersion !== undefined ? `${record.title} ${record.packageVersion}` : record.title;
}

export function publisherLabel(record: InstallRecord): string {
  if (record.origin === 'builtIn') return 'Built into this app';
  return record.declaredPublisher !== undefined ? `${record.declaredPublisher} (not verified)` : 'None declared';
}

export interface EditionChoice { edition: SmeEdition; earlyAdoption: boolean; label: string }

/** The editions a period beginning on `periodStart` ("YYYY-MM-DD") may use. */
export function editionChoices(periodStart: string): EditionChoice[] {
  if (periodStart >= '2027-01-01') {
    return [{ edition: '2025', earlyAdoption: false, label: '2025 edition (required for periods beginning on or after 1 January 2027)' }];
  }
  return [
    { edition: '2015', earlyAdoption: false, label: '2015 edition' },
    { edition: '2025', earlyAdoption: true, label: '2025 edition, applied early' },
  ];
}

const daysIn = (year: number, month: number): number => new Date(Date.UTC(year, month, 0)).getUTCDate();
const pad = (n: number, width: number): string => String(n).padStart(width, '0');

/**
 * The period start proposed for a year end: the day after the same date a
 * year earlier, or, for a year end on its month's last day, the first day of
 * the next month a year earlier. Null for a text that is not a date.
 */
export function proposedPeriodStart(yearEnd: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(yearEnd);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null;
  const prior = year - 1;
  if (day === daysIn(year, month)) {
    return month === 12 ? `${pad(year, 4)}-01-01` : `${pad(prior, 4)}-${pad(month + 1, 2)}-01`;
  }
  // The day after the same date a year earlier (never past that month's end).
  const next = new Date(Date.UTC(prior, month - 1, Math.min(day, daysIn(prior, month)) + 1));
  return `${pad(next.getUTCFullYear(), 4)}-${pad(next.getUTCMonth() + 1, 2)}-${pad(next.getUTCDate(), 2)}`;
}
