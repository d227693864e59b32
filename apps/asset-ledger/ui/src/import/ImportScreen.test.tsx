import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { Asset } from '../model/asset';
import { TemplatesTable, taxTemplateNote } from './ImportScreen';

const target = { choosePath: async () => null, write: async () => undefined };
const supplied: Asset = { code: 'C-1', name: 'Laptop', assetClass: 'Computer', cost: 10, taxTreatment: 'Section 11(e) wear-and-tear' };
const open: Asset = { code: 'C-2', name: 'Server', assetClass: 'Computer', cost: 20 };

describe('the templates table', () => {
  it.each<[string, Asset[], boolean, string | null]>([
    ['no assets', [], false, 'Available once this register has assets.'],
    ['no assets, ticked', [], true, 'Available once this register has assets.'],
    ['every asset resolved', [supplied], false, 'Every asset already has a tax position. Tick the box below to export them anyway.'],
    ['every asset resolved, ticked', [supplied], true, null],
    ['an asset needing tax data', [supplied, open], false, null],
  ])('with %s gives the tax template note', (_what, assets, ticked, note) => {
    expect(taxTemplateNote(assets, ticked)).toBe(note);
  });

  it('disables only the tax template, with its note, when every asset is resolved', () => {
    const html = renderToStaticMarkup(<TemplatesTable saveTarget={target} assets={[supplied]} deferralElectionDate={null} onOpenSmartImport={() => undefined} />);
    expect(html).toContain('Every asset already has a tax position. Tick the box below to export them anyway.');
    expect(html.match(/<button type="button" disabled="">Generate tax template<\/button>/g)).toHaveLength(1);
    expect(html).toContain('<button type="button">Download sample template</button>');
    expect(html).toContain('Include assets that already have tax data');
  });
});
