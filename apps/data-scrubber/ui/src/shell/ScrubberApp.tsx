// The whole page: the window inside the suite's crash guard.

import { CrashGuard } from '@ledvik/ui-shared/crash';
import type { ScrubberClient } from '../nativeClient';
import type { FrameEngine } from '../frame/frame';
import { ScrubberWindow } from './ScrubberWindow';

export const TOOL_NAME = 'Ledvik Data Scrubber';
export const BACK_TO_PICKER = 'Back to project picker';

export function ScrubberApp({ client, engine, desktop }: { client: ScrubberClient; engine: FrameEngine; desktop: boolean }) {
  return (
    <CrashGuard toolName={TOOL_NAME} secondaryAction={{ label: BACK_TO_PICKER }}>
      <ScrubberWindow client={client} engine={engine} desktop={desktop} />
    </CrashGuard>
  );
}
