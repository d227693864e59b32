import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { ExportButton, ExportButtonView, runExport, type ExportOutcome } from './ExportButton';

describe('the export button', () => {
  it.each<[string, () => Promise<boolean>, ExportOutcome]>([
    ['saved', async () => true, { kind: 'saved' }],
    ['cancelled', async () => false, { kind: 'cancelled' }],
    ['a native refusal', async () => Promise.reject({ code: 'X', message: 'Cannot write file: disk full' }), { kind: 'failed', message: 'Cannot write file: disk full' }],
    ['a thrown error', async () => { throw new Error('Deferred tax is not available yet'); }, { kind: 'failed', message: 'Deferred tax is not available yet' }],
  ])('ends %s', async (_, onExport, expected) => {
    expect(await runExport(onExport)).toEqual(expected);
  });

  it.each<[ExportOutcome | null, boolean, string[]]>([
    [null, true, ['Exporting…', 'aria-busy="true"', 'disabled=""']],
    [{ kind: 'saved' }, false, ['Export to Excel', 'Excel export saved.']],
    [{ kind: 'cancelled' }, false, ['Export cancelled.']],
    [{ kind: 'failed', message: 'Cannot write file: x' }, false, ['role="alert"', 'Export failed: Cannot write file: x']],
  ])('shows %j', (outcome, running, texts) => {
    const html = renderToStaticMarkup(<ExportButtonView label="Export to Excel" disabled={false} running={running} outcome={outcome} onClick={() => undefined} />);
    for (const t of texts) expect(html).toContain(t);
  });

  it('starts with its label, disabled when asked', () => {
    const html = renderToStaticMarkup(<ExportButton label="Export PPE note" disabled onExport={async () => true} />);
    expect(html).toContain('Export PPE note');
    expect(html).toContain('disabled=""');
    expect(html).not.toContain('export-button-status');
  });
});
