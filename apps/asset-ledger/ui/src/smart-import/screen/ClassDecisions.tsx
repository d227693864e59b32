// The class decisions of the review: the register's own class labels that
// wait for a decision, the tabs whose class Ledvik cannot tell, and the tabs
// it recognised as classes, which may keep the register's own names instead.

import { useState } from 'react';
import { classDisplayOrder, otherPpeClass } from '../../model/assetClasses';
import type { PendingSourceClass, ReviewAction, ReviewState, ReviewViews } from '../decisions';
import { mapButtonLabel, sheetLabel, suggestedClassesForSheet, type SheetClassDecision } from '../sheetClasses';

interface Props {
  review: ReviewState;
  views: ReviewViews;
  decide: (a: ReviewAction) => void;
  /** "Review individual rows" of a label. */
  reviewLabel: (group: PendingSourceClass) => void;
}

const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;

function ClassPicker({ label, onPick, placeholder = 'Choose class' }: { label: string; onPick: (c: string) => void; placeholder?: string }) {
  return (
    <select aria-label={label} value="" onChange={(e) => e.target.value && onPick(e.target.value)}>
      <option value="">{placeholder}</option>
      {classDisplayOrder.map((c) => (
        <option key={c}>{c}</option>
      ))}
    </select>
  );
}

function UnknownTab({ sheet, decision, review, decide }: { sheet: string; decision: SheetClassDecision | undefined; review: ReviewState; decide: (a: ReviewAction) => void }) {
  const [name, setName] = useState(decision?.suggestedName ?? sheet);
  const suggested = suggestedClassesForSheet(sheet);
  return (
    <div className="class-card" role="group" aria-label={sheet}>
      <h5>{sheet}</h5>
      <p>Choose an existing class where appropriate. Advanced custom classes remain book-only until their accounting and tax treatment is reviewed; Ledvik assigns no automatic tax allowance.</p>
      {suggested.map((c, i) => (
        <button key={c} type="button" className={i === 0 ? 'primary' : ''} onClick={() => decide({ type: 'sheet_class', sheetName: sheet, action: 'map_to_existing', targetClass: c })}>
          {mapButtonLabel(sheet, review.rows, c)}
        </button>
      ))}
      <label>
        Map to existing class <ClassPicker label={`Map ${sheet} to existing class`} onPick={(c) => decide({ type: 'sheet_class', sheetName: sheet, action: 'map_to_existing', targetClass: c })} />
      </label>
      <button type="button" onClick={() => decide({ type: 'sheet_class', sheetName: sheet, action: 'exclude_sheet' })}>
        Exclude sheet
      </button>
      <details>
        <summary>Advanced custom class</summary>
        <label>
          Custom class name for {sheet}
          <input value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <button type="button" disabled={name.trim() === ''} onClick={() => decide({ type: 'sheet_class', sheetName: sheet, action: 'create_custom', customClassName: name.trim() })}>
          Create custom class
        </button>
      </details>
    </div>
  );
}

export function ClassDecisions({ review, views, decide, reviewLabel }: Props) {
  const pending = views.sourceClassGroups.filter((g) => !g.decided);
  const labels = pending.map((g) => ({ sheetName: g.sheetName, label: g.label }));
  const recognised = review.sheetClassDecisions.filter((d) => d.matchedClass);
  return (
    <>
      {pending.length > 0 && (
        <section aria-label="Source classes need a decision" className="class-decisions">
          <h3>Source classes need a decision</h3>
          <p>
            Ledvik preserved these row-level class labels and will not guess. Export stays blocked until each label has a decision. Decide each label independently; other asset classes on the sheet remain unchanged.
          </p>
          {pending.length > 1 && (
            <p>
              <button type="button" onClick={() => decide({ type: 'source_classes_all', labels, to: 'other_ppe' })}>
                Assign all {pending.length} to {otherPpeClass}
              </button>
              <button type="button" onClick={() => decide({ type: 'source_classes_all', labels, to: 'custom' })}>
                Preserve all {pending.length} as custom classes
              </button>
              Custom classes keep the register's own names and allow any depreciation and wear-and-tear — or decide each label below.
            </p>
          )}
          {pending.map((g) => (
            <div key={`${g.sheetName}:${g.label}`} className="class-card" role="group" aria-label={g.label}>
              <h5>{g.label}</h5>
              <p>
                {plural(g.rowIds.length, 'row')} on {g.sheetName}
              </p>
              <label>
                Map to existing class{' '}
                <ClassPicker label={`Map ${g.label} to existing class`} onPick={(c) => decide({ type: 'source_class', sheetName: g.sheetName, label: g.label, action: 'map_to_existing', targetClass: c })} />
              </label>
              <button type="button" onClick={() => decide({ type: 'source_class', sheetName: g.sheetName, label: g.label, action: 'create_custom', customClassName: g.label })}>
                Preserve as custom class
              </button>
              <button type="button" onClick={() => decide({ type: 'source_class', sheetName: g.sheetName, label: g.label, action: 'exclude_rows' })}>
                Exclude these rows
              </button>
              <button type="button" onClick={() => reviewLabel(g)}>
                Review individual rows
              </button>
            </div>
          ))}
        </section>
      )}
      {views.sheetsAwaitingClassDecision.length > 0 && (
        <section aria-label="Unknown sheet tabs need a class decision" className="class-decisions">
          <h3>Unknown sheet tabs need a class decision</h3>
          <p>Map each tab to a supported Ledvik class or exclude it. For source labels such as Other, use the supported Other PPE class when appropriate.</p>
          {views.sheetsAwaitingClassDecision.map((sheet) => (
            <UnknownTab key={sheet} sheet={sheet} decision={review.sheetClassDecisions.find((d) => d.sheetName === sheet)} review={review} decide={decide} />
          ))}
        </section>
      )}
      {recognised.length > 0 && (
        <details aria-label="Recognised sheet tabs" className="recognised">
          <summary>
            {recognised.length === 1 ? '1 sheet tab was recognised as a Ledvik class' : `${recognised.length} sheet tabs were recognised as Ledvik classes`} — open only if a tab should keep the register's own name instead.
          </summary>
          <p>
            These are applied already — nothing is blocked, nothing needs a decision. Change one only when the cleaned register should read like the source instead of Ledvik's class names.
          </p>
          <button type="button" title="Every tab keeps its own name as its class — the cleaned register reads exactly like the source." onClick={() => decide({ type: 'keep_all_source_names', labels })}>
            Keep ALL the register's own names
          </button>
          {recognised.map((d) => {
            const own = d.suggestedName ?? sheetLabel(d.sheetName);
            const kept = d.action === 'create_custom';
            return (
              <div key={d.sheetName} className="class-card" role="group" aria-label={d.sheetName}>
                <strong>{d.sheetName}</strong>{' '}
                {kept ? `Imports under the register's own name “${d.customClassName ?? own}”` : d.action === 'map_to_existing' && d.targetClass ? `Imports as ${d.targetClass}` : `Imports as ${d.matchedClass}`}
                {d.action !== 'keep_mapping' && (
                  <button type="button" onClick={() => decide({ type: 'sheet_class', sheetName: d.sheetName, action: 'keep_mapping' })}>
                    Use Ledvik mapping ({d.matchedClass})
                  </button>
                )}
                {!kept && (
                  <button type="button" onClick={() => decide({ type: 'sheet_class', sheetName: d.sheetName, action: 'create_custom', customClassName: own })}>
                    Keep the register's own name “{own}”
                  </button>
                )}
                <label>
                  Map {d.sheetName} to a different class{' '}
                  <ClassPicker label={`Map ${d.sheetName} to a different class`} placeholder="Map to different class…" onPick={(c) => decide({ type: 'sheet_class', sheetName: d.sheetName, action: 'map_to_existing', targetClass: c })} />
                </label>
              </div>
            );
          })}
        </details>
      )}
    </>
  );
}
