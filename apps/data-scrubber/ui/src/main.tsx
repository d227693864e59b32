import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashBoundary } from '@ledvik/ui-shared/crash/boundary';
import { isDesktop } from './commands/client';
import './styles.css';

// The first step, the project picker, until its screen arrives: the
// program's name and whether the desktop program is there to open projects.
function ProjectPicker() {
  return (
    <main className="scrubber-start">
      <img src="/illustrations/sanitize-document.svg" width={140} height={140} alt="" />
      <h1>Ledvik Data Scrubber</h1>
      <p>Pseudonymise Excel workbooks on this machine before they leave the firm.</p>
      {!isDesktop() && <p role="status">Open this page in the desktop program to work on projects.</p>}
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <CrashBoundary toolName="Ledvik Data Scrubber" secondaryAction={{ label: 'Back to project picker' }}>
        <ProjectPicker />
      </CrashBoundary>
    </StrictMode>,
  );
}
