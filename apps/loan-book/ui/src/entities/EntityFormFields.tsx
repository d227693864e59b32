// The entity fields shared by set-up and correction, with the field's own
// message beside it.

import { useId, useState } from 'react';
import { monthNames, type EntityForm } from '@ledvik/ui-shared/loan-model';
import { cutEntityField, cutEntityNotice, entityTypeOptions } from './entityForms';

export interface FieldError {
  field: string | null;
  message: string;
}

export function EntityFormFields({ form, onChange, error }: { form: EntityForm; onChange: (form: EntityForm) => void; error: FieldError | null }) {
  const id = useId();
  const [cut, setCut] = useState<Partial<Record<keyof EntityForm, string>>>({});
  // A field's refusal stands until that field is typed in again; the next
  // save's refusal, a new one, shows again.
  const [answered, setAnswered] = useState<FieldError | null>(null);
  const set = (field: keyof EntityForm) => (event: { target: { value: string } }) => {
    const notice = cutEntityNotice(field, event.target.value);
    setCut((c) => ({ ...c, [field]: notice ?? undefined }));
    if (error !== null && error.field === field) setAnswered(error);
    onChange({ ...form, [field]: cutEntityField(field, event.target.value) });
  };
  const note = (field: keyof EntityForm) => (
    <>
      {cut[field] !== undefined && <p className="field-error" role="status">{cut[field]}</p>}
      {error !== null && error !== answered && error.field === field ? <p className="field-error" role="alert">{error.message}</p> : null}
    </>
  );
  return (
    <div className="entity-fields">
      <label htmlFor={`${id}-name`}>Entity name</label>
      <input id={`${id}-name`} data-initial-focus aria-required="true" placeholder="Example Farming (Pty) Ltd" value={form.name} onChange={set('name')} />
      {note('name')}
      <label htmlFor={`${id}-type`}>What is this entity? <span aria-hidden="true">*</span></label>
      <p className="hint" id={`${id}-type-hint`}>
        Section 64E(4) only reaches a loan made by a company; section 7C only one made by a natural person. Ledvik will not assume.
      </p>
      <select id={`${id}-type`} aria-required="true" aria-describedby={`${id}-type-hint`} value={form.entityType} onChange={set('entityType')}>
        <option value="">Choose…</option>
        {entityTypeOptions.map((o) => <option key={o.value} value={o.value}>{o.label}</option>)}
      </select>
      <label htmlFor={`${id}-reg`}>Registration number</label>
      <input id={`${id}-reg`} value={form.registrationNumber} onChange={set('registrationNumber')} />
      {note('registrationNumber')}
      <label htmlFor={`${id}-tax`}>Tax reference number</label>
      <input id={`${id}-tax`} value={form.taxReferenceNumber} onChange={set('taxReferenceNumber')} />
      {note('taxReferenceNumber')}
      <label htmlFor={`${id}-month`}>Financial year end month</label>
      <select id={`${id}-month`} value={form.financialYearEndMonth} onChange={set('financialYearEndMonth')}>
        {monthNames.map((name, i) => <option key={name} value={String(i + 1)}>{name}</option>)}
      </select>
      {note('financialYearEndMonth')}
      <label htmlFor={`${id}-day`}>Financial year end day</label>
      <input id={`${id}-day`} inputMode="numeric" maxLength={2} value={form.financialYearEndDay} onChange={set('financialYearEndDay')} />
      {note('financialYearEndDay')}
      <label htmlFor={`${id}-contact`}>Reporting contact</label>
      <input id={`${id}-contact`} placeholder="Name shown on confirmations" value={form.reportingContact} onChange={set('reportingContact')} />
      {note('reportingContact')}
      <label htmlFor={`${id}-address`}>Address</label>
      <textarea id={`${id}-address`} placeholder="One line per address line" value={form.address} onChange={set('address')} />
      {note('address')}
      {error !== null && error.field === null && <p className="field-error" role="alert">{error.message}</p>}
    </div>
  );
}
