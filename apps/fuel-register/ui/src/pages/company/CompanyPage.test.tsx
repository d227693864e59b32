import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { newClaimDocument } from '../../document/claimDocument';
import type { WorkspaceEntityMeta } from '../../records';
import { COMPANIES_SECTION_DESCRIPTION, DESKTOP_REQUIRED_NOTE } from '../../services/removal/companyRemoval';
import { CompanyPage, type CompanyStore } from './CompanyPage';

const T = '2026-12-01T00:00:00.000Z';
const client = (id: string, name: string): WorkspaceEntityMeta => ({ id, name, createdAt: T, updatedAt: T, kind: 'client' });

const storeOf = (isNative: boolean): CompanyStore => ({
  doc: newClaimDocument(new Date(T)),
  updateDoc: () => undefined,
  entities: [client('a', 'Karoo Farms'), client('b', 'Overberg Grain')],
  activeEntityId: 'a',
  maxEntities: 5,
  canAddCompany: true,
  isNative,
  isSampleDemo: false,
  switchCompany: async () => undefined,
  createCompany: async () => ({ ok: true }),
  returnToClientData: async () => ({ ok: true }),
  deleteCompany: async () => ({ ok: false, error: 'Company was not removed.', cancelled: true }),
});

const rowsOf = (html: string) =>
  [...html.matchAll(/<li data-company="([^"]+)">(.*?)<\/li>/g)].map(([, id, row]) => ({
    id,
    buttons: [...row.matchAll(/<button([^>]*)>([^<]*)<\/button>/g)].map(([, attrs, label]) => ({
      label,
      disabled: /\sdisabled=""/.test(attrs),
      title: /title="([^"]*)"/.exec(attrs)?.[1] ?? null,
    })),
  }));

describe('the companies section', () => {
  it('offers Backup & remove on every client row inside the desktop program', () => {
    const html = renderToStaticMarkup(<CompanyPage store={storeOf(true)} />);
    expect(html).toContain(COMPANIES_SECTION_DESCRIPTION);
    expect(html).not.toContain(DESKTOP_REQUIRED_NOTE);
    const remove = { label: 'Backup &amp; remove…', disabled: false, title: 'Create a complete Excel backup, then remove this company' };
    expect(rowsOf(html)).toEqual([
      { id: 'a', buttons: [remove] },
      { id: 'b', buttons: [{ label: 'Open', disabled: false, title: null }, remove] },
    ]);
  });

  it('outside the desktop program disables removal and says where it runs', () => {
    const html = renderToStaticMarkup(<CompanyPage store={storeOf(false)} />);
    expect(html).toContain(COMPANIES_SECTION_DESCRIPTION);
    expect(html).toContain(DESKTOP_REQUIRED_NOTE);
    const required = { label: 'Desktop app required', disabled: true, title: 'Company removal requires the Ledvik desktop app' };
    expect(rowsOf(html).map((r) => r.buttons.at(-1))).toEqual([required, required]);
  });
});
