// The procedure library panel's steps: the status of the library new papers
// start from, a preview before every install, roll-back, and updating the
// open paper from the installed or built-in library. Installing and rolling
// back change only papers started afterwards; the open paper changes only
// when the user applies a paper update. Every request takes the next
// generation of the panel's guard; a reply no longer current is dropped.

import { problemOf, type Problem } from '@ledvik/ui-shared/failure';
import { RequestGuard, requestRunner, type RequestRunner } from '@ledvik/ui-shared/requests';
import { applyProcedurePlan, basisForEngagement, libraryLabel, proceduresAsLibrary, type ProcedureChangeLine, type ProcedurePlan } from '../procedureRules';
import type { InstallRecord, LibraryOrigin } from '../records';
import { failureText, PanelStore, type PanelHost, type ProcedurePanelCalls } from './panelCalls';
import { displayDate } from '@ledvik/ui-shared/display';

export interface ProcedureLibraryStatus {
  current: InstallRecord;
  currentTrust: string;
  previous?: InstallRecord;
  problem?: string;
  earlierFirmDefault: boolean;
}

export interface LibraryPreview {
  record: InstallRecord;
  trust: string;
  legacy: boolean;
  procedureCount: number;
  comparedWith: InstallRecord;
  added: ProcedureChangeLine[];
  modified: ProcedureChangeLine[];
  retired: ProcedureChangeLine[];
  unchanged: number;
  alreadyInstalled: boolean;
}

export type LibrarySource = { kind: 'file'; path: string } | { kind: 'paper'; procedures: unknown; basis: unknown } | { kind: 'earlierFirmDefault' };
export type PlanLibrary = 'installed' | 'builtIn';

export const originLabels: Record<LibraryOrigin, string> = {
  builtIn: 'built into this app',
  file: 'installed from a file',
  paper: 'saved from a paper as the firm default',
  earlierFirmDefault: 'the firm default an earlier version saved',
};

export const previewFailedText = 'That library could not be read. Nothing was installed.';
export const installFailedText = 'The library could not be installed. The previously installed library is still in use.';
export const rollbackFailedText = 'The earlier library could not be restored. Nothing changed.';
export const planFailedText = 'The procedure update could not be prepared. This paper is unchanged.';
export const paperUpdatedText = "This paper's procedures were updated. Earlier answers for changed or removed procedures are kept in its history.";
export const libraryHint =
  'Installing a library changes only papers started afterwards. This paper keeps its own procedures until you choose to update it below.';

/** "New papers start from …": the status as one sentence. */
export function statusSummary(status: ProcedureLibraryStatus): string {
  const { current } = status;
  const installed = current.installedOn !== '' ? `, installed ${displayDate(current.installedOn)}` : '';
  const publisher =
    current.origin !== 'builtIn' && current.declaredPublisher !== undefined && current.declaredPublisher !== ''
      ? ` It says it was published by ${current.declaredPublisher}; Ledvik cannot verify that.`
      : '';
  const origin = originLabels[current.origin] ?? current.origin;
  return `New papers start from ${libraryLabel(current)}, ${origin} (${status.currentTrust})${installed}.${publisher}`;
}

/** The facts of a library preview, in the order shown. */
export function previewFacts(preview: LibraryPreview): [string, string][] {
  const r = preview.record;
  const facts: [string, string][] = [
    ['Trust', preview.trust],
    ['Declared publisher', r.declaredPublisher !== undefined && r.declaredPublisher !== '' ? `${r.declaredPublisher} (not verified)` : 'None declared'],
    ['Declared status', r.declaredStatus ?? 'None declared'],
    [
      'Package',
      r.packageId !== undefined && r.packageVersion !== undefined ? `${r.packageId} version ${r.packageVersion}` : 'Not stated (older library format)',
    ],
    ['Library format', String(r.schemaVersion)],
  ];
  if (r.fileName !== undefined && r.fileName !== '') facts.push(['File', r.fileName]);
  facts.push(['SHA-256', r.sha256], ['Procedures', String(preview.procedureCount)]);
  return facts;
}

export function trustSentence(preview: Pick<LibraryPreview, 'trust'>): string {
  const kind = preview.trust === 'Built into this app' ? 'app library' : 'unverified, local library';
  return `The SHA-256 identifies this exact content; it does not prove who wrote it. Ledvik does not verify signatures yet, so this is an ${kind}.`;
}

export const legacyNotice =
  'This library uses the older format, which records no framework, edition or effective dates. Every procedure in it will be used for every framework.';

/** The plan's word on the procedures the user added: none for 0 or an empty text. */
export function customKeptText(kept: number | string): string | null {
  return kept === 0 || kept === '' ? null : String(kept);
}

export interface LibraryPanelState {
  status: ProcedureLibraryStatus | null;
  preview: { preview: LibraryPreview; source: LibrarySource } | null;
  plan: { plan: ProcedurePlan; library: PlanLibrary } | null;
  confirmingRollback: boolean;
  message: string | null;
  busy: boolean;
}

export class LibraryPanel extends PanelStore<LibraryPanelState> {
  private readonly runner: RequestRunner;

  constructor(
    private readonly calls: ProcedurePanelCalls,
    private readonly host: PanelHost,
  ) {
    super({ status: null, preview: null, plan: null, confirmingRollback: false, message: null, busy: false });
    this.runner = requestRunner(new RequestGuard(), () => undefined);
  }

  /** Asks for the status; a failure leaves none shown. */
  open(): void {
    this.runner.run<ProcedureLibraryStatus>({
      call: () => this.calls.procedureLibraryStatus() as Promise<ProcedureLibraryStatus>,
      onAnswer: (status) => this.set({ status }),
      onProblem: () => this.set({ status: null }),
    });
  }

  /** The panel leaves the page: replies on their way are dropped. */
  close(): void {
    this.runner.guard.start();
  }

  private begin(): void {
    this.set({ preview: null, plan: null, confirmingRollback: false, message: null, busy: true });
    this.host.onProblem(null);
  }

  private failed(problem: Problem, fallback: string): void {
    this.set({ busy: false });
    this.host.onProblem(failureText(problem, fallback));
  }

  private previewSource(source: LibrarySource): void {
    this.begin();
    this.runner.run<LibraryPreview>({
      call: () => this.calls.previewProcedureLibrary(source) as Promise<LibraryPreview>,
      onAnswer: (preview) => this.set({ preview: { preview, source }, busy: false }),
      onProblem: (problem) => this.failed(problem, previewFailedText),
    });
  }

  /** "Install a library file…": the open dialog, then the file's preview. */
  async installFile(): Promise<void> {
    const generation = this.runner.guard.start();
    this.set({ busy: true });
    let path: string | null;
    try {
      path = await this.calls.pickJson();
    } catch (error) {
      if (!this.runner.guard.isCurrent(generation)) return;
      return this.failed(problemOf(error), previewFailedText);
    }
    if (!this.runner.guard.isCurrent(generation)) return;
    if (path === null) return this.set({ busy: false });
    this.previewSource({ kind: 'file', path });
  }

  /** "Make this the firm default": the paper's procedures and basis as a library. */
  makeFirmDefault(): void {
    const paper = this.host.paper();
    this.previewSource({ kind: 'paper', procedures: proceduresAsLibrary(paper), basis: basisForEngagement(paper, this.host.engagement()) });
  }

  reviewEarlierFirmDefault(): void {
    this.previewSource({ kind: 'earlierFirmDefault' });
  }

  install(): void {
    const open = this.state.preview;
    if (open === null || open.preview.alreadyInstalled) return;
    this.set({ busy: true });
    this.host.onProblem(null);
    this.runner.run<ProcedureLibraryStatus>({
      call: () => this.calls.installProcedureLibrary(open.source, open.preview.record.sha256) as Promise<ProcedureLibraryStatus>,
      onAnswer: (status) =>
        this.set({
          status,
          preview: null,
          busy: false,
          message: `Installed ${libraryLabel(status.current)}. New papers start from it. This paper is unchanged.`,
        }),
      onProblem: (problem) => this.failed(problem, installFailedText),
    });
  }

  askRollback(): void {
    this.runner.guard.start();
    this.set({ preview: null, plan: null, confirmingRollback: true, message: null, busy: false });
  }

  rollback(): void {
    this.set({ busy: true });
    this.host.onProblem(null);
    this.runner.run<ProcedureLibraryStatus>({
      call: () => this.calls.rollbackProcedureLibrary() as Promise<ProcedureLibraryStatus>,
      onAnswer: (status) =>
        this.set({
          status,
          confirmingRollback: false,
          busy: false,
          message: `New papers now start from ${libraryLabel(status.current)} again. Existing papers keep their own procedures.`,
        }),
      onProblem: (problem) => this.failed(problem, rollbackFailedText),
    });
  }

  /** A plan for the open paper from the installed library or the built-in one. */
  planUpdate(library: PlanLibrary): void {
    const paper = this.host.paper();
    this.begin();
    this.runner.run<ProcedurePlan>({
      call: () => this.calls.planProcedureUpdate(paper, basisForEngagement(paper, this.host.engagement()), library) as Promise<ProcedurePlan>,
      onAnswer: (plan) => this.set({ plan: { plan, library }, busy: false }),
      onProblem: (problem) => this.failed(problem, planFailedText),
    });
  }

  applyPlan(): void {
    const open = this.state.plan;
    if (open === null) return;
    this.host.onPaper(applyProcedurePlan(this.host.paper(), open.plan));
    this.host.onProblem(null);
    this.set({ plan: null, message: paperUpdatedText });
  }

  /** Closes the open preview, plan or roll-back question; a reply on its way is dropped. */
  cancel(): void {
    this.runner.guard.start();
    this.set({ preview: null, plan: null, confirmingRollback: false, busy: false });
  }
}
