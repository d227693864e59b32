// The set-up program's window: the suite's brand and the program's name.
// The home screen with the client and the tool tiles takes its main area,
// and the opening-balance page its slot.

import { useMemo, useState } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import { createCommands, openingWorkbookService } from '../commands';
import { openingSetupService, SetupSession } from '../commands/setupService';
import { openingExportService } from '../commands/exportService';
import { HomeScreen } from '../home/HomeScreen';
import { JournalsScreen } from '../stages/JournalsScreen';
import { ComparisonWorksheet } from '../stages/ComparisonWorksheet';
import { ExplanationWorkspace } from '../stages/ExplanationWorkspace';
import { ImportScreen } from '../opening/ImportScreen';
import { BridgeScreen } from '../stages/BridgeScreen';
import { paperAllowsMovements } from '../retained-earnings/bridgeScreen';
import { ClosingReviewScreen } from '../stages/ClosingReviewScreen';
import { MovementReviewScreen } from '../stages/MovementReviewScreen';
import { OpeningBalanceScreen, type OpeningScreens, type PageSetup } from '../opening/OpeningBalanceScreen';
import { CloseGuard } from '../dialogs/CloseGuardDialog';

export function SetupWindow() {
  const commands = useMemo(() => createCommands(), []);
  const setup = useMemo<PageSetup>(() => {
    const service = openingSetupService(commands);
    return { available: service.available, openSession: (onChange) => new SetupSession(service, onChange) };
  }, [commands]);
  const screens = useMemo<OpeningScreens>(() => {
    const workbooks = openingWorkbookService(commands);
    return {
      importScreen: (props) => <ImportScreen {...props} service={workbooks} />,
      procedures: (props) => <JournalsScreen {...props} />,
      reconciliation: (props) => <ComparisonWorksheet {...props} />,
      explain: (props) => <ExplanationWorkspace {...props} />,
      closing: (props) => <BridgeScreen {...props} />,
      closingDetail: (props) => <ClosingReviewScreen {...props} />,
      movements: (props) => <MovementReviewScreen {...props} />,
      canSuggestMovements: paperAllowsMovements,
    };
  }, [commands]);
  const exporter = useMemo(() => openingExportService(commands), [commands]);
  const [headerLinks, setHeaderLinks] = useState<HTMLElement | null>(null);
  return (
    <div className="setup-window">
      <header className="setup-window__header">
        <BrandMark />
        <h1 className="setup-window__title">Ledvik Audit</h1>
        <div className="setup-window__links" ref={setHeaderLinks} />
      </header>
      <main className="setup-window__main" aria-label="Ledvik Audit">
        <HomeScreen
          commands={commands}
          headerLinks={headerLinks}
          openingBalance={(context, back) => <OpeningBalanceScreen context={context} setup={setup} onBack={back} screens={screens} exporter={exporter} />}
        />
      </main>
      <CloseGuard />
    </div>
  );
}
