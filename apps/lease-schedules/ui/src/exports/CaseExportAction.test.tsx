import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { CaseExportAction } from './CaseExportAction';

const commands = { available: true, call: () => Promise.reject(new Error('not in this test')) } as never;

describe('the panel’s Export CSV', () => {
  it('is disabled with the blocked message shown, or without an active entity', () => {
    const blocked = renderToStaticMarkup(
      <CaseExportAction commands={commands} activeCompanyId="c1" leaseId="l1" blockedMessage="Save and recalculate a verified result before exporting." />,
    );
    expect(blocked).toContain('<button type="button" disabled="">Export CSV</button>');
    expect(blocked).toContain('Save and recalculate a verified result before exporting.');
    expect(renderToStaticMarkup(<CaseExportAction commands={commands} activeCompanyId={null} leaseId="l1" blockedMessage={null} />)).toContain('disabled=""');
    expect(renderToStaticMarkup(<CaseExportAction commands={commands} activeCompanyId="c1" leaseId="l1" blockedMessage={null} />)).toContain(
      '<button type="button">Export CSV</button>',
    );
  });
});
