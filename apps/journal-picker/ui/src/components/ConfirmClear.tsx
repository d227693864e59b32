// The question before the open engagement is thrown away.

interface Props {
  onCancel: () => void;
  onConfirm: () => void;
}

export function ConfirmClear({ onCancel, onConfirm }: Props) {
  return (
    <div className="dialog-layer">
      <div className="confirm-clear" role="alertdialog" aria-modal="true" aria-labelledby="confirm-clear-title" aria-describedby="confirm-clear-body">
        <h2 id="confirm-clear-title">Clear and start over?</h2>
        <p id="confirm-clear-body">
          This throws away the engagement: year end, materiality, the imported journal report, and every tick. It cannot be undone unless you already
          saved an engagement file.
        </p>
        <div className="button-row">
          <button type="button" onClick={onCancel} autoFocus>
            Cancel
          </button>
          <button type="button" className="danger" onClick={onConfirm}>
            Yes, start over
          </button>
        </div>
      </div>
    </div>
  );
}
