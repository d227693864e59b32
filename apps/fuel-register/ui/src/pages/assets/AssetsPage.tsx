// The machine register: its figures in scope, the form that adds a machine
// with its usual diesel treatment, the list with its filters and the pull
// from the asset ledger; and one machine's page with its edit, status,
// volume, issue history and management fuel observations.

import { useState } from 'react';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';
import { FuelDateField } from '../../pieces/controls/FuelDateField';
import type { DieselDocument } from '../../document/claimDocument';
import { newRecordId } from '../../document/ids';
import { litresText } from '../../rules/ledger/units';
import { LdgImportDialog } from '../../pieces/registers/LdgImportDialog';
import { AssetTypeField, TreatmentField, TreatmentOptions } from '../../pieces/registers/MachineFields';
import type { LdgLink } from '../../rules/registers/ldgImport';
import { editAsset, setAssetActive } from '../../rules/registers/registerEdits';
import { registerOrder, RegisterEditOutcome, RegisterSortField, ScopeSwitch, StatusToggle, useRegisterEdit, type RegisterSort } from '../../pieces/registers/RegisterEditing';
import { addAsset, ASSET_TYPES, assetTypeRules, OBSERVATION_RECORDED, readCapacityEntry, recordObservation, reviewerStamp, treatmentLabels, type Asset, type AssetFuelObservation, type AssetType, type UsualTreatment } from '../../rules/registers/registers';
import { ErrorList as Errors } from '../../pieces/forms/ErrorList';
import { BreakdownTable, MeterHistory, SelectedPeriodEligibility, selectedPeriodReviewText, UsageTrend } from '../../pieces/registers/UsageTables';
import { classifiedEligibleMl, issuedAfterObservationMl, issueToAsset, reviewedSelectedIssues, staleReviewQuestion, unresolvedMl, usageDayText, usageSummary, type UsageGroup, type UsageScope } from '../../rules/registers/usage';
import { selectedPeriod } from '../../document/claimDocument';
import { stampText } from '../../rules/dates/stamps';
import { displayDate } from '@ledvik/ui-shared/display';

export interface AssetsPageProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  selectedAssetId: string | null;
  onSelect: (assetId: string | null) => void;
  ldg: LdgLink;
  onOpenActivity?: (activityId: string) => void;
  now?: () => Date;
}

function AddAssetForm({ doc, updateDoc, now, onAdded }: { doc: DieselDocument; updateDoc: AssetsPageProps['updateDoc']; now: () => Date; onAdded: (id: string, message: string) => void }) {
  const [name, setName] = useState('');
  const [type, setType] = useState<AssetType>('Tractor');
  const [capacity, setCapacity] = useState('');
  const [treatment, setTreatment] = useState<UsualTreatment>(assetTypeRules.Tractor.usage);
  const [errors, setErrors] = useState<string[]>([]);
  return (
    <form
      className="asset-form"
      onSubmit={(event) => {
        event.preventDefault();
        const cap = readCapacityEntry(capacity);
        const at = now();
        const draft = { name, assetType: type, defaultUsage: treatment, ...(cap.ok && cap.value !== undefined ? { tankCapacityLitres: cap.value } : {}) };
        const made = addAsset(doc, draft, at);
        const found = [...(made.ok ? [] : made.errors), ...(cap.ok ? [] : cap.errors)];
        if (found.length > 0 || !made.ok) return setErrors(found);
        setErrors([]);
        updateDoc((d) => {
          const again = addAsset(d, { ...draft, code: made.value.asset.code, id: made.value.asset.id }, at);
          return again.ok ? again.value.doc : d;
        });
        setName('');
        setCapacity('');
        onAdded(made.value.asset.id, `Added ${made.value.asset.code} with ${treatmentLabels[treatment].label} as its register default.`);
      }}
    >
      <h2>Add asset</h2>
      <label>
        Name
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <AssetTypeField
        value={type}
        onChange={(t) => {
          setType(t);
          setTreatment(assetTypeRules[t].usage);
        }}
      />
      <label>
        Tank capacity (optional)
        <input value={capacity} inputMode="decimal" onChange={(e) => setCapacity(e.target.value)} />
      </label>
      <TreatmentField value={treatment} onChange={setTreatment} />
      <p className="fuel-hint">This is a default system treatment. The accountant remains responsible for the final review and may override an issue where the facts differ.</p>
      <Errors errors={errors} />
      <button type="submit">Add asset</button>
    </form>
  );
}

function Tiles({ doc, groups }: { doc: DieselDocument; groups: UsageGroup[] }) {
  const active = doc.assets.filter((a) => a.active === true).length;
  const sum = (f: (g: UsageGroup) => number) => groups.reduce((s, g) => s + f(g), 0);
  const tiles: [string, string][] = [
    ['Active assets', String(active)],
    ['Inactive assets', String(doc.assets.length - active)],
    ['Issues / fills in scope', String(sum((g) => g.count))],
    ['Litres issued in scope', litresText(sum((g) => g.totalMl))],
    ['Controlled-tank litres', litresText(sum((g) => g.controlledTankMl))],
    ['Direct-garage litres', litresText(sum((g) => g.directGarageMl))],
    ['Selected-period classified eligible', litresText(sum((g) => classifiedEligibleMl(g.rows)), 3)],
    ['Selected-period unresolved / stale', litresText(sum((g) => unresolvedMl(g.rows)), 3)],
  ];
  return (
    <dl className="fuel-tiles">
      {tiles.map(([k, v]) => (
        <div key={k}>
          <dt>{k}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

function Register({ doc, scope, onOpen }: { doc: DieselDocument; scope: UsageScope; onOpen: (id: string) => void }) {
  const [search, setSearch] = useState('');
  const [type, setType] = useState('');
  const [status, setStatus] = useState('');
  const [usual, setUsual] = useState('');
  const [history, setHistory] = useState('');
  const [sort, setSort] = useState<RegisterSort>('code');
  const summary = usageSummary(doc, scope);
  const byId = new Map(summary.assets.map((g) => [g.key, g]));
  const assets = doc.assets as Asset[];
  const text = search.trim().toLowerCase();
  const shown = assets
    .filter((a) => text === '' || a.code.toLowerCase().includes(text) || a.name.toLowerCase().includes(text))
    .filter((a) => type === '' || a.assetType === type)
    .filter((a) => status === '' || (status === 'active') === a.active)
    .filter((a) => usual === '' || a.defaultUsage === usual)
    .filter((a) => history === '' || (history === 'with') === byId.get(a.id)!.count > 0)
    .sort((a, b) => registerOrder(sort, { ...byId.get(a.id)!, name: a.name, code: a.code }, { ...byId.get(b.id)!, name: b.name, code: b.code }));
  return (
    <section className="asset-register">
      <Tiles doc={doc} groups={summary.assets} />
      <div className="fuel-filters">
        <label>
          Search code or name
          <input value={search} onChange={(e) => setSearch(e.target.value)} />
        </label>
        <label>
          Type
          <select value={type} onChange={(e) => setType(e.target.value)}>
            <option value="">All</option>
            {ASSET_TYPES.map((t) => (
              <option key={t}>{t}</option>
            ))}
          </select>
        </label>
        <label>
          Status
          <select value={status} onChange={(e) => setStatus(e.target.value)}>
            <option value="">All</option>
            <option value="active">Active</option>
            <option value="inactive">Inactive</option>
          </select>
        </label>
        <label>
          Usual use
          <select value={usual} onChange={(e) => setUsual(e.target.value)}>
            <option value="">All</option>
            <TreatmentOptions />
          </select>
        </label>
        <label>
          Issue history
          <select value={history} onChange={(e) => setHistory(e.target.value)}>
            <option value="">All</option>
            <option value="with">With issues</option>
            <option value="without">Without issues</option>
          </select>
        </label>
        <RegisterSortField value={sort} onChange={setSort} lastUse="Last issue" />
      </div>
      {assets.length === 0 ? (
        <p>No assets yet. Add the first machine to continue setup.</p>
      ) : shown.length === 0 ? (
        <p>No assets match these filters.</p>
      ) : (
        <table className="asset-list">
          <thead>
            <tr>
              <th>Code</th>
              <th>Name</th>
              <th>Type and usual use</th>
              <th>Status</th>
              <th>Capacity</th>
              <th>Issues</th>
              <th>Litres in scope</th>
              <th>Last issue</th>
              <th>Selected-period review</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((a) => {
              const g = byId.get(a.id)!;
              return (
                <tr key={a.id} data-asset={a.code}>
                  <td>
                    <button type="button" onClick={() => onOpen(a.id)}>
                      {a.code}
                    </button>
                  </td>
                  <td>{a.name}</td>
                  <td>{`${a.assetType} · ${treatmentLabels[a.defaultUsage]?.label ?? a.defaultUsage}`}</td>
                  <td>{a.active ? 'Active' : 'Inactive'}</td>
                  <td>{typeof a.tankCapacityLitres === 'number' ? litresText(a.tankCapacityLitres * 1000, 3) : 'Not recorded'}</td>
                  <td>{g.count}</td>
                  <td>{litresText(g.totalMl)}</td>
                  <td>{usageDayText(g.lastDate)}</td>
                  <td>{selectedPeriodReviewText(g.eligibility)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}

const localNow = (at: Date): string => {
  const shifted = new Date(at.getTime() - at.getTimezoneOffset() * 60000);
  return shifted.toISOString().slice(0, 16);
};

function ObservationPanel({ doc, updateDoc, asset, now }: { doc: DieselDocument; updateDoc: AssetsPageProps['updateDoc']; asset: Asset; now: () => Date }) {
  const [kind, setKind] = useState<'marked_empty' | 'manual_estimate'>('marked_empty');
  // The day on the register's date field and the time of day beside it; a
  // day the field refused holds the form.
  const [whenDay, setWhenDay] = useState(() => localNow(now()).slice(0, 10));
  const [whenTime, setWhenTime] = useState(() => localNow(now()).slice(11, 16));
  const dayRefusals = useDateRefusals();
  const when = whenDay === '' ? '' : `${whenDay}T${whenTime === '' ? '00:00' : whenTime}`;
  const [initials, setInitials] = useState(() => reviewerStamp(doc.business));
  const [litres, setLitres] = useState('0');
  const [note, setNote] = useState('');
  const [errors, setErrors] = useState<string[]>([]);
  const [message, setMessage] = useState('');
  const observations = (doc.assetFuelObservations as AssetFuelObservation[])
    .filter((o) => o.assetId === asset.id)
    .sort((a, b) => (a.observedAt !== b.observedAt ? (a.observedAt < b.observedAt ? 1 : -1) : a.id < b.id ? 1 : -1));
  const latest = observations[0];
  return (
    <section className="observation-panel">
      <h3>Management fuel observation</h3>
      <p>Management only. Asset consumption is not tracked, so this is not a current fuel balance and does not affect the claim.</p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (dayRefusals.hold !== null) return;
          const draft = {
            kind,
            observedAt: when.trim() === '' ? '' : new Date(when).toISOString(),
            recordedBy: initials,
            estimatedLitres: kind === 'marked_empty' ? Number(litres || '0') : litres.trim() === '' ? Number.NaN : Number(litres),
            note,
          };
          const id = newRecordId('asset-fuel-observation');
          const result = recordObservation(doc, asset, draft, id);
          if (!result.ok) {
            setErrors(result.errors);
            setMessage('');
            return;
          }
          setErrors([]);
          updateDoc((d) => {
            const again = recordObservation(d, asset, draft, id);
            return again.ok ? again.value : d;
          });
          setMessage(OBSERVATION_RECORDED);
        }}
      >
        <label>
          Observation
          <select
            value={kind}
            onChange={(e) => {
              const k = e.target.value as typeof kind;
              setKind(k);
              if (k === 'marked_empty') setLitres('0');
            }}
          >
            <option value="marked_empty">Mark asset empty</option>
            <option value="manual_estimate">Record manual estimate</option>
          </select>
        </label>
        <FuelDateField label="Date and time" value={whenDay} onChange={setWhenDay} onProblemChange={dayRefusals.report('Date and time')} />
        <input type="time" aria-label="Time of day" value={whenTime} onChange={(e) => setWhenTime(e.target.value)} />
        <label>
          Reviewer initials
          <input value={initials} onChange={(e) => setInitials(e.target.value.toUpperCase())} />
        </label>
        <label>
          Estimated litres
          <input value={litres} inputMode="decimal" readOnly={kind === 'marked_empty'} onChange={(e) => setLitres(e.target.value)} />
        </label>
        <label>
          Note
          <input value={note} onChange={(e) => setNote(e.target.value)} />
        </label>
        <Errors errors={errors} />
        {dayRefusals.hold !== null && <p className="field-hold">{dayRefusals.hold}</p>}
        <button type="submit" disabled={dayRefusals.hold !== null}>
          Record observation
        </button>
        {message && <p role="status">{message}</p>}
      </form>
      {latest ? (
        <div className="observation-latest">
          <p>{latest.kind === 'marked_empty' ? 'Marked empty' : `Estimate ${litresText(latest.estimatedLitresMl, 3)}`}</p>
          <p>{`${stampText(latest.observedAt)} · ${latest.recordedBy}`}</p>
          <p>{latest.note || 'No note'}</p>
          <p>{`Issued after observation: ${litresText(issuedAfterObservationMl(doc, asset, latest.observedAt), 3)}`}</p>
          <p className="fuel-hint">Later calendar dates only; issue movements have no time of day.</p>
          <h4>Append-only observation history</h4>
          <ul>
            {observations.map((o) => (
              <li key={o.id}>{`${stampText(o.observedAt)} · ${o.kind === 'marked_empty' ? 'Marked empty' : litresText(o.estimatedLitresMl, 3)} · ${o.recordedBy}`}</li>
            ))}
          </ul>
        </div>
      ) : (
        <p>No management observations have been recorded.</p>
      )}
    </section>
  );
}

function AssetDetail({ doc, updateDoc, asset, scope, now, onBack, onOpenActivity }: { doc: DieselDocument; updateDoc: AssetsPageProps['updateDoc']; asset: Asset; scope: UsageScope; now: () => Date; onBack: () => void; onOpenActivity?: (activityId: string) => void }) {
  const [edit, setEdit] = useState({ name: asset.name, assetType: asset.assetType, defaultUsage: asset.defaultUsage, capacity: asset.tankCapacityLitres === undefined ? '' : String(asset.tankCapacityLitres) });
  const group = usageSummary(doc, scope).assets.find((g) => g.key === asset.id);
  const reviewed = reviewedSelectedIssues(doc, issueToAsset(asset));
  const registerEdit = useRegisterEdit(doc, updateDoc, reviewed);
  return (
    <section className="asset-detail" data-asset={asset.code}>
      <button type="button" onClick={onBack}>
        All assets
      </button>
      <h2>{`${asset.code} · ${asset.name}`}</h2>
      <p>{`${asset.assetType} · ${treatmentLabels[asset.defaultUsage]?.label ?? asset.defaultUsage} · ${asset.active ? 'Active' : 'Inactive'}`}</p>
      <h3>Profile</h3>
      <dl className="fuel-tiles">
        <dt>Code</dt>
        <dd>{asset.code}</dd>
        <dt>Capacity</dt>
        <dd>{typeof asset.tankCapacityLitres === 'number' ? litresText(asset.tankCapacityLitres * 1000, 3) : 'Not recorded'}</dd>
        <dt>Status</dt>
        <dd>{asset.active ? 'Active' : 'Inactive'}</dd>
        <dt>Account</dt>
        <dd>{asset.accountId}</dd>
      </dl>
      {group && (
        <>
          <h3>Volume summary</h3>
          <dl className="fuel-tiles">
            <dt>Issues and fills</dt>
            <dd>{group.count}</dd>
            <dt>Total</dt>
            <dd>{litresText(group.totalMl)}</dd>
            <dt>Controlled tank</dt>
            <dd>{litresText(group.controlledTankMl)}</dd>
            <dt>Direct garage</dt>
            <dd>{litresText(group.directGarageMl)}</dd>
            <dt>Average issue</dt>
            <dd>{litresText(group.averageMl, 3)}</dd>
            <dt>First issue</dt>
            <dd>{usageDayText(group.firstDate)}</dd>
            <dt>Last issue</dt>
            <dd>{usageDayText(group.lastDate)}</dd>
          </dl>
          <SelectedPeriodEligibility totals={group.eligibility} />
          <UsageTrend rows={group.rows} scope={scope} />
          <BreakdownTable doc={doc} rows={group.rows} by="activity" title="By activity" onOpen={onOpenActivity} openLabel="Open activity" />
          <BreakdownTable doc={doc} rows={group.rows} by="location" title="By location" />
          <BreakdownTable doc={doc} rows={group.rows} by="operator" title="By operator" />
          <MeterHistory rows={group.rows} />
          <h3>Issue history</h3>
          <p>Effective posted tank issues and direct fills only. Voided and reversed effects do not inflate these totals.</p>
          <ul>
            {group.rows.map((r) => (
              <li key={r.movement.id}>{`${displayDate(r.movement.date)} · ${litresText(r.movement.litresMl, 3)} · ${r.sourceText}`}</li>
            ))}
          </ul>
        </>
      )}
      <form
        className="asset-edit"
        onSubmit={(event) => {
          event.preventDefault();
          const changesClassification = edit.assetType !== asset.assetType || edit.defaultUsage !== asset.defaultUsage;
          const at = now();
          registerEdit.attempt(changesClassification ? staleReviewQuestion.assetClassification(reviewed) : null, (d) => editAsset(d, asset.id, edit, at));
        }}
      >
        <h3>Edit asset</h3>
        <label>
          Name
          <input value={edit.name} onChange={(e) => setEdit({ ...edit, name: e.target.value })} />
        </label>
        <AssetTypeField value={edit.assetType} onChange={(assetType) => setEdit({ ...edit, assetType })} />
        <TreatmentField value={edit.defaultUsage} onChange={(defaultUsage) => setEdit({ ...edit, defaultUsage })} />
        <label>
          Tank capacity (optional)
          <input value={edit.capacity} inputMode="decimal" onChange={(e) => setEdit({ ...edit, capacity: e.target.value })} />
        </label>
        <button type="submit">Save asset</button>
        <StatusToggle edit={registerEdit} active={asset.active} question={staleReviewQuestion.assetStatus(reviewed)} now={now} toggle={(d, at) => setAssetActive(d, asset.id, !asset.active, at)} />
      </form>
      <RegisterEditOutcome edit={registerEdit} />
      <ObservationPanel doc={doc} updateDoc={updateDoc} asset={asset} now={now} />
    </section>
  );
}

export function AssetsPage({ doc, updateDoc, selectedAssetId, onSelect, ldg, onOpenActivity, now = () => new Date() }: AssetsPageProps) {
  const [scope, setScope] = useState<UsageScope>(() => (selectedPeriod(doc) ? 'selected_period' : 'all_history'));
  const [importing, setImporting] = useState(false);
  const [message, setMessage] = useState('');
  const asset = (doc.assets as Asset[]).find((a) => a.id === selectedAssetId);
  return (
    <section className="assets-page">
      <p>Maintain machines and inspect fuel issued to them. Fuel is claimed when it leaves a controlled tank; this page does not create a second asset stock ledger.</p>
      <ScopeSwitch doc={doc} scope={scope} onScope={setScope} />
      {message && <p role="status">{message}</p>}
      {asset ? (
        <AssetDetail key={asset.id} doc={doc} updateDoc={updateDoc} asset={asset} scope={scope} now={now} onBack={() => onSelect(null)} onOpenActivity={onOpenActivity} />
      ) : (
        <>
          <AddAssetForm
            doc={doc}
            updateDoc={updateDoc}
            now={now}
            onAdded={(id, text) => {
              setMessage(text);
              onSelect(id);
            }}
          />
          <button type="button" onClick={() => setImporting(true)}>
            Pull from Asset Ledger
          </button>
          <Register doc={doc} scope={scope} onOpen={(id) => onSelect(id)} />
        </>
      )}
      {importing && <LdgImportDialog doc={doc} updateDoc={updateDoc} ldg={ldg} now={now} onClose={() => setImporting(false)} />}
    </section>
  );
}
