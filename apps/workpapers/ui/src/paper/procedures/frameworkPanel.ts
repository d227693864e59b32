// The reporting framework panel's steps: the form that chooses the paper's
// reporting basis, the basis it sends, the preview of the plan for it and
// applying that plan. Every request takes the next generation of the panel's
// guard; a reply that is no longer current is dropped.

import { RequestGuard, requestRunner, type RequestRunner } from '@ledvik/ui-shared/requests';
import type { StatementKindTexts } from '../kinds';
import {
  applyProcedurePlan,
  basisForEngagement,
  defaultPeriodStart,
  editionChoices,
  editionKey,
  frameworkLabel,
  questionList,
  thresholdDate,
  type BasisRequest,
  type ProcedurePlan,
} from '../procedureRules';
import type { Paper, PendingAnswer, PresentationStandard, ReportingFramework } from '../records';
import { failureText, PanelStore, type PanelHost, type ProcedurePanelCalls } from './panelCalls';
import { displayDate } from '@ledvik/ui-shared/display';

export type FrameworkFormMode = 'answer' | 'change' | 'review';

export interface FrameworkFormValues {
  framework: ReportingFramework | string;
  periodStart: string;
  /** The key of the chosen edition choice ("2015", "2025-early", ...), or "". */
  edition: string;
  presentation: PresentationStandard | '';
}

export const previewRefusedText = 'The procedures for that basis could not be prepared.';
export const engagementNotSavedText = 'The engagement framework could not be saved. Nothing was changed.';
export const periodStartMissingText = 'Enter the date this financial period begins.';
export const editionMissingText = 'Choose which IFRS for SMEs edition applies.';
export const presentationMissingText = 'Choose IAS 1 or IFRS 18 presentation.';

type KindFlags = Pick<StatementKindTexts, 'asksPresentation' | 'hasSmeProcedures'>;

const pendingOf = (paper: Pick<Paper, 'procedureBasis'>): PendingAnswer[] => paper.procedureBasis?.pending ?? [];

/** The form as it opens, from the paper's basis for the engagement. */
export function initialFormValues(paper: Pick<Paper, 'procedureBasis'>, engagement: { framework: string; yearEnd: string }): FrameworkFormValues {
  const basis = basisForEngagement(paper, engagement);
  return {
    framework: basis.framework,
    periodStart: basis.periodStart ?? defaultPeriodStart(engagement.yearEnd),
    edition: basis.smeEdition === null ? '' : editionKey({ edition: basis.smeEdition, earlyAdoption: basis.earlyAdoption }),
    presentation: basis.presentation ?? '',
  };
}

/** Whether the form asks IAS 1 or IFRS 18: only full IFRS on a kind that asks it. */
export function presentationAsked(kind: KindFlags, values: Pick<FrameworkFormValues, 'framework'>): boolean {
  return kind.asksPresentation === true && values.framework === 'ifrs';
}

/** Whether the period start field is shown. */
export function periodStartShown(kind: KindFlags, values: FrameworkFormValues, pending: readonly PendingAnswer[]): boolean {
  return values.framework === 'ifrsForSmes' || pending.includes('periodStart') || presentationAsked(kind, values);
}

/** A new framework clears the edition and presentation; a new period start clears the edition. */
export function withFramework(values: FrameworkFormValues, framework: string): FrameworkFormValues {
  return { ...values, framework, edition: '', presentation: '' };
}
export function withPeriodStart(values: FrameworkFormValues, periodStart: string): FrameworkFormValues {
  return { ...values, periodStart, edition: '' };
}

export type BasisSent = { ok: true; basis: BasisRequest } | { ok: false; problem: string };

/** The form's checks, then the basis a preview asks for. */
export function basisToSend(
  kind: KindFlags,
  paper: Pick<Paper, 'procedureBasis'>,
  engagement: { yearEnd: string },
  values: FrameworkFormValues,
): BasisSent {
  const shown = periodStartShown(kind, values, pendingOf(paper));
  if (shown && values.periodStart.trim() === '') return { ok: false, problem: periodStartMissingText };
  const choice = editionChoices(values.periodStart).find((c) => c.key === values.edition);
  if (values.framework === 'ifrsForSmes' && !choice) return { ok: false, problem: editionMissingText };
  const asked = presentationAsked(kind, values);
  if (asked && values.presentation === '') return { ok: false, problem: presentationMissingText };
  const periodStart = shown ? values.periodStart : (paper.procedureBasis?.periodStart ?? null);
  const basis: BasisRequest = {
    framework: values.framework,
    yearEnd: engagement.yearEnd,
    periodStart,
    smeEdition: choice?.edition ?? null,
    earlyAdoption: choice?.earlyAdoption ?? false,
  };
  if (asked && values.presentation !== '') {
    basis.presentation = values.presentation;
    basis.presentationEarly = values.presentation === 'ifrs18' && periodStart !== null && periodStart < thresholdDate;
  }
  return { ok: true, basis };
}

/** The texts above the form: the basis the paper follows, or why it has none. */
export function basisStatement(paper: Paper, engagement: { framework: string }, kind: Pick<StatementKindTexts, 'id'>, summary: (p: Paper) => { basis: string; library: string }): string {
  const basis = paper.procedureBasis;
  if (!basis) {
    return `This paper was started before procedures followed the reporting framework. Its procedures are kept exactly as saved. The engagement's framework is ${frameworkLabel(engagement.framework)}.`;
  }
  const retained = kind.id === 'operatingExpenses' && paper.expenseProgram !== undefined;
  const { basis: basisText, library } = summary(paper);
  const period = basis.periodStart ? ` for the period beginning ${displayDate(basis.periodStart)}` : '';
  return `${retained ? 'Retained procedure basis follows' : 'Procedures on this paper follow'} ${basisText}${period}. ${retained ? 'Retained library' : 'Library'}: ${library} (${basis.libraryTrust}).`;
}

/** The notices under it: the library's problem, a framework the engagement has left, wording not yet written for SMEs. */
export function basisNotices(paper: Paper, engagement: { framework: string }, kind: KindFlags): string[] {
  const basis = paper.procedureBasis;
  const notices: string[] = [];
  if (basis?.libraryProblem) notices.push(basis.libraryProblem);
  if (basis && basis.framework !== engagement.framework) {
    notices.push(
      `The engagement's framework is ${frameworkLabel(engagement.framework)}, but this paper's procedures were chosen for ${frameworkLabel(basis.framework)}. Review them with “Change framework or edition”.`,
    );
  }
  const inForce = basis?.framework ?? engagement.framework;
  if (kind.hasSmeProcedures !== true && inForce === 'ifrsForSmes') {
    notices.push(
      "This work program's framework wording refers to IFRS Accounting Standards. It has not yet been written for IFRS for SMEs, so review that wording before relying on it.",
    );
  }
  return notices;
}

export interface FrameworkPanelState {
  /** The form the user opened; answer mode also opens on its own (see `shownMode`). */
  mode: FrameworkFormMode | null;
  values: FrameworkFormValues;
  problem: string | null;
  plan: ProcedurePlan | null;
  /** The framework the open plan was asked for. */
  planFramework: string | null;
  busy: boolean;
}

/** The form shown: the one opened, or answer mode while questions wait and no preview is open. */
export function shownMode(state: FrameworkPanelState, paper: Pick<Paper, 'procedureBasis'>): FrameworkFormMode | null {
  if (state.mode !== null) return state.mode;
  return pendingOf(paper).length > 0 && state.plan === null ? 'answer' : null;
}

export function answerHint(pending: readonly PendingAnswer[]): string {
  return `This paper needs ${questionList(pending)}. Nothing is chosen for you: the period's end date alone does not decide the edition.`;
}

export class FrameworkPanel extends PanelStore<FrameworkPanelState> {
  private readonly runner: RequestRunner;

  constructor(
    private readonly calls: ProcedurePanelCalls,
    private readonly host: PanelHost,
    private readonly kind: KindFlags,
  ) {
    super({ mode: null, values: initialFormValues(host.paper(), host.engagement()), problem: null, plan: null, planFramework: null, busy: false });
    this.runner = requestRunner(new RequestGuard(), () => undefined);
  }

  /** Opens the form ("change", or "review" for a paper without a basis) from the paper's basis. */
  open(mode: 'change' | 'review'): void {
    this.runner.guard.start();
    this.set({ mode, values: initialFormValues(this.host.paper(), this.host.engagement()), problem: null, plan: null, busy: false });
  }

  /**
   * The paper's basis or the engagement's framework moved on (a library
   * update, a saved engagement): a form the user has not opened starts again
   * from them.
   */
  follow(): void {
    if (this.state.mode !== null || this.state.plan !== null) return;
    this.set({ values: initialFormValues(this.host.paper(), this.host.engagement()), problem: null });
  }

  edit(values: FrameworkFormValues): void {
    this.set({ values });
  }

  /** Closes the form and any preview; a reply still on its way is dropped. */
  cancel(): void {
    this.runner.guard.start();
    this.set({ mode: null, problem: null, plan: null, planFramework: null, busy: false });
  }

  /** The panel leaves the page. */
  close(): void {
    this.runner.guard.start();
  }

  preview(): void {
    const paper = this.host.paper();
    const sent = basisToSend(this.kind, paper, this.host.engagement(), this.state.values);
    if (!sent.ok) return this.set({ problem: sent.problem });
    const mode = shownMode(this.state, paper);
    this.set({ mode, problem: null, busy: true });
    this.runner.run<ProcedurePlan>({
      call: () => this.calls.planProcedureUpdate(paper, sent.basis, 'installed') as Promise<ProcedurePlan>,
      onAnswer: (plan) => this.set({ plan, planFramework: String(sent.basis.framework), busy: false }),
      onProblem: (problem) => this.set({ problem: failureText(problem, previewRefusedText), busy: false }),
    });
  }

  /** Applies the open plan: the engagement's new framework first, when it changes, then the paper. */
  apply(): void {
    const plan = this.state.plan;
    const framework = this.state.planFramework;
    if (plan === null || framework === null) return;
    const engagement = this.host.engagement();
    const finish = () => {
      this.host.onPaper(applyProcedurePlan(this.host.paper(), plan));
      this.host.onProblem(null);
      this.set({ mode: null, plan: null, planFramework: null, problem: null, busy: false });
    };
    if (framework === engagement.framework) return finish();
    this.set({ busy: true });
    this.runner.run<unknown>({
      call: () => this.calls.saveEngagement({ ...engagement, framework }),
      onAnswer: (saved) => {
        this.host.onEngagement(saved as typeof engagement);
        finish();
      },
      onProblem: (problem) => {
        this.set({ busy: false });
        this.host.onProblem(failureText(problem, engagementNotSavedText));
      },
    });
  }
}

/** ", applied early" after "IFRS 18" for a period beginning before the threshold date. */
export function thresholdNote(periodStart: string): string {
  return periodStart !== '' && periodStart < thresholdDate ? ', applied early' : '';
}
