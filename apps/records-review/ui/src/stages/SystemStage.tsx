// Stage four: how the client controls its journals, the description the
// paper prints (derived, or the user's own wording), the management report
// point and the paper's procedures.

import { useState } from 'react';
import type { CommandClient } from '../app/clientTypes';
import type { JournalPoster, ListingStatus, Paper, SystemDescription } from '../records';
import type { ClientDraft } from '../app/texts';
import { ProblemLine } from '../app/ProblemLine';
import { deriveSystemNarrative, managementReportPoint, systemNarrative } from './narrative';
import { ProcedureList, writeProcedureFirst } from './ProcedureList';
import { saverTexts, usePaperSaver } from './paperSaver';

export const listingChoices: { label: string; value: ListingStatus }[] = [
  { label: 'Obtained', value: 'obtained' },
  { label: 'Requested', value: 'requested' },
  { label: 'Not available', value: 'notAvailable' },
];

export const systemTexts = {
  listingNotObtained:
    'This paper cannot be completed until the listing is obtained. The Journals stage will stay closed, and what is captured here is kept.',
  saveOnMateriality: 'Save this paper on the Materiality stage before Journals will open. System answers typed here are kept.',
  continueListing: 'Mark the journal listing as obtained before continuing to Journals.',
  continueSave: 'Save this paper on the Materiality stage before continuing to Journals.',
} as const;

/** What Continue says, or none when Journals may open. */
export function systemContinueProblem(paper: Paper, insideShell: boolean, engagementOnDisk: boolean): string | null {
  if (paper.system.listingStatus !== 'obtained') return systemTexts.continueListing;
  if (insideShell && !engagementOnDisk) return systemTexts.continueSave;
  return null;
}

const newPoster = (): JournalPoster => ({ name: '', role: '', mayPost: true, approvesOthers: false, ownApprovedBy: '' });

interface Props {
  api: CommandClient;
  client: ClientDraft;
  paper: Paper;
  onPaper: (paper: Paper) => void;
  onSaved: (paper: Paper) => void;
  engagementOnDisk?: boolean;
  onContinue: () => void;
}

export function SystemStage({ api, client, paper, onPaper, onSaved, engagementOnDisk = true, onContinue }: Props) {
  const saver = usePaperSaver(api.savePaper, client, paper, onSaved);
  const [editing, setEditing] = useState(false);
  const s = paper.system;
  const setSystem = (change: Partial<SystemDescription>) => onPaper({ ...paper, system: { ...s, ...change } });
  const setPoster = (index: number, change: Partial<JournalPoster>) =>
    setSystem({ posters: s.posters.map((p, i) => (i === index ? { ...p, ...change } : p)) });
  const point = managementReportPoint(s);

  return (
    <section className="screen rr-stage" aria-labelledby="rr-system-heading">
      <p className="eyebrow">Stage four</p>
      <h1 id="rr-system-heading">How are journals controlled?</h1>

      <fieldset className="rr-choices">
        <legend>Has the journal listing been obtained?</legend>
        {listingChoices.map((c) => (
          <label key={c.value} className="rr-choice">
            <input type="radio" name="rr-listing" checked={s.listingStatus === c.value} onChange={() => setSystem({ listingStatus: c.value })} />
            {c.label}
          </label>
        ))}
      </fieldset>
      {s.listingStatus !== 'obtained' && <p className="message warning">{systemTexts.listingNotObtained}</p>}
      {api.available && !engagementOnDisk && (
        <div className="message problem rr-problem" role="status">
          <h2>Please check</h2>
          <p>{systemTexts.saveOnMateriality}</p>
        </div>
      )}

      <fieldset className="rr-group">
        <legend>Who may post journals?</legend>
        {s.posters.length === 0 && <p className="rr-hint">No one added yet. Add each person who may post journals.</p>}
        {s.posters.map((p, i) => (
          <div className="rr-poster" key={i}>
            <input placeholder="Name" aria-label={`Name of person ${i + 1}`} value={p.name} onChange={(e) => setPoster(i, { name: e.target.value })} />
            <input placeholder="Role" aria-label={`Role of person ${i + 1}`} value={p.role} onChange={(e) => setPoster(i, { role: e.target.value })} />
            <input
              placeholder="Own journals approved by"
              aria-label={`Who approves the journals of person ${i + 1}`}
              value={p.ownApprovedBy}
              onChange={(e) => setPoster(i, { ownApprovedBy: e.target.value })}
            />
            <label className="rr-choice">
              <input type="checkbox" checked={p.approvesOthers} onChange={(e) => setPoster(i, { approvesOthers: e.target.checked })} />
              approves others
            </label>
            <button
              type="button"
              className="rr-link"
              aria-label={`Remove person ${i + 1}`}
              onClick={() => setSystem({ posters: s.posters.filter((_, j) => j !== i) })}
            >
              remove
            </button>
          </div>
        ))}
        <button type="button" className="quiet" onClick={() => setSystem({ posters: [...s.posters, newPoster()] })}>
          Add a person
        </button>
      </fieldset>

      <div className="rr-pair">
        <div className="rr-field">
          <label htmlFor="rr-discussed-with">Discussed with</label>
          <input id="rr-discussed-with" value={s.discussedWith} onChange={(e) => setSystem({ discussedWith: e.target.value })} />
        </div>
        <div className="rr-field">
          <label htmlFor="rr-discussed-capacity">In what capacity</label>
          <input id="rr-discussed-capacity" value={s.discussedCapacity} onChange={(e) => setSystem({ discussedCapacity: e.target.value })} />
        </div>
      </div>

      <fieldset className="rr-group">
        <legend>Routine month end journal types</legend>
        {s.routineTypes.map((t, i) => (
          <div className="rr-routine" key={i}>
            <input
              aria-label={`Routine type ${i + 1}`}
              value={t}
              onChange={(e) => setSystem({ routineTypes: s.routineTypes.map((x, j) => (j === i ? e.target.value : x)) })}
            />
            <button
              type="button"
              className="rr-link"
              aria-label={`Remove routine type ${i + 1}`}
              onClick={() => setSystem({ routineTypes: s.routineTypes.filter((_, j) => j !== i) })}
            >
              remove
            </button>
          </div>
        ))}
        <button type="button" className="quiet" onClick={() => setSystem({ routineTypes: [...s.routineTypes, ''] })}>
          Add a routine type
        </button>
      </fieldset>

      <fieldset className="rr-choices">
        <legend>Is there a documented journal authorisation policy?</legend>
        <label className="rr-choice">
          <input type="radio" name="rr-policy" checked={s.documentedPolicy} onChange={() => setSystem({ documentedPolicy: true })} />
          Yes
        </label>
        <label className="rr-choice">
          <input type="radio" name="rr-policy" checked={!s.documentedPolicy} onChange={() => setSystem({ documentedPolicy: false })} />
          No
        </label>
      </fieldset>

      <div className="rr-narrative">
        <h2>System description, as the paper will print it</h2>
        {editing ? (
          <>
            <textarea
              rows={5}
              aria-label="System description override"
              value={s.narrativeOverride !== '' ? s.narrativeOverride : deriveSystemNarrative(s)}
              onChange={(e) => setSystem({ narrativeOverride: e.target.value })}
            />
            <button
              type="button"
              className="rr-link"
              onClick={() => {
                setSystem({ narrativeOverride: '' });
                setEditing(false);
              }}
            >
              discard the edit and derive from the answers
            </button>
          </>
        ) : (
          <>
            <p className="rr-narrative-text">{systemNarrative(s)}</p>
            <button type="button" className="rr-link" onClick={() => setEditing(true)}>
              edit this wording
            </button>
          </>
        )}
      </div>
      {point !== null && <p className="message warning rr-point">{point}</p>}

      <ProcedureList paper={paper} onPaper={onPaper} problem={saver.problem} onProblem={saver.setProblem} />

      {saver.problem !== null && saver.problem !== writeProcedureFirst && <ProblemLine text={saver.problem} />}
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
            const refusal = systemContinueProblem(paper, api.available, engagementOnDisk);
            saver.setProblem(refusal);
            if (refusal === null) onContinue();
          }}
        >
          Continue
        </button>
      </div>
    </section>
  );
}
