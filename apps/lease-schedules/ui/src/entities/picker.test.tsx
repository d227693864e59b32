import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { createRotation } from '@ledvik/ui-shared/loader';
import { CompanyProvider, CompanyValueProvider, type CompanyValue } from '../stores/CompanyProvider';
import type { PageStorage } from '../stores/storage';
import type { CompanyProfile, WorkspaceState } from '../records';
import { CreateEntityForm, EntityPicker, EntityRows } from './EntityPicker';
import { entityLine, partOfDay, removalFailureText, untilNextMinute, welcomeHeadline, welcomeLines, welcomeStorageKey } from './picker';

const entity = (i: number, extra: Partial<CompanyProfile> = {}): CompanyProfile => ({
  id: `company-${i}`,
  name: `Entity ${i}`,
  accountingFramework: 'fullIfrs',
  financialYearEndMonth: 2,
  ...extra,
});
const workspace = (count: number): WorkspaceState => ({
  schemaVersion: 1,
  activeCompanyId: 'company-1',
  companies: Array.from({ length: count }, (_, i) => entity(i + 1)),
  auditLog: [],
});
const refused = () => Promise.reject(new Error('not in this test'));
// The page outside the desktop shell: no bridge, every call refused.
const noDesktop = { available: false, call: refused };
const store = (w: WorkspaceState): CompanyValue => ({
  refreshCompanies: refused,
  setActiveCompany: refused,
  createCompany: refused,
  deleteCompany: refused,
  deleteCompanyWithArchive: refused,
  store: w,
  activeCompany: w.companies[0] ?? null,
  isLoading: false,
  isDesktop: true,
  error: null,
  canCreateCompany: w.companies.length < 5,
});
const rows = (count: number, openingId: string | null = null) =>
  renderToStaticMarkup(
    <EntityRows store={workspace(count)} openingId={openingId} removing={false} isDesktop onOpen={() => undefined} onRemove={() => undefined} />,
  );
const memory = (initial: Record<string, string>): PageStorage => {
  const values = { ...initial };
  return { getItem: (k) => values[k] ?? null, setItem: (k, v) => void (values[k] = v) };
};

describe('the entity picker', () => {
  it('always shows five rows: two entities, then slots 03 to 05', () => {
    const html = rows(2);
    expect(html.match(/Empty entity slot/g)).toHaveLength(3);
    for (const n of ['01', '02', '03', '04', '05']) expect(html).toContain(`>${n}</span>`);
    expect(html.indexOf('>03</span><span>Empty entity slot')).toBeGreaterThan(html.indexOf('Entity 2'));
    expect(html).toContain('IFRS 16 · FY end February · last active');
    expect(html).toContain('aria-label="Remove Entity 1"');
  });

  it('with five entities shows no slot and the count 5/5 entities in place of the create button', () => {
    expect(rows(5)).not.toContain('Empty entity slot');
    const picker = (count: number) =>
      renderToStaticMarkup(
        <CompanyValueProvider value={store(workspace(count))}>
          <EntityPicker onEnterRegister={() => undefined} />
        </CompanyValueProvider>,
      );
    const five = picker(5);
    expect(five).toContain('<p class="lease-picker__count">5/5 entities</p>');
    expect(five).not.toContain('Create new entity');
    const four = picker(4);
    expect(four).not.toContain('entities</p>');
    expect(four).toContain('>Create new entity</button>');
  });

  it('while one entity opens, no row opens and none can be removed', () => {
    const html = rows(3, 'company-2');
    expect(html.match(/<button type="button" class="lease-entity-row__open" disabled="">/g)).toHaveLength(3);
    expect(html.match(/title="Remove entity" aria-label="Remove Entity \d" disabled=""/g)).toHaveLength(3);
    expect(html.match(/Opening…/g)).toHaveLength(1);
    expect(rows(3)).not.toContain('disabled=""');
  });

  it.each([
    ['   ', false, true, true],
    ['', false, true, true],
    ['Acme', false, true, false],
    ['Acme', true, true, true],
    ['Acme', false, false, true],
  ])('with the name %j (creating %s, desktop %s) keeps "Create entity" disabled: %s', (name, creating, desktop, disabled) => {
    const html = renderToStaticMarkup(
      <CreateEntityForm
        name={name}
        framework="fullIfrs"
        month={12}
        creating={creating}
        isDesktop={desktop}
        error={null}
        onName={() => undefined}
        onFramework={() => undefined}
        onMonth={() => undefined}
        onSubmit={() => undefined}
        onCancel={() => undefined}
      />,
    );
    expect(html.includes('<button type="submit" disabled="">')).toBe(disabled);
    expect(html).toContain(creating ? 'Creating…' : 'Create entity');
    expect(html).toContain('placeholder="Acme Holdings (Pty) Ltd"');
    expect(html).toContain('The accounting framework cannot be changed after creation.');
  });

  it('outside the desktop shell says the desktop app is required and disables creating', () => {
    const html = renderToStaticMarkup(
      <CompanyProvider commands={noDesktop} onActiveCompanyChanged={() => undefined}>
        <EntityPicker onEnterRegister={() => undefined} />
      </CompanyProvider>,
    );
    expect(html).toContain('Desktop app required');
    expect(html).toContain('Open the desktop Lease Schedules to manage reporting entities.');
    expect(html).toContain('<button type="button" data-guide-target="entity-picker-create" disabled="">Create your first entity</button>');
    expect(html).toContain('No entities found');
    expect(html).toContain('Your data stays on your device.');
  });

  it.each([
    ['4', 0],
    ['0', 1],
    ['x', 0],
    ['-2', 0],
  ])('after the stored welcome %j shows line %i', (stored, line) => {
    expect(createRotation(welcomeLines.length, () => memory({ [welcomeStorageKey]: stored }))(welcomeStorageKey)).toBe(line);
  });

  it('names the part of the day and the line', () => {
    expect([4, 5, 11, 12, 16, 17, 20, 21].map(partOfDay)).toEqual(['night', 'morning', 'morning', 'afternoon', 'afternoon', 'evening', 'evening', 'night']);
    expect(welcomeHeadline(0, new Date(2026, 4, 29, 8))).toBe('What a nice day to do some lease accounting');
    expect(welcomeHeadline(1, new Date(2026, 4, 29, 13))).toBe('A fine afternoon to unwind some interest');
    expect(untilNextMinute(new Date(2026, 4, 29, 8, 15, 30, 250))).toBe(29_750);
    expect(entityLine(entity(9, { accountingFramework: 'ifrsSme', financialYearEndMonth: 13 }), 'x')).toBe('IFRS for SMEs · FY end December');
    expect(removalFailureText('Export failed. Deletion aborted: Archive not saved. Try again')).toBe('Deletion aborted: Archive not saved.');
  });
});
