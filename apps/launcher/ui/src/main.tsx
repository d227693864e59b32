import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import './styles/launcher.css';
import { createCommands } from './commands';
import { LauncherWindow } from './shell/LauncherWindow';

const root = document.getElementById('root');
if (!root) throw new Error('The page is missing its root element.');

createRoot(root).render(
  <StrictMode>
    <CrashGuard toolName="Ledvik Tools Launcher">
      <LauncherWindow commands={createCommands()} />
    </CrashGuard>
  </StrictMode>,
);
