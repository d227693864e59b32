// The tax rules panel: the statutory rate, the section 20 limits and the
// prior-year rate; a value away from the default waits for the preparer's
// declaration.

import { useState } from 'react';
import { AmountField } from '../controls/AmountField';
import { ControlDialog } from '../controls/ControlDialog';
import { readAmount } from '../document/amounts';
import { useTaxWorkbook } from '../store/TaxWorkbookProvider';
import {
  declarationLabel,
  declarationMissing,
  declarationParagraph,
  declarationTitle,
  defaultLine,
  newValueLine,
  priorRateCheck,
  priorRateLine,
  ruleCommit,
  ruleFields,
  ruleValue,
  withPriorYearRate,
  withRuleValue,
  type RuleFieldSpec,
} from './taxRules';

export function TaxRulesPanel() {
  const { currentWorkbook: document, updateWorkbook } = useTaxWorkbook();
  const [pending, setPending] = useState<{ spec: RuleFieldSpec; value: number } | null>(null);
  const [ticked, setTicked] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);

  const commit = (spec: RuleFieldSpec, value: number) => {
    const decision = ruleCommit(document, spec, value);
    if (decision.kind === 'apply') updateWorkbook((current) => withRuleValue(current, spec, value));
    if (decision.kind === 'declare') {
      setTicked(false);
      setRefusal(null);
      setPending({ spec, value });
    }
  };
  const confirm = () => {
    if (!pending) return;
    if (!ticked) {
      setRefusal(declarationMissing);
      return;
    }
    const { spec, value } = pending;
    updateWorkbook((current) => withRuleValue(current, spec, value, spec.field === 'taxRate' ? undefined : new Date()));
    setPending(null);
  };
  const prior = document.priorYearTaxRate;

  return (
    <details className="tax-panel" data-guide-target="tax-rules-settings">
      <summary>Tax rules</summary>
      <p className="tax-meta">Statutory rate and section 20 parameters.</p>
      <p>
        Statutory parameters applied by this workbook&apos;s computation. The defaults are the standard company positions; changing a value requires a preparer declaration
        before it takes effect.
      </p>
      {ruleFields.map((spec) => {
        const value = ruleValue(document, spec);
        return (
          <label key={spec.field} className="tax-field">
            {spec.label}
            <AmountField label={spec.label} kind={spec.kind} value={value} validate={spec.check} onCommit={(next) => commit(spec, next)} />
            <span className="tax-meta">{defaultLine(spec, value)}</span>
          </label>
        );
      })}
      <label className="tax-field">
        Prior year tax rate (%)
        <AmountField
          label="Prior year tax rate (%)"
          kind="plain"
          blankForZero
          value={prior === undefined || prior === null || prior === '' ? 0 : readAmount(prior)}
          validate={priorRateCheck}
          onCommit={(value) => {
            const next = withPriorYearRate(document, value);
            if (next) updateWorkbook((current) => withPriorYearRate(current, value) ?? current);
          }}
        />
        <span className="tax-meta">{priorRateLine(document)}</span>
      </label>
      {pending && (
        <ControlDialog
          title={declarationTitle(pending.spec)}
          confirmLabel="Apply with declaration"
          target="tax-rules-declaration"
          onCancel={() => setPending(null)}
          onConfirm={confirm}
        >
          <p>{declarationParagraph}</p>
          <p>{newValueLine(pending.spec, pending.value)}</p>
          <label>
            <input type="checkbox" aria-label="Preparer declaration" checked={ticked} onChange={(event) => setTicked(event.target.checked)} /> {declarationLabel}
          </label>
          {refusal && <p role="alert">{refusal}</p>}
        </ControlDialog>
      )}
    </details>
  );
}
