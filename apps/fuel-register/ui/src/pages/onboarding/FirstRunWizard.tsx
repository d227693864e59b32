// The first-run set-up: who the user is and the company, its tanks with
// their opening dips, its machines, and the finish that opens the logbook.
// Every step writes through the document update of the store.

import { useState } from 'react';
import type { DieselDocument } from '../../document/claimDocument';
import { addAsset, ASSET_TYPES, nextAssetCode, type Asset, type AssetType } from '../../rules/registers/registers';
import { initialsEntry } from '../../rules/companies/profile';
import { ErrorList as SharedErrorList } from '../../pieces/forms/ErrorList';
import { LdgImportDialog } from '../../pieces/registers/LdgImportDialog';
import { noLdgLink, type LdgLink } from '../../rules/registers/ldgImport';
import { NewTankForm, useNewTank } from '../../pieces/tanks/NewTankForm';
import {
  aboutYouErrors,
  aboutYouFrom,
  canFinish,
  finishWizard,
  firstName,
  hasActiveTank,
  initialsOf,
  SECTORS,
  tankLines,
  vatDigits,
  WIZARD_STEPS,
  writeAboutYou,
  type AboutYou,
} from '../../rules/onboarding/wizard';

export interface SetupWizardProps {
  doc: DieselDocument;
  updateDoc: (change: (doc: DieselDocument) => DieselDocument) => void;
  onFinished: () => void;
  /** Opens the separate sample farm demo; its failure message is shown. */
  openSampleDemo?: () => Promise<{ ok: true } | { ok: false; error: string }>;
  /** The asset ledger's registers, for "Connect Asset Ledger". */
  ldg?: LdgLink;
  now?: () => Date;
}

const ErrorList = ({ errors }: { errors: readonly string[] }) => <SharedErrorList errors={errors} className="wizard-errors" />;

function AboutYouStep({ doc, updateDoc, onNext, openSampleDemo, now }: { doc: DieselDocument; updateDoc: SetupWizardProps['updateDoc']; onNext: () => void; openSampleDemo: SetupWizardProps['openSampleDemo']; now: () => Date }) {
  const [answers, setAnswers] = useState<AboutYou>(() => aboutYouFrom(doc));
  const [errors, setErrors] = useState<string[]>([]);
  const [demoError, setDemoError] = useState('');
  const set = (change: Partial<AboutYou>) => setAnswers((a) => ({ ...a, ...change }));
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        const found = aboutYouErrors(answers);
        setErrors(found);
        if (found.length > 0) return;
        updateDoc((d) => writeAboutYou(d, answers, now()));
        onNext();
      }}
    >
      <h2>Hello. We would love to know more about you.</h2>
      <p>A few details so we can set up your fuel register the way your farm or mine actually works. Takes a couple of minutes.</p>
      <label>
        What should we call you?
        <input value={answers.contactName} onChange={(e) => set({ contactName: e.target.value })} />
      </label>
      <label>
        Your initials
        <input value={answers.reviewerInitials} placeholder={initialsOf(answers.contactName)} onChange={(e) => set({ reviewerInitials: initialsEntry(e.target.value) })} />
      </label>
      <p className="wizard-hint">Stamped on your reviews, sign-offs and period locks. You can change them later under Company.</p>
      <label>
        Company or farm name
        <input value={answers.name} onChange={(e) => set({ name: e.target.value })} />
      </label>
      <label>
        VAT number
        <input value={answers.vatNumber} placeholder="10 digits" inputMode="numeric" onChange={(e) => set({ vatNumber: vatDigits(e.target.value) })} />
      </label>
      <fieldset>
        <legend>Where does the diesel work happen?</legend>
        <p>SARS diesel refunds for on-land users cover farming, mining, and forestry (Schedule 6, Part 3).</p>
        {SECTORS.map((s) => (
          <label key={s.value} className="wizard-choice">
            <input type="radio" name="sector" checked={answers.sector === s.value} onChange={() => set({ sector: s.value })} />
            <span>
              <strong>{s.title}</strong> {s.text}
            </span>
          </label>
        ))}
      </fieldset>
      <fieldset>
        <legend>SARS diesel refund registration</legend>
        <p>Required for a claim. Choose No if you are still applying. You can update this later under Company.</p>
        <label className="wizard-choice">
          <input type="radio" name="registered" checked={answers.registered === true} onChange={() => set({ registered: true })} />
          Yes, registered
        </label>
        <label className="wizard-choice">
          <input type="radio" name="registered" checked={answers.registered === false} onChange={() => set({ registered: false })} />
          No, not yet
        </label>
      </fieldset>
      <ErrorList errors={errors} />
      <div className="wizard-actions">
        {openSampleDemo && (
          <button
            type="button"
            onClick={() => {
              setDemoError('');
              void openSampleDemo().then((r) => {
                if (!r.ok) setDemoError(r.error);
              });
            }}
          >
            Prefer a sample farm? Open the separate demo
          </button>
        )}
        <button type="submit">Next</button>
      </div>
      {demoError && <p role="alert">{demoError}</p>}
    </form>
  );
}

function TankStep({ doc, updateDoc, onBack, onNext, now }: { doc: DieselDocument; updateDoc: SetupWizardProps['updateDoc']; onBack: () => void; onNext: () => void; now: () => Date }) {
  const [formOpen, setFormOpen] = useState(doc.tanks.length === 0);
  const tank = useNewTank();
  const name = firstName(doc.business?.contactName ?? '');
  const lines = tankLines(doc);
  return (
    <section>
      <h2>{name ? `Nice to meet you, ${name}. Where is the diesel stored?` : 'Where is the diesel stored?'}</h2>
      <p>Add each bulk tank. We give it a short code like TA1 for weekly sheets. The current dip becomes your opening stock.</p>
      {lines.length > 0 && (
        <ul className="wizard-list">
          {lines.map((l) => (
            <li key={l.id}>
              {l.text} <span>{l.dip}</span>
            </li>
          ))}
        </ul>
      )}
      {formOpen ? (
        <NewTankForm doc={doc} updateDoc={updateDoc} now={now} state={tank} className="wizard-tank-form" heading="h3" onSaved={() => setFormOpen(false)}>
          <div className="wizard-actions">
            {doc.tanks.length > 0 && (
              <button type="button" onClick={() => { setFormOpen(false); tank.setErrors([]); }}>
                Cancel
              </button>
            )}
            <button type="submit">Save this tank</button>
          </div>
        </NewTankForm>
      ) : (
        <button type="button" onClick={() => setFormOpen(true)}>
          Add another tank
        </button>
      )}
      <div className="wizard-actions">
        <button type="button" onClick={onBack}>
          Back
        </button>
        <button type="button" disabled={!hasActiveTank(doc)} onClick={onNext}>
          Next
        </button>
      </div>
    </section>
  );
}

function MachineStep({ doc, updateDoc, onBack, onNext, ldg, now }: { doc: DieselDocument; updateDoc: SetupWizardProps['updateDoc']; onBack: () => void; onNext: () => void; ldg: LdgLink; now: () => Date }) {
  const [importing, setImporting] = useState(false);
  const [name, setName] = useState('');
  const [type, setType] = useState<AssetType>('Tractor');
  const [errors, setErrors] = useState<string[]>([]);
  const machines = doc.assets as Asset[];
  const add = () => {
    const at = now();
    const checked = addAsset(doc, { name, assetType: type }, at);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors([]);
    updateDoc((d) => {
      const added = addAsset(d, { name, assetType: type }, at);
      return added.ok ? added.value.doc : d;
    });
    setName('');
  };
  return (
    <section>
      <h2>What uses the diesel?</h2>
      <p>Add tractors, bakkies, pumps and other machines now, or pull them from the Ledvik Asset Ledger below. You can also skip and do it later.</p>
      {machines.length > 0 && (
        <ul className="wizard-list">
          {machines.map((m) => (
            <li key={m.id}>{`${m.code}: ${m.name} (${m.assetType})`}</li>
          ))}
        </ul>
      )}
      <form
        onSubmit={(event) => {
          event.preventDefault();
          add();
        }}
      >
        <h3>Add a machine</h3>
        <label>
          Name
          <input value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label>
          Type
          <select value={type} onChange={(e) => setType(e.target.value as AssetType)}>
            {ASSET_TYPES.map((t) => (
              <option key={t} value={t}>{`${t} (${nextAssetCode(machines, t)})`}</option>
            ))}
          </select>
        </label>
        <ErrorList errors={errors} />
        <button type="submit">Add machine</button>
      </form>
      <div className="wizard-ldg">
        <p>Pull machines straight from your Ledvik Asset Ledger, keeping the asset codes exactly as they are on the Ledvik register. Your Asset Ledger files are only read, never changed.</p>
        <button type="button" onClick={() => setImporting(true)}>
          Connect Asset Ledger
        </button>
      </div>
      {importing && <LdgImportDialog doc={doc} updateDoc={updateDoc} ldg={ldg} now={now} onClose={() => setImporting(false)} />}
      <div className="wizard-actions">
        <button type="button" onClick={onBack}>
          Back
        </button>
        <button type="button" onClick={onNext}>
          {machines.length === 0 ? 'Skip for now' : 'Next'}
        </button>
      </div>
    </section>
  );
}

function ReadyStep({ doc, updateDoc, onBack, onFinished, now }: { doc: DieselDocument; updateDoc: SetupWizardProps['updateDoc']; onBack: () => void; onFinished: () => void; now: () => Date }) {
  const name = firstName(doc.business?.contactName ?? '');
  const tanks = tankLines(doc).map((l) => l.text.split(':')[0]);
  const machines = (doc.assets as Asset[]).map((a) => a.code);
  const sector = SECTORS.find((s) => s.value === doc.business?.sector)?.title ?? doc.business?.sector;
  return (
    <section>
      <h2>{name ? `You are set, ${name}.` : 'You are set.'}</h2>
      <p>{`${doc.business?.name ?? ''} is ready. Next up: weekly sheets per tank, then reconcile to the dips, just like a bank statement for diesel.`}</p>
      <ul className="wizard-list">
        <li>{`Company: ${doc.business?.name ?? ''} · ${sector}`}</li>
        <li>{`Tanks: ${tanks.length > 0 ? tanks.join(', ') : 'none'}`}</li>
        <li>{`Machines: ${machines.length > 0 ? machines.join(', ') : 'add later on registers'}`}</li>
      </ul>
      <div className="wizard-actions">
        <button type="button" onClick={onBack}>
          Back
        </button>
        <button
          type="button"
          disabled={!canFinish(doc)}
          onClick={() => {
            updateDoc((d) => finishWizard(d, now()));
            onFinished();
          }}
        >
          Open my logbook
        </button>
      </div>
    </section>
  );
}

export function FirstRunWizard({ doc, updateDoc, onFinished, openSampleDemo, ldg = noLdgLink, now = () => new Date() }: SetupWizardProps) {
  const [step, setStep] = useState(0);
  const go = (n: number) => setStep(n);
  return (
    <div className="setup-wizard" aria-labelledby="setup-wizard-title">
      <header>
        <h1 id="setup-wizard-title">Ledvik Fuel Refund Register</h1>
        <ol className="wizard-steps">
          {WIZARD_STEPS.map((s, i) => (
            <li key={s} className={i === step ? 'current' : i < step ? 'done' : undefined} aria-current={i === step ? 'step' : undefined}>
              {s}
            </li>
          ))}
        </ol>
      </header>
      {step === 0 && <AboutYouStep doc={doc} updateDoc={updateDoc} onNext={() => go(1)} openSampleDemo={openSampleDemo} now={now} />}
      {step === 1 && <TankStep doc={doc} updateDoc={updateDoc} onBack={() => go(0)} onNext={() => go(2)} now={now} />}
      {step === 2 && <MachineStep doc={doc} updateDoc={updateDoc} onBack={() => go(1)} onNext={() => go(3)} ldg={ldg} now={now} />}
      {step === 3 && <ReadyStep doc={doc} updateDoc={updateDoc} onBack={() => go(2)} onFinished={onFinished} now={now} />}
      <footer>Local-only on this computer.</footer>
    </div>
  );
}
