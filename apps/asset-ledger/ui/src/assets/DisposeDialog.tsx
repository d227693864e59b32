// The dispose wizard: the asset, the disposal's details, the full book and
// tax effect from the model, and the confirmation before it is recorded.

import { useState, type ReactNode } from 'react';
import { DateInput, MoneyInput } from '../inputs';
import { failureText } from '../ledgerCall';
import { captureWindow, disposalJournal, disposalTypes, formatAmount, isWipStatus, registerFyEndMonth, type Asset, type JournalLine } from '../model';
import { dayMonthYear } from '../depreciation/scheduleView';
import { todayIso } from '../reports/schedule';
import { useAssetActions, useAssetState } from '../store/providers';
import {
  allowsProceeds,
  chooseDisposalType,
  disposalCall,
  disposalDateFloor,
  disposalPreview,
  disposalResultLines,
  disposalTypeLabels,
  initialDisposeForm,
  noProceedsNote,
  validateDisposal,
  type DisposeField,
  type DisposeForm,
} from './disposeForm';
import { Field, Message } from './formFields';
import { JournalsDialog } from './JournalsDialog';
import { StepWizard, wizardSteps } from './StepWizard';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

type Step = 'summary' | 'details' | 'impact' | 'confirm';
const labels: Record<Step, string> = { summary: 'Asset Summary', details: 'Disposal Details', impact: 'Financial Impact', confirm: 'Confirmation' };
const bracketed = (n: number) => `(${formatAmount(n)})`;

/** An allowance figure of an asset whose tax position is unconfirmed is not known: it is not shown as a nil figure beside the tax cost. */
const unknownTaxFigure = 'Not known until the tax position is confirmed';
const taxFigure = (status: string, figure: string) => (status === 'unconfirmed' ? unknownTaxFigure : figure);

function Row({ label, value, note }: { label: string; value: ReactNode; note?: string }) {
  return (
    <tr>
      <th scope="row">
        {label}
        {note && <span className="hint"> {note}</span>}
      </th>
      <td className="amount">{value}</td>
    </tr>
  );
}

export function DisposeDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { register } = useAssetState();
  const { disposeAsset } = useAssetActions();
  const today = todayIso();
  const window = captureWindow(registerFyEndMonth(register!), today, register!.workingFyYear);
  const [form, setForm] = useState<DisposeForm>(initialDisposeForm);
  const [step, setStep] = useState<Step>('summary');
  const [problems, setProblems] = useState<Partial<Record<DisposeField, string>>>({});
  const [saving, setSaving] = useState(false);
  // A date field showing a date it refused holds the steps and the disposal.
  const refusals = useDateRefusals();
  const held = refusals.hold !== null;
  const [failure, setFailure] = useState<string | null>(null);
  const [journals, setJournals] = useState<JournalLine[] | null>(null);
  const disposed = asset.disposed === true;
  const wip = isWipStatus(asset) || (typeof asset.availableForUseDate === 'string' && asset.availableForUseDate > today);
  const preview = disposed || wip ? null : disposalPreview(asset, form, register!, window);
  const steps: Step[] = (['summary', 'details', 'impact', 'confirm'] as Step[]).filter((s) => (s !== 'impact' || preview !== null) && (s !== 'confirm' || (!disposed && !wip)));
  const at = Math.max(0, steps.indexOf(step));
  const current = steps[at]!;
  const set = (patch: Partial<DisposeForm>) => {
    setForm((f) => ({ ...f, ...patch }));
    setProblems((p) => {
      const kept = { ...p };
      for (const k of Object.keys(patch)) delete kept[k as DisposeField];
      return kept;
    });
  };
  const floor = disposalDateFloor(asset);

  const confirm = async () => {
    const found = validateDisposal(asset, form, window);
    setProblems(found);
    if (found.disposalDate || found.proceeds) return setStep('details');
    if (found.confirmed) return setStep('confirm');
    const call = disposalCall(form, preview);
    setSaving(true);
    setFailure(null);
    try {
      await disposeAsset(asset.code, call.proceeds, call.disposalDate, call.profitLoss, call.impact, call.details);
      onClose();
    } catch (e) {
      setFailure(`Could not record disposal: ${failureText(e)}`);
    } finally {
      setSaving(false);
    }
  };

  const footer =
    disposed || wip ? (
      <button type="button" onClick={onClose}>
        Close
      </button>
    ) : (
      <>
        {at > 0 && (
          <button type="button" disabled={held} onClick={() => setStep(steps[at - 1]!)}>
            Back
          </button>
        )}
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        {at < steps.length - 1 ? (
          <button type="button" className="primary" disabled={held} onClick={() => setStep(steps[at + 1]!)}>
            Next: {labels[steps[at + 1]!]}
          </button>
        ) : (
          <button type="button" className="primary danger" disabled={saving || held} onClick={() => void confirm()}>
            {saving ? 'Recording…' : 'Confirm Disposal'}
          </button>
        )}
      </>
    );
  const p = preview?.presentation;

  return (
    <>
      <StepWizard
        title="Dispose Asset"
        meta={
          <p className="wizard-meta">
            {asset.code} · {asset.name} · {asset.assetClass}
          </p>
        }
        steps={wizardSteps(steps, current, (s) => labels[s], (s) => (s === 'details' ? problems.disposalDate !== undefined || problems.proceeds !== undefined : s === 'confirm' && problems.confirmed !== undefined))}
        current={current}
        onStep={(s) => setStep(s as Step)}
        onClose={onClose}
        footer={footer}
      >
        {failure && (
          <p className="form-failure" role="alert">
            {failure}
          </p>
        )}
        {disposed && (
          <p>
            <strong>This asset has already been disposed.</strong> It cannot be disposed again. Use Edit Asset to correct disposal details if needed.
          </p>
        )}
        {!disposed && wip && (
          <p>
            <strong>Work-in-progress asset.</strong> This asset has not yet been brought into use. Set an Available for Use date before recording a disposal.
          </p>
        )}
        {current === 'summary' && (
          <table className="figures">
            <tbody>
              <Row label="Original Cost" value={formatAmount(asset.cost)} />
              <Row label="Purchase Date" value={dayMonthYear(asset.purchaseDate)} />
              <Row label="Available for Use" value={dayMonthYear(asset.availableForUseDate)} />
              <Row label="Useful Life" value={typeof asset.usefulLife === 'number' ? `${asset.usefulLife} yrs` : '—'} />
              <Row label="Tax Treatment" value={asset.taxTreatment || 'None'} />
            </tbody>
          </table>
        )}
        {current === 'details' && !disposed && !wip && (
          <>
            <div className="form-field">
              <DateInput label="Disposal Date" value={form.disposalDate} earliest={floor.earliest} latest={window.today} onChange={(iso) => set({ disposalDate: iso })} validationProblem={problems.disposalDate ?? null} onProblemChange={refusals.report('Disposal Date')} />
              {refusals.hold !== null && (
                <p className="form-failure date-hold" role="status">
                  {refusals.hold}
                </p>
              )}
              <Message problem={problems.disposalDate} />
              <p className="hint">{floor.hint}</p>
            </div>
            <Field label="Disposal Type">
              {(id) => (
                <select id={id} value={form.disposalType} onChange={(e) => setForm((f) => chooseDisposalType(f, e.target.value as DisposeForm['disposalType']))}>
                  {disposalTypes.map((t) => (
                    <option key={t} value={t}>
                      {disposalTypeLabels[t]}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            <Field label="Disposal Proceeds (enter 0 if there were none)" problem={problems.proceeds} hint={noProceedsNote(form.disposalType) ?? 'Amount realised on sale, trade-in, or insurance payout.'}>
              {(id) => <MoneyInput id={id} value={form.proceeds} disabled={!allowsProceeds(form.disposalType)} onCommit={(t) => set({ proceeds: t })} />}
            </Field>
            <Field label="Disposal Reason" hint="Optional audit context">
              {(id) => <input id={id} type="text" value={form.reason} onChange={(e) => set({ reason: e.target.value })} />}
            </Field>
            <Field label="Buyer / Reference" hint="Optional">
              {(id) => <input id={id} type="text" value={form.buyerReference} onChange={(e) => set({ buyerReference: e.target.value })} />}
            </Field>
            <Field label="Journal Reference" hint="Optional">
              {(id) => <input id={id} type="text" value={form.journalReference} onChange={(e) => set({ journalReference: e.target.value })} />}
            </Field>
            {p ? (
              <button
                type="button"
                className="link"
                onClick={() => setJournals(disposalJournal(asset.assetClass, { cost: p.book.originalCost, accumDep: p.book.totalAccumulatedDepreciation, proceeds: p.book.proceeds, profitLoss: p.book.profitLoss }))}
              >
                See Recommended Journals?
              </button>
            ) : (
              <p className="hint">Enter a disposal date and proceeds to view recommended journals.</p>
            )}
          </>
        )}
        {current === 'impact' && p && (
          <>
            <h3>Financial Impact at Disposal</h3>
            <table className="figures" aria-label="Accounting (IFRS)">
              <caption>Accounting (IFRS)</caption>
              <tbody>
                <Row label="Original Cost" value={formatAmount(p.book.originalCost)} />
                <Row label="Prior Accumulated Depreciation" value={bracketed(p.book.priorAccumulatedDepreciation)} />
                <Row label="Current-period Depreciation to Disposal" value={bracketed(p.book.currentPeriodDepreciation)} />
                <Row label="Accumulated Depreciation Before Disposal" value={bracketed(p.book.totalAccumulatedDepreciation)} />
                <Row label="Carrying Amount Before Disposal" value={formatAmount(p.book.carryingAmount)} />
                <Row label="Proceeds" value={formatAmount(p.book.proceeds)} />
                <Row
                  label={`${p.disposal.resultWord} on Disposal`}
                  note={p.book.profitLoss >= 0 ? 'Proceeds exceed carrying amount' : 'Carrying amount exceeds proceeds'}
                  value={formatAmount(Math.abs(p.book.profitLoss))}
                />
              </tbody>
            </table>
            <table className="figures" aria-label="Tax">
              <caption>Tax</caption>
              <tbody>
                <Row label="Tax Treatment" value={p.tax.treatment} />
                <Row label="Tax Cost" value={formatAmount(p.tax.taxCost)} />
                <Row label="Prior Accumulated Allowances" value={taxFigure(p.tax.status, bracketed(p.tax.priorAccumulatedAllowances))} />
                <Row label="Current-year Allowance to Disposal" value={taxFigure(p.tax.status, bracketed(p.tax.currentYearAllowance))} />
                <Row label="Total Accumulated Allowances" value={taxFigure(p.tax.status, bracketed(p.tax.totalAccumulatedAllowances))} />
                <Row
                  label="Tax Value Before Disposal"
                  note="Cost less accumulated tax allowances to the date of disposal"
                  value={taxFigure(p.tax.status, formatAmount(p.tax.taxValueBeforeDisposal))}
                />
                {(p.tax.resultType === 'recoupment' || p.tax.resultType === 'capital_gain_flag') && (
                  <Row label="S8(4)(a) Recoupment" note="Included in taxable income" value={formatAmount(p.tax.recoupment)} />
                )}
                {p.tax.resultType === 'capital_gain_flag' && (
                  <Row label="Capital Gain (Eighth Schedule)" note="Proceeds exceed original cost — refer to tax adviser" value={formatAmount(p.tax.potentialCapitalGain)} />
                )}
                {p.tax.resultType === 'scrapping_allowance' && (
                  <Row label="S11(o) Scrapping Allowance" note="Deductible in year of disposal (subject to SARS approval)" value={formatAmount(p.tax.scrappingAllowance)} />
                )}
                <Row label="Tax Status" value={p.tax.status === 'unconfirmed' ? 'Unconfirmed' : 'Confirmed'} />
              </tbody>
            </table>
            {p.tax.resultType === 'none' && !p.tax.scrappingNote && <p>No recoupment or scrapping allowance arises (proceeds equal tax base, or Land).</p>}
            {p.tax.scrappingNote && <p className="note">{p.tax.scrappingNote}</p>}
            {preview!.electionOffered && (
              <fieldset>
                <legend>Section 11(o) scrapping allowance election</legend>
                <p className="hint">
                  S11(o) is elective and applies only where the asset&apos;s expected useful life was 10 years or less. Choose how this disposal is treated; the decision is recorded in
                  the audit trail.
                </p>
                <label className="check">
                  <input type="radio" name="s11o" checked={form.claimS11o} onChange={() => set({ claimS11o: true })} /> <strong>Claim S11(o).</strong> I confirm the election is made
                  and the qualifying conditions (including an expected useful life of 10 years or less) are met.
                </label>
                <label className="check">
                  <input type="radio" name="s11o" checked={!form.claimS11o} onChange={() => set({ claimS11o: false })} /> <strong>Do not claim.</strong> No scrapping allowance is
                  deducted for this disposal.
                </label>
              </fieldset>
            )}
            <div className="result-box" aria-label="Tax result">
              {disposalResultLines(asset, p).map((line, i) => (
                <p key={i}>
                  {line.lead && <strong>{line.lead}</strong>} {line.text}
                </p>
              ))}
            </div>
            <p className="hint">
              {register!.registerSettings.depreciationConvention === 'Daily'
                ? 'Depreciation convention: daily depreciation is calculated using the actual acquisition and disposal dates.'
                : "Depreciation convention: the month of acquisition is apportioned from the purchase date, and the month of disposal is charged in full. An asset disposed of part-way through a month therefore carries a full month's depreciation in its final month."}
            </p>
          </>
        )}
        {current === 'confirm' && (
          <>
            <label className="check">
              <input type="checkbox" checked={form.confirmed} onChange={(e) => set({ confirmed: e.target.checked })} /> <strong>I confirm this disposal.</strong> The asset will be
              locked from future depreciation cycles, marked as Disposed in the register, and a final entry will be appended to the audit log. Cost, dates, and proceeds cannot be
              edited afterwards — correcting a disposal requires a separate, deliberate Reverse Disposal action with its own mandatory reason and audit trail.
            </label>
            <Message problem={problems.confirmed} />
          </>
        )}
      </StepWizard>
      {journals && <JournalsDialog lines={journals} title={`Disposal — ${asset.code}`} onClose={() => setJournals(null)} />}
    </>
  );
}
