import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashBoundary } from '@ledvik/ui-shared/crash/boundary';
import { labelArgumentFields } from '@ledvik/ui-shared/commands';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import './styles/app.css';
import { PlannerWindow } from './shell/PlannerWindow';
import { manualRequestLabels } from './model/ledger/layoutForm';

// The hand layout travels to the engagement ledger as `manual`: a value of it
// the program still cannot read is named by its field in the refusal shown.
labelArgumentFields(
  'import_engagement_ledger',
  Object.fromEntries(Object.entries(manualRequestLabels).map(([path, label]) => [`manual.${path}`, label])),
);

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashBoundary toolName="Ledvik Sample Planner">
      <PlannerWindow />
    </CrashBoundary>
  </StrictMode>,
);
