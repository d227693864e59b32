// The optional operators: the people who may appear on weekly sheets, each
// with a code fixed once saved, a name that may change, and a status.

import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { operatorList, renameOperator, setOperatorActive, type RegisterChange } from '../../rules/registers/registerEdits';
import { addOperator, type Operator } from '../../rules/registers/registers';
import { commitChecked } from '../../pieces/forms/ConfirmOnPage';
import { ErrorList } from '../../pieces/forms/ErrorList';

export interface OperatorsSectionProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  now: () => Date;
}

export function OperatorsSection({ doc, updateDoc, now }: OperatorsSectionProps) {
  const [code, setCode] = useState('');
  const [name, setName] = useState('');
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);
  const [errors, setErrors] = useState<string[]>([]);
  const [message, setMessage] = useState('');
  const { operators, count } = operatorList(doc);
  const apply = (change: (d: DieselDocument) => RegisterChange): boolean => {
    const result = commitChecked(doc, updateDoc, change, (r) => (r.ok ? r.value.doc : undefined));
    setErrors(result.ok ? [] : result.errors);
    setMessage(result.ok ? result.value.message : '');
    return result.ok;
  };
  return (
    <section className="operators-section">
      <h2>
        Operators <span className="fuel-badge">Optional</span>
      </h2>
      <p>Add the people who may appear on weekly sheets. Active operator codes become choices in Sheet Capture; the operator field itself remains optional.</p>
      <p>Codes stay fixed after saving because retained capture and movement history refers to them.</p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          const at = now();
          const id = newRecordId('operator');
          if (apply((d) => addOperator(d, { code, name }, id, at))) {
            setCode('');
            setName('');
          }
        }}
      >
        <label>
          Operator code
          <input value={code} onChange={(e) => setCode(e.target.value)} />
        </label>
        <label>
          Operator name
          <input value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <button type="submit">Add operator</button>
      </form>
      <ErrorList errors={errors} />
      {message && <p role="status">{message}</p>}
      {operators.length === 0 ? (
        <p>No operators yet. Add one now, or leave the optional operator field blank during weekly-sheet capture.</p>
      ) : (
        <>
          <p>{count}</p>
          <ul className="operator-list">
            {operators.map((o: Operator) => (
              <li key={o.id} data-operator={o.code}>
                <span>{`${o.code} · ${o.name}${o.active ? '' : ' (inactive)'}`}</span>
                {renaming?.id === o.id ? (
                  <>
                    <input aria-label={`New name for ${o.code}`} value={renaming.name} onChange={(e) => setRenaming({ id: o.id, name: e.target.value })} />
                    <button
                      type="button"
                      onClick={() => {
                        const at = now();
                        if (apply((d) => renameOperator(d, o.id, renaming.name, at))) setRenaming(null);
                      }}
                    >
                      Save name
                    </button>
                  </>
                ) : (
                  <button type="button" onClick={() => setRenaming({ id: o.id, name: o.name })}>
                    Edit name
                  </button>
                )}
                <button
                  type="button"
                  onClick={() => {
                    const at = now();
                    apply((d) => setOperatorActive(d, o.id, !o.active, at));
                  }}
                >
                  {o.active ? 'Deactivate' : 'Reactivate'}
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
