import { useState } from 'react';
import { disclaimerKey } from './entryRules';
import { writeStored } from './storage';

export function Disclaimer({ onAccepted }: { onAccepted: () => void }) {
  const [ticked, setTicked] = useState(false);
  return (
    <section className="tax-panel" data-guide-target="tax-disclaimer" aria-labelledby="tax-disclaimer-title">
      <h2 id="tax-disclaimer-title">Before we dig in</h2>
      <p className="tax-lead">
        This tool helps structure tax work, surface errors, and simplify disclosures. It does not replace professional judgement, review, or signed-off taxation advice.
      </p>
      <div className="tax-boxed">
        Use this app as a working aid for current tax and deferred tax calculations. Check the underlying records, confirm the tax treatment, and sign off the final numbers before they are used anywhere official.
      </div>
      <label className="tax-check">
        <input type="checkbox" checked={ticked} onChange={(event) => setTicked(event.target.checked)} />
        I understand that this is a calculation aid and I will review the final output before relying on it.
      </label>
      <button
        type="button"
        className="tax-button--primary"
        disabled={!ticked}
        onClick={() => {
          writeStored(disclaimerKey, 'true');
          onAccepted();
        }}
      >
        Continue
      </button>
      <p className="tax-meta">Once per computer: after this, you go straight to your entities.</p>
    </section>
  );
}
