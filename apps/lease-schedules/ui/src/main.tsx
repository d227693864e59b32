import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';

// The lease program's page: its screens arrive with their commands; until
// then the window shows its name.
const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik Lease Schedules">
      <main>
        <h1>Ledvik Lease Schedules</h1>
      </main>
    </CrashGuard>
  </StrictMode>,
);
