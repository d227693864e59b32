// Step 3: decide for every value found whether it is replaced, correct types
// and placeholders, and add what detection missed.

import { countOf } from '@ledvik/ui-shared/display';
import { useCallback, useMemo, useState } from 'react';
import { WindowedList } from '@ledvik/ui-shared/windowed';
import { ENTITY_TYPES, entity_type_words, is_entity_type, type Confidence, type EntityType } from '../engine/detect';
import {
  add_manual_value,
  approve_all_high_confidence,
  approve_entry,
  confirm_false_positive,
  edit_placeholder,
  export_gate,
  reset_entry,
  vault_stats,
  type MappingEntry,
} from '../engine/project';
import type { FrameState, ScrubberFrame } from '../frame/frame';
import { BreakableText } from './breakableText';
import {
  CONFIDENCE_TONE,
  DEFAULT_FILTERS,
  SHORT_VALUE_FILTERS,
  abbreviation_count,
  gate_line,
  review_list,
  status_badge,
  where_lines,
  type ReviewFilters,
  type StatusFilter,
} from './reviewView';
import { SaveState } from './SaveState';

interface Props {
  frame: ScrubberFrame;
  state: FrameState;
  initialFilters?: ReviewFilters;
}

function TypeSelect({ value, onChange, label, disabled }: { value: EntityType; onChange: (type: EntityType) => void; label: string; disabled?: boolean }) {
  return (
    <select aria-label={label} value={value} disabled={disabled} onChange={(e) => is_entity_type(e.target.value) && onChange(e.target.value)}>
      {ENTITY_TYPES.map((type) => (
        <option key={type} value={type}>
          {entity_type_words(type)}
        </option>
      ))}
    </select>
  );
}

// The list's columns and their widths: the heading and every drawn row are
// laid out alike, as the rows are drawn only near the view.
const COLUMNS = [
  ['Status', '10%'],
  ['Original value', '22%'],
  ['Placeholder', '13%'],
  ['Type', '12%'],
  ['Conf.', '9%'],
  ['Occ.', '5%'],
  ['Where', '13%'],
  ['Actions', '16%'],
] as const;

function EntryColumns() {
  return (
    <colgroup>
      {COLUMNS.map(([column, width]) => (
        <col key={column} style={{ width }} />
      ))}
    </colgroup>
  );
}

/** The height a row is taken to have until it is drawn. */
const estimateRow = () => 96;

function EntryRow({ entry, frame, busy }: { entry: MappingEntry; frame: ScrubberFrame; busy: boolean }) {
  const [draft, setDraft] = useState<string | null>(null);
  const badge = status_badge(entry.decision);
  const change = (fn: Parameters<ScrubberFrame['changeVault']>[0]) => frame.changeVault(fn);
  return (
    <tr data-placeholder={entry.placeholder}>
      <td>
        <span className={`badge ${badge.tone}`}>{badge.text}</span>
      </td>
      <td>
        <div className="value">
          <BreakableText text={entry.originalValue} />
        </div>
        {entry.variants.length > 1 && <div className="muted">+{countOf(entry.variants.length - 1, 'variant')}</div>}
        {entry.notes.map((note, at) => (
          <div className="entry-note" key={at}>
            ⚠ {note}
          </div>
        ))}
        {entry.reasons.length > 0 && <div className="muted">{entry.reasons.join('; ')}</div>}
      </td>
      <td>
        {draft === null ? (
          <code>{entry.placeholder}</code>
        ) : (
          <span className="placeholder-edit">
            <input aria-label="Placeholder" value={draft} onChange={(e) => setDraft(e.target.value)} />
            <button type="button" className="small" disabled={busy} onClick={() => change((vault) => edit_placeholder(vault, entry.id, draft)) && setDraft(null)}>
              Save
            </button>
            <button type="button" className="small" aria-label="Cancel edit" onClick={() => setDraft(null)}>
              ✕
            </button>
          </span>
        )}
      </td>
      <td>
        <TypeSelect label="Type" value={entry.entityType} disabled={busy} onChange={(type) => void frame.changeEntryType(entry, type)} />
      </td>
      <td>
        <span className={`badge ${CONFIDENCE_TONE[entry.confidence]}`}>{entry.confidence}</span>
      </td>
      <td>{entry.occurrences}</td>
      <td className="where">
        {where_lines(entry.locations).map((line, at) => (
          <div key={at}>{line}</div>
        ))}
      </td>
      <td className="actions">
        {entry.decision === 'pending' ? (
          <>
            <button type="button" className="small" disabled={busy} onClick={() => change((vault) => approve_entry(vault, entry.id))}>
              Approve
            </button>
            <button type="button" className="small" disabled={busy} onClick={() => change((vault) => confirm_false_positive(vault, entry.id))}>
              Confirm false positive
            </button>
          </>
        ) : (
          <button type="button" className="small" disabled={busy} onClick={() => change((vault) => reset_entry(vault, entry.id))}>
            Reset
          </button>
        )}
        <button type="button" className="small" disabled={busy} onClick={() => setDraft(entry.placeholder)}>
          Edit
        </button>
      </td>
    </tr>
  );
}

export function ReviewScreen({ frame, state, initialFilters = DEFAULT_FILTERS }: Props) {
  const [filters, setFilters] = useState<ReviewFilters>(initialFilters);
  const [value, setValue] = useState('');
  const [valueType, setValueType] = useState<EntityType>('Client');
  const session = state.session;
  const vault = session?.vault;
  const entries = vault?.entries;
  const updatedAt = vault?.updatedAt;
  // The vault changes in place: its updated time and the frame's revision say when.
  const list = useMemo(() => (entries ? review_list(entries, filters) : []), [entries, updatedAt, filters, state.revision]);
  const itemKey = useCallback((index: number) => list[index]!.id, [list]);
  if (!session || !vault) return null;
  const busy = state.busy !== null;
  const stats = vault_stats(vault);
  const gate = export_gate(vault);
  const abbreviations = abbreviation_count(vault.entries);
  const set = (patch: Partial<ReviewFilters>) => setFilters((current) => ({ ...current, ...patch }));

  const addMapping = () => {
    if (value.trim() === '') return;
    if (frame.changeVault((v) => void add_manual_value(v, value, valueType))) setValue('');
  };

  return (
    <section className="screen review">
      <h2>Review what Ledvik found</h2>
      <p>Approve what should be replaced and add anything Ledvik missed. Ambiguous items are never approved automatically.</p>
      {abbreviations > 0 && (
        <div className="notice warning">
          <strong>Possible abbreviations and initials: {abbreviations}</strong>
          <p>
            These short values may identify a client or staff member. Review them before export. You can replace them, keep them unchanged, change their
            type, or edit their placeholder.
          </p>
          <button type="button" className="small" onClick={() => setFilters(SHORT_VALUE_FILTERS)}>
            Review short values
          </button>
        </div>
      )}
      <div className="totals">
        {(
          [
            [stats.total, 'total'],
            [stats.pending, 'pending'],
            [stats.approved, 'approved / manual'],
            [stats.ignored, 'ignored'],
            [stats.falsePositive, 'false positives'],
            [stats.lowConfidence, 'low confidence'],
          ] as const
        ).map(([count, word]) => (
          <div className="total" key={word}>
            <strong>{count}</strong> <span>{word}</span>
          </div>
        ))}
      </div>
      <div className="filters">
        <input aria-label="Search" placeholder="Search value or placeholder…" value={filters.search} onChange={(e) => set({ search: e.target.value })} />
        <select aria-label="Status filter" value={filters.status} onChange={(e) => set({ status: e.target.value as StatusFilter })}>
          <option value="all">All statuses</option>
          <option value="pending">Pending</option>
          <option value="approved">Approved / manual</option>
          <option value="ignored">False positives / legacy ignored</option>
        </select>
        <select aria-label="Type filter" value={filters.type} onChange={(e) => set({ type: e.target.value as EntityType | 'all' })}>
          <option value="all">All types</option>
          {ENTITY_TYPES.map((type) => (
            <option key={type} value={type}>
              {entity_type_words(type)}
            </option>
          ))}
        </select>
        <select aria-label="Confidence filter" value={filters.confidence} onChange={(e) => set({ confidence: e.target.value as Confidence | 'all' })}>
          <option value="all">All confidence</option>
          <option value="high">High</option>
          <option value="medium">Medium</option>
          <option value="low">Low</option>
        </select>
        <button type="button" className="small" disabled={busy} onClick={() => frame.changeVault(approve_all_high_confidence)}>
          Approve all pending high-confidence
        </button>
      </div>
      {/* The heading keeps the list's scroll bar gutter, so its columns stand over the rows'. */}
      <div className="entries-head">
        <table className="entries">
          <EntryColumns />
          <thead>
            <tr>
              {COLUMNS.map(([column]) => (
                <th key={column}>{column}</th>
              ))}
            </tr>
          </thead>
          {list.length === 0 && (
            <tbody>
              <tr>
                <td colSpan={8}>No entries match the current filters.</td>
              </tr>
            </tbody>
          )}
        </table>
      </div>
      {list.length > 0 && (
        <WindowedList
          className="entry-list"
          count={list.length}
          itemKey={itemKey}
          estimate={estimateRow}
          renderItem={(index) => (
            <table className="entries">
              <EntryColumns />
              <tbody>
                <EntryRow entry={list[index]!} frame={frame} busy={busy} />
              </tbody>
            </table>
          )}
        />
      )}
      <section className="panel" aria-labelledby="add-title">
        <h3 id="add-title">Add something Ledvik missed</h3>
        <p>Automated detection will miss some values. Add any sensitive value here and it will be replaced everywhere it appears.</p>
        <div className="add-row">
          <input
            aria-label="Value to add"
            placeholder="Exact value as it appears in the workbook, e.g. Orchard Farms (Pty) Ltd"
            value={value}
            onChange={(e) => setValue(e.target.value)}
          />
          <TypeSelect label="Type of the value to add" value={valueType} onChange={setValueType} />
          <button type="button" disabled={busy || value.trim() === ''} onClick={addMapping}>
            Add mapping
          </button>
        </div>
      </section>
      <div className="buttons">
        <button type="button" className="primary" disabled={busy || !gate.allowed} onClick={() => frame.goTo('export')}>
          Continue to export ({stats.approved} active mappings)
        </button>
        {!gate.allowed && <span className="blocked">{gate_line(gate)}</span>}
        {/* Beside the mapping just added and the way on: whether the decisions are saved yet. */}
        <span className="save-state">
          <SaveState frame={frame} session={session} busy={busy} />
        </span>
      </div>
    </section>
  );
}
