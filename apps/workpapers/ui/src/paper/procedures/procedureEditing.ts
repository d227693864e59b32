// The procedures page's rules: where a procedure is done and how it is
// answered, the editor's draft, and the changes the page makes to the
// paper's work programme. Each change answers a new paper.

import type { StatementKindName } from '../../routing/paperRoute';
import type { EvidenceLevel, Paper, PaperProcedure, ProcedureArea } from '../records';

const ppeDestinations: readonly ProcedureArea[] = ['recon', 'debits', 'credits', 'depreciation', 'register', 'crossPaper', 'conclusion'];
const statementDestinations: readonly ProcedureArea[] = ['system', 'recon', 'credits', 'debits', 'cutOff', 'conclusion'];

/** The destinations the editor offers, in order. */
export function destinationsFor(kind: StatementKindName): readonly ProcedureArea[] {
  return kind === 'ppe' ? ppeDestinations : statementDestinations;
}

const pageLabels: Partial<Record<ProcedureArea, string>> = {
  system: 'System page',
  recon: 'Recon page',
  credits: 'Credits sample',
  debits: 'Debits sample',
  cutOff: 'Cut-off page',
  depreciation: 'Depreciation',
  register: 'Kick the tyres',
  crossPaper: 'Another working paper',
  conclusion: 'Audit grid / conclusion',
};

/** A destination's page label; on PPE papers the two samples are acquisitions and disposals. */
export function destinationLabel(destination: ProcedureArea, kind: StatementKindName): string {
  if (kind === 'ppe' && destination === 'debits') return 'Acquisitions';
  if (kind === 'ppe' && destination === 'credits') return 'Disposals';
  return pageLabels[destination] ?? destination;
}

export const answerModes: readonly { mode: EvidenceLevel; label: string }[] = [
  { mode: 'paperLevel', label: 'Once on that page' },
  { mode: 'perTransaction', label: 'On each transaction' },
  { mode: 'checkbox', label: 'Tick on that page' },
];

export function defaultAnswerMode(destination: ProcedureArea): EvidenceLevel {
  if (destination === 'credits' || destination === 'debits' || destination === 'cutOff') return 'perTransaction';
  if (destination === 'system') return 'paperLevel';
  return 'checkbox';
}

export interface ProcedureDraft {
  number: string;
  wording: string;
  source: string;
  destination: ProcedureArea;
  answerMode: EvidenceLevel;
}

const nextCustomNumber = (paper: Pick<Paper, 'procedures'>): string =>
  `C${paper.procedures.filter((p) => p.custom).length + 1}`;

export function newDraft(paper: Pick<Paper, 'procedures'>): ProcedureDraft {
  return { number: nextCustomNumber(paper), wording: '', source: '', destination: 'recon', answerMode: defaultAnswerMode('recon') };
}

export function draftOf(procedure: PaperProcedure): ProcedureDraft {
  const { number, wording, source, destination, answerMode } = procedure;
  return { number, wording, source, destination, answerMode };
}

/** A chosen destination brings its default answer mode. */
export function withDestination(draft: ProcedureDraft, destination: ProcedureArea): ProcedureDraft {
  return { ...draft, destination, answerMode: defaultAnswerMode(destination) };
}

export const emptyWordingText = 'Please write the procedure before saving.';

/** The smallest "custom-N" id not yet used on the paper. */
export function nextCustomId(paper: Pick<Paper, 'procedures'>): string {
  const used = new Set(paper.procedures.map((p) => p.id));
  let n = 1;
  while (used.has(`custom-${n}`)) n += 1;
  return `custom-${n}`;
}

export type DraftSaved = { ok: true; paper: Paper } | { ok: false; message: string };

/** Saves the editor's draft: as a new procedure (`editing` null) or over the procedure of that id. */
export function saveDraft(paper: Paper, draft: ProcedureDraft, editing: string | null): DraftSaved {
  const wording = draft.wording.trim();
  if (wording === '') return { ok: false, message: emptyWordingText };
  const typed = draft.number.trim();
  const source = draft.source.trim();
  if (editing === null) {
    const added: PaperProcedure = {
      id: nextCustomId(paper),
      number: typed === '' ? nextCustomNumber(paper) : typed,
      wording,
      source,
      destination: draft.destination,
      answerMode: draft.answerMode,
      applicable: true,
      custom: true,
      completeness: false,
      response: '',
      naReason: '',
      ticked: false,
    };
    return { ok: true, paper: { ...paper, procedures: [...paper.procedures, added] } };
  }
  return {
    ok: true,
    paper: {
      ...paper,
      procedures: paper.procedures.map((p) =>
        p.id === editing ? { ...p, number: typed, wording, source, destination: draft.destination, answerMode: draft.answerMode } : p,
      ),
    },
  };
}

const changed = (paper: Paper, id: string, change: (p: PaperProcedure) => PaperProcedure): Paper => ({
  ...paper,
  procedures: paper.procedures.map((p) => (p.id === id ? change(p) : p)),
});

/** Turns a procedure on or off; turning it on drops its reason. */
export function toggleApplicable(paper: Paper, id: string): Paper {
  return changed(paper, id, (p) => (p.applicable ? { ...p, applicable: false } : { ...p, applicable: true, naReason: '' }));
}

export function setNaReason(paper: Paper, id: string, naReason: string): Paper {
  return changed(paper, id, (p) => ({ ...p, naReason }));
}

export function deleteProcedure(paper: Paper, id: string): Paper {
  return { ...paper, procedures: paper.procedures.filter((p) => p.id !== id) };
}

export function toggleIsa240Revised(paper: Paper): Paper {
  return { ...paper, applyIsa240Revised: !paper.applyIsa240Revised };
}

/** The source as shown: with the revised standard on, every "ISA 240" not already revised reads "ISA 240 (Revised)". */
export function displayedSource(source: string, revised: boolean): string {
  if (!revised) return source;
  return source.replace(/ISA 240(?!\d)(?! \(Revised\))/g, 'ISA 240 (Revised)');
}

export const exportFailedText = 'The library could not be exported.';
