// The edit form's reclassify panel: a dated transfer or a correction of
// misclassification to another class, or the confirmation of an earlier
// class change whose effective date was never recorded.

import { useState } from 'react';
import { DateInput } from '../inputs';
import { failureText } from '../ledgerCall';
import type { Asset } from '../model';
import { useAssetActions } from '../store/providers';
import { Field } from './formFields';
import { initialReclassifyState, pendingClassChange, reclassifyCall, reclassifyTargets, type ReclassifyPanelState } from './reclassify';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

export function ReclassifyPanel({ asset, isFarmingEntity, onDone, onClose }: { asset: Asset; isFarmingEntity: boolean; onDone: () => void; onClose: () => void }) {
  const { applyAssetReclassification } = useAssetActions();
  const [state, setState] = useState<ReclassifyPanelState>(initialReclassifyState);
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // A refused effective date holds the reclassification.
  const refusals = useDateRefusals();
  const pending = pendingClassChange(asset);
  const set = (patch: Partial<ReclassifyPanelState>) => setState((s) => ({ ...s, ...patch }));

  const submit = async () => {
    const call = reclassifyCall(asset, state);
    if ('message' in call) {
      setProblem(call.message);
      return;
    }
    setProblem(null);
    setSaving(true);
    try {
      await applyAssetReclassification(asset.code, call.newClass, call.reason, call.presentation, call.historyIndex);
      onDone();
    } catch (e) {
      setProblem(failureText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="reclassify-panel" aria-label="Reclassify this asset">
      <h3>Reclassify this asset</h3>
      <p className="hint">
        Moves the asset to another class and changes nothing else — cost, useful life, residual and tax treatment stay exactly as they are, and the asset code keeps its original
        prefix. To change a useful life or residual, close this and edit those fields instead: that is a change in estimate, which is a different mechanism.
      </p>
      {pending && (
        <div className="notice">
          <h4>Confirm an earlier class change</h4>
          <p>
            {pending.from} → {pending.to}.
          </p>
          <p>
            Its effective date was never recorded. Choose the correct treatment below. The original audit record is preserved; a confirmation is added separately. Confirm each
            earlier change before recording another transfer.
          </p>
        </div>
      )}
      <fieldset>
        <legend>What happened?</legend>
        <label className="check">
          <input type="radio" name="reclassify-mode" checked={state.mode === 'transfer'} onChange={() => set({ mode: 'transfer' })} /> Dated transfer
          <span className="hint"> Keep the previous class before the effective date; use the receiving class from that date.</span>
        </label>
        <label className="check">
          <input type="radio" name="reclassify-mode" checked={state.mode === 'correction'} onChange={() => set({ mode: 'correction' })} /> Correct misclassification
          <span className="hint">
            {' '}
            Correct the class retrospectively for this classification period. Earlier genuine transfers stay dated. Depreciation and tax amounts stay unchanged.
          </span>
        </label>
      </fieldset>
      {state.mode === 'transfer' && (
        <>
          <DateInput label="Effective date (required)" value={state.effectiveDate} onChange={(iso) => set({ effectiveDate: iso })} onProblemChange={refusals.report('Effective date (required)')} />
          {refusals.hold !== null && (
            <p className="form-failure date-hold" role="status">
              {refusals.hold}
            </p>
          )}
          <p className="hint">Use the actual transfer date, not the date you entered it. For a new transfer, the date must be in the open working year.</p>
        </>
      )}
      {!pending && (
        <Field label="New asset class">
          {(id) => (
            <select id={id} value={state.newClass} onChange={(e) => set({ newClass: e.target.value })}>
              <option value="">— Select —</option>
              {reclassifyTargets(asset, isFarmingEntity).map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
            </select>
          )}
        </Field>
      )}
      <Field label="Reason (required)">{(id) => <textarea id={id} value={state.reason} onChange={(e) => set({ reason: e.target.value })} />}</Field>
      {problem && (
        <p className="field-error" role="alert">
          {problem}
        </p>
      )}
      <div className="actions">
        <button type="button" onClick={onClose}>
          Close
        </button>
        <button type="button" className="primary" disabled={saving || refusals.hold !== null} onClick={() => void submit()}>
          {saving ? 'Saving...' : pending ? 'Confirm historical classification' : 'Reclassify asset'}
        </button>
      </div>
    </section>
  );
}
