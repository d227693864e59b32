// The disclosure checklist's command layer: each screen action as its native
// command with camelCase arguments. The disclosure commands fail with their
// message text alone; it reaches the screen as {code, message}. Outside the
// desktop program every action fails with "This step needs the installed
// Ledvik app.", unless the page carries preview data in
// `__LEDVIK_DISCLOSURE_DATA__`, which a stand-alone layer answers in memory.

import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { currentBridge, invokeCommand, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { isProblem } from '@ledvik/ui-shared/failure';
import {
  applyScreenerLocally,
  type ChecklistView,
  type Compliance,
  type Framework,
  type ViewFinding,
} from '../disclosure/checklistView';
import type { ChecklistFile, DisclosureApi, DisclosureContext } from '../disclosure/disclosureApi';
import type { WorkpapersCommandTableName } from '../generated/commandTable';
import { needsInstalledApp } from './glAnalyser';

export { needsInstalledApp };

/** A failure as the screen receives it. */
export interface DisclosureFailure {
  code: string;
  message: string;
}

/** A rejection as a failure: a plain text is the command's message; a coded record keeps its own. */
export function disclosureFailure(rejection: unknown): DisclosureFailure {
  if (typeof rejection === 'string') return { code: 'COMMAND_FAILED', message: rejection };
  if (isProblem(rejection)) return { code: rejection.code, message: rejection.message };
  return { code: 'UNEXPECTED_FAILURE', message: '' };
}

// ---- Preview mode -------------------------------------------------------------------

interface PreviewData {
  mode?: string;
  error?: string;
  context?: DisclosureContext;
  view: ChecklistView;
  borrowingsHandoff?: unknown;
}

function previewData(): PreviewData | null {
  const data = (globalThis as { __LEDVIK_DISCLOSURE_DATA__?: unknown }).__LEDVIK_DISCLOSURE_DATA__;
  if (typeof data !== 'object' || data === null) return null;
  const view = (data as { view?: unknown }).view;
  return typeof view === 'object' && view !== null ? (data as PreviewData) : null;
}

export const previewTexts = {
  openFailed: 'The checklist could not be opened.',
  notApplicableNeedsReason: 'Not applicable needs a reason. Materiality, if that is the reason, is written here.',
  notCompliedFinding: 'The requirement was not complied with.',
  answeredWithFinding:
    'The checklist is answered. 1 requirement was not complied with. They are listed for the summary of misstatements.',
  answeredClean: 'Every requirement that applies is answered. Nothing on this checklist is recorded as a misstatement.',
  signedAt: '2026-10-30T12:00:00Z',
  previewMessage: 'Unverified local checklist, 1 requirement, fingerprint abcdef123456. Nothing has been installed.',
  installed: 'Unverified local checklist installed, 1 requirement. The earlier checklist can be put back.',
  rolledBack: 'The built-in checklist is in use again.',
  saved: 'Disclosure checklist.xlsx',
} as const;

const clone = <T,>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

/** The stand-alone layer of preview mode: it changes a copy of the data's view in memory and never reaches the native side. */
export function previewDisclosureApi(data: PreviewData): DisclosureApi {
  const initial = clone(data.view);
  let view = clone(data.view);
  const never = () => new Promise<never>(() => {});
  const refuse = (message: string) => Promise.reject({ code: 'PREVIEW', message } satisfies DisclosureFailure);

  function act<T>(change: () => T | Promise<T>): Promise<T> {
    if (data.mode === 'loading') return never();
    if (data.mode === 'error') return refuse(data.error || previewTexts.openFailed);
    try {
      return Promise.resolve(change());
    } catch (failure) {
      return Promise.reject(failure);
    }
  }
  const changeView = (change: (current: ChecklistView) => ChecklistView) =>
    act(() => {
      view = change(view);
      return clone(view);
    });

  const recount = (current: ChecklistView, findings: ViewFinding[]): ChecklistView => {
    const items = current.sections.flatMap((s) => s.items).filter((i) => i.countsAsAnswered && i.answer);
    const count = (c: Compliance) => items.filter((i) => i.answer!.compliance === c).length;
    return {
      ...current,
      findings,
      conclusion: {
        draft: false,
        words: findings.length > 0 ? previewTexts.answeredWithFinding : previewTexts.answeredClean,
        unanswered: 0,
        complied: count('complied'),
        notComplied: count('notComplied'),
        notApplicable: count('notApplicable'),
      },
    };
  };

  return {
    context: () => (data.mode === 'loading' ? never() : Promise.resolve(clone(data.context ?? {}))),
    open: () => act(() => clone(view)),
    adoptFramework: () =>
      changeView((current) => {
        const framework = data.context?.framework;
        const chosen: Framework = framework === 'ifrs' || framework === 'ifrsForSmes' ? framework : current.framework;
        return { ...current, framework: chosen, frameworkConflict: null };
      }),
    setBasis: (_at, basis) =>
      changeView((current) => ({
        ...current,
        periodStart: basis.periodStart === null || basis.periodStart === '' ? null : basis.periodStart,
        smeEdition: basis.smeEdition,
        presentation: basis.presentation,
        questions: [],
      })),
    setScreener: (_at, id, answer) =>
      changeView((current) => {
        const next = applyScreenerLocally(current, id, answer);
        if (!answer) return next;
        const section = next.screeners.find((s) => s.id === id)?.section;
        const items = initial.sections.find((s) => s.name === section)?.items ?? [];
        return { ...next, sections: next.sections.map((s) => (s.name === section ? { ...s, items: clone(items) } : s)) };
      }),
    setAnswer: (_at, itemId, compliance, reason, comment) =>
      act(() => {
        if (compliance === 'notApplicable' && reason.trim() === '') throw { code: 'PREVIEW', message: previewTexts.notApplicableNeedsReason };
        let found: { words: string; paragraph: string } | null = null;
        const sections = view.sections.map((s) => ({
          ...s,
          items: s.items.map((item) => {
            if (item.id !== itemId) return item;
            found = item;
            return {
              ...item,
              answer: { compliance, reason, comment, confirmed: true, carried: false, wordingHash: 'fixture' },
              changed: false,
              countsAsAnswered: true,
            };
          }),
        }));
        const others = view.findings.filter((f) => f.itemId !== itemId);
        const source = found as { words: string; paragraph: string } | null;
        const findings =
          compliance === 'notComplied'
            ? [
                ...others,
                {
                  itemId,
                  paragraph: source?.paragraph ?? '',
                  words: previewTexts.notCompliedFinding,
                  comment: comment.trim() === '' ? 'Not complied' : comment.trim(),
                  proposedCorrection: '',
                  clientCorrected: false,
                  clearedBy: '',
                },
              ]
            : others;
        view = recount({ ...view, sections }, findings);
        return clone(view);
      }),
    setNote: (_at, itemId, note) =>
      changeView((current) => ({
        ...current,
        sections: current.sections.map((s) => ({
          ...s,
          items: s.items.map((item) => (item.id === itemId ? { ...item, noteReference: note.trim() } : item)),
        })),
      })),
    setFinding: (_at, itemId, proposedCorrection, clientCorrected, clearedBy) =>
      changeView((current) => ({
        ...current,
        findings: current.findings.map((f) => (f.itemId === itemId ? { ...f, proposedCorrection, clientCorrected, clearedBy } : f)),
      })),
    setReference: (_at, indexReference) => changeView((current) => ({ ...current, indexReference })),
    setPrior: (_at, bring) =>
      changeView((current) => ({ ...current, bringPrior: bring, carriedFrom: bring ? current.carriedFrom : null })),
    sign: (_at, role, name) =>
      changeView((current) =>
        role === 'preparer'
          ? { ...current, preparerName: name, preparerSignedAt: previewTexts.signedAt }
          : { ...current, reviewerName: name, reviewerSignedAt: previewTexts.signedAt },
      ),
    previewLibrary: () => act(() => ({ message: previewTexts.previewMessage, sha256: 'a'.repeat(64), count: 1 })),
    installLibrary: () => act(() => previewTexts.installed),
    rollbackLibrary: () => act(() => previewTexts.rolledBack),
    save: () => act(() => previewTexts.saved),
    borrowingsFacts: () => act(() => clone((data.borrowingsHandoff ?? null) as never)),
  };
}

// ---- Over the shell's bridge ------------------------------------------------------------

/** The layer over the bridge the page found, or over the preview data, or refusing every action. */
export function createDisclosureApi(bridge: LedvikBridge | undefined = currentBridge()): DisclosureApi {
  if (!bridge) {
    const data = previewData();
    if (data) return previewDisclosureApi(data);
  }
  const call = async <T,>(name: WorkpapersCommandTableName, args: Record<string, unknown> = {}): Promise<T> => {
    if (!bridge) throw { code: 'RUNTIME_UNAVAILABLE', message: needsInstalledApp } satisfies DisclosureFailure;
    // The rejection is read as sent: the disclosure commands reject with their message text.
    let rejection: unknown;
    const watched: LedvikBridge = {
      invoke: (command, commandArgs) =>
        bridge.invoke(command, commandArgs).catch((reason: unknown) => {
          rejection = reason;
          throw reason;
        }),
    };
    try {
      return await invokeCommand<T>(name, args, watched);
    } catch {
      throw disclosureFailure(rejection);
    }
  };
  const file = (at: ChecklistFile) => ({ clientName: at.clientName, yearEnd: at.yearEnd });
  return {
    context: () => call('tool_context'),
    open: (at) => call('disclosure_open', file(at)),
    adoptFramework: (at) => call('disclosure_adopt_framework', file(at)),
    setBasis: (at, basis) =>
      call('disclosure_set_basis', {
        ...file(at),
        periodStart: basis.periodStart === '' ? null : basis.periodStart,
        smeEdition: basis.smeEdition,
        earlyAdoption: basis.earlyAdoption,
        presentation: basis.presentation,
        presentationEarly: basis.presentationEarly,
      }),
    setScreener: (at, id, answer) => call('disclosure_set_screener', { ...file(at), id, answer }),
    setAnswer: (at, itemId, compliance, reason, comment) =>
      call('disclosure_set_answer', { ...file(at), itemId, compliance, reason, comment }),
    setNote: (at, itemId, note) => call('disclosure_set_note', { ...file(at), itemId, note }),
    setFinding: (at, itemId, proposedCorrection, clientCorrected, clearedBy) =>
      call('disclosure_set_finding', { ...file(at), itemId, proposedCorrection, clientCorrected, clearedBy }),
    setReference: (at, indexReference) => call('disclosure_set_reference', { ...file(at), indexReference }),
    setPrior: (at, bring) => call('disclosure_set_prior', { ...file(at), bring }),
    sign: (at, role, name) => call('disclosure_sign', { ...file(at), role, name }),
    previewLibrary: (bytes) => call('disclosure_preview_library', bytesArguments('bytes', bytes)),
    installLibrary: (bytes, sha256) => call('disclosure_install_library', bytesArguments('bytes', bytes, { sha256 })),
    rollbackLibrary: () => call('disclosure_rollback_library'),
    save: (name, bytes) => call('balance_export', bytesArguments('bytes', bytes, { name })),
    borrowingsFacts: () => call('borrowings_handoff_open'),
  };
}
