// Step 5: the verified result of the last export run.

import { countOf } from '@ledvik/ui-shared/display';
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
          <ul>
            {summary.warnings.map((warning, at) => (
              <li key={at}>{warning}</li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
