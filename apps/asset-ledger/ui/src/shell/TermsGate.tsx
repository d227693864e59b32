// The terms-of-use gate: shown until the terms are accepted on this
// machine; accepting stores the acceptance and the terms' version.

import { useState, type ReactNode } from 'react';
import { failureText } from '../ledgerCall';
import { useAppConfigActions, useAppConfigState } from '../store/providers';

export const termsVersion = '2027.1';

export const termsSections: ReadonlyArray<[string, string]> = [
  ['What this program is', 'Ledvik Asset Ledger keeps fixed asset registers for client companies and computes depreciation, tax allowances and deferred tax from what you capture.'],
  ['Your data stays on this device', 'Registers, backups and settings are files on this computer, in the folder you choose. Nothing is sent anywhere by this program.'],
  ['Professional judgement', 'The figures are computed from your inputs and the rules built in. They support, and never replace, the judgement of the accountant or auditor who signs off.'],
  ['Tax rules', 'Tax allowances follow the sections of the Income Tax Act as built into this version. Check any treatment against current legislation and SARS practice before relying on it.'],
  ['Accounting standards', 'Presentation follows IFRS for SMEs or full IFRS as you choose. Changes in estimate and restatements are logged; their disclosure is your responsibility.'],
  ['Backups', 'The program backs up the open register on its own, but you remain responsible for keeping independent copies of your data.'],
  ['No warranty', 'The program is provided as it is. Ledvik is not liable for losses arising from its use, from errors in inputs or from decisions made on its outputs.'],
  ['Acceptance', 'By accepting you confirm that you have read these terms and will use the program in line with them.'],
];

export function TermsGate({ children }: { children: ReactNode }) {
  const { config, isLoading, registersLoadedAt, error } = useAppConfigState();
  const { saveConfig } = useAppConfigActions();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  if (isLoading && registersLoadedAt === null && error === null) {
    return (
      <div className="centred spinner" role="status">
        Loading…
      </div>
    );
  }
  if (config.eulaAccepted) return <>{children}</>;
  const accept = async () => {
    setBusy(true);
    setFailure(null);
    try {
      await saveConfig({ ...config, eulaAccepted: true, eulaVersionAccepted: termsVersion });
    } catch (e) {
      setFailure(failureText(e));
      setBusy(false);
    }
  };
  return (
    <div className="terms-gate">
      <div className="terms-panel" role="dialog" aria-modal="true" aria-labelledby="terms-title">
        <h1 id="terms-title">Terms of use</h1>
        <p className="subtitle">Ledvik Asset Ledger, terms version {termsVersion}</p>
        <div className="terms-body">
          {termsSections.map(([heading, text]) => (
            <section key={heading}>
              <h2>{heading}</h2>
              <p>{text}</p>
            </section>
          ))}
        </div>
        {failure && (
          <p className="error" role="alert">
            {failure}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" className="primary" disabled={busy} onClick={() => void accept()}>
            {busy ? 'Saving…' : 'I accept these terms'}
          </button>
        </div>
      </div>
    </div>
  );
}
