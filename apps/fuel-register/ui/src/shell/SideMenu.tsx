// The side menu: the program's mark, the pages by group with the workflow's
// marks and the count of open audit findings, and the local-only note.

import type { ReactNode } from 'react';
import { BrandMark } from '@ledvik/ui-shared/brand';
import type { NavigationStatus } from '../rules/workflow/periodWorkflow';
import { menuMark } from './insight';
import { menuSections, type PageId } from '../pieces/navigation/pages';

export const VERSION = '1.1.1';

export interface SideMenuProps {
  current: PageId;
  /** The workflow's page marks; none shows no marks. */
  marks: NavigationStatus | null;
  openFindings: number;
  onPage: (page: PageId) => void;
  onGuide: () => void;
}

// The fuel pump drawn, not taken from a font: the page's fonts have no
// such sign, and the window would show an empty box in its place.
function PumpIcon() {
  return (
    <svg className="fuel-menu-svg" viewBox="0 0 16 16" width="1em" height="1em" fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinejoin="round">
      <rect x="2.5" y="2" width="7" height="12" rx="1" />
      <path d="M4.5 4.5h3v3h-3z" />
      <path d="M9.5 6.5h1.5l2 2V12a1 1 0 0 1-2 0V9.5" />
      <path d="M1.5 14h9" />
    </svg>
  );
}

const icons: Record<PageId, ReactNode> = {
  welcome: '?',
  dashboard: '◧',
  company: '⌂',
  tanks: '◫',
  assets: '⚙',
  activities: '✎',
  client: '▦',
  setup: <PumpIcon />,
  sheets: '☰',
  capture: '✍',
  exceptions: '⚑',
  eligibility: '⚖',
  eligible: '∑',
  vat201: '§',
  exports: '⇩',
  audit: '⌕',
};

export function SideMenu({ current, marks, openFindings, onPage, onGuide }: SideMenuProps) {
  const done = (page: PageId) => marks?.pages.find((p) => p.page === page)?.done === true;
  return (
    <nav className="fuel-side-menu" aria-label="Fuel register pages">
      <div className="fuel-brand">
        <BrandMark />
        <div>
          <div className="fuel-brand-name">Ledvik</div>
          <div className="fuel-brand-sub">Fuel Refund Register</div>
        </div>
      </div>
      {menuSections().map(({ group, pages }) => (
        <div key={group} className={`fuel-menu-group${group === 'Advanced' ? ' is-muted' : ''}`}>
          <h2 className="fuel-menu-heading">{group}</h2>
          <ul>
            {pages.map((page) => {
              const mark = menuMark(page.id, current, marks?.nextPage ?? null, done(page.id));
              const markId = mark ? `fuel-menu-mark-${page.id}` : undefined;
              return (
                <li key={page.id}>
                  <button
                    type="button"
                    className={`fuel-menu-button${page.id === current ? ' is-current' : ''}`}
                    aria-current={page.id === current ? 'page' : undefined}
                    aria-describedby={markId}
                    data-guide-button={page.id === 'welcome' ? 'side-menu' : undefined}
                    onClick={() => (page.id === 'welcome' ? onGuide() : onPage(page.id))}
                  >
                    <span className="fuel-menu-icon" aria-hidden="true">
                      {icons[page.id]}
                    </span>
                    <span className="fuel-menu-label">{page.label}</span>
                    {mark === 'Done' && (
                      <span id={markId} className="fuel-menu-done" title="Done" aria-label="Done" aria-hidden="true">
                        ✓
                      </span>
                    )}
                    {(mark === 'Next' || mark === 'Current') && (
                      <span id={markId} className="fuel-menu-mark" aria-hidden="true">
                        {mark}
                      </span>
                    )}
                    {page.id === 'audit' && openFindings > 0 && <span className="fuel-menu-count">{openFindings}</span>}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      ))}
      <div className="fuel-menu-foot">
        <strong>Local-only</strong>
        <p>All diesel records stay on this computer unless you export them.</p>
        <p className="fuel-version">v{VERSION}</p>
      </div>
    </nav>
  );
}
