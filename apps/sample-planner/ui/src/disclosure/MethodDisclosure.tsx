// The printable method disclosure, opened from the export stage: the code
// this build samples with, its digests, the factor table, the versions and
// the disclaimer, as the native side answers them.

import { useEffect, useState } from 'react';
import type { MethodDisclosure } from '../records';
import { usePlanner } from '../planner/plannerContext';
import { moduleSections, riskFactorLine } from '../model/disclosure/disclosure';
import './disclosure.css';

/** The class the window carries while the sheet is open, so that printing shows the sheet alone. */
export const printingClass = 'printing-method-disclosure';

export function DisclosureOpener() {
  const { api, desktop, busy, run } = usePlanner();
  const [sheet, setSheet] = useState<MethodDisclosure | null>(null);
  const open = () =>
    run(null, async () => {
      setSheet(await api.getMethodDisclosure());
    });
  return (
    <>
      <section className="disclosure-box" aria-labelledby="disclosure-box-title">
        <h3 id="disclosure-box-title">Method disclosure for the reviewer</h3>
        <p>
          A printable sheet showing the sampling source code embedded in this build, the factor table, the algorithm and
          schema versions, and the limits of the selection method.
        </p>
        <button type="button" className="planner-button" disabled={!desktop || busy} onClick={() => void open()}>
          Method disclosure (print)
        </button>
        {!desktop && <p className="disclosure-note">The method disclosure needs the Ledvik Sample Planner desktop program.</p>}
      </section>
      {sheet && <MethodDisclosureSheet disclosure={sheet} onClose={() => setSheet(null)} />}
    </>
  );
}

export function MethodDisclosureSheet({ disclosure, onClose }: { disclosure: MethodDisclosure; onClose: () => void }) {
  useEffect(() => {
    document.documentElement.classList.add(printingClass);
    return () => document.documentElement.classList.remove(printingClass);
  }, []);
  return (
    <div className="disclosure-sheet" role="dialog" aria-modal="true" aria-labelledby="disclosure-sheet-title">
      <header className="disclosure-sheet__head">
        <p className="planner-eyebrow">Printable method disclosure</p>
        <h2 id="disclosure-sheet-title">How the sampling works — the code this build runs</h2>
        <div className="disclosure-sheet__actions">
          <button type="button" className="planner-button planner-button--primary" onClick={() => window.print()}>
            Print
          </button>
          <button type="button" className="planner-button" onClick={onClose}>
            Close
          </button>
        </div>
      </header>
      <p className="disclosure-disclaimer">{disclosure.disclaimer}</p>
      <dl className="disclosure-facts">
        <dt>App version</dt>
        <dd>{disclosure.crateVersion}</dd>
        <dt>Selection algorithm</dt>
        <dd>{disclosure.selectionAlgorithmVersion}</dd>
        <dt>Sample-run schema</dt>
        <dd>{disclosure.sampleRunSchemaVersion}</dd>
        <dt>Risk factor table</dt>
        <dd data-testid="disclosure-factors">{riskFactorLine(disclosure.riskFactorPolicy)}</dd>
      </dl>
      <p>
        Monetary-unit sampling picks entries by value. Each heading below names the program file a reviewer can tie to this
        build.
      </p>
      {moduleSections(disclosure).map((section) => (
        <section key={section.heading} className="disclosure-module">
          <h3>
            {section.heading} <small className="disclosure-digest">SHA-256 {section.sha256}</small>
          </h3>
          <pre className="disclosure-source">{section.text}</pre>
        </section>
      ))}
    </div>
  );
}
