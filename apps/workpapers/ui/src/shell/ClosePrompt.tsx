// The page's own prompt when the window's close was held: the user keeps
// working or closes the window anyway.

import { closeWindow } from '@ledvik/ui-shared/close';

interface Props {
  reason: string;
  onKeepWorking: () => void;
}

export function ClosePrompt({ reason, onKeepWorking }: Props) {
  return (
    <div className="wp-close-veil">
      <section className="wp-close-prompt" role="alertdialog" aria-modal="true" aria-labelledby="wp-close-heading">
        <h2 id="wp-close-heading">Close this window?</h2>
        <p>{reason}</p>
        <div className="wp-close-actions">
          <button type="button" onClick={onKeepWorking} autoFocus>
            Keep working
          </button>
          <button type="button" className="wp-close-anyway" onClick={() => closeWindow()}>
            Close window
          </button>
        </div>
      </section>
    </div>
  );
}
