// The Smart Import memory section of App settings: what this computer
// remembers, its export to a memory file, the import of one with a choice per
// workbook, and the undo of the last import.

import { useId, useMemo, useState } from 'react';
import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';
import { failureText } from '../../ledgerCall';
import { countWords, decisionCount, displayNameOf, memoryDate, plural, sheetCountOf, type DecisionMemoryEntry } from './entry';
import {
  applyImport,
  buildExchangeFile,
  exchangeFileName,
  EXPORTED_BY_KEY,
  importButtonText,
  lastImport,
  lastImportLine,
  planImport,
  planLines,
  readExchangeFile,
  sideText,
  undoLastImport,
  type Choice,
  type ImportPlan,
} from './exchange';
import { listMemory, localMemoryStore, MEMORY_UNAVAILABLE, type MemoryStore } from './store';

/** The files the section reads and writes, through the program's native commands. */
export interface MemoryFiles {
  pick(): Promise<{ name: string; bytes: Uint8Array } | null>;
  choosePath(defaultName: string): Promise<string | null>;
  write(path: string, bytes: Uint8Array): Promise<void>;
}

export const memoryAppVersion = '1.1.1';

const shortDate = (v: string) => memoryDate(v, true);
const fileNameOf = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

/** The file's text: UTF-8 with a leading byte-order mark dropped. */
export function memoryFileText(bytes: Uint8Array): string {
  const text = new TextDecoder('utf-8').decode(bytes);
  return text.startsWith('\uFEFF') ? text.slice(1) : text;
}

export function MemorySection({ files, store: given }: { files: MemoryFiles; store?: MemoryStore | null }) {
  const store = useMemo(() => (given === undefined ? localMemoryStore() : given), [given]);
  const [version, setVersion] = useState(0);
  const [exporting, setExporting] = useState(false);
  const [plan, setPlan] = useState<ImportPlan | null>(null);
  const [report, setReport] = useState<{ text: string; undo: boolean; error: boolean } | null>(null);
  const refresh = () => setVersion((v) => v + 1);
  const listing = useMemo(() => (store ? listMemory(store) : { entries: [], damaged: 0 }), [store, version]);
  const journal = useMemo(() => {
    if (!store) return null;
    try {
      const j = lastImport(store);
      return j === 'unreadable' ? null : j;
    } catch {
      return null;
    }
  }, [store, version]);

  if (!store) {
    return (
      <section aria-label="Smart Import memory">
        <h3>Smart Import memory</h3>
        <p className="hint">{MEMORY_UNAVAILABLE}</p>
      </section>
    );
  }

  const n = listing.entries.length;
  const undo = () => {
    const result = undoLastImport(store);
    if (result) setReport({ text: result.message, undo: false, error: !result.ok });
    refresh();
  };
  const startImport = async () => {
    setReport(null);
    let picked;
    try {
      picked = await files.pick();
    } catch {
      setReport({ text: 'Ledvik could not read this file. It is not a Ledvik memory file, or it is damaged.', undo: false, error: true });
      return;
    }
    if (!picked) return;
    const read = await readExchangeFile(memoryFileText(picked.bytes), picked.bytes.length, sha256Hex);
    if (!read.ok) {
      setReport({ text: read.message, undo: false, error: true });
      return;
    }
    setPlan(planImport(store, picked.name, read.file));
  };

  return (
    <section aria-label="Smart Import memory">
      <h3>Smart Import memory</h3>
      <p className="hint">
        {n === 0
          ? 'Nothing is remembered yet. Ledvik remembers your decisions each time you download a clean template from Smart Import.'
          : `This computer remembers the decisions taken on ${countWords(n)} ${plural(n, 'workbook', 'workbooks')}. Ledvik shows them the next time you clean the same workbook; it never re-applies them on its own.`}
      </p>
      <div className="field-row">
        <button type="button" disabled={n === 0} onClick={() => setExporting(true)}>
          Export memory…
        </button>
        <button type="button" onClick={() => void startImport()}>
          Import memory…
        </button>
      </div>
      {journal && (
        <p className="hint">
          {lastImportLine(journal, memoryDate)}{' '}
          <button type="button" className="link" onClick={undo}>
            Undo that import
          </button>
        </p>
      )}
      {report && (
        <p className={report.error ? 'error' : 'hint'} role={report.error ? 'alert' : 'status'}>
          {report.text}
          {report.undo && (
            <>
              {' '}
              <button type="button" className="link" onClick={undo}>
                Undo
              </button>
            </>
          )}
        </p>
      )}
      {exporting && (
        <ExportDialog
          store={store}
          entries={listing.entries}
          damaged={listing.damaged}
          files={files}
          onClose={(text) => {
            setExporting(false);
            if (text) setReport({ text, undo: false, error: false });
          }}
        />
      )}
      {plan && (
        <ImportDialog
          store={store}
          plan={plan}
          onPlan={setPlan}
          onClose={(result) => {
            setPlan(null);
            if (result) setReport(result);
            refresh();
          }}
        />
      )}
    </section>
  );
}

function ExportDialog({ store, entries, damaged, files, onClose }: {
  store: MemoryStore;
  entries: DecisionMemoryEntry[];
  damaged: number;
  files: MemoryFiles;
  onClose: (report?: string) => void;
}) {
  const id = useId();
  const [chosen, setChosen] = useState(() => new Set(entries.map((e) => e.workbookKey)));
  const [name, setName] = useState(() => {
    try {
      return store.read(EXPORTED_BY_KEY) ?? '';
    } catch {
      return '';
    }
  });
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const toggle = (key: string) =>
    setChosen((now) => {
      const next = new Set(now);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });
  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const exportedAt = new Date().toISOString();
      const picked = entries.filter((e) => chosen.has(e.workbookKey));
      const { text } = await buildExchangeFile(picked, memoryAppVersion, exportedAt, name, sha256Hex);
      const path = await files.choosePath(exchangeFileName(exportedAt));
      if (path === null) {
        setSaving(false);
        return;
      }
      await files.write(path, new TextEncoder().encode(text));
      try {
        store.write(EXPORTED_BY_KEY, name.trim());
      } catch {
        // Only the next export's starting name is lost.
      }
      onClose(`Saved ${countWords(picked.length)} ${plural(picked.length, 'workbook', 'workbooks')} to ${fileNameOf(path)}.`);
    } catch (e) {
      setError(`Ledvik could not save the memory file. ${failureText(e)}`);
      setSaving(false);
    }
  };
  return (
    <div className="modal-backdrop">
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Export Smart Import memory</h2>
        <div className="field-row">
          <button type="button" onClick={() => setChosen(new Set(entries.map((e) => e.workbookKey)))}>
            Select all
          </button>
          <button type="button" onClick={() => setChosen(new Set())}>
            Select none
          </button>
        </div>
        <table>
          <thead>
            <tr>
              <th />
              <th>Workbook</th>
              <th>Sheets</th>
              <th>Last cleaned</th>
              <th>Decisions</th>
            </tr>
          </thead>
          <tbody>
            {entries.map((e) => (
              <tr key={e.workbookKey}>
                <td>
                  <input type="checkbox" aria-label={displayNameOf(e)} checked={chosen.has(e.workbookKey)} onChange={() => toggle(e.workbookKey)} />
                </td>
                <td>{displayNameOf(e)}</td>
                <td>{countWords(sheetCountOf(e))}</td>
                <td>{memoryDate(e.savedAt, true)}</td>
                <td>{countWords(decisionCount(e))}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <label>
          Your name (shown to the person who imports this)
          <input value={name} maxLength={300} onChange={(ev) => setName(ev.target.value)} />
        </label>
        <p className="hint">The file names these client workbooks and their sheet tabs. It holds no amounts, descriptions or asset details.</p>
        {damaged > 0 && (
          <p className="hint">
            {damaged === 1 ? '1 damaged entry on this computer was left out.' : `${countWords(damaged)} damaged entries on this computer were left out.`}
          </p>
        )}
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" onClick={() => onClose()} disabled={saving}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={saving || chosen.size === 0} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save memory file…'}
          </button>
        </div>
      </div>
    </div>
  );
}

function ImportDialog({ store, plan, onPlan, onClose }: {
  store: MemoryStore;
  plan: ImportPlan;
  onPlan: (plan: ImportPlan) => void;
  onClose: (report?: { text: string; undo: boolean; error: boolean }) => void;
}) {
  const id = useId();
  const [choices, setChoices] = useState(() => new Map<string, Choice>());
  const [open, setOpen] = useState(() => new Set<string>());
  const [stale, setStale] = useState<string | null>(null);
  const differences = plan.items.filter((i) => i.status === 'different');
  const button = importButtonText(plan, choices);
  const choose = (key: string, c: Choice) => setChoices((now) => new Map(now).set(key, c));
  const chooseAll = (c: Choice) => setChoices(new Map(differences.map((d) => [d.storageKey, c])));
  const apply = () => {
    const result = applyImport(store, plan, choices, new Date().toISOString());
    if (result.ok) onClose({ text: result.message, undo: result.added + result.replaced > 0, error: false });
    else if (result.stale) {
      setStale(result.message);
      setChoices(new Map());
      onPlan(result.plan);
    } else onClose({ text: result.message, undo: false, error: true });
  };
  return (
    <div className="modal-backdrop">
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Import Smart Import memory</h2>
        {planLines(plan, memoryDate).map((line) => (
          <p key={line}>{line}</p>
        ))}
        {stale && (
          <p className="error" role="alert">
            {stale}
          </p>
        )}
        {differences.length >= 2 && (
          <p>
            For every difference:{' '}
            <button type="button" onClick={() => chooseAll('keep')}>
              Keep mine
            </button>{' '}
            <button type="button" onClick={() => chooseAll('take')}>
              Take theirs
            </button>
          </p>
        )}
        <table>
          <thead>
            <tr>
              <th>Workbook</th>
              <th>In the file</th>
              <th>On this computer</th>
              <th>What happens</th>
            </tr>
          </thead>
          <tbody>
            {plan.items.map((item) => {
              const same = item.status === 'same';
              const choice = choices.get(item.storageKey) ?? 'keep';
              const shown = open.has(item.storageKey);
              return (
                <tr key={item.storageKey}>
                  <td>
                    {item.name}
                    {item.sameNameDifferentSheets && <div className="hint">Different sheets from a workbook of the same name on this computer — remembered separately.</div>}
                  </td>
                  <td>{same ? '— same —' : sideText(item.theirs, shortDate)}</td>
                  <td>{same ? '— same —' : sideText(item.mine, shortDate)}</td>
                  <td>
                    {same && 'Already the same'}
                    {item.status === 'new' && 'Will be added'}
                    {item.status === 'different' && (
                      <>
                        <div role="radiogroup" aria-label={`${item.name}: what happens`}>
                          <button type="button" role="radio" aria-checked={choice === 'keep'} onClick={() => choose(item.storageKey, 'keep')}>
                            Keep mine
                          </button>
                          <button type="button" role="radio" aria-checked={choice === 'take'} onClick={() => choose(item.storageKey, 'take')}>
                            Take theirs
                          </button>
                        </div>
                        <div className="hint">{item.theirsNewer ? 'Theirs is newer' : 'Theirs is older'}</div>
                        <button
                          type="button"
                          className="link"
                          onClick={() => setOpen((now) => {
                            const next = new Set(now);
                            if (next.has(item.storageKey)) next.delete(item.storageKey);
                            else next.add(item.storageKey);
                            return next;
                          })}
                        >
                          {shown ? 'Hide differences' : 'Show differences'}
                        </button>
                        {shown && (
                          <ul>
                            {item.onlyInFile.map((l) => <li key={`f${l}`}>Only in the file: {l}</li>)}
                            {item.onlyHere.map((l) => <li key={`h${l}`}>Only on this computer: {l}</li>)}
                            {item.onlyInFile.length + item.onlyHere.length === 0 && <li>The same decisions are listed on both sides, with different detail.</li>}
                          </ul>
                        )}
                      </>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <p className="hint">Imported memory is used only to show you what was decided before. Ledvik never applies it on its own.</p>
        {!button && <p>This computer already has everything in this file.</p>}
        <div className="modal-actions">
          <button type="button" onClick={() => onClose()}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!button} onClick={apply}>
            {button ?? 'Nothing to import'}
          </button>
        </div>
      </div>
    </div>
  );
}
