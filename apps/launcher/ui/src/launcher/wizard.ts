// The four steps of the welcome wizard and its flag.

import type { Preferences } from './greeting';

export const supportAddress = 'support@ledvik.co.za';
export const wizardKey = 'ledvik.launcher.welcomeWizard.dismissed';

export interface WizardStep {
  eyebrow: string;
  heading: string;
  /** Words between double asterisks are shown in bold. */
  text: string;
  /** The last step ends with the support address as a mail link. */
  withSupportLink?: boolean;
}

export const wizardSteps: readonly WizardStep[] = [
  {
    eyebrow: 'Ledvik Tools & Audit',
    heading: 'Welcome to Ledvik Tools',
    text: 'Everything you need for fixed assets, leases, tax, VAT, and more — all in one place, right on your desktop.',
  },
  {
    eyebrow: 'Built to save you time',
    heading: 'Time is money — we save you both',
    text: 'All your tools work **offline**. The only things that touch the internet are fetching the latest SARS and prime rates. Everything else stays on your machine.',
  },
  {
    eyebrow: 'Keep your work safe',
    heading: 'Back up now and then',
    text: "Use the **Backup** button in the launcher header to save a copy of your toolkit data. Upload that file to your cloud service — if your PC ever decides not to work one day, you'll be glad you did.",
  },
  {
    eyebrow: "We're here to help",
    heading: "Don't hesitate to contact us",
    text: 'Questions, suggestions, or need a hand? Reach out at',
    withSupportLink: true,
  },
];

export function wizardShows(prefs: Preferences): boolean {
  return prefs.get(wizardKey) !== '1';
}

export function dismissWizard(prefs: Preferences): void {
  prefs.set(wizardKey, '1');
}

/** The next step index, stopping at the ends. */
export function moveStep(step: number, by: 1 | -1): number {
  return Math.max(0, Math.min(wizardSteps.length - 1, step + by));
}

/** The step's buttons. */
export function stepButtons(step: number): string[] {
  const out: string[] = [];
  if (step > 0) out.push('Back');
  out.push(step < wizardSteps.length - 1 ? 'Next' : 'Get started');
  return out;
}

/** Text split into plain and bold runs. */
export function boldRuns(text: string): { text: string; bold: boolean }[] {
  return text.split('**').map((part, i) => ({ text: part, bold: i % 2 === 1 })).filter((r) => r.text !== '');
}
