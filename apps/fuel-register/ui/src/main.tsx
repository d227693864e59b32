import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { CrashBoundary } from '@ledvik/ui-shared/crash/boundary';
import { fuelStoreRuntime } from './commands';
import { DocumentProvider, useDocument } from './store/DocumentProvider';

// The store module is loaded when the provider mounts.
const createStore = async () => (await import('./store/documentStore')).createDocumentStore(fuelStoreRuntime);

// The page's root. The first-run set-up and the working screens mount inside
// the document provider; until then the window shows the program's name and
// any recovery notice of the start-up load.
function FuelRegisterRoot() {
  const { recoveryNotice, dismissRecoveryNotice } = useDocument();
  return (
    <main>
      {recoveryNotice && (
        <div className="fuel-recovery-notice" role="status">
          <p>{recoveryNotice}</p>
          <button type="button" onClick={dismissRecoveryNotice}>
            Dismiss
          </button>
        </div>
      )}
      <h1>Ledvik Fuel Register</h1>
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <CrashBoundary toolName="Ledvik Fuel Register" secondaryAction={{ label: 'Back to Diesel home' }}>
        <DocumentProvider createStore={createStore}>
          <FuelRegisterRoot />
        </DocumentProvider>
      </CrashBoundary>
    </StrictMode>,
  );
}
