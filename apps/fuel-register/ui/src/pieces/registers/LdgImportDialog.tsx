// The dialog that pulls machines from the asset ledger's registers: the
// registers found on this computer or a browsed file, the rows that are
// machines with their type in diesel, and the machines added all at once.

import { useEffect, useRef, useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { ModalLayer } from '../help/ModalLayer';
import type { LdgAsset, LdgRegisterList } from '../../records';
import { ErrorList } from '../forms/ErrorList';
import {
  addButtonText,
  alreadyAdded,
  guessAssetType,
  hiddenSelectionText,
  importMachines,
  LDG_STATUS_TEXT,
  listRegisters,
  machineRows,
  readRegister,
  registerNameOfPath,
  searchRows,
  type LdgLink,
} from '../../rules/registers/ldgImport';
import { ASSET_TYPES, type Asset, type AssetType } from '../../rules/registers/registers';

export interface LdgImportDialogProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  ldg: LdgLink;
  onClose: () => void;
  now?: () => Date;
}

type Opened = { name: string; rows: LdgAsset[] | null; unreadable: boolean };

export function LdgImportDialog({ doc, updateDoc, ldg, onClose, now = () => new Date() }: LdgImportDialogProps) {
  const [list, setList] = useState<LdgRegisterList | null>(null);
  const [browseFailed, setBrowseFailed] = useState(false);
  const [opened, setOpened] = useState<Opened | null>(null);
  const [search, setSearch] = useState('');
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [types, setTypes] = useState<ReadonlyMap<string, AssetType>>(new Map());
  const [errors, setErrors] = useState<string[]>([]);
  const opening = useRef(0);

  const open = (name: string, path: string) => {
    const number = ++opening.current;
    setOpened({ name, rows: null, unreadable: false });
    setSelected(new Set());
    setErrors([]);
    void readRegister(() => ldg.readRegister(path)).then((read) => {
      if (number !== opening.current) return;
      setOpened(read.status === 'ok' ? { name, rows: machineRows(read.assets), unreadable: false } : { name, rows: [], unreadable: true });
    });
  };

  useEffect(() => {
    let live = true;
    void listRegisters(ldg.listRegisters).then((found) => {
      if (!live) return;
      setList(found);
      if (found.status === 'ok' && found.registers.length === 1) open(found.registers[0]!.name, found.registers[0]!.path);
    });
    return () => {
      live = false;
    };
    // The registers are listed once, when the dialog opens.
  }, []);

  const browse = async () => {
    setBrowseFailed(false);
    try {
      const path = await ldg.browseRegister();
      if (path) open(registerNameOfPath(path), path);
    } catch {
      setBrowseFailed(true);
    }
  };

  const assets = doc.assets as Asset[];
  const rows = opened?.rows ?? [];
  const shown = searchRows(rows, search);
  const typeOf = (row: LdgAsset): AssetType => types.get(row.code.toUpperCase()) ?? guessAssetType(row.name, row.assetClass);
  const chosen = rows.filter((r) => selected.has(r.code.toUpperCase()) && !alreadyAdded(assets, r));
  const hidden = chosen.filter((r) => !shown.includes(r)).length;
  const toggle = (code: string) => {
    setErrors([]);
    setSelected((s) => {
      const next = new Set(s);
      if (next.has(code)) next.delete(code);
      else next.add(code);
      return next;
    });
  };
  const add = () => {
    const at = now();
    const chosenTypes = new Map(chosen.map((r) => [r.code.toUpperCase(), typeOf(r)]));
    const result = importMachines(doc, chosen, chosenTypes, at);
    if (!result.ok) {
      setErrors(result.errors);
      return;
    }
    updateDoc((d) => {
      const again = importMachines(d, chosen, chosenTypes, at);
      return again.ok ? again.doc : d;
    });
    onClose();
  };

  const browseButton = (
    <button type="button" onClick={() => void browse()}>
      Browse for a register file
    </button>
  );

  return (
    <ModalLayer onClose={onClose} label="Pull machines from the Ledvik Asset Ledger" className="ldg-import-dialog">
      <h2>Pull machines from the Ledvik Asset Ledger</h2>
      <p>Machine codes are kept exactly as they are on the Ledvik register. Your Asset Ledger files are only read, never changed.</p>
      {opened === null ? (
        <div className="ldg-registers">
          {list === null ? (
            <p role="status">{LDG_STATUS_TEXT.looking}</p>
          ) : list.status === 'ok' ? (
            list.registers.map((r) => (
              <button key={r.path} type="button" onClick={() => open(r.name, r.path)}>
                {r.name}
              </button>
            ))
          ) : (
            <p role="status">{list.status === 'noRegisters' ? LDG_STATUS_TEXT.noRegisters : LDG_STATUS_TEXT.ldgNotFound}</p>
          )}
          {browseButton}
          {browseFailed && <p role="alert">{LDG_STATUS_TEXT.browseFailed}</p>}
        </div>
      ) : (
        <div className="ldg-register">
          <p>
            {`Register: ${opened.name}`}{' '}
            <button
              type="button"
              onClick={() => {
                opening.current += 1;
                setOpened(null);
                setSearch('');
                setSelected(new Set());
                setErrors([]);
              }}
            >
              Change register
            </button>
          </p>
          {opened.rows === null ? (
            <p role="status">{LDG_STATUS_TEXT.reading}</p>
          ) : opened.unreadable ? (
            <>
              <p role="alert">{LDG_STATUS_TEXT.unreadable}</p>
              {browseButton}
              {browseFailed && <p role="alert">{LDG_STATUS_TEXT.browseFailed}</p>}
            </>
          ) : (
            <>
              <label>
                Search by name or code
                <input
                  value={search}
                  onChange={(e) => {
                    setSearch(e.target.value);
                    setErrors([]);
                  }}
                />
              </label>
              {shown.length === 0 ? (
                <p>{search.trim() !== '' ? LDG_STATUS_TEXT.noSearchMatch : LDG_STATUS_TEXT.noRows}</p>
              ) : (
                <table className="ldg-rows">
                  <tbody>
                    {shown.map((row) => {
                      const code = row.code.toUpperCase();
                      const added = alreadyAdded(assets, row);
                      return (
                        <tr key={code} data-code={row.code}>
                          <td>
                            <input
                              type="checkbox"
                              aria-label={`Select ${row.code}`}
                              disabled={added}
                              checked={!added && selected.has(code)}
                              onChange={() => toggle(code)}
                            />
                          </td>
                          <td>{row.code}</td>
                          <td>{row.name}</td>
                          <td>{row.assetClass}</td>
                          <td>
                            {added ? (
                              'Already added'
                            ) : (
                              <label>
                                Type in diesel
                                <select
                                  value={typeOf(row)}
                                  onChange={(e) => {
                                    const t = e.target.value as AssetType;
                                    setTypes((m) => new Map(m).set(code, t));
                                  }}
                                >
                                  {ASSET_TYPES.map((t) => (
                                    <option key={t}>{t}</option>
                                  ))}
                                </select>
                              </label>
                            )}
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              )}
              <p>Machines arrive with the usual treatment for their type — review them on the machine register.</p>
              {hidden > 0 && <p>{hiddenSelectionText(hidden)}</p>}
              <ErrorList errors={errors} />
              <button type="button" disabled={chosen.length === 0} onClick={add}>
                {addButtonText(chosen.length)}
              </button>
            </>
          )}
        </div>
      )}
      <div className="ldg-buttons">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </ModalLayer>
  );
}
