// Register settings: the open register's administrative, accounting and tax
// settings, and its working year. Administrative fields save at once; the
// rest go through the IAS 8 dialog with a reason.

import { useId, useState } from 'react';
import { EstimateChangeWarningDialog } from '../components';
import { failureText } from '../ledgerCall';
import {
  defaultBookOptions,
  monthName,
  planWorkingYearMove,
  registerFyEndMonth,
  reportingFrameworks,
  settingsRestatementWarning,
  workingYear,
  workingYearRange,
  yearEndLabel,
  type RegisterDocument,
  type ReportingFramework,
} from '../model';
import { todayIso } from '../reports/schedule';
import { useAssetActions, useAssetState } from '../store/providers';
import { ListBox } from './ListBox';
import { registerSettingsChange, registerSettingsForm, type RegisterSettingsForm } from './settingsLogic';

const months = Array.from({ length: 12 }, (_, i) => i + 1);

export function RegisterSettingsDialog({ onClose }: { onClose: () => void }) {
  const { register, isSaving } = useAssetState();
  if (register === null) return null;
  return <OpenRegisterSettings register={register} isSaving={isSaving} onClose={onClose} />;
}

function OpenRegisterSettings({ register, isSaving, onClose }: { register: RegisterDocument; isSaving: boolean; onClose: () => void }) {
  const id = useId();
  const { applyRegisterSettingsChanges } = useAssetActions();
  const [form, setForm] = useState<RegisterSettingsForm>(() => registerSettingsForm(register));
  // The form is filled again whenever the register's settings change while it is open.
  const [seenSettings, setSeenSettings] = useState({ settings: register.registerSettings, taxRate: register.taxRate });
  if (seenSettings.settings !== register.registerSettings || seenSettings.taxRate !== register.taxRate) {
    setSeenSettings({ settings: register.registerSettings, taxRate: register.taxRate });
    setForm(registerSettingsForm(register));
  }
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<ReturnType<typeof registerSettingsChange> | null>(null);
  const set = (patch: Partial<RegisterSettingsForm>) => setForm((f) => ({ ...f, ...patch }));
  const policy = defaultBookOptions(register.registerSettings);
  const diminishing = policy?.method === 'DiminishingBalance';

  const save = async () => {
    setError(null);
    const planned = registerSettingsChange(register, form);
    if (planned.kind === 'none') return onClose();
    if (planned.kind === 'accounting') return setPending(planned);
    try {
      await applyRegisterSettingsChanges(planned.change);
      onClose();
    } catch (e) {
      setError(failureText(e));
    }
  };
  const confirm = async (reason: string) => {
    try {
      await applyRegisterSettingsChanges(pending!.change, reason);
      setPending(null);
      onClose();
    } catch (e) {
      setPending(null);
      setError(failureText(e));
    }
  };
  const warning = pending ? settingsRestatementWarning(register, pending.change) : null;

  return (
    <div className="modal-backdrop">
      <div className="modal register-settings" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Register settings</h2>
        <p className="subtitle">{register.registerSettings.companyName || 'This register'}</p>
        <p className="hint">
          Administrative fields save immediately. Accounting and tax fields require an IAS 8 reason and are logged to the register audit trail.
        </p>
        <WorkingYearSection register={register} />
        <div className="field">
          <label htmlFor={`${id}-company`}>Company name</label>
          <input id={`${id}-company`} value={form.companyName} onChange={(e) => set({ companyName: e.target.value })} />
        </div>
        <div className="field">
          <label htmlFor={`${id}-person`}>Responsible person</label>
          <input id={`${id}-person`} value={form.responsiblePerson} onChange={(e) => set({ responsiblePerson: e.target.value })} />
        </div>
        <div className="field">
          <label htmlFor={`${id}-month`}>Financial year end month</label>
          <select id={`${id}-month`} value={form.fyEndMonth} onChange={(e) => set({ fyEndMonth: Number(e.target.value) })}>
            {months.map((m) => (
              <option key={m} value={m}>
                {monthName(m)}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor={`${id}-tax`}>Tax rate (%)</label>
          <input id={`${id}-tax`} type="number" min={0} max={100} step={0.5} value={form.taxRate} onChange={(e) => set({ taxRate: e.target.value })} />
        </div>
        <fieldset className="field">
          <legend>Reporting framework</legend>
          {(Object.keys(reportingFrameworks) as ReportingFramework[]).map((key) => (
            <label key={key} className="choice">
              <input type="radio" name={`${id}-framework`} checked={form.reportingFramework === key} onChange={() => set({ reportingFramework: key })} />
              <span>{reportingFrameworks[key].label}</span> <span className="hint">{reportingFrameworks[key].standard}</span>
            </label>
          ))}
          <p className="hint">Changes the standard the depreciation report and Excel export cite. No figure changes.</p>
        </fieldset>
        <div className="field">
          <label htmlFor={`${id}-interval`}>Depreciation interval</label>
          <select id={`${id}-interval`} value={form.depreciationConvention} onChange={(e) => set({ depreciationConvention: e.target.value })}>
            <option value="Monthly">Monthly</option>
            <option value="Daily">Daily</option>
          </select>
        </div>
        <div className="field">
          <span className="label">Default depreciation method</span>
          <p className="read-only">{diminishing ? 'Diminishing balance' : 'Straight-line'}</p>
          {diminishing && (
            <p className="hint">
              Default annual rate: {policy?.rate !== undefined ? `${policy.rate}%` : 'Missing'}. Planned straight-line tail; short lives use straight-line.
            </p>
          )}
          <p className="hint">
            The original default is protected. Change an asset’s method or rate through its change-in-estimate workflow with an effective date and reason.
          </p>
        </div>
        <label className="switch">
          <input type="checkbox" role="switch" checked={form.isFarmingEntity} onChange={(e) => set({ isFarmingEntity: e.target.checked })} />
          Farming entity <span className="hint">Enables farming-specific tax treatments for this register.</span>
        </label>
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" onClick={() => void save()} disabled={isSaving}>
            {isSaving ? 'Saving…' : 'Save changes'}
          </button>
        </div>
      </div>
      <EstimateChangeWarningDialog
        open={pending !== null}
        saving={isSaving}
        notice={warning?.message ?? null}
        retrospectiveAssetCount={warning?.assetCount ?? null}
        onConfirm={(answer) => void confirm(answer.reason)}
        onCancel={() => setPending(null)}
      />
    </div>
  );
}

function WorkingYearSection({ register }: { register: RegisterDocument }) {
  const id = useId();
  const { setWorkingYear } = useAssetActions();
  const today = todayIso();
  const month = register.fyEndMonth ?? register.registerSettings.financialYearEnd ?? 2;
  const planningMonth = registerFyEndMonth(register);
  const current = workingYear(register, planningMonth, today);
  const { min, max } = workingYearRange(register, planningMonth, today);
  const [target, setTarget] = useState<number | null>(null);
  const [reason, setReason] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const options = [];
  for (let y = min; y <= max; y++) {
    options.push({ value: y, label: `FY${y} — year ending ${yearEndLabel(y, month)}${y === current ? ' (current)' : ''}` });
  }
  const planned = target === null ? null : planWorkingYearMove(register, target, planningMonth, today);
  const plan = planned?.ok ? planned.value : null;

  const run = async () => {
    if (!plan) return;
    setRunning(true);
    setError(null);
    try {
      await setWorkingYear(plan.target, reason.trim());
      setTarget(null);
      setReason('');
    } catch (e) {
      setError(failureText(e));
    } finally {
      setRunning(false);
    }
  };

  return (
    <section className="working-year">
      <h3>Working year</h3>
      <p className="hint">
        The financial year this register is open for capture. Additions, disposals, WIP transfers and changes in estimate all book into it — set it
        to the year you are preparing, not the year the calendar is in. Reports can still be viewed for any year.
      </p>
      <p>
        Currently capturing into <strong>FY{current}</strong> — year ending {yearEndLabel(current, month)}
      </p>
      <label htmlFor={`${id}-target`}>Change the working year to</label>
      <ListBox id={`${id}-target`} options={options} value={target} onChange={setTarget} placeholder="— Select financial year —" />
      {planned && !planned.ok && (
        <p className="error" role="alert">
          {planned.message}
        </p>
      )}
      {plan && plan.direction !== 'none' && (
        <>
          {plan.warning && <p className="amber">{plan.warning}</p>}
          {plan.reasonRequired && (
            <div className="field">
              <label htmlFor={`${id}-reason`}>Reason (required)</label>
              <input
                id={`${id}-reason`}
                value={reason}
                placeholder="e.g. Late supplier invoice received for FY2025"
                onChange={(e) => setReason(e.target.value)}
              />
            </div>
          )}
          <button type="button" className="primary" disabled={running || (plan.reasonRequired && reason.trim() === '')} onClick={() => void run()}>
            {plan.direction === 'forward' ? `Close FY${plan.from} and start FY${plan.target}` : `Reopen FY${plan.target}`}
          </button>
        </>
      )}
      {plan && plan.direction === 'none' && <p className="hint">This is already the working year: nothing to do.</p>}
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
