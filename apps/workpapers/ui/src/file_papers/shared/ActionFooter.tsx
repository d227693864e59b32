// The action footer of a file paper: "Save draft", the two signatures and
// the export, all held while a command runs, and the status line under them.

interface Props {
  busy: boolean;
  status: string;
  onSave: () => void;
  onSignPreparer: () => void;
  onSignReviewer: () => void;
  onExport: () => void;
}

export function ActionFooter({ busy, status, onSave, onSignPreparer, onSignReviewer, onExport }: Props) {
  return (
    <footer className="file-paper-footer">
      <div className="file-paper-actions">
        <button type="button" className="primary" disabled={busy} onClick={onSave}>
          Save draft
        </button>
        <button type="button" disabled={busy} onClick={onSignPreparer}>
          Sign as preparer
        </button>
        <button type="button" disabled={busy} onClick={onSignReviewer}>
          Sign as reviewer
        </button>
        <button type="button" disabled={busy} onClick={onExport}>
          Export to Excel
        </button>
      </div>
      <p className="file-paper-status" role="status">
        {status}
      </p>
    </footer>
  );
}
