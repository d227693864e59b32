// The answer to one procedure: the work performed, its results, the evidence
// and the status. Choosing a status ties it to the selection as it stands;
// editing a text unties it, and a status left resting on older inputs says so.

import type { BalancePaper, BalanceProcedureResponse } from '../rules/document';
import { chooseResponseStatus, editResponseText, responseCurrent, responseStaleText } from '../rules/working';

const statusChoices: readonly (readonly [BalanceProcedureResponse['status'], string])[] = [
  ['not-started', 'Not started'],
  ['in-progress', 'In progress'],
  ['completed', 'Completed'],
  ['not-applicable', 'Not applicable — explain why'],
];

const texts = [
  ['work', 'Work performed', true],
  ['result', 'Results, differences and explanations', true],
  ['evidence', 'Evidence / actual tested-elsewhere reference', false],
] as const;

export function ResponseFields({ paper, response, onChange }: { paper: BalancePaper; response: BalanceProcedureResponse; onChange(next: BalanceProcedureResponse): void }) {
  return (
    <>
      {texts.map(([field, label, long]) => (
        <label key={field} className="tp-field">
          <span>{label}</span>
          {long ? (
            <textarea aria-label={label} value={response[field]} onChange={(e) => onChange(editResponseText(response, field, e.target.value))} />
          ) : (
            <input type="text" aria-label={label} value={response[field]} onChange={(e) => onChange(editResponseText(response, field, e.target.value))} />
          )}
        </label>
      ))}
      <label className="tp-field">
        <span>Status</span>
        <select
          aria-label="Status"
          value={response.status}
          onChange={(e) => onChange(chooseResponseStatus(paper, response, e.target.value as BalanceProcedureResponse['status']))}
        >
          {statusChoices.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
      {response.status !== 'not-started' && !responseCurrent(paper, response) && <p className="bp-stale">{responseStaleText}</p>}
    </>
  );
}
