import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashBoundary } from '@ledvik/ui-shared/crash/boundary';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import './styles/app.css';
import { PlannerWindow } from './shell/PlannerWindow';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashBoundary toolName="Ledvik Sample Planner">
      <PlannerWindow />
    </CrashBoundary>
  </StrictMode>,
);
