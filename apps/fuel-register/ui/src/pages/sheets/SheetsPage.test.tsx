import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { NOW, sheetOf, testDocument, withSheets } from '../../rules/capture/testDocument';
import type { PrintEnvironment } from '../../services/printing/printSheet';
import { SheetsPage } from './SheetsPage';

const env: PrintEnvironment = { native: false, call: async () => null, later: () => undefined };

describe('the weekly sheets screen', () => {
  it('lists the tanks by code and chooses the first', () => {
    const base = testDocument();
    const doc = {
      ...base,
      tanks: [{ id: 'tank-2', code: 'TA2', name: 'Second', location: '', capacityLitres: 1000, accountId: 'acc-tank2', active: true }, ...base.tanks],
    };
    const html = renderToStaticMarkup(<SheetsPage doc={doc} updateDoc={() => undefined} printEnvironment={env} now={() => new Date('2026-09-01T08:00:00.000Z')} />);
    expect(html).toContain('<option value="tank-1" selected="">TA1: Bulk Tank 1</option><option value="tank-2">TA2: Second</option>');
    expect(html).toContain('<h2>Weekly sheets · July 2026</h2>');
    // Today is after July: the period's first week is offered.
    expect(html).toContain('value="2026-W27"');
  });

  it('offers "Fill in manually" for a generated sheet and "Capture this sheet" for the others, and disables a generated week', () => {
    const doc = withSheets(testDocument(), [sheetOf('a', '2026-W30', 'Generated'), sheetOf('b', '2026-W28', 'Printed')]);
    const html = renderToStaticMarkup(<SheetsPage doc={doc} updateDoc={() => undefined} printEnvironment={env} onOpenSheet={() => undefined} now={() => NOW} />);
    expect(html.match(/>Fill in manually<\/button>/g)?.length).toBe(1);
    expect(html.match(/>Capture this sheet<\/button>/g)?.length).toBe(1);
    expect(html).toContain('disabled="" title="Already generated: a">Already generated</button>');
    expect(html).toContain('Overdue / missing capture');
    // Overdue judged against today (20 July): week 28 is over, week 30 is not.
    expect(html).toContain('<ul><li>BOER-TA1-2026-W28: Printed</li></ul>');
    expect(html).toContain('<td>BOER-TA1-2026-W30</td>');
  });
});
