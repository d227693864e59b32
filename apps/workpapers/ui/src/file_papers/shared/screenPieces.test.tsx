import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { AccountPicker } from './AccountPicker';
import { FilePaperFrame } from './FilePaperFrame';
import { ActionFooter } from './ActionFooter';
import { ReviewPointPanel } from './ReviewPointPanel';
import { StepBar, openItemsHint } from './StepBar';
import { ThresholdControl } from './ThresholdControl';
import { TrialBalanceSourcePanel } from './TrialBalanceSourcePanel';
import type { FilePaperSharedState, FilePaperStore } from './filePaperApi';
import { isDemoAddress, noOpeningText, openFilePaper, readsTrialBalanceAtOnce } from './windowOpening';

const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();
const noop = () => {};

describe('the screen pieces', () => {
  it('the step bar numbers the stages and badges their open items', () => {
    const html = renderToStaticMarkup(
      <StepBar
        stages={[
          { id: 'lead', label: 'Lead' },
          { id: 'testing', label: 'Testing' },
          { id: 'conclusion', label: 'Conclusion' },
        ]}
        current="testing"
        counts={{ lead: 2, testing: 0 }}
        onlyCounted
        onChoose={noop}
      />,
    );
    expect(text(html)).toBe('1 Lead 2 2 Testing \u2713 3 Conclusion');
    expect(html).toContain('title="2 open items"');
    expect(html).toContain('aria-current="step"');
    expect([openItemsHint(0), openItemsHint(1), openItemsHint(3)]).toEqual(['No open items', '1 open item', '3 open items']);
  });

  it('the review panel leads with the first open item, or says the checks are clear', () => {
    const html = renderToStaticMarkup(
      <ReviewPointPanel
        groups={[
          { id: 'lead', heading: 'Lead', items: ['Tie the lead.', 'Explain 1100.'] },
          { id: 'bank', heading: 'Bank', items: ['Confirm the bank.'] },
        ]}
      />,
    );
    expect(text(html)).toBe('Sign-off is blocked. First open item: Tie the lead. Lead (2) Tie the lead. Explain 1100. Bank (1) Confirm the bank.');
    expect(html.match(/<details open=""/g)).toHaveLength(1);
    expect(text(renderToStaticMarkup(<ReviewPointPanel groups={[]} />))).toBe('The checks for sign-off are clear.');
  });

  it('the footer holds its four actions while a command runs', () => {
    const html = renderToStaticMarkup(
      <ActionFooter busy status="Saved." onSave={noop} onSignPreparer={noop} onSignReviewer={noop} onExport={noop} />,
    );
    expect(text(html)).toBe('Save draft Sign as preparer Sign as reviewer Export to Excel Saved.');
    expect(html.match(/disabled=""/g)).toHaveLength(4);
  });

  it('the threshold sentence shows both figures and the materiality', () => {
    const html = renderToStaticMarkup(
      <ThresholdControl thresholds={{ percentMovement: 10, percentOfPerformance: 25 }} performanceMateriality="375000" onChange={noop} />,
    );
    expect(text(html)).toBe(
      'A movement is investigated when it is more than 10% of last year and more than 25% of performance materiality (R 375,000.00). Both must be over the line. A movement that meets only one, or lands exactly on either figure, is not investigated.',
    );
  });

  it('the source panel shows the note and hides reading again when the paper says so', () => {
    const api = {
      readTrialBalance: async () => ({ available: false, accounts: [], source: 'missing', reason: '' }),
      pickWorkbook: async () => null,
      inspectTrialBalance: async () => null,
      importSelectedTrialBalance: async () => null,
      storeTrialBalance: async () => null,
    };
    const html = renderToStaticMarkup(
      <TrialBalanceSourcePanel
        api={api}
        yearEnd="2026-02-28"
        note={null}
        provenance="importedPlanner"
        warnings={['Row 4 has no code.']}
        offersReadAgain={false}
        onReplaced={noop}
      />,
    );
    expect(text(html)).toBe('Trial balance Read from the Planner trial-balance import on this paper. Row 4 has no code. Replace');
    const again = renderToStaticMarkup(
      <TrialBalanceSourcePanel api={api} yearEnd="2026-02-28" note="Trial balance read from x." provenance="" onReplaced={noop} />,
    );
    expect(text(again)).toBe('Trial balance Trial balance read from x. Use the file on this client again Replace');
  });

  it('the picker lists a short trial balance with its guide', () => {
    const lines = [
      { code: '6/42/10/000/000/00/8400', name: 'Bank', current: '1500', prior: null, accountType: 'Bank' },
      { code: '8410', name: '', current: '-2.5', prior: '3' },
    ];
    const html = renderToStaticMarkup(<AccountPicker lines={lines} isTicked={(l) => l.code === '8410'} onTick={noop} preferredCodes={['8400']} />);
    expect(text(html)).toContain('1 selected of 2 lines. The cash sample names 1 account.');
    expect(text(html)).toContain(
      '8400 Bank R 1,500.00 Not stated Typed Bank in the trial balance. Confirm whether it is cash, bank, or foreign currency. Named on the saved cash sample.',
    );
    expect(html).toContain('aria-label="Select 8410"');
  });
});

describe('opening a file paper window', () => {
  it('the frame shows the alert in place of the paper', () => {
    const html = renderToStaticMarkup(
      <FilePaperFrame busy={null} alert="Open this paper from the Engagement Setup on a client.">
        <p>paper</p>
      </FilePaperFrame>,
    );
    expect(text(html)).toBe('Open this paper from the Engagement Setup on a client.');
    expect(html).toContain('role="alert"');
    expect(text(renderToStaticMarkup(<FilePaperFrame busy={null} alert={null}><p>paper</p></FilePaperFrame>))).toBe('paper');
  });

  const shared = { trialBalanceAvailable: true, note: 'n' } as FilePaperSharedState;
  const store = (open: () => Promise<unknown>): FilePaperStore => ({ open: open as never, save: async (p) => p });

  it('the open fails with its message or the fallback; the shared state may fail alone', async () => {
    expect(await openFilePaper('cash and bank paper', store(() => Promise.reject(new Error('The engagement could not be read.'))), async () => shared)).toEqual({
      ok: false,
      message: 'The engagement could not be read.',
    });
    expect(await openFilePaper('cash and bank paper', store(() => Promise.reject({})), async () => shared)).toEqual({
      ok: false,
      message: 'The cash and bank paper could not be opened.',
    });
    expect(await openFilePaper('analytical review', store(async () => null), async () => shared)).toEqual({ ok: false, message: noOpeningText });
    const opened = await openFilePaper('analytical review', store(async () => ({ paper: null })), () => Promise.reject(new Error('x')));
    expect(opened).toEqual({ ok: true, opening: { paper: null }, shared: null });
  });

  it('reads the trial balance at once only for a paper without accounts', () => {
    expect(readsTrialBalanceAtOnce(shared, false)).toBe(true);
    expect(readsTrialBalanceAtOnce(shared, true)).toBe(false);
    expect(readsTrialBalanceAtOnce({ ...shared, trialBalanceAvailable: false }, false)).toBe(false);
    expect(readsTrialBalanceAtOnce(null, false)).toBe(false);
    expect(isDemoAddress('?demo=1')).toBe(true);
    expect(isDemoAddress('?demo=0')).toBe(false);
  });
});
