// Step 4: whether the project is ready, what an export would flatten or
// strip, the outputs to write and the run itself.

import { countOf } from '@ledvik/ui-shared/display';
import { useEffect, useRef, useState } from 'react';
import { export_gate, vault_stats } from '../engine/project';
import { default_sheet_action, resolve_sheet_actions, sheet_action_key, type EmbeddedObjectPreview, type FlattenPreview, type SheetAction } from '../engine/scan';
import { default_export_options, type CollisionPolicy, type ExportOptions } from '../engine/export';
import type { FrameState, ScrubberFrame } from '../frame/frame';
import { failure_text } from '../frame/frame';
import {
  active_mappings,
  can_create,
  formula_group_line,
  formula_warning,
  gate_closed_line,
  object_file_line,
  objects_warning,
  processed_line,
  readable_workbooks,
  readiness_verdict,
  sheet_line,
} from './exportView';

interface Props {
  frame: ScrubberFrame;
  state: FrameState;
  /** Previews as already made (tests draw each case without reading workbooks). */
  initialPreviews?: Previews;
  initialOptions?: ExportOptions;
}

export interface Previews {
  flatten: FlattenPreview | null;
  objects: EmbeddedObjectPreview | null;
  flattenError: string | null;
  objectsError: string | null;
}

const NO_PREVIEWS: Previews = { flatten: null, objects: null, flattenError: null, objectsError: null };

const OUTPUTS: readonly { key: 'xlsx' | 'csv' | 'markdown' | 'report'; label: string; hint: string }[] = [
  { key: 'xlsx', label: 'Sanitized Excel workbooks', hint: 'Structure, formulas, styles and merged cells preserved where practical. → sanitized-output/xlsx' },
  { key: 'csv', label: 'Per-sheet CSV files', hint: 'Plain-text values per sheet. → sanitized-output/csv' },
  { key: 'markdown', label: 'AI-oriented Markdown export', hint: 'Sanitized tables plus interpretation warnings; independently verified before success. → sanitized-output/ai-export' },
  {
    key: 'report',
    label: 'JSON sanitization report',
    hint: 'Safe summary (no original values). The sensitive detailed run report is encrypted in .ledvik-scrubber\\runs\\.',
  },
];

const POLICIES: readonly { value: CollisionPolicy; label: string }[] = [
  { value: 'version', label: ' Keep it and create a versioned name (recommended)' },
  { value: 'replace', label: ' Replace it explicitly' },
  { value: 'cancel', label: ' Cancel without changing the existing file' },
];

function OutputChoice({ output, options, onChange }: { output: (typeof OUTPUTS)[number]; options: ExportOptions; onChange: (on: boolean) => void }) {
  return (
    <label className="output-choice">
      <input type="checkbox" checked={options[output.key]} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <strong>{output.label}</strong>
        <span className="muted">{output.hint}</span>
      </span>
    </label>
  );
}

export function ExportScreen({ frame, state, initialPreviews, initialOptions }: Props) {
  const [options, setOptions] = useState<ExportOptions>(initialOptions ?? default_export_options);
  const [previews, setPreviews] = useState<Previews>(initialPreviews ?? NO_PREVIEWS);
  const started = useRef(0);
  const session = state.session;
  const statuses = session ? session.files.map((file) => file.status).join(',') : '';
  const updatedAt = session?.vault.updatedAt;
  const fileCount = session?.files.length ?? 0;

  useEffect(() => {
    if (!session || initialPreviews) return;
    const run = ++started.current;
    setPreviews((current) => ({ ...current, flattenError: null, objectsError: null }));
    const keep = (patch: Partial<Previews>) => {
      if (started.current === run) setPreviews((current) => ({ ...current, ...patch }));
    };
    frame.previewFlattening().then(
      (flatten) => keep({ flatten }),
      (failure) => keep({ flatten: null, flattenError: failure_text(failure) }),
    );
    frame.previewEmbeddedObjects().then(
      (objects) => keep({ objects }),
      (failure) => keep({ objects: null, objectsError: failure_text(failure) }),
    );
    return () => {
      // A result that arrives after the step was left is dropped.
      if (started.current === run) started.current += 1;
    };
  }, [session, updatedAt, fileCount, statuses]);

  if (!session) return null;
  const busy = state.busy !== null;
  const readable = readable_workbooks(session);
  const gate = export_gate(session.vault);
  const stats = vault_stats(session.vault);
  const warnings = readable.reduce((sum, file) => sum + file.warnings.length, 0);
  const strip = options.stripEmbeddedObjects === true;
  const facts = { readableWorkbooks: readable.length, gate, objects: previews.objects, strip, lowConfidence: stats.lowConfidence, workbookWarnings: warnings };
  const verdict = readiness_verdict(facts);
  const enabled = can_create({ ...facts, busy, options });
  const set = (patch: Partial<ExportOptions>) => setOptions((current) => ({ ...current, ...patch }));
  const flatten = previews.flatten;
  const someOmitted = flatten?.sheets.some((sheet) => default_sheet_action(sheet) === 'omit') ?? false;

  const setSheet = (key: string, action: SheetAction) => set({ sheetActions: { ...options.sheetActions, [key]: action } });

  const create = () => {
    const sheetActions = flatten ? resolve_sheet_actions(flatten.sheets, options.sheetActions) : options.sheetActions;
    void frame.exportProject({ ...options, sheetActions });
  };

  return (
    <section className="screen export">
      <h2>Create safe copies</h2>
      <p>{processed_line(readable.length, active_mappings(session))}</p>
      <div className={`readiness ${verdict.tone}`}>
        <div>
          <strong>Upload readiness</strong>
          <div className="readiness-label">{verdict.label}</div>
          <p>{verdict.detail}</p>
        </div>
        <div className="figures" role="group" aria-label="Export readiness details">
          <span>{stats.approved} approved</span>
          <span>{stats.unresolved} unresolved</span>
          <span>{stats.lowConfidence} low confidence</span>
          <span>{warnings} workbook warnings</span>
        </div>
      </div>
      {previews.objects !== null && previews.objects.imageCount > 0 && (
        <div className="notice warning">
          <p>{objects_warning(previews.objects)}</p>
          <p>Logos/stamps aren't scanned — Strip removes them; cells stay.</p>
          <div role="group" aria-label="Embedded images/objects/drawings">
            {previews.objects.files.map((file) => (
              <div key={file.fileName}>{object_file_line(file)}</div>
            ))}
          </div>
          <label className="check">
            <input type="radio" name="strip" checked={strip} onChange={() => set({ stripEmbeddedObjects: true })} /> Strip images/objects/drawings and export
          </label>
          <label className="check">
            <input type="radio" name="strip" checked={!strip} onChange={() => set({ stripEmbeddedObjects: false })} /> Cancel — I'll fix the source
          </label>
        </div>
      )}
      {previews.objectsError !== null && <div className="notice error">Could not preview embedded images/objects: {previews.objectsError}</div>}
      {flatten !== null && flatten.cellCount > 0 && (
        <div className="notice warning">
          <p>{formula_warning(flatten.cellCount)}</p>
          <p>Flatten removes the formula and keeps the sanitized value. Dependent totals may show #VALUE! after flatten.</p>
          {flatten.numberTypeCellCount > 0 && <p>{flatten.numberTypeCellCount} are numeric-shaped (bank account, VAT, tax or ID).</p>}
          {someOmitted && <p>Sheets with 5+ numeric-shaped cells default to Don't export.</p>}
          <div role="group" aria-label="Sheets with formula PII">
            <p>{formula_group_line(someOmitted)}</p>
            {flatten.sheets.map((sheet) => {
              const key = sheet_action_key(sheet.fileName, sheet.sheet);
              const action = options.sheetActions[key] ?? default_sheet_action(sheet);
              return (
                <div className="sheet-choice" key={key}>
                  <span>{sheet_line(sheet)}</span>
                  <label>
                    <input type="radio" name={`sheet-${key}`} checked={action === 'flatten'} onChange={() => setSheet(key, 'flatten')} /> Flatten
                  </label>
                  <label>
                    <input type="radio" name={`sheet-${key}`} checked={action === 'omit'} onChange={() => setSheet(key, 'omit')} /> Don't export this sheet
                  </label>
                </div>
              );
            })}
          </div>
        </div>
      )}
      {previews.flattenError !== null && <div className="notice error">Could not preview formula flatten: {previews.flattenError}</div>}
      <div className="cards">
        <div className="card">
          <strong>Generated only after verification</strong>
          <p>Every selected output is independently searched for approved original canaries before a verified result can be shown.</p>
        </div>
        <div className="card">
          <strong>Keep private on this computer</strong>
          <p>The encrypted mapping vault and encrypted detailed run report can re-identify the client data.</p>
        </div>
      </div>
      <div className="outputs">
        <OutputChoice output={OUTPUTS[0]!} options={options} onChange={(on) => set({ xlsx: on })} />
        <details>
          <summary>Additional export formats</summary>
          {OUTPUTS.slice(1).map((output) => (
            <OutputChoice key={output.key} output={output} options={options} onChange={(on) => set({ [output.key]: on })} />
          ))}
        </details>
      </div>
      {!gate.allowed && <div className="notice error">{gate_closed_line(gate)}</div>}
      {stats.lowConfidence > 0 && (
        <div className="notice warning">{countOf(stats.lowConfidence, 'low-confidence item')} detected - double-check these in the review screen.</div>
      )}
      <div className="notice info">
        <strong>Review sanitized output before uploading to any cloud AI service.</strong> This tool reduces risk but does not guarantee legal or POPIA
        compliance. The local mapping vault can re-identify sanitized data and must be protected.
      </div>
      <div className="notice info">
        <strong>Manual review checklist:</strong> check free-text narrative without clear labels, macros/XLSM, protected workbooks, external links, named
        ranges and content the workbook reader cannot inspect. Sanitized export flattens known sensitive formula text/results (formula removed, replaced
        with the sanitized value), blocks sensitive sheet names and external-workbook formulas, and strips embedded images/objects only when you choose
        that option above.
      </div>
      <fieldset className="policy">
        <legend>If an output name already exists</legend>
        {POLICIES.map((policy) => (
          <label key={policy.value} className="check">
            <input type="radio" name="collision" checked={options.collisionPolicy === policy.value} onChange={() => set({ collisionPolicy: policy.value })} />
            {policy.label}
          </label>
        ))}
      </fieldset>
      <div className="buttons">
        <button type="button" className="primary" disabled={!enabled} onClick={create}>
          Create and verify safe copies
        </button>
        <button type="button" disabled={busy} onClick={() => frame.goTo('review')}>
          Back to review
        </button>
      </div>
    </section>
  );
}
