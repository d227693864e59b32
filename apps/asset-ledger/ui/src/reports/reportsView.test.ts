import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LedgerCall } from '../ledgerCall';
import { defaultRegisterDocument, section12cLabel, type Asset, type DeferredTaxTotals, type RegisterDocument } from '../model';
import { rowPage } from '../components/rowPager';
import { createRegisterStore, systemClock } from '../store/registerStore';
import {
  amountText,
  bracketText,
  canRecordElection,
  classTreatmentUpdate,
  deferredNetLine,
  electionPanel,
  gateClasses,
  noAssetsMessage,
  noYearEndMessage,
  ppeFootnote,
  ppePrintFootnote,
  printedAmount,
  reasonRequiredMessage,
  reportFigures,
  reportsFrameMessage,
  signedText,
  submitReversal,
  treatmentChoices,
} from './reportsView';

// A bridge over one register file in memory that counts its saves.
function bridgeOver(file: unknown) {
  const files: Record<string, unknown> = { '/c/acme.json': file };
  let saves = 0;
  const call = (async (name: string, args: Record<string, unknown> = {}) => {
    if (name === 'load_register') return { status: 'ok', data: files[args.path as string], backupAvailable: false };
    if (name === 'save_register') {
      saves++;
      files[args.path as string] = args.data;
      return null;
    }
    if (name === 'backup_active_register') return null;
    throw `no answer for ${name}`;
  }) as LedgerCall;
  return { call, saves: () => saves };
}

async function openStore(file: unknown) {
  const bridge = bridgeOver(file);
  const store = createRegisterStore({ call: bridge.call, clock: { ...systemClock, now: () => new Date() }, log: () => undefined });
  await store.actions.loadRegister('/c/acme.json');
  return { store, saves: bridge.saves };
}

const computer = (code: string, more: Partial<Asset> = {}): Asset => ({
  code,
  name: `Laptop ${code}`,
  assetClass: 'Computer',
  purchaseDate: '2024-04-01',
  availableForUseDate: '2024-04-01',
  cost: 3000,
  usefulLife: 3,
  ...more,
});

const registerFile = (assets: Asset[], more: Record<string, unknown> = {}) => ({
  schemaVersion: 1,
  fyEndMonth: 2,
  taxRate: 27,
  registerSettings: { companyName: 'Acme', financialYearEnd: 2 },
  assets,
  ...more,
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2025-06-10T09:00:00Z'));
});
afterEach(() => vi.useRealTimers());

describe('the screen frame', () => {
  it('shows only the set-up message without a year-end month, and asks for assets without any', () => {
    const none = { ...defaultRegisterDocument('Acme'), fyEndMonth: null } as RegisterDocument;
    expect(reportsFrameMessage(none)).toBe(noYearEndMessage);
    expect(reportsFrameMessage({ ...none, assets: [computer('C1')] })).toBe(noYearEndMessage);
    expect(noYearEndMessage).toBe('Configure the financial year-end month in Setup to generate reports.');
    expect(reportsFrameMessage({ ...defaultRegisterDocument('Acme'), fyEndMonth: 2, assets: [] })).toBe(noAssetsMessage);
    expect(reportsFrameMessage({ ...defaultRegisterDocument('Acme'), fyEndMonth: 2, assets: [computer('C1')] })).toBeNull();
    expect(reportsFrameMessage(null)).toBeUndefined();
  });
});

describe('amount cells', () => {
  it.each([
    [signedText(1234.5), { text: '+R1 234.50', tone: 'red' }],
    [signedText(-20), { text: '-R20.00', tone: 'green' }],
    [signedText(0), { text: '—', tone: 'muted' }],
    [amountText(0), { text: '—', tone: 'muted' }],
    [amountText(-5), { text: '-R5.00' }],
    [bracketText(300), { text: '(R300.00)' }],
    [bracketText(0), { text: '—', tone: 'muted' }],
  ])('%o reads %o', (cell, expected) => expect(cell).toEqual(expected));
});

describe('the PPE note', () => {
  it.each([
    [printedAmount(0), '—'],
    [printedAmount(0, true), '—'],
    [printedAmount(1500), 'R1 500.00'],
    [printedAmount(1500, true), '(R1 500.00)'],
    [printedAmount(-20), '(R20.00)'],
  ])('prints %s as %s', (shown, expected) => expect(shown).toBe(expected));

  it('joins the method texts of the depreciating assets at the year-end into the footnotes', () => {
    const land = { code: 'L1', name: 'Erf', assetClass: 'Land', cost: 100000, purchaseDate: '2020-01-01' } as Asset;
    const register = { ...defaultRegisterDocument('Acme'), fyEndMonth: 2, assets: [computer('C1'), computer('C2'), land] } as RegisterDocument;
    const f = reportFigures(register, 2025)!;
    expect(f.methodTexts).toEqual([f.bookBasis[0]!.method]);
    expect(f.bookBasis.map((b) => b.code)).toEqual(['C1', 'C2', 'L1']);
    expect(ppeFootnote(['A', 'B'])).toBe(
      'A. B. Figures shown in brackets denote deductions from carrying amount. Amounts are stated in South African Rand (ZAR) and rounded to the nearest cent. This note is prepared in accordance with IAS 16 — Property, Plant & Equipment.',
    );
    expect(ppePrintFootnote(['A'])).toBe('A. Amounts are stated in South African Rand (ZAR). Figures in brackets denote deductions from carrying amount.');
  });
});

describe('reversing a disposal', () => {
  const disposed = computer('D1', { disposed: true, disposalDate: '2025-05-01', proceeds: 500, status: 'Disposed' });

  it('refuses a reason of blanks only and saves nothing', async () => {
    const { store, saves } = await openStore(registerFile([disposed]));
    const reverse = vi.fn(store.actions.reverseDisposal);
    expect(await submitReversal('D1', '   \n ', reverse)).toBe(reasonRequiredMessage);
    expect(reasonRequiredMessage).toBe('A reason is required to reverse a disposal.');
    expect(reverse).not.toHaveBeenCalled();
    expect(saves()).toBe(0);
    expect(store.getState().register!.assets[0]!.disposed).toBe(true);
  });

  it('reverses with the trimmed reason in one save', async () => {
    const { store, saves } = await openStore(registerFile([disposed]));
    expect(await submitReversal('D1', '  Wrong proceeds ', store.actions.reverseDisposal)).toBeNull();
    expect(saves()).toBe(1);
    const asset = store.getState().register!.assets[0]!;
    expect(asset.disposed).not.toBe(true);
    expect(asset.changeHistory!.at(-1)!.reason).toContain('Wrong proceeds');
  });

  it('shows a failure after its lead', async () => {
    const failing = () => Promise.reject(new Error('Disk full'));
    expect(await submitReversal('D1', 'x', failing)).toBe('Could not reverse disposal: Disk full');
  });
});

describe('the deferred-tax gate', () => {
  const unconfirmed = ['C1', 'C2', 'C3'].map((c) => computer(c, { taxUnconfirmed: true }));

  it('applies a treatment to all three unconfirmed assets of a class with one update and one save', async () => {
    const { store, saves } = await openStore(registerFile(unconfirmed));
    const before = reportFigures(store.getState().register!, 2025)!;
    expect(before.deferredNote.gate.blocked).toBe(true);
    const [group] = gateClasses(before.deferredNote.gate.offenders, false);
    expect(group!.className).toBe('Computer');
    expect(group!.offenders).toHaveLength(3);
    const choice = group!.choices.find((c) => !c.label.startsWith(section12cLabel))!;
    const update = classTreatmentUpdate(group!, choice);
    expect(update.reason).toBe('Tax treatment set for all unconfirmed Computer assets');
    const bulk = vi.spyOn(store.actions, 'updateAssetsBulk');
    await store.actions.updateAssetsBulk(update.codes, update.patch, update.reason);
    expect(bulk).toHaveBeenCalledTimes(1);
    expect(saves()).toBe(1);
    const after = store.getState().register!;
    expect(after.assets.map((a) => [a.taxTreatment, a.taxUnconfirmed])).toEqual(Array(3).fill([choice.label, undefined]));
    expect(reportFigures(after, 2025)!.deferredNote.gate.blocked).toBe(false);
  });

  it('offers Section 12C twice, setting new/unused true and used false', () => {
    const machinery = treatmentChoices('Machinery', false).filter((c) => c.label.startsWith(section12cLabel));
    expect(machinery.map((c) => [c.label, c.patch.taxTreatment, c.patch.s12cNewOrUnused])).toEqual([
      [`${section12cLabel} — new/unused`, section12cLabel, true],
      [`${section12cLabel} — used`, section12cLabel, false],
    ]);
    for (const c of treatmentChoices('Machinery', false).filter((x) => !x.label.startsWith(section12cLabel))) {
      expect('s12cNewOrUnused' in c.patch && c.patch.s12cNewOrUnused === undefined).toBe(true);
    }
  });

  it('pages a class of 250 unconfirmed rows 100 at a time', () => {
    const many = Array.from({ length: 250 }, (_, i) => computer(`C${String(i).padStart(3, '0')}`, { taxUnconfirmed: true }));
    const register = { ...defaultRegisterDocument('Acme'), fyEndMonth: 2, assets: many } as RegisterDocument;
    const [group] = gateClasses(reportFigures(register, 2025)!.deferredNote.gate.offenders, false);
    expect(group!.offenders).toHaveLength(250);
    expect([0, 1, 2].map((p) => rowPage(group!.offenders, p).visible.length)).toEqual([100, 100, 50]);
    expect(rowPage(group!.offenders, 2).visible[0]!.code).toBe('C200');
  });
});

describe('the take-on election panel', () => {
  it('cannot record the election when nothing is covered', () => {
    const panel = electionPanel([computer('C1', { taxUnconfirmed: true })], 1);
    expect(panel.coveredCount).toBe(0);
    expect(panel.covered).toBe('Nothing to cover. No take-on asset is currently waiting on a tax position, so this election would exclude nothing.');
    expect(canRecordElection(panel, true, false)).toBe(false);
    expect(panel.notCoveredHeading).toBe('1 asset is not covered');
  });

  it('counts the covered take-on assets and lists at most eight of the others', () => {
    const takeOn = computer('T1', { takeOnDate: '2024-03-01', takeOnAccDepreciation: 0, taxUnconfirmed: true });
    const others = Array.from({ length: 10 }, (_, i) => computer(`N${i}`, { taxUnconfirmed: true }));
    const panel = electionPanel([takeOn, ...others], 2);
    expect(panel.covered).toBe('1 take-on asset will be excluded from deferred tax.');
    expect(panel.notCoveredHeading).toBe('10 assets are not covered');
    expect(panel.notCoveredLines).toHaveLength(8);
    expect(panel.notCoveredLines[0]).toBe('N0 — Laptop N0 — Tax treatment marked as unconfirmed');
    expect(panel.moreLine).toBe('and 2 more');
    expect([canRecordElection(panel, false, false), canRecordElection(panel, true, true), canRecordElection(panel, true, false)]).toEqual([false, false, true]);
    expect(electionPanel([takeOn], 2).slogan).not.toBe(electionPanel([takeOn], 3).slogan);
  });
});

describe('the deferred tax note', () => {
  const totals = (netPosition: number, netLabel: DeferredTaxTotals['netLabel']): DeferredTaxTotals => ({
    openingBalance: 0,
    movement: netPosition,
    closingBalance: netPosition,
    deferredTaxLiability: Math.max(0, netPosition),
    deferredTaxAsset: Math.max(0, -netPosition),
    netPosition,
    netLabel,
  });

  it.each([
    [270, 'liability', 'Total Deferred Tax Liability', 'R270.00'],
    [-81, 'asset', 'Total Deferred Tax Asset', 'R81.00'],
    [0, 'none', 'Total Net Deferred Tax', 'R0.00'],
  ] as const)('closes a net of %s as %s', (net, label, text, amount) => {
    expect(deferredNetLine(totals(net, label), 27)).toEqual({ label: text, amount, rate: '@ 27%' });
  });
});
