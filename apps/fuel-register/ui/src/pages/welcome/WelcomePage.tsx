// The welcome page ("How it works"): what the register does, the eight
// steps of the workflow, what SARS and auditors look for, and where the
// user stands in the set-up.

import { GettingStartedPanel } from '../dashboard/DashboardPage';
import type { GettingStarted } from '../dashboard/gettingStarted';
import type { ClaimPeriod } from '../../document/claimDocument';
import type { NavigateOptions, PageId } from '../../pieces/navigation/pages';
import { displayDate } from '@ledvik/ui-shared/display';

const workflow: readonly [string, string][] = [
  ['Company', 'Confirm the claimant, VAT number, sector and diesel-refund registration.'],
  ['Tanks', 'Register controlled storage tanks and deliberately accept each physical closing dip.'],
  ['Assets', 'Register the machines and vehicles that receive diesel.'],
  ['Activities', 'Create the work codes that explain what issued diesel was used for.'],
  ['Purchases', 'Capture supplier invoices and trace every litre into a tank or directly to an asset.'],
  ['Generate and capture weekly sheets', 'Use local, review-first PDF intake or manual capture. Imported candidates never auto-post.'],
  [
    'Reconcile and review eligibility',
    'The claim point is the controlled tank exit. Review issue eligibility separately from known losses and unexplained shortage.',
  ],
  ['Review VAT201 and export workbook', 'An accountant reviews the selected period, then retains the final evidence workbook with local support.'],
];

const sarsWants = [
  'The claimant is a VAT vendor, registered for diesel refunds.',
  'The claimant bought and used the diesel being claimed.',
  'The diesel was used in qualifying activities (on-land farming, forestry, mining).',
  'A logbook linking litres to machines and actual work performed.',
  'From 1 April 2026, on-land primary sector users may claim 100% of eligible diesel after removing non-eligible use, never 100% of all diesel bought.',
];

const auditorsLookFor = [
  'Do purchases, tank movements and usage reconcile?',
  'Are there unaccounted litres or negative tank stock?',
  'Is every eligible entry backed by a clear activity description?',
  'Are manual adjustments explained and approved?',
  'Are missing invoices and vague entries flagged, not hidden?',
];

/** The opening sentence of "Your setup steps". */
export function setupStepsIntro(period: ClaimPeriod | undefined): string {
  const where = period
    ? `Selected claim period: ${displayDate(period.startDate)} to ${displayDate(period.endDate)}. `
    : 'No claim period selected yet. Use Manage periods in the header. ';
  return `${where}Work through the steps below in order. This tool prepares a SARS-ready support pack; it does not guarantee SARS compliance.`;
}

export interface WelcomePageProps {
  period: ClaimPeriod | undefined;
  /** The getting-started steps; none while the frame has no workflow. */
  steps: GettingStarted | null;
  onNavigate: (page: PageId, options?: NavigateOptions) => void;
  onGuide: () => void;
}

function Illustration() {
  return (
    <svg className="welcome-illustration" viewBox="0 0 120 64" width="120" height="64" aria-hidden="true">
      <rect x="8" y="18" width="40" height="36" rx="6" fill="none" stroke="currentColor" strokeWidth="3" />
      <path d="M48 36h22l10-12h20" fill="none" stroke="currentColor" strokeWidth="3" />
      <circle cx="100" cy="24" r="8" fill="none" stroke="currentColor" strokeWidth="3" />
      <path d="M20 40h16" stroke="currentColor" strokeWidth="3" />
    </svg>
  );
}

export function WelcomePage({ period, steps, onNavigate, onGuide }: WelcomePageProps) {
  const current = steps?.current ?? null;
  return (
    <div className="welcome-page">
      <section className="welcome-hero">
        <Illustration />
        <p className="welcome-kicker">Ledvik Fuel Refund Register</p>
        <h2>How diesel refunds work</h2>
        <p>
          Every record stays local unless you export it. The app links supplier invoices to controlled tank exits, item-level review and one
          selected-period evidence workbook. Returned-PDF intake is review-first and never posts automatically. The taxpayer and accountant
          remain responsible for review and submission.
        </p>
        <p>
          The claim is assessed when diesel exits a controlled tank, not from a later management estimate inside an asset. Valid issue
          eligibility, known losses and unexplained shortage stay separate. This tool prepares accountant working papers; it does not
          guarantee SARS acceptance or approval.
        </p>
      </section>
      <section>
        <h3>The eight-step workflow</h3>
        <ol className="welcome-workflow">
          {workflow.map(([title, text]) => (
            <li key={title}>
              <strong>{title}</strong> <span>{text}</span>
            </li>
          ))}
        </ol>
      </section>
      <div className="welcome-lists">
        <section>
          <h3>What SARS wants to see</h3>
          <ul>
            {sarsWants.map((t) => (
              <li key={t}>{t}</li>
            ))}
          </ul>
        </section>
        <section>
          <h3>What auditors look for</h3>
          <ul>
            {auditorsLookFor.map((t) => (
              <li key={t}>{t}</li>
            ))}
          </ul>
        </section>
      </div>
      <section>
        <h3>Your setup steps</h3>
        <p>{setupStepsIntro(period)}</p>
        {steps && <GettingStartedPanel steps={steps} full={false} onNavigate={onNavigate} />}
        <div className="welcome-actions">
          {steps && current === null ? (
            <button type="button" onClick={() => onNavigate('dashboard')}>
              Go to dashboard
            </button>
          ) : (
            <>
              {current && (
                <button type="button" onClick={() => onNavigate(current.page)}>
                  Next: {current.title}
                </button>
              )}
              <button type="button" onClick={() => onNavigate('dashboard')}>
                Open dashboard
              </button>
            </>
          )}
          <button type="button" data-guide-target="welcome-guide" data-guide-button="welcome" onClick={onGuide}>
            Open Guide Centre
          </button>
        </div>
      </section>
    </div>
  );
}
