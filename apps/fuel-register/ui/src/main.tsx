import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import '@ledvik/ui-shared/theme.css';
import '@ledvik/ui-shared/window.css';
import { fuelLdgLink, fuelStoreRuntime, saveDocumentWorkbookBytesNative } from './commands';
import { DocumentProvider } from './services/store/DocumentProvider';
import { FuelRegisterShell } from './shell/FuelShell';
import { claimInsight } from './shell/claimInsight';
import { newSampleDemoDocument } from './rules/registers/sampleDemo';

// The store module is loaded when the provider mounts.
const createStore = async () => (await import('./services/store/documentStore')).createDocumentStore(fuelStoreRuntime);

// The page is drawn in the light colour scheme; the crash screen guards the
// store and every screen, and "Back to Diesel home" starts them afresh.
document.documentElement.style.colorScheme = 'light';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <CrashGuard toolName="Ledvik Fuel Register" secondaryAction={{ label: 'Back to Diesel home' }}>
        <DocumentProvider
          createStore={createStore}
          newSampleDemoDocument={newSampleDemoDocument}
          saveWorkbook={(bytes, filename) => saveDocumentWorkbookBytesNative(bytes, filename)}
        >
          <FuelRegisterShell ldg={fuelLdgLink()} insight={claimInsight} />
        </DocumentProvider>
      </CrashGuard>
    </StrictMode>,
  );
}
