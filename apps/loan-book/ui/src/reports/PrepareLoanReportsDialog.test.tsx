import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { displayDate } from '@ledvik/ui-shared/display';
import { brokenLoan, generatedAt, karoo, packStore, reportingDate } from '@ledvik/ui-shared/loan-model/report/pack-fixture';
import type { Deliver, SaveExportResult } from './delivery';
import { dialogTexts, PrepareLoanReportsDialog, PrepareLoanReportsView } from './PrepareLoanReportsDialog';
import { idleState, ReportRunner, type ReportChoice, type ReportModule, type RunnerState } from './reportRunner';

const store = packStore();
const request = (loanId: string | null, dateText = reportingDate) => ({ store, entityId: karoo.id, loanId, dateText });

function runner(deliver: Deliver, load: () => Promise<ReportModule> = () => import('./loanReports')) {
  const states: RunnerState[] = [];
  const run = new ReportRunner({ load, deliver, now: () => generatedAt, onChange: (s) => states.push(s) });
  return { run, states };
}

const answering = (answer: SaveExportResult) => {
  const calls: { fileName: string; contentType: string }[] = [];
  const deliver: Deliver = async (_bytes, fileName, contentType) => {
    calls.push({ fileName, contentType });
    return answer;
  };
  return { deliver, calls };
};

describe('preparing a report', () => {
  it.each([
    ['year-end-pack', 'karoo-holdings-pty-ltd-loan-year-end-pack-2026-02-28.xlsx'],
    ['loan-workbook', 'dr-smith-working-paper-2026-02-28.xlsx'],
    ['confirmation-excel', 'dr-smith-confirmation-2026-02-28.xlsx'],
    ['confirmation-pdf', 'dr-smith-confirmation-2026-02-28.pdf'],
  ] as [ReportChoice, string][])('%s is delivered and its save shown', async (choice, fileName) => {
    const saved = answering({ kind: 'saved', path: `/home/user/${fileName}` });
    const { run, states } = runner(saved.deliver);
    await run.choose(choice, request('smith'));
    expect(saved.calls.map((c) => c.fileName)).toEqual([fileName]);
    expect(states).toEqual([{ running: choice, outcome: null, failed: false }, { running: null, outcome: `Saved: /home/user/${fileName}`, failed: false }]);

    const downloaded = answering({ kind: 'downloaded' });
    const browser = runner(downloaded.deliver);
    await browser.run.choose(choice, request('smith'));
    expect(browser.states.at(-1)).toEqual({ running: null, outcome: `Downloaded ${fileName}.`, failed: false });
  });

  it('a cancelled save shows nothing', async () => {
    const { run, states } = runner(answering({ kind: 'cancelled' }).deliver);
    await run.choose('year-end-pack', request(null));
    expect(states.at(-1)).toEqual({ running: null, outcome: null, failed: false });
  });

  it.each([
    ['an invalid date', 'year-end-pack', null, '28/02/2026', '"28/02/2026" is not a YYYY-MM-DD date.'],
    ['a working paper without a loan', 'loan-workbook', null, reportingDate, 'Choose a loan before preparing its working paper.'],
    ['a confirmation without a loan', 'confirmation-pdf', null, reportingDate, 'Choose a loan before preparing a confirmation.'],
    ['a loan that cannot calculate', 'confirmation-excel', 'broken', reportingDate, 'The confirmation was not generated: '],
  ] as [string, ReportChoice, string | null, string, string][])('%s shows its message and delivers nothing', async (_, choice, loanId, dateText, message) => {
    const saves = answering({ kind: 'saved', path: '/x' });
    const broken = packStore((s) => ({ ...s, loans: [...s.loans, brokenLoan] }));
    const { run, states } = runner(saves.deliver);
    await run.choose(choice, { store: broken, entityId: karoo.id, loanId, dateText });
    expect(states.at(-1)?.failed).toBe(true);
    expect(states.at(-1)?.outcome?.startsWith(message)).toBe(true);
    expect(saves.calls).toEqual([]);
  });

  it('runs one report at a time, loads the report module once, and disables every button meanwhile', async () => {
    let release: (answer: SaveExportResult) => void = () => {};
    const deliver = vi.fn<Deliver>(async () => ({ kind: 'saved', path: '/packs/karoo.xlsx' }));
    deliver.mockImplementationOnce(() => new Promise<SaveExportResult>((resolve) => { release = resolve; }));
    const load = vi.fn(() => import('./loanReports'));
    const { run, states } = runner(deliver, load);
    const first = run.choose('confirmation-pdf', request('smith'));
    await vi.waitFor(() => expect(deliver).toHaveBeenCalledTimes(1));
    await run.choose('year-end-pack', request('smith'));
    expect(deliver).toHaveBeenCalledTimes(1);

    const markup = renderToStaticMarkup(
      <PrepareLoanReportsView loanName="-Dr Smith" dateText={reportingDate} state={run.current} onDateChange={() => {}} onChoose={() => {}} onClose={() => {}} />,
    );
    const buttons = [...markup.matchAll(/<button[^>]*data-report="[^"]+"[^>]*>([^<]*)<\/button>/g)];
    expect(buttons.map((b) => b[1])).toEqual(['Download loan working paper', 'Download confirmation Excel', 'Preparing PDF\u2026', 'Download year-end pack']);
    expect(buttons.every((b) => b[0].includes('disabled=""'))).toBe(true);

    release({ kind: 'saved', path: '/letters/dr-smith.pdf' });
    await first;
    await run.choose('year-end-pack', request('smith'));
    expect(load).toHaveBeenCalledTimes(1);
    expect(states.map((s) => s.running)).toEqual(['confirmation-pdf', null, 'year-end-pack', null]);
    expect(states.at(-1)?.outcome).toBe('Saved: /packs/karoo.xlsx');
  });

  it('closing aborts the running report, which then shows nothing', async () => {
    let signal: AbortSignal | undefined;
    let release: (answer: SaveExportResult) => void = () => {};
    const deliver: Deliver = (_b, _n, _t, given) => {
      signal = given;
      return new Promise((resolve) => { release = resolve; });
    };
    const { run, states } = runner(deliver);
    const running = run.choose('year-end-pack', request(null));
    await vi.waitFor(() => expect(signal).toBeDefined());
    run.close();
    expect(signal!.aborted).toBe(true);
    release({ kind: 'saved', path: '/never/shown.xlsx' });
    await running;
    expect(states).toEqual([{ running: 'year-end-pack', outcome: null, failed: false }]);
  });
});

describe('the dialog', () => {
  const markup = (loanId: string | null) =>
    renderToStaticMarkup(<PrepareLoanReportsDialog store={store} entityId={karoo.id} loanId={loanId} reportingDate={reportingDate} onClose={() => {}} deliver={answering({ kind: 'cancelled' }).deliver} />);

  it('from a loan offers its working paper and confirmation beside the pack, dated the reporting date', () => {
    const html = markup('smith');
    for (const text of [dialogTexts.eyebrow, dialogTexts.title, dialogTexts.dateLabel, dialogTexts.workbookText('-Dr Smith'), dialogTexts.confirmationText('-Dr Smith'), dialogTexts.packText]) {
      expect(html).toContain(text.replace(/&/g, '&amp;'));
    }
    expect(html).toContain(`value="${displayDate(reportingDate)}"`);
    expect(html).toMatch(/class="primary"[^>]*data-report="loan-workbook"/);
    expect(html).toMatch(/class="secondary"[^>]*data-report="year-end-pack"/);
  });

  it('from the overview offers the pack alone, as the primary choice', () => {
    const html = markup(null);
    expect(html).not.toContain(dialogTexts.workbookHeading);
    expect(html).not.toContain(dialogTexts.confirmationHeading);
    expect([...html.matchAll(/data-report="([^"]+)"/g)].map((m) => m[1])).toEqual(['year-end-pack']);
    expect(html).toMatch(/class="primary"[^>]*data-report="year-end-pack"/);
    expect(idleState.running).toBeNull();
  });
});
