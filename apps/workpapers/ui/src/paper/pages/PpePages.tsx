// The PPE paper's own pages: the register reconciliation of the Recon
// stage, the Depreciation stage and the register page ("Kick the tyres")
// with its three asset lists. Files come and go through the callbacks: the
// page picks and saves bytes, it never touches the file system itself.

import { useRef, useState } from 'react';

import { DateField } from '@ledvik/ui-shared/dates/field';
import { useDateRefusals } from '@ledvik/ui-shared/dates/refusals';

import { displayAmount } from '../amounts';
import {
  addAsset,
  allStillInUse,
  assetAmountDisplay,
  assetColumns,
  assetLists,
  AssetImportRefusal,
  blockedByPendingEdits,
  changeSeparateReference,
  checkAmounts,
  confirmLeadText,
  createImportTurns,
  depreciationDifference,
  depreciationLede,
  freshPpeWork,
  fullyDepreciatedMark,
  importAssetRows,
  importConfirmation,
  importTexts,
  isExplicitZero,
  leadNeedsConfirming,
  newPpeReconcilingItem,
  noExcludedAccounts,
  pointButtonLabel,
  pointEveryProcedure,
  registerBlocks,
  registerModes,
  registerProgress,
  registerReconciliation,
  removeAsset,
  removeAssetQuestion,
  replaceAssets,
  setDepreciationCheck,
  type AnyAsset,
  type AssetListName,
} from '../ppe';
import { assetListBytes, assetTemplateBytes, exportStatus, listFileName, readAssetSheet, templateFileName } from '../ppeAssetBook';
import type { Paper, PaperProcedure, PpePaperWork, PpeWrittenOffAsset } from '../records';
import { accountText } from '../trialBalanceLines';
import { PaperAmountField } from './PaperAmountField';
import { ReconciliationPage } from './ReconciliationPage';
import type { PageProps } from './pageProps';
import { displayDate } from '@ledvik/ui-shared/display';

export interface PpeFileCalls {
  /** Asks the user for an .xlsx and answers its bytes; null when cancelled. */
  pickWorkbook: () => Promise<Uint8Array | null>;
  /** Saves bytes where the user chooses (proposing the name); false when cancelled. */
  saveWorkbook: (fileName: string, bytes: Uint8Array) => Promise<boolean>;
  /** Asks the user to confirm the sentences; true to go ahead. */
  confirm: (sentences: readonly string[]) => Promise<boolean>;
}

interface PpeProps extends PageProps {
  /** Told whenever an amount edit on the page starts or stops being pending. */
  onPending: (field: string, pending: boolean) => void;
  /** The amount fields whose typed text is not stored yet (across the paper's pages). */
  pending: ReadonlySet<string>;
}

const ppeOf = (paper: Paper): PpePaperWork => paper.ppe ?? freshPpeWork();
const withPpe = (paper: Paper, change: Partial<PpePaperWork>): Paper => ({ ...paper, ppe: { ...ppeOf(paper), ...change } });

// ---- Recon stage ------------------------------------------------------------------

export function PpeRegisterReconciliation({ paper, onChange, onPending, pending }: PpeProps) {
  const ppe = ppeOf(paper);
  const [notice, setNotice] = useState<string | null>(null);
  const figures = registerReconciliation(ppe, paper.recon.leadSheetTotal);
  const setItems = (reconcilingItems: PpePaperWork['reconcilingItems']) => onChange(withPpe(paper, { reconcilingItems }));
  return (
    <section aria-label="Register to the trial balance">
      <h3>Register to the trial balance</h3>
      {leadNeedsConfirming(paper.recon.leadSheetTotal) && <p role="alert">{confirmLeadText}</p>}
      <PaperAmountField label="Carrying amount on the register" value={ppe.ldgCarryingAmount} onPending={(now) => onPending('ldgCarryingAmount', now)} onStore={(ldgCarryingAmount) => onChange(withPpe(paper, { ldgCarryingAmount }))} />
      <PaperAmountField
        label="Carrying amount on the lead"
        value={paper.recon.leadSheetTotal}
        onPending={(now) => onPending('leadSheetTotal', now)}
        onStore={(leadSheetTotal) => onChange({ ...paper, recon: { ...paper.recon, leadSheetTotal } })}
      />
      {ppe.reconcilingItems.map((item, i) => (
        <div key={item.id} className="wp-recon-item">
          <input
            aria-label={`Reconciling item ${i + 1} description`}
            defaultValue={item.description}
            onBlur={(e) => setItems(ppe.reconcilingItems.map((x) => (x.id === item.id ? { ...x, description: e.target.value } : x)))}
          />
          <PaperAmountField
            label={`Reconciling item ${i + 1}`}
            value={item.amount}
            onPending={(now) => onPending(item.id, now)}
            onStore={(amount) => setItems(ppe.reconcilingItems.map((x) => (x.id === item.id ? { ...x, amount } : x)))}
          />
          <button
            type="button"
            onClick={() => {
              const blocked = blockedByPendingEdits(pending, 'removeRow');
              if (blocked !== null) setNotice(blocked);
              else setItems(ppe.reconcilingItems.filter((x) => x.id !== item.id));
            }}
          >
            Remove
          </button>
        </div>
      ))}
      <button type="button" onClick={() => setItems([...ppe.reconcilingItems, newPpeReconcilingItem(ppe.reconcilingItems)])}>
        Add a reconciling item
      </button>
      {notice !== null && <p role="status">{notice}</p>}
      <dl className="wp-figures">
        <dt>Register</dt>
        <dd>{figures.register}</dd>
        <dt>Lead</dt>
        <dd>{figures.lead}</dd>
        <dt>Reconciling items</dt>
        <dd>{figures.items}</dd>
        <dt>Left to explain</dt>
        <dd data-check={figures.left === checkAmounts || undefined}>{figures.left}</dd>
      </dl>
      {ppe.populationTreatment === 'exclude-accumulated-depreciation' && (
        <section aria-label="Accumulated depreciation left out of the sample">
          <h4>Accumulated depreciation left out of the sample</h4>
          {ppe.excludedAccounts.length === 0 ? (
            <p>{noExcludedAccounts}</p>
          ) : (
            <ul>
              {ppe.excludedAccounts.map((a) => (
                <li key={a.accountCode}>
                  {accountText(a.accountCode, a.accountName)} {displayAmount(a.netMovement)}
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
    </section>
  );
}

/** The Recon stage of the PPE paper: the register reconciliation, then the population's unless the saved lead figure needs confirming first. */
export function PpeReconStage(props: PpeProps) {
  return (
    <section className="wp-page" aria-label="Recon">
      <PpeRegisterReconciliation {...props} />
      {!leadNeedsConfirming(props.paper.recon.leadSheetTotal) && <ReconciliationPage {...props} />}
    </section>
  );
}

// ---- Depreciation stage -----------------------------------------------------------

export function PpeDepreciationPage({ paper, onChange, onPending }: PpeProps) {
  const ppe = ppeOf(paper);
  return (
    <section className="wp-page" aria-label="Depreciation for the year">
      <h2>Depreciation for the year</h2>
      <p>{depreciationLede(ppe)}</p>
      <PaperAmountField label="Depreciation per the trial balance" value={ppe.tbDepreciation} onPending={(now) => onPending('tbDepreciation', now)} onStore={(tbDepreciation) => onChange(withPpe(paper, { tbDepreciation }))} />
      <PaperAmountField
        label="Depreciation recalculated"
        value={ppe.recalculatedDepreciation}
        onPending={(now) => onPending('recalculatedDepreciation', now)}
        onStore={(recalculatedDepreciation) => onChange(withPpe(paper, { recalculatedDepreciation }))}
      />
      <p>{depreciationDifference(ppe)}</p>
      {ppe.depreciationLines.length > 0 && (
        <table className="wp-table">
          <thead>
            <tr>
              <th>Date</th>
              <th>Account</th>
              <th>Description</th>
              <th>Amount</th>
              <th>Charge</th>
              <th>Derecognition</th>
            </tr>
          </thead>
          <tbody>
            {ppe.depreciationLines.map((l) => (
              <tr key={l.id}>
                <td>{displayDate(l.date)}</td>
                <td>{l.account}</td>
                <td>{l.description}</td>
                <td>{displayAmount(l.amount)}</td>
                {(['charge', 'derecognition'] as const).map((check) => (
                  <td key={check}>
                    <input
                      type="checkbox"
                      aria-label={check === 'charge' ? 'Charge' : 'Derecognition'}
                      checked={l.ticks.includes(check)}
                      onChange={(e) =>
                        onChange(withPpe(paper, { depreciationLines: ppe.depreciationLines.map((x) => (x.id === l.id ? setDepreciationCheck(x, check, e.target.checked) : x)) }))
                      }
                    />
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

// ---- Register page ----------------------------------------------------------------

interface AssetListProps {
  list: AssetListName;
  paper: Paper;
  engagement: PageProps['engagement'];
  onChange: (paper: Paper) => void;
  files: PpeFileCalls;
  pending: ReadonlySet<string>;
}

const emptyForm = { name: '', code: '', purchaseDate: '', cost: '', carryingAmount: '' };

function AssetList({ list, paper, engagement, onChange, files, pending }: AssetListProps) {
  const info = assetLists[list];
  const assets = ppeOf(paper)[list] as AnyAsset[];
  const [form, setForm] = useState(emptyForm);
  const purchaseDateRefusals = useDateRefusals();
  const [status, setStatus] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const turns = useRef(createImportTurns());
  const setAssets = (next: AnyAsset[]) => onChange(withPpe(paper, { [list]: next } as Partial<PpePaperWork>));

  const importList = async () => {
    const turn = turns.current.start();
    setReading(true);
    try {
      const bytes = await files.pickWorkbook();
      if (bytes === null || !turns.current.isCurrent(turn)) return;
      const rows = await readAssetSheet(bytes);
      if (!turns.current.isCurrent(turn)) return;
      const imported = importAssetRows(rows, list, assets);
      if (!(await files.confirm(importConfirmation(imported, assets)))) return;
      if (!turns.current.isCurrent(turn)) return;
      const replaced = replaceAssets(list, assets, imported);
      setAssets(replaced.assets);
      setStatus(replaced.status);
    } catch (e) {
      if (turns.current.isCurrent(turn)) setStatus(e instanceof AssetImportRefusal ? e.message : importTexts.failed);
    } finally {
      if (turns.current.isCurrent(turn)) setReading(false);
    }
  };

  const save = async (name: string, bytes: () => Promise<Uint8Array>, done: string) => {
    const blocked = blockedByPendingEdits(pending, 'export');
    if (blocked !== null) return setStatus(blocked);
    try {
      setStatus((await files.saveWorkbook(name, await bytes())) ? done : exportStatus.cancelled);
    } catch {
      setStatus(importTexts.failed);
    }
  };

  return (
    <section aria-label={info.title} className="wp-asset-list">
      <table className="wp-table">
        <thead>
          <tr>
            {assetColumns.map((c) => (
              <th key={c}>{c}</th>
            ))}
            {info.checks.map((c) => (
              <th key={c.value}>{c.label}</th>
            ))}
            <th>Comment</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {assets.map((a) => (
            <tr key={a.id}>
              <td>{a.name}</td>
              <td>{a.code}</td>
              <td>{displayDate(a.purchaseDate)}</td>
              <td>{assetAmountDisplay(a.cost)}</td>
              <td>
                {assetAmountDisplay(a.carryingAmount)}
                {isExplicitZero(a.carryingAmount) && <small className="wp-note"> {fullyDepreciatedMark}</small>}
              </td>
              {info.checks.map((c) => (
                <td key={c.value}>
                  <input
                    type="checkbox"
                    aria-label={`${c.label}: ${a.code}`}
                    checked={'inUse' in a ? a.inUse : a.ticks.includes(c.value)}
                    onChange={(e) =>
                      setAssets(
                        assets.map((x) =>
                          x.id !== a.id ? x : 'inUse' in x ? { ...x, inUse: e.target.checked } : { ...x, ticks: e.target.checked ? [...x.ticks.filter((t) => t !== c.value), c.value] : x.ticks.filter((t) => t !== c.value) },
                        ),
                      )
                    }
                  />
                </td>
              ))}
              <td>
                <textarea aria-label={`Comment: ${a.code}`} defaultValue={a.comment} onBlur={(e) => setAssets(assets.map((x) => (x.id === a.id ? { ...x, comment: e.target.value } : x)))} />
              </td>
              <td>
                <button type="button" onClick={async () => (await files.confirm([removeAssetQuestion])) && setAssets(removeAsset(assets, a.id))}>
                  Remove
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          // A purchase date the date field refused blocks the form: the field keeps the date it had.
          if (purchaseDateRefusals.hold !== null) return setStatus(purchaseDateRefusals.hold);
          const added = addAsset(assets, list, form);
          if ('problem' in added) return setStatus(added.problem);
          setAssets(added.assets);
          setForm(emptyForm);
          setStatus(null);
        }}
      >
        <label>
          {assetColumns[0]}
          <input value={form.name} onChange={(e) => setForm({ ...form, name: e.target.value })} />
        </label>
        <label>
          {assetColumns[1]}
          <input value={form.code} onChange={(e) => setForm({ ...form, code: e.target.value })} />
        </label>
        <DateField label={assetColumns[2]} value={form.purchaseDate} onChange={(purchaseDate) => setForm({ ...form, purchaseDate })} onProblemChange={purchaseDateRefusals.report(assetColumns[2])} />
        <label>
          {assetColumns[3]}
          <input value={form.cost} onChange={(e) => setForm({ ...form, cost: e.target.value })} />
        </label>
        <label>
          {assetColumns[4]}
          <input value={form.carryingAmount} onChange={(e) => setForm({ ...form, carryingAmount: e.target.value })} />
        </label>
        {purchaseDateRefusals.hold !== null && <p role="alert">{purchaseDateRefusals.hold}</p>}
        <button type="submit" disabled={purchaseDateRefusals.hold !== null}>
          Add asset
        </button>
      </form>
      {list === 'writtenOff' && assets.length > 0 && (
        <button type="button" onClick={() => setAssets(allStillInUse(assets as PpeWrittenOffAsset[]))}>
          All are still in use
        </button>
      )}
      <button type="button" disabled={reading} onClick={() => void importList()}>
        Import from Excel
      </button>
      {reading && (
        <button
          type="button"
          onClick={() => {
            turns.current.cancel();
            setReading(false);
            setStatus(importTexts.cancelled);
          }}
        >
          {importTexts.cancelButton}
        </button>
      )}
      <button type="button" onClick={() => void save(templateFileName, assetTemplateBytes, exportStatus.template)}>
        Download template
      </button>
      {assets.length > 0 && (
        <button
          type="button"
          onClick={() =>
            void save(listFileName(list), () => assetListBytes(list, assets, { clientName: engagement.clientName, yearEnd: engagement.yearEnd, paperReference: paper.reference }), exportStatus.list)
          }
        >
          Export this list
        </button>
      )}
      {status !== null && <p role="status">{status}</p>}
    </section>
  );
}

function ProcedureAnswer({ procedure, onChange }: { procedure: PaperProcedure; onChange: (p: PaperProcedure) => void }) {
  return procedure.answerMode === 'checkbox' ? (
    <label className="wp-procedure">
      <input type="checkbox" checked={procedure.ticked} onChange={(e) => onChange({ ...procedure, ticked: e.target.checked })} />
      {procedure.number}. {procedure.wording}
    </label>
  ) : (
    <label className="wp-procedure">
      {procedure.number}. {procedure.wording}
      <textarea defaultValue={procedure.response} key={procedure.response} onBlur={(e) => onChange({ ...procedure, response: e.target.value })} />
    </label>
  );
}

export function PpeRegisterPage({ paper, engagement, onChange, files, pending }: PpeProps & { files: PpeFileCalls }) {
  const ppe = ppeOf(paper);
  const { blocks, other } = registerBlocks(paper);
  const setProcedure = (next: PaperProcedure) => onChange({ ...paper, procedures: paper.procedures.map((p) => (p.id === next.id ? next : p)) });
  const register = paper.procedures.filter((p) => p.destination === 'register');
  return (
    <section className="wp-page" aria-label="Kick the tyres">
      <h2>Kick the tyres</h2>
      <fieldset>
        {registerModes.map((m) => (
          <label key={m.value}>
            <input type="radio" name="registerMode" checked={ppe.registerMode === m.value} onChange={() => onChange(withPpe(paper, { registerMode: m.value }))} />
            {m.label}
          </label>
        ))}
      </fieldset>
      {ppe.registerMode === 'separate' && (
        <div>
          <label>
            Working paper reference
            <input
              defaultValue={ppe.separateWorkingPaper}
              onBlur={(e) => {
                const after = e.target.value;
                if (after === ppe.separateWorkingPaper) return;
                onChange({ ...withPpe(paper, { separateWorkingPaper: after }), procedures: changeSeparateReference(paper.procedures, ppe.separateWorkingPaper, after) });
              }}
            />
          </label>
          <button
            type="button"
            disabled={ppe.separateWorkingPaper.trim() === ''}
            onClick={() => onChange({ ...paper, procedures: pointEveryProcedure(paper.procedures, ppe.separateWorkingPaper) })}
          >
            {pointButtonLabel(ppe.separateWorkingPaper)}
          </button>
        </div>
      )}
      <p>{registerProgress(register)}</p>
      {blocks.map((b) => (
        <section key={b.title} aria-label={b.title}>
          <h3>{b.title}</h3>
          {b.procedures.map((p) => (
            <ProcedureAnswer key={p.id} procedure={p} onChange={setProcedure} />
          ))}
          {b.list !== undefined && <AssetList list={b.list} paper={paper} engagement={engagement} onChange={onChange} files={files} pending={pending} />}
        </section>
      ))}
      {other.length > 0 && (
        <section aria-label="Other procedures on this page">
          <h3>Other procedures on this page</h3>
          {other.map((p) => (
            <ProcedureAnswer key={p.id} procedure={p} onChange={setProcedure} />
          ))}
        </section>
      )}
    </section>
  );
}
