// Stage six: the legend of tick marks, the firm's own marks and audit notes
// added to the paper, and the journals that carry an open query.

import { useState } from 'react';
import type { CommandClient } from '../app/clientTypes';
import type { Paper } from '../records';
import type { ClientDraft } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { addCustomProcedure } from './narrative';
import { assignTickGlyphs, hasJournals, openQueries, tickList } from './journals';
import { TickGlyph } from './TickGlyph';
import { saverTexts, usePaperSaver } from './paperSaver';

export const ticksTexts = {
  nameMark: 'Please name the tick mark before adding it.',
  meaning: 'Please say what the tick mark means before adding it.',
  note: 'Please write the note before adding it.',
  importFirst: 'Import a journal sample before opening the conclusion.',
} as const;

type Kind = 'tick' | 'note';
type FieldProblem = { field: 'mark' | 'meaning' | 'note'; text: string } | null;

/** What adding a tick mark or an audit note makes of the paper, or the field problem. */
export function addToPaper(
  paper: Paper,
  kind: Kind,
  typed: { mark: string; meaning: string; note: string },
): { paper: Paper } | { problem: NonNullable<FieldProblem> } {
  if (kind === 'tick') {
    if (typed.mark.trim() === '') return { problem: { field: 'mark', text: ticksTexts.nameMark } };
    if (typed.meaning.trim() === '') return { problem: { field: 'meaning', text: ticksTexts.meaning } };
    return { paper: addCustomProcedure(paper, { wording: typed.mark, scope: 'perDocument', hint: typed.meaning }) };
  }
  if (typed.note.trim() === '') return { problem: { field: 'note', text: ticksTexts.note } };
  return { paper: addCustomProcedure(paper, { wording: typed.note, scope: 'paperLevel', response: typed.note }) };
}

interface Props {
  api: CommandClient;
  client: ClientDraft;
  paper: Paper;
  onPaper: (paper: Paper) => void;
  onSaved: (paper: Paper) => void;
  onContinue: () => void;
}

export function TicksStage({ api, client, paper, onPaper, onSaved, onContinue }: Props) {
  const saver = usePaperSaver(api.savePaper, client, paper, onSaved);
  const [kind, setKind] = useState<Kind>('tick');
  const [mark, setMark] = useState('');
  const [meaning, setMeaning] = useState('');
  const [note, setNote] = useState('');
  const [fieldProblem, setFieldProblem] = useState<FieldProblem>(null);
  const ticks = tickList(paper);
  const glyphs = assignTickGlyphs(paper);
  const notes = paper.procedures.filter((p) => p.custom && p.scope === 'paperLevel');
  const queries = openQueries(paper);
  const remove = (id: string) => {
    saver.setProblem(null);
    setFieldProblem(null);
    onPaper({ ...paper, procedures: paper.procedures.filter((p) => p.id !== id) });
  };
  const add = () => {
    const result = addToPaper(paper, kind, { mark, meaning, note });
    if ('problem' in result) {
      setFieldProblem(result.problem);
      return;
    }
    setFieldProblem(null);
    saver.setProblem(null);
    saver.setSavedLine(null);
    onPaper(result.paper);
    if (kind === 'tick') {
      setMark('');
      setMeaning('');
    } else setNote('');
  };
  const own = (field: 'mark' | 'meaning' | 'note') =>
    fieldProblem?.field === field ? (
      <p className="rr-field-problem" id={`rr-add-${field}-problem`} role="alert">
        {fieldProblem.text}
      </p>
    ) : null;

  return (
    <section className="screen rr-stage" aria-labelledby="rr-ticks-heading">
      <p className="eyebrow">Stage six</p>
      <h1 id="rr-ticks-heading">Ticks</h1>
      <p>
        These marks are used on each journal. The wording is the meaning. The drawing is only a reminder. You can add a tick mark
        for each journal, or an audit note written once. Both appear on the procedures working paper.
      </p>
      <ul className="rr-legend" aria-label="Tick marks">
        {ticks.map((t) => (
          <li key={t.key}>
            <span className="rr-legend-mark">
              <TickGlyph name={glyphs.get(t.key) ?? 'agreed'} /> <strong>{t.label}</strong>
              {t.key.startsWith('custom-') && (
                <>
                  {' '}
                  <button type="button" className="rr-link" aria-label={`Remove the tick mark ${t.label}`} onClick={() => remove(t.key)}>
                    remove
                  </button>
                </>
              )}
            </span>
            <span className="rr-hint">{t.hint}</span>
          </li>
        ))}
      </ul>
      <fieldset className="rr-group">
        <legend>Add to this paper</legend>
        <label className="rr-choice">
          <input type="radio" name="rr-add-kind" checked={kind === 'tick'} onChange={() => setKind('tick')} />
          Tick mark
        </label>
        <label className="rr-choice">
          <input type="radio" name="rr-add-kind" checked={kind === 'note'} onChange={() => setKind('note')} />
          Audit note
        </label>
        {kind === 'tick' ? (
          <div className="rr-pair">
            <div className="rr-field">
              <label htmlFor="rr-add-mark">Mark</label>
              <input id="rr-add-mark" value={mark} aria-invalid={fieldProblem?.field === 'mark'} onChange={(e) => setMark(e.target.value)} />
              {own('mark')}
            </div>
            <div className="rr-field rr-grow">
              <label htmlFor="rr-add-meaning">What it means</label>
              <input
                id="rr-add-meaning"
                value={meaning}
                aria-invalid={fieldProblem?.field === 'meaning'}
                onChange={(e) => setMeaning(e.target.value)}
              />
              {own('meaning')}
            </div>
          </div>
        ) : (
          <div className="rr-field rr-grow">
            <label htmlFor="rr-add-note">Note</label>
            <textarea id="rr-add-note" rows={3} value={note} aria-invalid={fieldProblem?.field === 'note'} onChange={(e) => setNote(e.target.value)} />
            {own('note')}
          </div>
        )}
        <button type="button" className="quiet" onClick={add}>
          {kind === 'tick' ? 'Add tick mark' : 'Add audit note'}
        </button>
      </fieldset>
      {notes.length > 0 && (
        <>
          <h2>Audit notes</h2>
          <ul aria-label="Audit notes">
            {notes.map((p) => (
              <li key={p.id}>
                {p.wording}{' '}
                <button
                  type="button"
                  className="rr-link"
                  aria-label={`Remove the audit note ${p.wording.slice(0, 30)}`}
                  onClick={() => remove(p.id)}
                >
                  remove
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      {hasJournals(paper.journals) ? (
        <>
          <h2>Open queries</h2>
          {queries.length > 0 ? (
            <ul aria-label="Open queries">
              {queries.map((q, i) => (
                <li key={i}>{q}</li>
              ))}
            </ul>
          ) : (
            <p>No queries have been raised on this sample.</p>
          )}
        </>
      ) : (
        <p className="message">Open queries appear after a sample is imported and ticked on the Journals stage.</p>
      )}
      {saver.problem !== null && <ProblemLine text={saver.problem} />}
      <p className="rr-saved-line" role="status">
        {saver.savedLine ?? ''}
      </p>
      {!api.available && <p className="message warning">{saverTexts.browser}</p>}
      <div className="rr-actions">
        <button type="button" className="primary" disabled={!api.available || saver.saving} onClick={() => void saver.save()}>
          {saver.saving ? 'Saving' : 'Save this paper'}
        </button>
        <button
          type="button"
          className="quiet"
          onClick={() => {
            if (!hasJournals(paper.journals)) {
              saver.setProblem(ticksTexts.importFirst);
              return;
            }
            saver.setProblem(null);
            onContinue();
          }}
        >
          Continue
        </button>
      </div>
    </section>
  );
}
