import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { isDesktop, scrubberClient } from './commands/client';
import { bound_engine } from './shell/engineBinding';
import { ScrubberWindow } from './shell/ScrubberWindow';
import './styles.css';

const client = scrubberClient();
const engine = bound_engine(client);

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <CrashGuard toolName="Ledvik Data Scrubber" secondaryAction={{ label: 'Back to project picker' }}>
        <ScrubberWindow client={client} engine={engine} desktop={isDesktop()} />
      </CrashGuard>
    </StrictMode>,
  );
}
