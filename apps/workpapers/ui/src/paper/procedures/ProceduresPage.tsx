// The paper's first page: its work programme. The user chooses which
// procedures apply, says why the others do not, writes, edits and deletes
// procedures, turns the revised fraud standard on and exports the list as a
// procedure library. Every change is a new paper handed to `onChange`. Given
// the panels' commands, the page also hosts the reporting framework panel
// (above the list) and the procedure library panel (below it).

import { useEffect, useRef, useState } from 'react';
import type { Engagement } from '../engagement';
import { expenseProgrammeSummary, proceduresAsLibrary, procedureStatus } from '../procedureRules';
import type { PageProps } from '../pages/pageProps';
import type { PaperProcedure } from '../records';
import { isConditional } from '../work';
import {
  answerModes,
  deleteProcedure,
  destinationLabel,
  destinationsFor,
  displayedSource,
  draftOf,
  exportFailedText,
  newDraft,
  saveDraft,
  setNaReason,
  toggleApplicable,
  toggleIsa240Revised,
  withDestination,
  type ProcedureDraft,
} from './procedureEditing';
import type { PanelHost, ProcedurePanelCalls } from './panelCalls';
import { ProcedureLibraryPanel } from './ProcedureLibraryPanel';
import { ReportingFrameworkPanel } from './ReportingFrameworkPanel';
import { displayDate } from '@ledvik/ui-shared/display';

interface Props extends PageProps {
  /** Sends the procedures in library form to be saved where the user chooses. */
  exportProcedures: (procedures: unknown) => Promise<unknown>;
  /** The reporting framework and library panels' commands and the engagement they work on; without them no panel shows. */
  panels?: {
    calls: ProcedurePanelCalls;
    engagement: Engagement;
    /** Hands over the engagement a panel saved. */
    onEngagement: (engagement: Engagement) => void;
  };
}

export const proceduresEyebrow = "Let's talk about your procedures";
export const proceduresHeading = 'These are the default procedures';
export const proceduresLede =
  'This program was written in September 2026. Tick the ones that apply. Completeness tests stay off unless you turn them on. Each row says where the work is done.';

export function isa240Notice(yearEnd: string): string {
  return `ISA 240 (Revised 2025) is effective for periods beginning on or after 15 December 2026. This paper's year-end is ${displayDate(yearEnd)}. Tick below if this engagement applies the Revised standard, including early application. Procedure wording is not rewritten.`;
}

const messageOf = (error: unknown): string => {
  const message = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
  return typeof message === 'string' && message !== '' ? message : exportFailedText;
};

export function ProceduresPage({ paper, engagement, kind, onChange, exportProcedures, panels }: Props) {
  const [editing, setEditing] = useState<{ id: string | null; draft: ProcedureDraft } | null>(null);
  const [editorProblem, setEditorProblem] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const wording = useRef<HTMLTextAreaElement>(null);
  // Counts editor openings, so each one puts the focus on the wording.
  const [openings, setOpenings] = useState(0);
  const expenses = kind.id === 'operatingExpenses';

  useEffect(() => {
    if (openings > 0) wording.current?.focus();
  }, [openings]);

  const open = (id: string | null, draft: ProcedureDraft) => {
    setEditing({ id, draft });
    setEditorProblem(null);
    setOpenings((n) => n + 1);
  };
  const setDraft = (draft: ProcedureDraft) => setEditing((was) => (was ? { ...was, draft } : was));
  const save = () => {
    if (!editing) return;
    const saved = saveDraft(paper, editing.draft, editing.id);
    if (!saved.ok) {
      setEditorProblem(saved.message);
      wording.current?.focus();
      return;
    }
    setEditing(null);
    onChange(saved.paper);
  };
  const remove = (id: string) => {
    if (editing?.id === id) setEditing(null);
    onChange(deleteProcedure(paper, id));
  };
  const exportList = () => {
    setProblem(null);
    exportProcedures(proceduresAsLibrary(paper)).catch((error: unknown) => setProblem(messageOf(error)));
  };

  const host: PanelHost | null = panels
    ? {
        paper: () => paper,
        engagement: () => panels.engagement,
        onPaper: onChange,
        onEngagement: panels.onEngagement,
        onProblem: setProblem,
      }
    : null;

  const row = (p: PaperProcedure) => {
    const conditional = expenses && isConditional(p, paper);
    const status = procedureStatus(p, paper);
    return (
      <tr key={p.id} data-procedure={p.id}>
        <td>
          <input
            type="checkbox"
            aria-label={`Applicable: ${p.number}`}
            checked={conditional ? status.applies : p.applicable}
            disabled={conditional}
            onChange={() => onChange(toggleApplicable(paper, p.id))}
          />
        </td>
        <td>{p.number}</td>
        <td>
          <p>{p.wording}</p>
          {p.contentStatus === 'proposed' && <p className="wp-muted">Proposed wording — pending methodology review</p>}
          {conditional && (
            <p className="wp-muted">
              {status.applicability}. {status.completion}. Retained historical response: {p.response.trim() === '' ? 'None' : p.response}
            </p>
          )}
          {!p.applicable && !conditional && (
            <textarea
              aria-label={`Not applicable reason for ${p.number}`}
              placeholder="Why this is not applicable"
              value={p.naReason}
              onChange={(e) => onChange(setNaReason(paper, p.id, e.target.value))}
            />
          )}
        </td>
        <td>{p.source.trim() === '' ? '—' : displayedSource(p.source, paper.applyIsa240Revised)}</td>
        <td>{destinationLabel(p.destination, kind.id)}</td>
        <td>
          <button type="button" onClick={() => open(p.id, draftOf(p))}>
            Edit<span className="wp-assistive"> procedure {p.number}</span>
          </button>
          <button type="button" onClick={() => remove(p.id)}>
            Delete<span className="wp-assistive"> procedure {p.number}</span>
          </button>
        </td>
      </tr>
    );
  };

  return (
    <section className="wp-page" aria-label="Procedures">
      <p className="wp-eyebrow">{proceduresEyebrow}</p>
      <h2>{proceduresHeading}</h2>
      <p className="wp-lede">{proceduresLede}</p>
      <p className="wp-notice">{isa240Notice(engagement.yearEnd)}</p>
      <label className="wp-check">
        <input type="checkbox" checked={paper.applyIsa240Revised} onChange={() => onChange(toggleIsa240Revised(paper))} />
        Apply ISA 240 (Revised) on this paper
      </label>
      {paper.applyIsa240Revised && <p className="wp-hint">{kind.isa240Hint}</p>}
      {expenses && <p className="wp-summary">{expenseProgrammeSummary(paper.expenseProgram)}</p>}
      {panels && host && <ReportingFrameworkPanel calls={panels.calls} host={host} kind={kind} />}
      <div className="wp-actions">
        <button type="button" onClick={() => open(null, newDraft(paper))}>
          Add a procedure
        </button>
        <button type="button" onClick={exportList}>
          Export this list
        </button>
      </div>
      {problem !== null && (
        <p role="alert" className="wp-problem">
          {problem}
        </p>
      )}
      {editing && (
        <section className="wp-editor" aria-label="Procedure editor">
          <h3>{editing.id === null ? 'Add a procedure' : 'Edit this procedure'}</h3>
          <label>
            Number
            <input spellCheck={false} value={editing.draft.number} onChange={(e) => setDraft({ ...editing.draft, number: e.target.value })} />
          </label>
          <label>
            ISA reference
            <input spellCheck value={editing.draft.source} onChange={(e) => setDraft({ ...editing.draft, source: e.target.value })} />
          </label>
          <label>
            Procedure wording
            <textarea
              ref={wording}
              rows={3}
              spellCheck
              aria-invalid={editorProblem !== null}
              aria-describedby={editorProblem !== null ? 'wp-procedure-wording-problem' : undefined}
              value={editing.draft.wording}
              onChange={(e) => setDraft({ ...editing.draft, wording: e.target.value })}
            />
          </label>
          {editorProblem !== null && (
            <p role="alert" id="wp-procedure-wording-problem">
              {editorProblem}
            </p>
          )}
          <label>
            Where it is done
            <select
              value={editing.draft.destination}
              onChange={(e) => setDraft(withDestination(editing.draft, e.target.value as ProcedureDraft['destination']))}
            >
              {destinationsFor(kind.id).map((d) => (
                <option key={d} value={d}>
                  {destinationLabel(d, kind.id)}
                </option>
              ))}
            </select>
          </label>
          <label>
            How it is answered
            <select
              value={editing.draft.answerMode}
              onChange={(e) => setDraft({ ...editing.draft, answerMode: e.target.value as ProcedureDraft['answerMode'] })}
            >
              {answerModes.map((m) => (
                <option key={m.mode} value={m.mode}>
                  {m.label}
                </option>
              ))}
            </select>
          </label>
          <div className="wp-actions">
            <button type="button" className="primary" onClick={save}>
              Save procedure
            </button>
            <button type="button" onClick={() => setEditing(null)}>
              Cancel
            </button>
          </div>
        </section>
      )}
      <table className="wp-table" aria-label="Procedures on this paper">
        <caption>Procedures on this paper</caption>
        <thead>
          <tr>
            <th>Applicable</th>
            <th>No.</th>
            <th>Procedure</th>
            <th>Source</th>
            <th>Where it is done</th>
            <th>Actions</th>
          </tr>
        </thead>
        <tbody>{paper.procedures.map(row)}</tbody>
      </table>
      {panels && host && <ProcedureLibraryPanel calls={panels.calls} host={host} />}
    </section>
  );
}
