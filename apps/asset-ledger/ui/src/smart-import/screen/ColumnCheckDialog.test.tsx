import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { ColumnGuide } from '../headers';
import { ColumnCheckDialog } from './ColumnCheckDialog';

const guide = (sheetName: string, over: Partial<ColumnGuide> = {}): ColumnGuide => ({
  sheetName,
  headerRow: 2,
  headerValues: ['Code', 'Cost'],
  titleBandValues: [],
  originCol: 0,
  columnGuides: [{ sheetName, columnIndex: 1, field: 'cost', userAssigned: false }],
  sampleRows: [['V1', '100']],
  ...over,
});

const none = () => undefined;
const dialog = (over: Partial<Parameters<typeof ColumnCheckDialog>[0]> = {}) =>
  renderToStaticMarkup(
    <ColumnCheckDialog
      label="Step 5 of 5 · Column check"
      guides={[guide('Vehicles')]}
      warnings={[]}
      profiles={[]}
      excludedSheets={[]}
      guidedSelection={false}
      mode="per_sheet"
      progress={null}
      canGoBack
      onToggleSheet={none}
      onChangeSelection={none}
      onScan={none}
      onBack={none}
      onCancel={none}
      {...over}
    />,
  );

const button = (html: string, name: string): string => html.match(new RegExp(`<button[^>]*>${name}</button>`))?.[0] ?? '';

describe('the column check dialog', () => {
  it('disables both scan buttons while a scan runs and keeps Cancel', () => {
    const running = dialog({ progress: 'Scanning Vehicles (1 of 2)…' });
    expect(button(running, 'Scan with detected columns')).toContain('disabled');
    expect(button(running, 'Confirm columns and scan')).toContain('disabled');
    expect(button(running, 'Cancel')).not.toContain('disabled');
    expect(running).toContain('Scanning Vehicles (1 of 2)… Cancel stays available.');
    const idle = dialog();
    expect(button(idle, 'Scan with detected columns')).not.toContain('disabled');
    expect(button(idle, 'Confirm columns and scan')).not.toContain('disabled');
  });

  it('shows the no-header text for a sheet without header texts and "not found" without a header row', () => {
    const html = dialog({ guides: [guide('Notes', { headerRow: null, headerValues: [], columnGuides: [] })] });
    expect(html).toContain('Header row: not found. Sample rows shown below are only a preview — no assets have been imported.');
    expect(html).toContain('Ledvik could not find a reliable header row on this sheet. It will be reviewed/excluded by the normal sheet review step.');
    expect(html).not.toContain('<table');
  });

  it('maps once in shared mode and says when no sheet is included', () => {
    const shared = dialog({ guides: [guide('Vehicles'), guide('Computers')], mode: 'shared', guidedSelection: true });
    expect(shared).toContain('Map once for all selected sheets');
    expect(shared).toContain('Shared mapping · Vehicles');
    expect(shared).toContain('Changes apply to all 2 selected sheets. Open another tab to double-check.');
    expect(shared).toContain('2 included asset sheets · 0 excluded / non-asset sheets');
    const nothing = dialog({ excludedSheets: ['Vehicles'] });
    expect(nothing).toContain('No sheets are currently included for scanning. Go Back to change sheet selection, or include at least one sheet.');
    expect(button(nothing, 'Confirm columns and scan')).toContain('disabled');
  });
});
