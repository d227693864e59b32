// The tax program's window: the disclaimer, the start screen, the setup
// form or the open workbook, over one workbook store, inside the crash
// screen. "Back to workbook list" starts the store and the screens afresh.
// The workbook screen's export saves through the program's export command.

import { useState } from 'react';
import { CrashGuard } from '@ledvik/ui-shared/crash';
import { exportTaxWorkbook } from '../commands/exportWorkbook';
import { Disclaimer } from '../screens/Disclaimer';
import { EntryFrame } from '../screens/EntryFrame';
import { SetupForm } from '../screens/SetupForm';
import { StartScreen } from '../screens/StartScreen';
import { WorkbookScreen, type ExportWorkbook } from '../screens/WorkbookScreen';
import { disclaimerKey, type SetupDraft } from '../screens/entryRules';
import { disclaimerAccepted as acceptedText } from '../screens/shellRules';
import { readStored } from '../screens/storage';
import { TaxWorkbookProvider, useTaxWorkbook } from '../store/TaxWorkbookProvider';
import type { TaxCall } from '../store/workbookStore';
import '../screens/tax.css';

export const toolName = 'Ledvik Tax Return Builder';

/** The toolbar's export: through the desktop shell's bridge, with the store's review register. */
const exportWorkbook: ExportWorkbook = (document, compiled, register) => exportTaxWorkbook(document, compiled, undefined, register);

function Screens() {
  const { currentWorkbook, startNewWorkbook } = useTaxWorkbook();
  const [disclaimerAccepted, setDisclaimerAccepted] = useState(() => acceptedText(readStored(disclaimerKey)));
  const [mode, setMode] = useState<'choose' | 'setup'>('choose');
  const [draft, setDraft] = useState<SetupDraft | null>(null);

  if (!disclaimerAccepted) {
    return (
      <EntryFrame>
        <Disclaimer onAccepted={() => setDisclaimerAccepted(true)} />
      </EntryFrame>
    );
  }
  if (currentWorkbook.setupComplete) {
    return (
      <WorkbookScreen
        exportWorkbook={exportWorkbook}
        onSetup={() => {
          setDraft(null);
          setMode('setup');
        }}
      />
    );
  }
  if (mode === 'setup') {
    return (
      <EntryFrame>
        <SetupForm
          draft={draft}
          onDraft={setDraft}
          onOpened={() => {
            setDraft(null);
            setMode('choose');
          }}
        />
      </EntryFrame>
    );
  }
  return (
    <EntryFrame>
      <StartScreen
        onCreate={() => {
          setDraft(null);
          startNewWorkbook();
          setMode('setup');
        }}
        onOpened={() => undefined}
      />
    </EntryFrame>
  );
}

export function TaxReturnBuilderRoot({ call }: { call: TaxCall }) {
  const [generation, setGeneration] = useState(0);
  return (
    <CrashGuard toolName={toolName} secondaryAction={{ label: 'Back to workbook list', run: () => setGeneration((g) => g + 1) }}>
      <TaxWorkbookProvider key={generation} call={call}>
        <Screens />
      </TaxWorkbookProvider>
    </CrashGuard>
  );
}
