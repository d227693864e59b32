import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// The page's root. The register picker, the application frame and their
// providers mount here; until then the window shows the program's name.
function AssetLedgerRoot() {
  return (
    <main>
      <h1>Ledvik Asset Ledger</h1>
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AssetLedgerRoot />
    </StrictMode>,
  );
}
