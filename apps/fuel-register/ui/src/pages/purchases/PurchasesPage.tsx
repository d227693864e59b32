// The purchase screen: the company card with the sample demo's buttons, the
// form that records an invoice and routes its litres, the purchase list
// with each invoice's ledger state and its reversal, and the declaration
// that no diesel was bought in the selected period.

import { useEffect, useState } from 'react';
import { DateRefusalScope, refusalHold, useDateRefusals, withRefusal } from '@ledvik/ui-shared/dates/refusals';
import { FuelDateField } from '../../pieces/controls/FuelDateField';
import { selectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { createPortableBatch } from '../../rules/ledger/batches';
import { DESTINATION_KIND_TEXT, declareNoPurchases, noPurchasesDeclaredText, purchaseLedgerState, REVERSE_CONFIRM, reversePurchase } from '../../rules/ledger/purchases';
import { clampNumber, LITRE_BOUNDS, linkAmounts, litresText, moneyDisplay, type Amounts } from '../../rules/ledger/units';
import { MoneyField } from '../../pieces/controls/MoneyField';
import { saveWizardTank } from '../../rules/onboarding/wizard';
import { AssetTypeField, TreatmentField } from '../../pieces/registers/MachineFields';
import { addAsset, assetTypeRules, type AssetType, type UsualTreatment } from '../../rules/registers/registers';
import { commitChecked, ConfirmOnPage } from '../../pieces/forms/ConfirmOnPage';
import { ErrorList } from '../../pieces/forms/ErrorList';
import { sortTanks, type Tank } from '../../rules/tanks/tanks';
import { DESTINATION_GROUPS, destinationOptions, emptyForm, emptyLine, periodHasPurchase, purchaseList, savePurchase, startDate, type DestinationLine, type PurchaseForm } from './purchaseForm';
import { displayDate } from '@ledvik/ui-shared/display';
import './purchases.css';
import { periodName } from '../../rules/periods/claimPeriods';

type Result = { ok: true } | { ok: false; error: string };

export interface DemoActions {
  isSampleDemo: boolean;
  openSampleDemo: () => Promise<Result>;
  resetSampleDemo: () => Promise<Result>;
  returnToClientData: () => Promise<Result>;
}

export interface PurchasesPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  demo: DemoActions;
  now?: () => Date;
  /**
   * The company the form types for: a purchase typed halfway under this key
   * is kept while another page is open and comes back with the page.
   */
  draftKey?: string;
}

// Purchases typed halfway, by company, while the page is not showing.
const unsavedPurchases = new Map<string, PurchaseForm>();

/** Whether the form holds anything typed beyond its starting date. */
function typedInto(form: PurchaseForm): boolean {
  const empty = emptyForm(form.date);
  return JSON.stringify({ ...form, date: '' }) !== JSON.stringify({ ...empty, date: '' });
}


export const RESET_DEMO_CONFIRM = 'Reset only the sample farm demo to its original sample data?';

function CompanyCard({ doc, demo }: { doc: DieselDocument; demo: DemoActions }) {
  const [asking, setAsking] = useState(false);
  const [message, setMessage] = useState('');
  const run = async (action: () => Promise<Result>, done: string) => {
    const result = await action();
    setMessage(result.ok ? done : result.error);
  };
  const tanks = sortTanks(doc.tanks as Tank[]).map((t) => `${t.code}${t.active ? '' : ' (inactive)'}`);
  const operators = doc.operators.map((o) => String(o.code ?? ''));
  return (
    <section className="purchase-company-card">
      <h2>{doc.business.name.trim() || 'Unnamed business'}</h2>
      <p>VAT number: {doc.business.vatNumber.trim() || 'n/a'}</p>
      <p>Tanks: {tanks.length > 0 ? tanks.join(', ') : 'none'}</p>
      <p>Operators: {operators.length > 0 ? operators.join(', ') : 'none'}</p>
      {demo.isSampleDemo ? (
        <>
          <button type="button" onClick={() => setAsking(true)}>
            Reset sample demo
          </button>
          <button type="button" onClick={() => void run(demo.returnToClientData, '')}>
            Return to client data
          </button>
        </>
      ) : (
        <button type="button" onClick={() => void run(demo.openSampleDemo, '')}>
          Open sample farm demo
        </button>
      )}
      {asking && (
        <ConfirmOnPage
          question={RESET_DEMO_CONFIRM}
          confirmLabel="Reset"
          onCancel={() => setAsking(false)}
          onConfirm={() => {
            setAsking(false);
            void run(demo.resetSampleDemo, 'Sample farm demo reset.');
          }}
        />
      )}
      {message && <p role="status">{message}</p>}
    </section>
  );
}

type Registering = { kind: 'tank' | 'machine' | 'batch'; line: number } | null;

function RegisterInline({ doc, updateDoc, registering, now, onRegistered, onCancel }: {
  doc: DieselDocument;
  updateDoc: PurchasesPageProps['updateDoc'];
  registering: NonNullable<Registering>;
  now: () => Date;
  onRegistered: (value: string, message: string) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState('');
  const [capacity, setCapacity] = useState('');
  const [dip, setDip] = useState('');
  const [type, setType] = useState<AssetType>('Tractor');
  const [treatment, setTreatment] = useState<UsualTreatment>(assetTypeRules.Tractor.usage);
  const [errors, setErrors] = useState<string[]>([]);
  const save = () => {
    const at = now();
    if (registering.kind === 'tank') {
      const draft = { name, location: '', capacityLitres: capacity.trim() === '' ? 0 : Number(capacity), currentDipLitres: clampNumber(dip, LITRE_BOUNDS.min, LITRE_BOUNDS.max) };
      const made = commitChecked(doc, updateDoc, (d) => saveWizardTank(d, draft, at), (r) => (r.ok ? r.doc : undefined));
      if (!made.ok) return setErrors(made.errors);
      const tank = made.doc.tanks[made.doc.tanks.length - 1]!;
      onRegistered(`tank:${String(tank.id)}`, `Registered tank ${String(tank.code)}. It is selected as the destination.`);
    } else if (registering.kind === 'machine') {
      const made = commitChecked(doc, updateDoc, (d) => addAsset(d, { name, assetType: type, defaultUsage: treatment }, at), (r) => (r.ok ? r.value.doc : undefined));
      if (!made.ok) return setErrors(made.errors);
      onRegistered(`direct_asset:${made.value.asset.id}`, `Registered machine ${made.value.asset.code}. It is selected as the destination.`);
    } else {
      const change = (d: DieselDocument) => {
        const made = createPortableBatch(d.portableBatches, name, at.getTime());
        return made.ok
          ? { ok: true as const, batch: made.batch, doc: { ...d, portableBatches: [...d.portableBatches, made.batch], accounts: [...d.accounts, made.account], updatedAt: at.toISOString() } }
          : made;
      };
      const made = commitChecked(doc, updateDoc, change, (r) => (r.ok ? r.doc : undefined));
      if (!made.ok) return setErrors(made.errors);
      onRegistered(`portable_batch:${made.batch.id}`, `Registered batch ${made.batch.code}. It is selected as the destination.`);
    }
  };
  return (
    <div className="purchase-register-inline">
      <label>
        {registering.kind === 'tank' ? 'Tank name' : registering.kind === 'machine' ? 'Machine name' : 'Batch name'}
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      {registering.kind === 'tank' && (
        <>
          <label>
            Capacity (L)
            <input value={capacity} inputMode="decimal" onChange={(e) => setCapacity(e.target.value)} />
          </label>
          <label>
            Current dip (L)
            <input value={dip} inputMode="decimal" onChange={(e) => setDip(e.target.value)} />
          </label>
        </>
      )}
      {registering.kind === 'machine' && (
        <>
          <AssetTypeField
            value={type}
            onChange={(t) => {
              setType(t);
              setTreatment(assetTypeRules[t].usage);
            }}
          />
          <TreatmentField value={treatment} onChange={setTreatment} />
        </>
      )}
      <ErrorList errors={errors} />
      <button type="button" onClick={save}>
        Register
      </button>
      <button type="button" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}

function LineFields({ doc, line, index, split, onChange, onRegister }: {
  doc: DieselDocument;
  line: DestinationLine;
  index: number;
  split: boolean;
  onChange: (line: DestinationLine) => void;
  onRegister: (kind: 'tank' | 'machine' | 'batch') => void;
}) {
  const options = destinationOptions(doc);
  const machine = line.destination.startsWith('direct_asset:');
  const label = split ? `Destination ${index + 1}` : 'Destination';
  return (
    <fieldset className="purchase-line">
      {options.length === 0 ? (
        <p>No tanks, machines, or batches registered yet. You can only send diesel to something on the register.</p>
      ) : (
        <label>
          {label}
          <select aria-label={label} value={line.destination} onChange={(e) => onChange({ ...line, destination: e.target.value })}>
            <option value="">Choose…</option>
            {DESTINATION_GROUPS.map((g) => {
              const inGroup = options.filter((o) => o.kind === g.kind);
              return inGroup.length === 0 ? null : (
                <optgroup key={g.kind} label={g.title}>
                  {inGroup.map((o) => (
                    <option key={o.value} value={o.value}>
                      {o.text}
                    </option>
                  ))}
                </optgroup>
              );
            })}
          </select>
        </label>
      )}
      {split && (
        <label>
          {`Litres ${index + 1}`}
          <input value={line.litres} inputMode="decimal" onChange={(e) => onChange({ ...line, litres: e.target.value })} />
        </label>
      )}
      {machine && (
        <>
          <label>
            Activity at fill
            <select value={line.activityId} onChange={(e) => onChange({ ...line, activityId: e.target.value })}>
              <option value="">None</option>
              {doc.activities
                .filter((a) => a.active === true)
                .map((a) => (
                  <option key={String(a.id)} value={String(a.id)}>{`${String(a.code)} · ${String(a.name)}`}</option>
                ))}
            </select>
          </label>
          <label>
            Meter reading at fill
            <input value={line.meterReading} inputMode="decimal" onChange={(e) => onChange({ ...line, meterReading: e.target.value })} />
          </label>
          <p className="fuel-hint">Activity and meter evidence are required before a direct fill can be confirmed eligible. Missing evidence keeps the item pending review.</p>
        </>
      )}
      <div className="purchase-register-buttons">
        <button type="button" onClick={() => onRegister('tank')}>
          Register a tank
        </button>
        <button type="button" onClick={() => onRegister('machine')}>
          Register a machine
        </button>
        <button type="button" onClick={() => onRegister('batch')}>
          Register a batch
        </button>
      </div>
    </fieldset>
  );
}

function NoPurchaseDeclaration({ doc, updateDoc, now }: { doc: DieselDocument; updateDoc: PurchasesPageProps['updateDoc']; now: () => Date }) {
  const [message, setMessage] = useState('');
  const period = selectedPeriod(doc);
  if (!period) return null;
  const change = (declare: boolean) => {
    const at = now();
    const result = commitChecked(doc, updateDoc, (d) => declareNoPurchases(d, period.id, declare, at), (r) => (r.ok ? r.doc : undefined));
    setMessage(result.message);
  };
  const declared = period.noPurchasesDeclaredAt;
  return (
    <section className="purchase-none-declared">
      {declared ? (
        <p>
          {noPurchasesDeclaredText(periodName(period), declared)}{' '}
          <button type="button" onClick={() => change(false)}>
            Undo
          </button>
        </p>
      ) : periodHasPurchase(doc) ? null : (
        <button type="button" onClick={() => change(true)}>
          No diesel bought this period
        </button>
      )}
      {message && <p role="status">{message}</p>}
    </section>
  );
}

export function PurchasesPage({ doc, updateDoc, demo, now = () => new Date(), draftKey }: PurchasesPageProps) {
  const [form, setForm] = useState<PurchaseForm>(() => (draftKey !== undefined ? unsavedPurchases.get(draftKey) : undefined) ?? emptyForm(startDate(doc, now())));
  // What is typed is kept for the company while another page shows.
  useEffect(() => {
    if (draftKey === undefined) return;
    if (typedInto(form)) unsavedPurchases.set(draftKey, form);
    else unsavedPurchases.delete(draftKey);
  }, [draftKey, form]);
  // A date or amount the form refused holds its save.
  const refusals = useDateRefusals();
  const [refusedAmounts, setRefusedAmounts] = useState<string[]>([]);
  const [amountReporters] = useState(() => new Map<string, (problem: string | null) => void>());
  const reportAmount = (label: string) => {
    let reporter = amountReporters.get(label);
    if (!reporter) {
      reporter = (problem) => setRefusedAmounts((now) => withRefusal(now, label, problem));
      amountReporters.set(label, reporter);
    }
    return reporter;
  };
  const hold = refusals.hold ?? refusalHold(refusedAmounts, 'an amount field shows an amount it refused');
  const [errors, setErrors] = useState<string[]>([]);
  const [warnings, setWarnings] = useState<string[]>([]);
  const [message, setMessage] = useState('');
  const [registering, setRegistering] = useState<Registering>(null);
  const [reversing, setReversing] = useState<string | null>(null);
  const setLine = (index: number, line: DestinationLine) => setForm((f) => ({ ...f, lines: f.lines.map((l, i) => (i === index ? line : l)) }));
  const setAmount = (changed: keyof Amounts, text: string) => setForm((f) => ({ ...f, amounts: linkAmounts(f.amounts, changed, text) }));

  const save = () => {
    if (hold !== null) return;
    const id = newRecordId('p');
    const at = now();
    const result = commitChecked(doc, updateDoc, (d) => savePurchase(d, form, id, at), (r) => (r.ok ? r.doc : undefined));
    if (!result.ok) {
      setErrors(result.errors);
      setMessage('');
      return;
    }
    setErrors([]);
    setWarnings(result.warnings);
    setMessage(result.message);
    setForm(emptyForm(form.date));
  };
  const reverse = (purchaseId: string) => {
    const at = now();
    const result = commitChecked(doc, updateDoc, (d) => reversePurchase(d, purchaseId, at, () => newRecordId('rev')), (r) => (r.ok ? r.doc : undefined));
    setMessage(result.message);
    setWarnings([]);
  };
  const list = purchaseList(doc);
  const reversingPurchase = list.find((p) => p.id === reversing);

  return (
    <section className="purchases-page">
      <CompanyCard doc={doc} demo={demo} />
      <NoPurchaseDeclaration doc={doc} updateDoc={updateDoc} now={now} />
      <form
        className="purchase-form"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <h2>Record a diesel purchase</h2>
        <DateRefusalScope refusals={refusals}>
          <FuelDateField label="Purchase date" value={form.date} onChange={(date) => setForm((f) => ({ ...f, date }))} />
        </DateRefusalScope>
        <label>
          Supplier
          <input value={form.supplier} onChange={(e) => setForm({ ...form, supplier: e.target.value })} />
        </label>
        <label>
          Invoice number
          <input value={form.invoiceNumber} onChange={(e) => setForm({ ...form, invoiceNumber: e.target.value })} />
        </label>
        <label>
          Litres
          <input value={form.litres} inputMode="decimal" onChange={(e) => setForm({ ...form, litres: e.target.value })} />
        </label>
        <MoneyField label="Amount excl. VAT" value={form.amounts.amountExVat} onChange={(t) => setAmount('amountExVat', t)} onProblemChange={reportAmount('Amount excl. VAT')} />
        <MoneyField label="VAT" value={form.amounts.vatAmount} onChange={(t) => setAmount('vatAmount', t)} onProblemChange={reportAmount('VAT')} />
        <MoneyField label="Amount incl. VAT" value={form.amounts.amountInclVat} onChange={(t) => setAmount('amountInclVat', t)} onProblemChange={reportAmount('Amount incl. VAT')} />
        <label className="purchase-split">
          <input type="checkbox" checked={form.split} onChange={(e) => setForm({ ...form, split: e.target.checked })} />
          Split across destinations
        </label>
        {(form.split ? form.lines : form.lines.slice(0, 1)).map((line, index) => (
          <LineFields
            key={index}
            doc={doc}
            line={line}
            index={index}
            split={form.split}
            onChange={(l) => setLine(index, l)}
            onRegister={(kind) => setRegistering({ kind, line: index })}
          />
        ))}
        {registering && (
          <RegisterInline
            doc={doc}
            updateDoc={updateDoc}
            registering={registering}
            now={now}
            onCancel={() => setRegistering(null)}
            onRegistered={(value, text) => {
              setLine(registering.line, { ...(form.lines[registering.line] ?? emptyLine()), destination: value });
              setRegistering(null);
              setMessage(text);
            }}
          />
        )}
        {form.split && (
          <div>
            <button type="button" onClick={() => setForm({ ...form, lines: [...form.lines, emptyLine()] })}>
              Add split line
            </button>
            <button type="button" disabled={form.lines.length <= 1} onClick={() => setForm({ ...form, lines: form.lines.slice(0, -1) })}>
              Remove last line
            </button>
          </div>
        )}
        <label>
          Notes
          <input value={form.notes} onChange={(e) => setForm({ ...form, notes: e.target.value })} />
        </label>
        <ErrorList errors={errors} />
        {hold !== null && (
          <p className="field-hold">
            {hold}
          </p>
        )}
        <button type="submit" disabled={hold !== null}>
          Save purchase
        </button>
      </form>
      {message && <p role="status">{message}</p>}
      {warnings.length > 0 && (
        <ul className="fuel-warnings">
          {warnings.map((w) => (
            <li key={w}>{w}</li>
          ))}
        </ul>
      )}
      {reversingPurchase && (
        <ConfirmOnPage
          question={REVERSE_CONFIRM(reversingPurchase.invoiceNumber)}
          confirmLabel="Reverse invoice"
          onCancel={() => setReversing(null)}
          onConfirm={() => {
            setReversing(null);
            reverse(reversingPurchase.id);
          }}
        />
      )}
      {list.length === 0 ? (
        <p>No purchases recorded yet.</p>
      ) : (
        <table className="purchase-list">
          <thead>
            <tr>
              <th>Date</th>
              <th>Supplier</th>
              <th>Invoice</th>
              <th>Litres</th>
              <th>Amount incl. VAT</th>
              <th>Where it went</th>
              <th>Ledger</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody>
            {list.map((p) => {
              const state = purchaseLedgerState(p.id, doc.movements as never);
              return (
                <tr key={p.id} data-invoice={p.invoiceNumber}>
                  <td>{displayDate(p.date)}</td>
                  <td>{p.supplier}</td>
                  <td>{p.invoiceNumber}</td>
                  <td>{litresText(p.litresMl, 3)}</td>
                  <td>{moneyDisplay(String(p.amountInclVat ?? ''))}</td>
                  <td>{DESTINATION_KIND_TEXT[p.destinationKind] ?? p.destinationKind}</td>
                  <td>{state}</td>
                  <td>
                    {state === 'Posted' && (
                      <button type="button" onClick={() => setReversing(p.id)}>
                        Reverse
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
