import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { defaultRegisterDocument, type Asset } from '../model';
import { EditAssetForm } from './EditAssetForm';

const register = { ...defaultRegisterDocument('Acme'), fyEndMonth: 2 };
const update = vi.fn();
vi.mock('../store/providers', () => ({
  useAssetState: () => ({ register }),
  useAssetActions: () => ({ updateAsset: update, applyAssetEstimateChange: update, applyAssetReclassification: update }),
}));

const drill: Asset = {
  code: 'MACH0003',
  name: 'Old drill',
  assetClass: 'Machinery',
  cost: 2000,
  usefulLife: 5,
  purchaseDate: '2024-04-01',
  disposed: true,
  disposalDate: '2025-04-01',
  proceeds: 0,
  changeHistory: [],
};

describe('the edit form of a disposed asset', () => {
  it('is locked: no steps, no save, only "Close"', () => {
    const html = renderToStaticMarkup(<EditAssetForm asset={drill} onClose={() => undefined} />);
    expect(html).toContain('<h3>Disposed assets are locked</h3>');
    expect(html).toContain(
      'Disposed assets are locked. Use Reverse Disposal to make a correction. Go to Reports → Disposed Assets to reverse this disposal if a correction to cost, dates, or proceeds is needed.',
    );
    expect(html).not.toContain('Save Changes');
    expect(html).not.toContain('Next:');
    expect(html).not.toContain('wizard-steps"><li');
    expect(html).not.toContain('>Reclassify<');
    expect(html).toContain('>Close</button>');
    expect(html).toContain('<span class="badge">Disposed</span>');
  });
  it('an active asset shows its steps and the reclassify button', () => {
    const html = renderToStaticMarkup(<EditAssetForm asset={{ ...drill, disposed: undefined }} onClose={() => undefined} />);
    expect(html).not.toContain('Disposed assets are locked');
    expect(html).toContain('>Reclassify</button>');
    expect(html).toContain('Next: Dates');
  });
});
