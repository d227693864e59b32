// The claim-period help: six slides on what a claim period is and does.

export interface HelpSlide {
  title: string;
  text: string;
}

export const claimPeriodSlides: readonly HelpSlide[] = [
  {
    title: 'What a claim period is',
    text: 'A claim period is just the window of dates you are claiming diesel for. Most farmers use one month, like July 2026. It is the same window you report on your VAT201 return.',
  },
  {
    title: 'Pick a period, it becomes your lens',
    text: 'Create a period from a start date, then choose Select. The Dashboard, eligible litres, VAT201 figures and the export pack all look at the period you have selected. Select a different period and the whole app looks at that window instead.',
  },
  {
    title: 'Capture any day, any time',
    text: 'You do not have to wait for the period to start. Record diesel purchases and daily usage whenever they happen, on any date. The period does not block your capturing. It only decides which entries get counted in the summaries.',
  },
  {
    title: 'How the litres flow',
    text: 'Follow the diesel. You buy it into a tank or machine, you use it and write it on your weekly sheets, the app works out how many litres are eligible, those feed the VAT201 support figures, and then you export the pack for SARS.',
  },
  {
    title: 'What Locked means',
    text: 'Locked marks a claim month as closed and reviewed, so you know you are finished with it. Be honest with yourself here: it is a review flag, not a hard freeze. You can still change entries afterwards, so always export your pack before you lock.',
  },
  {
    title: 'A quick example',
    text: 'Say it is July 2026 and you buy 2000 litres. Your tractor uses 400 litres on eligible field work, so those 400 litres count. Your bakkie uses 80 litres, but a bakkie is mixed use, so those litres stay out of the claim until they are sorted. The rest waits in the tank for next time.',
  },
];

/** The kicker above a slide's title. */
export function slideHeading(index: number): string {
  return `How does this work? Step ${index + 1} of ${claimPeriodSlides.length}`;
}

/** The two buttons under a slide: the first's back is "Close", the last's next is "Done". */
export function slideButtons(index: number): { back: 'Back' | 'Close'; next: 'Next' | 'Done' } {
  return { back: index === 0 ? 'Close' : 'Back', next: index === claimPeriodSlides.length - 1 ? 'Done' : 'Next' };
}
