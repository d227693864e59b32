// The Assets page: the register's assets in use, searched and paged, with
// their carrying amounts for the year in progress and every per-asset action.

import { memo, useCallback, useDeferredValue, useMemo, useState } from 'react';
import { formatAmount, taxStateLabels, type Asset, type ReversedAcquisition } from '../model';
import { dayMonthYear } from '../depreciation/scheduleView';
import { todayIso } from '../reports/schedule';
import { countText } from '@ledvik/ui-shared/display';
import { useAssetState } from '../store/providers';
import { canReverseTransfer } from '../model';
import {
  activeLine,
  carryingAmounts,
  carryingHeader,
  introLines,
  needTaxInfoLine,
  listReportYear,
  listSummary,
  listedAssets,
  matchesSearch,
  nameIdentifier,
  searchLine,
  searchQuery,
  sourceBadge,
  statusBadge,
  taxBadge,
  taxIntroKey,
  taxTermsLabel,
} from './assetList';
import { HeadingInPieces } from '../components/HeadingInPieces';
import { AddAssetForm } from './AddAssetForm';
import { AssetLabelDialog } from './AssetLabel';
import { DisposeDialog } from './DisposeDialog';
import { EditAssetForm } from './EditAssetForm';
import { ReverseAcquisitionDialog, ReverseTransferDialog } from './ReverseDialogs';
import { PagedBody } from '../components/RowPagerBar';
import { useRowPager } from '../components/rowPager';
import { displayDate } from '@ledvik/ui-shared/display';

export interface AssetActions {
  onAdd?: () => void;
  onEdit?: (asset: Asset) => void;
  onReverseTransfer?: (asset: Asset) => void;
  onReverseAcquisition?: (asset: Asset) => void;
  onDispose?: (asset: Asset) => void;
  onLabel?: (asset: Asset) => void;
}

const fixedColumns = ['Code', 'Source', 'Name', 'Category', 'Location', 'Tax Terms', 'Purchase Date', 'Cost', 'Residual'];

function readFlag(key: string): boolean {
  try {
    return window.localStorage.getItem(key) === '1';
  } catch {
    return false;
  }
}
function keepFlag(key: string): void {
  try {
    window.localStorage.setItem(key, '1');
  } catch {
    // Not kept: the introduction shows again next time.
  }
}

type OpenDialog = { kind: 'add' } | { kind: 'edit' | 'dispose' | 'label' | 'reverseAcquisition' | 'reverseTransfer'; asset: Asset } | null;

export default function AssetListScreen({ onShowDisposed }: { onShowDisposed?: () => void }) {
  const { register, activeRegisterPath } = useAssetState();
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const actions = useMemo<AssetActions>(
    () => ({
      onAdd: () => setDialog({ kind: 'add' }),
      onEdit: (asset) => setDialog({ kind: 'edit', asset }),
      onDispose: (asset) => setDialog({ kind: 'dispose', asset }),
      onLabel: (asset) => setDialog({ kind: 'label', asset }),
      onReverseAcquisition: (asset) => setDialog({ kind: 'reverseAcquisition', asset }),
      onReverseTransfer: (asset) => setDialog({ kind: 'reverseTransfer', asset }),
    }),
    [],
  );
  const [typed, setTyped] = useState('');
  const deferred = useDeferredValue(typed);
  const query = searchQuery(deferred);
  const today = todayIso();
  const assets = register?.assets ?? [];
  const listed = useMemo(() => listedAssets(assets), [assets]);
  const amounts = useMemo(() => (register === null ? new Map<string, number | null>() : carryingAmounts(register, listed, today)), [register, listed, today]);
  const matching = useMemo(() => (query === '' ? listed : listed.filter((a) => matchesSearch(a, query))), [listed, query]);
  const pager = useRowPager(matching, query);
  const introKey = taxIntroKey(activeRegisterPath ?? '');
  const [introDismissed, setIntroDismissed] = useState(() => readFlag(introKey));
  const [reversedOpen, setReversedOpen] = useState(false);
  const close = useCallback(() => setDialog(null), []);
  if (register === null) return null;

  const month = register.fyEndMonth;
  const header = carryingHeader(listReportYear(month, today), month);
  const summary = listSummary(assets, listed);
  const intro = introLines(summary.states);
  const columns = [...fixedColumns, header, 'Status', 'Actions'];
  const line = searchLine(query, matching.length, assets.length);

  return (
    <section className="asset-list">
      {!introDismissed && intro.length > 0 && (
        <section className="tax-intro" aria-label="Tax status for this register">
          <h2>Tax status for this register</h2>
          <p>These statuses reflect the tax information currently recorded for each asset. Review any unconfirmed positions before preparing deferred tax.</p>
          <ul>
            {intro.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
          {summary.states.unconfirmed > 0 && (
            <p>
              Unconfirmed tax positions block Deferred Tax output. Resolve them by opening each asset and setting its tax treatment or declaring no allowance, or use
              the Historical Tax Template on Import to stage tax details in bulk.
            </p>
          )}
          <button
            type="button"
            onClick={() => {
              keepFlag(introKey);
              setIntroDismissed(true);
            }}
          >
            Got it
          </button>
        </section>
      )}
      <div className="list-toolbar">
        <input type="search" aria-label="Search assets" placeholder="Search assets" value={typed} onChange={(e) => setTyped(e.target.value)} />
        <p className="list-summary">
          <span>{activeLine(summary.active)}</span>
          {summary.wip > 0 && <span> · {countText(summary.wip)} WIP</span>}
          {summary.disposed > 0 && (
            <>
              {' · '}
              <button type="button" className="link" onClick={onShowDisposed}>
                {countText(summary.disposed)} disposed
              </button>
            </>
          )}
          {summary.states.deferral_excluded > 0 && <span title="Excluded from deferred tax by the take-on deferral election"> · {countText(summary.states.deferral_excluded)} excluded by election</span>}
          {summary.states.unconfirmed > 0 && (
            <>
              {' · '}
              <button type="button" className="link" title="Show only the assets that still need tax information" onClick={() => setTyped(taxStateLabels.unconfirmed)}>
                {needTaxInfoLine(summary.states.unconfirmed)}
              </button>
            </>
          )}
        </p>
        {actions.onAdd && (
          <button type="button" className="primary" onClick={actions.onAdd}>
            Add Asset
          </button>
        )}
      </div>
      {assets.length === 0 ? (
        <div className="empty-state">
          <h2>No assets recorded yet</h2>
          <p>
            Click{' '}
            <button type="button" className="link" onClick={actions.onAdd}>
              + Add Asset
            </button>{' '}
            to get started.
          </p>
        </div>
      ) : listed.length === 0 ? (
        summary.wip > 0 ? (
          <div className="empty-state">
            <h2>All active assets are work in progress</h2>
            <p>Use the WIP button in the header to transfer assets to the active register.</p>
          </div>
        ) : (
          <div className="empty-state">
            <h2>No active assets</h2>
          </div>
        )
      ) : matching.length === 0 ? (
        <div className="empty-state">
          <h2>No matching assets</h2>
          <p>No results for “{deferred.trim()}”. Try a different search term.</p>
        </div>
      ) : (
        <table className="asset-table">
          <caption>Assets</caption>
          <thead>
            <tr>
              {columns.map((c) => (
                <th key={c} scope="col">
                  <HeadingInPieces heading={c} />
                </th>
              ))}
            </tr>
          </thead>
          <PagedBody
            pager={pager}
            noun="assets"
            columns={columns.length}
            render={(a) => <AssetRow key={a.code} asset={a} amount={amounts.get(a.code) ?? null} today={today} actions={actions} />}
          />
        </table>
      )}
      {line && <p className="search-line">{line}</p>}
      {dialog?.kind === 'add' && <AddAssetForm onClose={close} />}
      {dialog?.kind === 'edit' && <EditAssetForm asset={dialog.asset} onClose={close} />}
      {dialog?.kind === 'dispose' && <DisposeDialog asset={dialog.asset} onClose={close} />}
      {dialog?.kind === 'label' && <AssetLabelDialog asset={dialog.asset} onClose={close} />}
      {dialog?.kind === 'reverseAcquisition' && <ReverseAcquisitionDialog asset={dialog.asset} onClose={close} />}
      {dialog?.kind === 'reverseTransfer' && <ReverseTransferDialog asset={dialog.asset} onClose={close} />}
      {(register.reversedAssets?.length ?? 0) > 0 && (
        <ReversedSection reversed={register.reversedAssets!} open={reversedOpen} onToggle={() => setReversedOpen(!reversedOpen)} />
      )}
    </section>
  );
}

const AssetRow = memo(function AssetRow({ asset, amount, today, actions }: { asset: Asset; amount: number | null; today: string; actions: AssetActions }) {
  const source = sourceBadge(asset);
  const id = nameIdentifier(asset);
  const tax = taxBadge(asset);
  const disposed = asset.disposed === true;
  return (
    <tr>
      <td>{asset.code}</td>
      <td>
        {source && (
          <span className="badge" title={source.title}>
            {source.text}
          </span>
        )}
      </td>
      <td>
        {asset.name}
        {id && <span className="identifier"> {id}</span>}
        {asset.isLeased === true && <span className="badge"> Leased</span>}
      </td>
      <td>{asset.assetClass}</td>
      <td>{asset.location ?? ''}</td>
      <td>{taxTermsLabel(asset.taxTreatment)}</td>
      <td>{dayMonthYear(asset.purchaseDate)}</td>
      <td className="amount">{formatAmount(asset.cost)}</td>
      <td className="amount">{typeof asset.residualValue === 'number' ? formatAmount(asset.residualValue) : '—'}</td>
      <td className="amount">{amount === null ? '—' : formatAmount(amount)}</td>
      <td>
        <span className="badge status">{statusBadge(asset, today)}</span>
        {tax && <span className={`badge tone-${tax.tone}`}>{tax.text}</span>}
      </td>
      <td className="actions">
        {actions.onEdit && (
          <button type="button" onClick={() => actions.onEdit!(asset)}>
            Edit
          </button>
        )}
        {actions.onReverseTransfer && canReverseTransfer(asset) && (
          <button type="button" onClick={() => actions.onReverseTransfer!(asset)}>
            Reverse Transfer
          </button>
        )}
        {!disposed && actions.onReverseAcquisition && (
          <button type="button" title="Reverse acquisition (captured in error)" onClick={() => actions.onReverseAcquisition!(asset)}>
            Reverse
          </button>
        )}
        {!disposed && actions.onDispose && (
          <button type="button" onClick={() => actions.onDispose!(asset)}>
            Dispose
          </button>
        )}
        {actions.onLabel && (
          <button type="button" onClick={() => actions.onLabel!(asset)}>
            QR
          </button>
        )}
      </td>
    </tr>
  );
});

function ReversedSection({ reversed, open, onToggle }: { reversed: readonly ReversedAcquisition[]; open: boolean; onToggle: () => void }) {
  return (
    <section className="reversed-acquisitions" aria-label="Reversed acquisitions">
      <h2>
        Reversed acquisitions <span className="count">{reversed.length}</span>{' '}
        <button type="button" className="link" aria-expanded={open} onClick={onToggle}>
          {open ? 'Hide' : 'Show'}
        </button>
      </h2>
      {open && (
        <>
          <p>
            These assets were declared as never acquired. They are excluded from every figure Ledvik reports, in this and every prior year, and their asset codes are
            retired permanently.
          </p>
          <table>
            <thead>
              <tr>
                {['Code', 'Description', 'Cost', 'Reversed', 'Declared by', 'Reason'].map((c) => (
                  <th key={c} scope="col">
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {reversed.map((r) => (
                <tr key={r.asset.code}>
                  <td>{r.asset.code}</td>
                  <td>{r.asset.name}</td>
                  <td className="amount">{formatAmount(r.asset.cost)}</td>
                  <td>{displayDate(r.reversedOn)}</td>
                  <td>{r.declaredBy}</td>
                  <td>{r.reason}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </section>
  );
}
