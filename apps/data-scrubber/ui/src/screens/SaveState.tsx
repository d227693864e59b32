// Whether the open project's changes are saved, and the button that saves
// them: on the project screen's heading and beside the review's heading, so
// that review decisions never look kept before they are.

import type { ScrubSession } from '../engine/project';
import type { ScrubberFrame } from '../frame/frame';

export function SaveState({ frame, session, busy }: { frame: ScrubberFrame; session: ScrubSession; busy: boolean }) {
  return (
    <>
      {session.dirty ? <span className="badge amber">Unsaved changes</span> : <span className="badge grey">Saved</span>}{' '}
      <button type="button" className="small" disabled={!session.dirty || busy} onClick={() => void frame.saveProject()}>
        Save project
      </button>
    </>
  );
}
