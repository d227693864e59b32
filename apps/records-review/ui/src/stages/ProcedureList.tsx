// The paper's audit procedures with their responses, and the panel that adds
// the firm's own; restricted to some procedures (the Conclusion stage's use)
// it shows those alone, without the panel.

import { useState } from 'react';
import type { Paper, Procedure } from '../records';
import { addCustomProcedure } from './narrative';

export const writeProcedureFirst = 'Please write the procedure before adding it.';

interface Props {
  paper: Paper;
  onPaper: (paper: Paper) => void;
  problem: string | null;
  onProblem: (text: string | null) => void;
  onlyIds?: readonly string[];
}

export function ProcedureList({ paper, onPaper, problem, onProblem, onlyIds }: Props) {
  const [wording, setWording] = useState('');
  const [scope, setScope] = useState<Procedure['scope']>('perDocument');
  const shown = onlyIds ? paper.procedures.filter((p) => onlyIds.includes(p.id)) : paper.procedures;

  const respond = (id: string, response: string) =>
    onPaper({ ...paper, procedures: paper.procedures.map((p) => (p.id === id ? { ...p, response } : p)) });
  const remove = (id: string) => onPaper({ ...paper, procedures: paper.procedures.filter((p) => p.id !== id) });
  const add = () => {
    if (wording.trim() === '') {
      onProblem(writeProcedureFirst);
      return;
    }
    onProblem(null);
    onPaper(addCustomProcedure(paper, { wording, scope }));
    setWording('');
  };

  return (
    <fieldset className="rr-procedures">
      <legend>{onlyIds ? 'Conclusion' : 'Procedures on this paper'}</legend>
      <ol className="rr-procedure-list">
        {shown.map((p) => (
          <li key={p.id} className="rr-procedure">
            <p className="rr-procedure-wording">
              {p.wording} <span className="rr-tag">{p.custom ? 'firm procedure' : p.source}</span>
              {p.custom && (
                <>
                  {' '}
                  <button
                    type="button"
                    className="rr-link"
                    aria-label={`Remove the procedure ${p.wording.slice(0, 30)}`}
                    onClick={() => remove(p.id)}
                  >
                    remove
                  </button>
                </>
              )}
            </p>
            {p.hint.trim() !== '' && <p className="rr-hint">{p.hint}</p>}
            {p.scope === 'paperLevel' ? (
              <textarea
                rows={2}
                value={p.response}
                placeholder="Record what was done and what was found."
                aria-label={`Response to: ${p.wording.slice(0, 40)}`}
                onChange={(event) => respond(p.id, event.target.value)}
              />
            ) : (
              <p className="rr-hint">Answered with ticks on each journal.</p>
            )}
          </li>
        ))}
      </ol>
      {!onlyIds && (
        <div className="rr-add-panel">
          <div className="rr-field rr-grow">
            <label htmlFor="rr-new-procedure">New procedure wording</label>
            <input
              id="rr-new-procedure"
              value={wording}
              placeholder="Write an additional procedure"
              aria-invalid={problem === writeProcedureFirst}
              aria-describedby={problem === writeProcedureFirst ? 'rr-new-procedure-problem' : undefined}
              onChange={(event) => setWording(event.target.value)}
            />
            {problem === writeProcedureFirst && (
              <p className="rr-field-problem" id="rr-new-procedure-problem" role="alert">
                {problem}
              </p>
            )}
          </div>
          <div className="rr-field">
            <label htmlFor="rr-new-procedure-scope">New procedure scope</label>
            <select id="rr-new-procedure-scope" value={scope} onChange={(event) => setScope(event.target.value as Procedure['scope'])}>
              <option value="perDocument">Per document</option>
              <option value="paperLevel">Once for the paper</option>
            </select>
          </div>
          <button type="button" className="quiet" onClick={add}>
            Add procedure
          </button>
        </div>
      )}
    </fieldset>
  );
}
