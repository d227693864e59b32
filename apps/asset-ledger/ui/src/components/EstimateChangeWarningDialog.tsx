// The confirmation every change in accounting estimate (and every
// accounting change of register settings) passes through.

import { useId, useState } from 'react';
import { DateField } from '@ledvik/ui-shared/dates/field';
import { ModalLayer } from '@ledvik/ui-shared/modal';
import {
  cancelEstimateWarning,
  effectiveDateProblem,
  estimateWarningAnswer,
  estimateWarningText as text,
  openEstimateWarning,
  showsAcknowledgement,
  type EstimateWarningAnswer,
  type EstimateWarningOptions,
  type EstimateWarningState,
} from './estimateWarning';

export interface EstimateChangeWarningDialogProps extends EstimateWarningOptions {
  open: boolean;
  saving?: boolean;
  onConfirm: (answer: EstimateWarningAnswer) => void;
  onCancel: () => void;
}

export interface EstimateChangeWarningViewProps extends EstimateWarningOptions {
  state: EstimateWarningState;
  saving?: boolean;
  onChange: (state: EstimateWarningState) => void;
  onConfirm: (answer: EstimateWarningAnswer) => void;
  onCancel: () => void;
}

/** The dialog's content for a given state. */
export function EstimateChangeWarningView(props: EstimateChangeWarningViewProps) {
  const { state, saving = false, onChange, onConfirm, onCancel } = props;
  const id = useId();
  const answer = estimateWarningAnswer(props, state);
  const set = (patch: Partial<EstimateWarningState>) => onChange({ ...state, ...patch });
  const bounds = props.effectiveDate;
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onCancel()}>
      <div className="modal estimate-warning" role="alertdialog" aria-modal="true" aria-labelledby={`${id}-title`} aria-describedby={`${id}-body`}>
        <h2 id={`${id}-title`}>{text.title}</h2>
        <p id={`${id}-body`}>{text.body}</p>
        {props.notice && <p className="estimate-warning-notice">{props.notice}</p>}
        {showsAcknowledgement(props) && (
          <label className="estimate-warning-acknowledgement">
            <input type="checkbox" checked={state.acknowledged} onChange={(event) => set({ acknowledged: event.target.checked })} />
            {text.acknowledgement(props.retrospectiveAssetCount!)}
          </label>
        )}
        {props.askRemainingLife && (
          <div className="field">
            <label htmlFor={`${id}-life`}>{text.lifeLabel}</label>
            <input id={`${id}-life`} inputMode="decimal" value={state.remainingLife} onChange={(event) => set({ remainingLife: event.target.value })} />
            <p className="hint">{text.lifeHint}</p>
          </div>
        )}
        {bounds && (
          <div className="field">
            <DateField
              label={text.dateLabel}
              value={state.effectiveDate}
              earliest={bounds.min}
              latest={bounds.max}
              // A refused date gives way to the one the change will take, with the reason beside it.
              revertUnreadable
              shapeMessage={text.dateShape}
              validationProblem={effectiveDateProblem(bounds, state.effectiveDate)}
              onChange={(iso) => set({ effectiveDate: iso })}
            />
            <p className="hint">{text.dateHint}</p>
          </div>
        )}
        <div className="field">
          <label htmlFor={`${id}-reason`}>{text.reasonLabel}</label>
          <textarea id={`${id}-reason`} value={state.reason} placeholder={text.reasonPlaceholder} onChange={(event) => set({ reason: event.target.value })} />
          <p className="hint">{text.reasonHint}</p>
        </div>
        <div className="modal-actions">
          <button type="button" onClick={onCancel}>
            {text.cancel}
          </button>
          <button type="button" className="primary" disabled={answer === null || saving} onClick={() => answer && onConfirm(answer)}>
            {saving ? text.saving : text.confirm}
          </button>
        </div>
      </div>
    </div>
  );
}

/** The dialog, on the suite's modal layer (Escape cancels, focus stays inside, the page behind is inert): each opening starts from every field's default; cancelling clears the reason. */
export function EstimateChangeWarningDialog({ open, ...rest }: EstimateChangeWarningDialogProps) {
  return open ? <OpenEstimateChangeWarning {...rest} /> : null;
}

function OpenEstimateChangeWarning(props: Omit<EstimateChangeWarningDialogProps, 'open'>) {
  const [state, setState] = useState<EstimateWarningState>(() => openEstimateWarning(props));
  const cancel = () => {
    setState(cancelEstimateWarning);
    props.onCancel();
  };
  return (
    <ModalLayer onCancel={cancel}>
      <EstimateChangeWarningView {...props} state={state} onChange={setState} onCancel={cancel} />
    </ModalLayer>
  );
}
