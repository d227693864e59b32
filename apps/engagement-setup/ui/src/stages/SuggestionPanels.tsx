// The two panels a suggestion card opens: the quick confirmation of a
// presentation-only reclass (who confirms it and what it rests on) and the
// rejection with its reason. The workspace holds their texts and saves.

interface QuickProps {
  name: string;
  reference: string;
  noDocument: boolean;
  setName(text: string): void;
  setReference(text: string): void;
  setNoDocument(on: boolean): void;
  busy: boolean;
  onSave(): void;
  onCancel(): void;
}

export function QuickConfirmPanel({ name, reference, noDocument, setName, setReference, setNoDocument, busy, onSave, onCancel }: QuickProps) {
  const blocked = name.trim() === '' || (reference.trim() === '' && !noDocument);
  return (
    <section aria-label="Who is confirming this reclass">
      <h5>Who is confirming this reclass</h5>
      <label>
        Confirmed by <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <label>
        Supporting reference{' '}
        <input placeholder="Workpaper or document reference" value={reference} disabled={noDocument} onChange={(e) => setReference(e.target.value)} />
      </label>
      <label>
        <input
          type="checkbox"
          checked={noDocument}
          onChange={(e) => {
            setNoDocument(e.target.checked);
            if (e.target.checked) setReference('');
          }}
        />{' '}
        No separate document exists; this rests on the imported trial-balance rows alone
      </label>
      <p>This records who confirmed the reclassification and what it rests on. It is not a separate reviewer sign-off.</p>
      <button type="button" disabled={busy || blocked} onClick={onSave}>
        {busy ? 'Saving…' : 'Save confirmation'}
      </button>
      {blocked ? <p>Enter who confirmed this reclass, and either a supporting reference or that no separate document exists.</p> : null}
      <button type="button" onClick={onCancel}>
        Cancel confirmation
      </button>
    </section>
  );
}

interface RejectionProps {
  reason: string;
  setReason(text: string): void;
  /** Why the rejection cannot be saved yet, or null. */
  block: string | null;
  onSave(): void;
  onCancel(): void;
}

export function RejectionPanel({ reason, setReason, block, onSave, onCancel }: RejectionProps) {
  return (
    <section aria-label="Reject this suggestion">
      <label>
        Why is this not a match? <textarea value={reason} onChange={(e) => setReason(e.target.value)} />
      </label>
      <button type="button" disabled={block !== null} onClick={onSave}>
        Save rejection
      </button>
      {block ? <p>{block}</p> : null}
      <button type="button" onClick={onCancel}>
        Cancel rejection
      </button>
    </section>
  );
}
