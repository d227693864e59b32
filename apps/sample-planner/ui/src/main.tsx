import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import './styles/app.css';
import { PlannerWindow } from './shell/PlannerWindow';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard
      heading="Something went wrong"
      text="This screen stopped unexpectedly, so Ledvik Tools did not continue with a partial display. Saved data on disk remains available."
      consoleLabel="[Ledvik Sample Planner] application render failed"
    >
      <PlannerWindow />
    </CrashGuard>
  </StrictMode>,
);
