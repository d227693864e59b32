// Bundled by workpapers-export.test.mjs and evaluated in the workpapers
// page: the statement paper's export action over the page's real command
// gateway, and the tick-mark pictures, for the test to drive.

import { createPaperApi } from '../../apps/workpapers/ui/src/commands';
import { statementKindTable } from '../../apps/workpapers/ui/src/paper/kinds';
import type { Paper } from '../../apps/workpapers/ui/src/paper/records';
import { tickMarkNames } from '../../apps/workpapers/ui/src/paper/tickMarks';
import { exportStatementWorkbook } from '../../apps/workpapers/ui/src/paper/workbook/exportStatementWorkbook';
import type { WorkbookEngagement } from '../../apps/workpapers/ui/src/paper/workbook/statementWorkbook';
import { tickMarkPng } from '../../apps/workpapers/ui/src/paper/workbook/tickPictures';

const api = createPaperApi();

Object.assign(window, {
  __statementExport: {
    exportPaper: (paper: Paper, engagement: WorkbookEngagement) =>
      exportStatementWorkbook({
        paper,
        engagement,
        kind: statementKindTable.revenue,
        api,
        hasPendingAmountEdit: () => false,
        saveQueueCaughtUp: () => true,
      }),
    // Each mark decoded by the browser's own PNG reader: its name and size.
    decodeMarks: () =>
      Promise.all(
        tickMarkNames.map(async (mark) => {
          const bitmap = await createImageBitmap(new Blob([tickMarkPng(mark) as BlobPart], { type: 'image/png' }));
          return { mark, width: bitmap.width, height: bitmap.height };
        }),
      ),
  },
});
