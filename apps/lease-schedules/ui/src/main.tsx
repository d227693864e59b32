import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import './styles/lease.css';
import { LeaseShell } from './shell/LeaseShell';

// The lease program's page under the crash screen; "Back to lease register"
// clears the failure and draws the page again from its start.
const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik Lease Schedules" secondaryAction={{ label: 'Back to lease register' }}>
      <LeaseShell />
    </CrashGuard>
  </StrictMode>,
);
