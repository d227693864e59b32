// A procedure as the paper sets it out (its title, instruction and where its
// work is recorded) and the answer to it: the work performed, its results,
// the evidence and the status. Choosing a status ties it to the selection as
// it stands; editing a text unties it, and a status left resting on older
// inputs says so.

import type { BalancePaper, BalanceProcedureResponse } from '../rules/document';
import { chooseResponseStatus, editResponseText, responseCurrent, responseStaleText, type BalanceProcedure } from '../rules/working';
import { Choice, TextArea, TextField } from '../../paper/controls';

const statusChoices: readonly (readonly [BalanceProcedureResponse['status'], string])[] = [
  ['not-started', 'Not started'],
  ['in-progress', 'In progress'],
  ['completed', 'Completed'],
  ['not-applicable', 'Not applicable — explain why'],
];

/** The procedure's title, instruction and reference line. */
export function ProcedureText({ proc }: { proc: BalanceProcedure }) {
  return (
    <>
      <h4>{proc.title}</h4>
      <p>{proc.instruction}</p>
      <p className="wp-note">{`${proc.reference} · Performed in individual item testing; population reconciliation and completeness are recorded separately.`}</p>
    </>
  );
}

export function ResponseFields({ paper, response, onChange }: { paper: BalancePaper; response: BalanceProcedureResponse; onChange(next: BalanceProcedureResponse): void }) {
  return (
    <>
      <TextArea label="Work performed" value={response.work} onChange={(v) => onChange(editResponseText(response, 'work', v))} />
      <TextArea label="Results, differences and explanations" value={response.result} onChange={(v) => onChange(editResponseText(response, 'result', v))} />
      <TextField label="Evidence / actual tested-elsewhere reference" value={response.evidence} onChange={(v) => onChange(editResponseText(response, 'evidence', v))} />
      <Choice
        label="Status"
        value={response.status}
        options={statusChoices}
        onChange={(status) => onChange(chooseResponseStatus(paper, response, status as BalanceProcedureResponse['status']))}
      />
      {response.status !== 'not-started' && !responseCurrent(paper, response) && <p className="bp-stale">{responseStaleText}</p>}
    </>
  );
}
