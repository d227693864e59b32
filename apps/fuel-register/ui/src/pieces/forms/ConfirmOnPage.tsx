// A question asked on the page itself, in place of the native confirm the
// program does not grant: the question, the button that goes ahead, and
// "Cancel", which changes nothing.

export interface ConfirmOnPageProps {
  question: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmOnPage({ question, confirmLabel, onConfirm, onCancel }: ConfirmOnPageProps) {
  return (
    <div className="fuel-confirm" role="alertdialog" aria-label={question}>
      <p>{question}</p>
      <button type="button" onClick={onConfirm}>
        {confirmLabel}
      </button>
      <button type="button" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}

/**
 * Runs a change on the shown document to learn its answer, and commits it as
 * a change of the latest document, which writes nothing when that fails.
 */
export function commitChecked<D, R extends { ok: boolean }>(
  shown: D,
  updateDoc: (change: (doc: D) => D) => void,
  change: (doc: D) => R,
  docOf: (result: R) => D | undefined,
): R {
  const result = change(shown);
  if (result.ok) {
    updateDoc((latest) => {
      const again = change(latest);
      return again.ok ? (docOf(again) ?? latest) : latest;
    });
  }
  return result;
}
