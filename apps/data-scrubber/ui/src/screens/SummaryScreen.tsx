// Step 5: the verified result of the last export run.

import { useCallback, useMemo, useState } from 'react';
import { countOf } from '@ledvik/ui-shared/display';
import { WindowedList } from '@ledvik/ui-shared/windowed';
import type { WarningGroup } from '../engine/export';
import type { FrameState, ScrubberFrame } from '../frame/frame';

interface Props {
  frame: ScrubberFrame;
  state: FrameState;
}

export function summary_notice(summary: NonNullable<FrameState['summary']>): string {
  return (
    `Independent canary verification passed. ${countOf(summary.verification.outputsChecked, 'output')} checked against ` +
    `${countOf(summary.verification.canariesChecked, 'approved original value')}; ${countOf(summary.totalReplacements, 'replacement')} made. ` +
    `Human review is still required. Output folder: ${summary.outputFolder}`
  );
}

export function SummaryScreen({ frame, state }: Props) {
  const summary = state.summary;
  if (!summary) return null;
  const busy = state.busy !== null;
  const groups: [string, string[]][] = [
    ['Sanitized workbooks', summary.xlsxFiles],
    ['CSV exports', summary.csvFiles],
    ['AI-friendly exports', summary.aiFiles],
    ['Reports', summary.reportFiles],
  ];
  return (
    <section className="screen summary">
      <h2>Your safe copies are ready</h2>
      <div className="notice success" role="status">
        {summary_notice(summary)}
      </div>
      <div className="cards">
        <div className="card">
          <strong>Verified review candidates</strong>
          <p>Use the sanitized workbooks, CSVs, Markdown exports, and safe report only after you have opened and checked them.</p>
        </div>
        <div className="card">
          <strong>Do not upload the private project data</strong>
          <p>The vault and encrypted detailed report stay under .ledvik-scrubber and can re-identify placeholders.</p>
        </div>
      </div>
      <div className="buttons">
        <button type="button" className="primary" disabled={busy} onClick={() => void frame.showInFolder(summary.outputFolder)}>
          Open output folder
        </button>
        <button type="button" disabled={busy} onClick={() => frame.goTo('review')}>
          Back to review
        </button>
        <button type="button" disabled={busy} onClick={() => frame.goTo('project')}>
          Back to project
        </button>
      </div>
      {groups
        .filter(([, files]) => files.length > 0)
        .map(([title, files]) => (
          <section className="file-group" key={title} aria-label={title}>
            <h3>{title}</h3>
            <ul>
              {files.map((file) => (
                <li key={file}>{file}</li>
              ))}
            </ul>
          </section>
        ))}
      {summary.warnings.length > 0 && (
        <div className="notice warning">
          <strong>Warnings and reminders - read before sharing anything</strong>
          <WarningList warnings={summary.warnings} groups={summary.warningGroups} />
        </div>
      )}
    </section>
  );
}

/** A line of the warning list: a group's title, or one warning (of an opened group when `group` is set). */
export type WarningRow = { kind: 'title'; group: number } | { kind: 'line'; line: number; group: number | null };

/** The rows the warning list shows: each group's title, and its warnings once it is opened; a warning alone as itself. */
export function warning_rows(groups: readonly WarningGroup[], opened: ReadonlySet<number>): WarningRow[] {
  const rows: WarningRow[] = [];
  groups.forEach((group, at) => {
    if (group.title === null) {
      for (const line of group.lines) rows.push({ kind: 'line', line, group: null });
      return;
    }
    rows.push({ kind: 'title', group: at });
    if (opened.has(at)) for (const line of group.lines) rows.push({ kind: 'line', line, group: at });
  });
  return rows;
}

/**
 * The summary's warnings, drawn only near the view: a group of warnings of
 * one kind in one column shows its title and count, and opens to show each.
 */
function WarningList({ warnings, groups }: { warnings: readonly string[]; groups: readonly WarningGroup[] }) {
  const [opened, setOpened] = useState<ReadonlySet<number>>(() => new Set());
  const rows = useMemo(() => warning_rows(groups, opened), [groups, opened]);
  const itemKey = useCallback((index: number) => {
    const row = rows[index]!;
    return row.kind === 'title' ? `group-${row.group}` : `line-${row.line}`;
  }, [rows]);
  const estimate = useCallback(() => 44, []);
  const toggle = (group: number) =>
    setOpened((was) => {
      const next = new Set(was);
      if (!next.delete(group)) next.add(group);
      return next;
    });
  return (
    <WindowedList
      className="warning-list"
      count={rows.length}
      itemKey={itemKey}
      estimate={estimate}
      renderItem={(index) => {
        const row = rows[index]!;
        if (row.kind === 'line') {
          return <p className={row.group === null ? 'warning-line' : 'warning-line in-group'}>{warnings[row.line]}</p>;
        }
        const group = groups[row.group]!;
        const open = opened.has(row.group);
        return (
          <p className="warning-line group-title">
            <span>{group.title}</span>{' '}
            <button type="button" className="small" aria-expanded={open} onClick={() => toggle(row.group)}>
              {open ? 'Hide each' : `Show each (${group.lines.length.toLocaleString('en-US')})`}
            </button>
          </p>
        );
      }}
    />
  );
}
