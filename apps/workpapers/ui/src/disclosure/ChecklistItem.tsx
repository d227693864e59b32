// One requirement of the selected section: its citation and words, the
// three answer buttons, the reason box of "Not applicable", the note and
// comment, and the finding's handling when the requirement is a finding.
// The fields start from the view when the item is first drawn and keep what
// the user typed while it stays on screen.

import { useState } from 'react';
import { TextAreaField } from '@ledvik/ui-shared/fields/text-area';
import { complianceLabels, recordedLine, type Compliance, type ViewFinding, type ViewItem } from './checklistView';

/** What the item asks of the screen; each resolves true when the change was saved. */
export interface ItemActions {
  answer(itemId: string, compliance: Compliance, reason: string, comment: string): Promise<boolean>;
  note(itemId: string, note: string): Promise<boolean>;
  finding(itemId: string, proposedCorrection: string, clientCorrected: boolean, clearedBy: string): Promise<boolean>;
}

interface Props {
  item: ViewItem;
  finding: ViewFinding | undefined;
  actions: ItemActions;
}

const choices: readonly Compliance[] = ['complied', 'notComplied', 'notApplicable'];

export function ChecklistItem({ item, finding, actions }: Props) {
  // The choice pressed here and the one whose change was saved from here.
  const [pressed, setPressed] = useState<Compliance | null>(null);
  const [saved, setSaved] = useState<Compliance | null>(null);
  const [reasonOpen, setReasonOpen] = useState(false);
  const [reason, setReason] = useState(item.answer?.reason ?? '');
  const [comment, setComment] = useState(item.answer?.comment ?? '');
  const [note, setNote] = useState(item.noteReference);
  const [correction, setCorrection] = useState(finding?.proposedCorrection ?? '');
  const [clearedBy, setClearedBy] = useState(finding?.clearedBy ?? '');

  const stored = item.answer?.compliance ?? null;
  const choice = pressed ?? stored;
  const fieldId = (name: string) => `item-${item.id}-${name}`;

  const answer = async (compliance: Compliance, why: string) => {
    setPressed(compliance);
    const done = await actions.answer(item.id, compliance, why, comment);
    // A refused change leaves the stored answer showing, never the refused one.
    if (done) setSaved(compliance);
    else setPressed(null);
  };

  const chosenHere = saved !== null && saved === choice;
  const recorded = recordedLine(saved ?? stored, item.countsAsAnswered, chosenHere);

  return (
    <article className="dc-item" aria-label={item.words}>
      <p className="wp-eyebrow">{item.paragraph}</p>
      <h3>{item.words}</h3>
      {item.changed && <p className="dc-warning">The wording changed since this was answered. Confirm it again.</p>}
      {!item.changed && item.answer?.carried && !item.answer.confirmed && (
        <p className="dc-warning">Carried from last year. It does not count until you confirm it.</p>
      )}
      <div className="dc-choices" role="group" aria-label="Answer">
        {choices.map((c) => (
          <button
            key={c}
            type="button"
            aria-pressed={choice === c || (c === 'notApplicable' && reasonOpen)}
            onClick={() => {
              if (c === 'notApplicable') {
                setReasonOpen(true);
                return;
              }
              setReasonOpen(false);
              void answer(c, '');
            }}
          >
            {complianceLabels[c]}
          </button>
        ))}
      </div>
      {recorded && <p className="dc-recorded">{recorded}</p>}
      {reasonOpen && (
        <div className="dc-reason">
          <TextAreaField
            id={fieldId('reason')}
            label="Why it does not apply"
            value={reason}
            placeholder="Write the reason. Materiality goes here when that is the reason."
            onChange={setReason}
          />
          <button type="button" onClick={() => void answer('notApplicable', reason)}>
            Save not applicable
          </button>
        </div>
      )}
      <label className="dc-field">
        AFS note or page
        <input
          value={note}
          placeholder="Note 4, or page 12"
          onChange={(event) => setNote(event.target.value)}
          onBlur={() => void actions.note(item.id, note)}
        />
      </label>
      <TextAreaField
        id={fieldId('comment')}
        label="Comment"
        value={comment}
        placeholder="Optional comment"
        onChange={setComment}
        onBlur={() => {
          void (async () => {
            if (!(await actions.note(item.id, note))) return;
            if ((choice === 'complied' || choice === 'notComplied') && !reasonOpen) {
              await actions.answer(item.id, choice, '', comment);
            } else if (choice === 'notApplicable' && reason.trim() !== '') {
              await actions.answer(item.id, 'notApplicable', reason, comment);
            }
          })();
        }}
      />
      {finding && (
        <div className="dc-finding">
          <p>This is a finding for the summary of misstatements.</p>
          <TextAreaField
            id={fieldId('correction')}
            label="Proposed correction"
            value={correction}
            placeholder="What would put it right"
            onChange={setCorrection}
            onBlur={() => void actions.finding(item.id, correction, finding.clientCorrected, clearedBy)}
          />
          <label className="dc-check">
            <input
              type="checkbox"
              checked={finding.clientCorrected}
              onChange={(event) => void actions.finding(item.id, correction, event.target.checked, clearedBy)}
            />
            {' The client has corrected it'}
          </label>
          <label className="dc-field">
            Cleared by
            <input
              value={clearedBy}
              onChange={(event) => setClearedBy(event.target.value)}
              onBlur={() => void actions.finding(item.id, correction, finding.clientCorrected, clearedBy)}
            />
          </label>
        </div>
      )}
    </article>
  );
}
