// The work-in-progress page: open work in progress, capitalised through the
// transfer dialog or cancelled; editing opens the edit form.

import { useCallback, useId, useState, type ReactNode } from 'react';
import { EditAssetForm } from '../assets/EditAssetForm';
import { DateInput } from '../inputs';
import { failureText } from '../ledgerCall';
import { captureWindow, formatAmount, isOpenWip, isWipClass, registerFyEndMonth, type Asset } from '../model';
import { dayMonthYear } from '../depreciation/scheduleView';
import { todayIso } from '../reports/schedule';
import { useAssetActions, useAssetState } from '../store/providers';
import { destinationClasses, openWipAssets, transferProblem, wipCountLine, wipStatusText } from '../wip/wipPage';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

type Open = { kind: 'edit' | 'transfer' | 'cancel'; asset: Asset } | null;

function Modal({ title, onClose, children }: { title: string; onClose: () => void; children: ReactNode }) {
  const id = useId();
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>{title}</h2>
        {children}
      </div>
    </div>
  );
}

export default function WipScreen() {
  const { register } = useAssetState();
  const [open, setOpen] = useState<Open>(null);
  const close = useCallback(() => setOpen(null), []);
  if (register === null) return null;
  const wip = openWipAssets(register.assets);
  return (
    <section className="wip-page">
      <p>Capitalised assets not yet ready for use. Depreciation and tax allowances are suspended until transferred to the active register.</p>
      <p>{wipCountLine(wip.length)}</p>
      {wip.length === 0 ? (
        <p className="empty-state">No work-in-progress assets. Mark an asset as WIP when adding it, or import a supported capital-work-in-progress balance.</p>
      ) : (
        <table className="asset-table">
          <caption>Work in progress</caption>
          <thead>
            <tr>
              {['Code', 'Name', 'Category', 'Purchase date', 'Cost', 'Status', 'Actions'].map((c) => (
                <th key={c} scope="col">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {wip.map((a) => (
              <tr key={a.code}>
                <td>{a.code}</td>
                <td>{a.name}</td>
                <td>{a.assetClass}</td>
                <td>{dayMonthYear(a.purchaseDate)}</td>
                <td className="amount">{formatAmount(a.cost)}</td>
                <td>
                  <span className="badge">{wipStatusText(a)}</span>
                </td>
                <td className="actions">
                  <button type="button" onClick={() => setOpen({ kind: 'edit', asset: a })}>
                    Edit
                  </button>
                  <button type="button" onClick={() => setOpen({ kind: 'transfer', asset: a })}>
                    Transfer to Register
                  </button>
                  {isOpenWip(a) && (
                    <button type="button" onClick={() => setOpen({ kind: 'cancel', asset: a })}>
                      Cancel WIP
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {open?.kind === 'edit' && <EditAssetForm asset={open.asset} onClose={close} />}
      {open?.kind === 'transfer' && <TransferDialog asset={open.asset} onClose={close} />}
      {open?.kind === 'cancel' && <CancelWipDialog asset={open.asset} onClose={close} />}
    </section>
  );
}

function TransferDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { register } = useAssetState();
  const { transferWipAsset } = useAssetActions();
  const farming = register!.registerSettings.isFarmingEntity === true;
  const window = captureWindow(registerFyEndMonth(register!), todayIso(), register!.workingFyYear);
  const [date, setDate] = useState(window.today);
  const [destination, setDestination] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // A refused available-for-use date holds the transfer.
  const refusals = useDateRefusals();
  const wipClassed = isWipClass(asset.assetClass);
  const confirm = async () => {
    const problem = transferProblem(asset, date, destination, window, farming);
    if (problem !== null) return setError(problem);
    setBusy(true);
    setError(null);
    try {
      await transferWipAsset(asset.code, date, wipClassed ? destination : undefined);
      onClose();
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title="Transfer to Register" onClose={onClose}>
      <p className="modal-meta">
        {asset.code} — {asset.name}
      </p>
      <p>Capitalised cost: {formatAmount(asset.cost)}</p>
      {wipClassed ? (
        <div className="form-field">
          <label htmlFor="transfer-destination">Asset class after capitalisation</label>
          <select id="transfer-destination" value={destination} onChange={(e) => setDestination(e.target.value)}>
            <option value="">— Select final asset class —</option>
            {destinationClasses(farming).map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </div>
      ) : (
        <p>Final asset class: {asset.assetClass}</p>
      )}
      <div className="form-field">
        <DateInput label="Available-for-use date" value={date} earliest={asset.purchaseDate || window.fyStart} latest={window.today} onChange={setDate} onProblemChange={refusals.report('Available-for-use date')} />
        {refusals.hold !== null && (
          <p className="form-failure date-hold" role="status">
            {refusals.hold}
          </p>
        )}
        <p className="hint">
          This becomes the asset&apos;s available-for-use date. Depreciation and tax allowances will begin according to Ledvik&apos;s selected accounting and tax conventions.
        </p>
      </div>
      {wipClassed && (
        <dl className="transfer-facts">
          <dt>Current class</dt>
          <dd>{asset.assetClass}</dd>
          <dt>Selected destination class</dt>
          <dd>{destination || 'Not selected'}</dd>
          <dt>Available-for-use date</dt>
          <dd>{date ? dayMonthYear(date) : 'Not selected'}</dd>
          <dt>Capitalised cost</dt>
          <dd>{formatAmount(asset.cost)}</dd>
          <dt>Accumulated depreciation transferred</dt>
          <dd>{formatAmount(0)}</dd>
          <dt>Accumulated tax allowances transferred</dt>
          <dd>{formatAmount(0)}</dd>
        </dl>
      )}
      {error && <p role="alert">{error}</p>}
      <div className="modal-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={busy || refusals.hold !== null} onClick={() => void confirm()}>
          {busy ? 'Transferring…' : 'Confirm transfer'}
        </button>
      </div>
    </Modal>
  );
}

function CancelWipDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const { removeAsset } = useAssetActions();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const cancel = async () => {
    setBusy(true);
    setError(null);
    try {
      await removeAsset(asset.code);
      onClose();
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title="Cancel WIP asset" onClose={onClose}>
      <p>
        Remove {asset.code} — {asset.name} from the register? This is for abandoned or mistaken WIP that was never transferred. This cannot be undone.
      </p>
      {error && <p role="alert">{error}</p>}
      <div className="modal-actions">
        <button type="button" onClick={onClose}>
          Keep WIP
        </button>
        <button type="button" className="danger" disabled={busy} onClick={() => void cancel()}>
          {busy ? 'Cancelling…' : 'Cancel WIP asset'}
        </button>
      </div>
    </Modal>
  );
}
