// The guide's last step: every included sheet's header row with sample
// values, and what the user says each column is. It only collects the
// picks; the screen starts the scan with the guides it hands back.

import { useMemo, useState } from 'react';
import type { ColumnGuideEntry, ColumnSelections } from '../columns';
import type { ColumnGuide } from '../headers';
import type { SheetProfile } from '../preflight';
import {
  choose,
  columnCheckFields,
  differentHeadingsWarnings,
  headerRowText,
  initialSelections,
  noHeaderText,
  noSheetsText,
  offeredColumns,
  sampleText,
  scanGuides,
  selectedField,
  type MappingMode,
} from './columnCheck';

interface Props {
  label: string;
  guides: readonly ColumnGuide[];
  warnings: readonly string[];
  profiles: readonly SheetProfile[];
  excludedSheets: readonly string[];
  /** Whether the guide's sheet step chose the sheets. */
  guidedSelection: boolean;
  mode: MappingMode;
  progress: string | null;
  canGoBack: boolean;
  onToggleSheet: (sheet: string, included: boolean) => void;
  onChangeSelection: () => void;
  onScan: (guides: ColumnGuideEntry[] | null) => void;
  onBack: () => void;
  onCancel: () => void;
}

const classificationText = (p: SheetProfile): string => (p.classification === 'movement_register' ? 'Movement / roll-forward register' : p.classification.replace(/_/g, ' '));

const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

export function ColumnCheckDialog(p: Props) {
  const excluded = new Set(p.excludedSheets);
  const included = useMemo(() => p.guides.filter((g) => !p.excludedSheets.includes(g.sheetName)), [p.guides, p.excludedSheets]);
  const shared = p.mode === 'shared' && included.length > 1;
  const mode: MappingMode = shared ? 'shared' : 'per_sheet';
  const [selections, setSelections] = useState<ColumnSelections>(() => initialSelections(included, mode));
  const [helper, setHelper] = useState<string | null>(null);
  const [shown, setShown] = useState<string | null>(null);
  const [showExcluded, setShowExcluded] = useState(false);
  const current = included.find((g) => g.sheetName === shown) ?? included[0];
  const scanning = p.progress !== null;
  const names = included.map((g) => g.sheetName);

  const pick = (sheet: string, column: number, field: string) => {
    const choice = choose(selections, mode, names, sheet, column, field);
    setSelections(choice.selections);
    setHelper(choice.helperMessage ?? null);
  };

  return (
    <div className="modal column-check" role="dialog" aria-modal="true" aria-label={p.label}>
      <p className="eyebrow">{p.label}</p>
      <h3>Show Ledvik where the important columns are</h3>
      <p>We found the columns in your workbook. Before the scan, quickly confirm what each column means — especially description, purchase date, cost and accumulated depreciation.</p>
      <div className="actions">
        {p.canGoBack && (
          <button type="button" onClick={p.onBack}>
            Back
          </button>
        )}
        <button type="button" onClick={p.onCancel}>
          Cancel
        </button>
        <button type="button" disabled={scanning || included.length === 0} onClick={() => p.onScan(null)}>
          Scan with detected columns
        </button>
        <button type="button" className="primary" disabled={scanning || included.length === 0} onClick={() => p.onScan(scanGuides(included, selections, mode))}>
          Confirm columns and scan
        </button>
      </div>
      {scanning && (
        <p role="status" className="scan-progress">
          {p.progress} Cancel stays available.
        </p>
      )}
      {p.warnings.map((w) => (
        <p key={w} className="warning">
          {w}
        </p>
      ))}
      {differentHeadingsWarnings(included, mode).map((w) => (
        <p key={w} className="warning" role="alert">
          {w}
        </p>
      ))}
      {helper && <p className="helper">{helper}</p>}

      {p.guidedSelection ? (
        <section aria-label="Selected sheets">
          <h4>Selected sheets</h4>
          <p>Ledvik will scan the sheets you selected in the guided step. Go Back if you need to change them.</p>
          <p>
            {plural(included.length, 'included asset sheet')} · {plural(p.excludedSheets.length, 'excluded / non-asset sheet')}
          </p>
          <button type="button" onClick={p.onChangeSelection}>
            Change sheet selection
          </button>
          {p.excludedSheets.length > 0 && (
            <button type="button" onClick={() => setShowExcluded(!showExcluded)}>
              {showExcluded ? 'Hide excluded sheets' : 'Show excluded sheets'}
            </button>
          )}
          {showExcluded && <p>{p.excludedSheets.join(', ')}</p>}
        </section>
      ) : (
        p.profiles.length > 0 && (
          <section aria-label="Choose which sheets Ledvik should scan">
            <h4>Choose which sheets Ledvik should scan</h4>
            <p>Checked sheets will be scanned. Unchecked sheets will be excluded.</p>
            {p.profiles.map((s) => {
              const on = !excluded.has(s.sheetName);
              return (
                <label key={s.sheetName} className="sheet-choice">
                  <input type="checkbox" checked={on} onChange={(e) => p.onToggleSheet(s.sheetName, e.target.checked)} /> {s.sheetName} {on ? 'Included' : 'Excluded'} {classificationText(s)} · ~{s.rowCount} rows
                  {s.isUnsafe && s.unsafeReason ? ` · ${s.unsafeReason}` : ''}
                  {s.classification === 'movement_register' && (
                    <span> This is not a catastrophic error. Leave it excluded from the clean asset import, continue with other valid asset-listing sheets, or keep it as supporting information outside the import.</span>
                  )}{' '}
                  {on ? 'Will be scanned' : 'Will not be scanned'}
                </label>
              );
            })}
          </section>
        )
      )}

      {included.length === 0 ? (
        <p>{noSheetsText}</p>
      ) : (
        current && (
          <section aria-label="Column mapping">
            {included.length > 1 && (
              <>
                <h4>{shared ? 'Map once for all selected sheets' : 'Map each sheet separately'}</h4>
                <div role="list" aria-label="Selected sheets list">
                  {included.map((g) => (
                    <button key={g.sheetName} type="button" role="listitem" aria-pressed={g === current} onClick={() => setShown(g.sheetName)}>
                      {g.sheetName}
                    </button>
                  ))}
                </div>
              </>
            )}
            <h4>{shared ? `Shared mapping · ${current.sheetName}` : current.sheetName}</h4>
            <p>
              {headerRowText(current)}
              {included.length === 1
                ? 'Sample rows shown below are only a preview — no assets have been imported.'
                : shared
                  ? `Changes apply to all ${included.length} selected sheets. Open another tab to double-check.`
                  : 'Map this sheet, then select the next sheet from the list.'}
            </p>
            {current.headerValues.length === 0 ? (
              <p>{noHeaderText}</p>
            ) : (
              <table aria-label={`Columns of ${current.sheetName}`}>
                <thead>
                  <tr>
                    <th>Column</th>
                    <th>Header</th>
                    <th>Tell Ledvik what this column is</th>
                    <th>Sample values</th>
                  </tr>
                </thead>
                <tbody>
                  {offeredColumns(current).map((c) => (
                    <tr key={c.index}>
                      <td>{c.label}</td>
                      <td>{c.header}</td>
                      <td>
                        <select aria-label={`Field for ${c.label}`} title="Select here" value={selectedField(selections, current.sheetName, c.index)} onChange={(e) => pick(current.sheetName, c.index, e.target.value)}>
                          {columnCheckFields.map(([field, label]) => (
                            <option key={field} value={field}>
                              {label}
                            </option>
                          ))}
                        </select>
                      </td>
                      <td>{sampleText(c)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
          </section>
        )
      )}
    </div>
  );
}
