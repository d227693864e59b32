// The complete Operating Expenses selection: every populated group's latest
// finalised run (and its paired side) as one workbook and one grouped packet,
// the sides named G1DR, G1CR, G2DR and so on in group order.

import type { JsonObject } from '../../records';
import { buildGroupedPacket, buildSamplePacket, samplePacketBytes, type ExpenseGroupPacket, type PacketSide } from '../handoff/packet';
import { buildSideModel } from '../handoff/sideRows';
import { buildPairedWorkbook, type PairedSide } from '../handoff/workbook';
import { writeWorkbookParts } from '../handoff/workbookPackage';
import { runOnShow } from '../handoff/finalisedRun';
import { accountProject, finaliseEveryGroupMessage, groupAccountId, type GroupState } from './expenseGroups';

export const savingLabel = 'Saving the complete Expenses selection.';
export const savingProgress = 'Validating and saving every expense group to the Ledvik folder…';
export const savedNotice = 'Saved every current expense group together. Open Operating Expenses to begin or continue testing.';
export const groupedPairLabel = 'Expense groups';

const isObject = (value: unknown): value is JsonObject => typeof value === 'object' && value !== null && !Array.isArray(value);
const obj = (value: unknown): JsonObject => (isObject(value) ? value : {});

/** "G" and the group's number, then DR for debits or CR for credits. */
export function sidePrefix(position: number, signScope: string): string {
  return `G${position}${signScope === 'credits' ? 'CR' : 'DR'}`;
}

export interface GroupedSample {
  packet: JsonObject;
  sides: PairedSide[];
}

/** Fetches a finalised snapshot's full evidence. */
export type EvidenceSource = (project: JsonObject, snapshotId: string) => Promise<unknown>;

/**
 * The grouped packet and the workbook sides, from each populated group's
 * latest run and its snapshots' evidence. Every populated group must be
 * finalised with its current accounts.
 */
export async function groupedSample(
  states: readonly GroupState[],
  engagement: JsonObject,
  parentAccountId: string,
  selectedAccountCodes: readonly string[],
  evidence: EvidenceSource,
  exportedAt: string,
): Promise<GroupedSample> {
  const live = states.filter((s) => s.progress !== null);
  if (live.length === 0 || live.some((s) => s.progress !== 'finalised')) throw new Error(finaliseEveryGroupMessage);
  const groups: ExpenseGroupPacket[] = [];
  const sides: PairedSide[] = [];
  for (const state of live) {
    const project = accountProject(engagement, groupAccountId(parentAccountId, state.group.groupId));
    if (!project) throw new Error(finaliseEveryGroupMessage);
    const run = runOnShow(project);
    const packetSides: PacketSide[] = [];
    for (const snapshot of run) {
      const full = await evidence(project, String(snapshot.snapshotId ?? ''));
      if (!isObject(full)) throw new Error(finaliseEveryGroupMessage);
      const scope = String(obj(full.populationDefinition).signScope ?? '');
      const side = scope === 'credits' ? 'Credits' : 'Debits';
      const model = buildSideModel(project, full, exportedAt);
      packetSides.push({ side, workbook: model });
      sides.push({ side, model, expensePrefix: sidePrefix(state.position, scope) });
    }
    const first = run[0];
    const packet = buildSamplePacket({
      exportedAt,
      pairId: first && typeof first.pairId === 'string' ? first.pairId : null,
      skippedSides: [],
      sides: packetSides,
      accountCodes: [...state.group.accountCodes],
    });
    groups.push({
      groupId: state.group.groupId,
      name: state.group.name,
      accountCodes: [...state.group.accountCodes],
      procedureTemplate: state.group.procedureTemplate ? { ...state.group.procedureTemplate } : null,
      finalisedWithCurrentMembership: true,
      packet,
    });
  }
  const packet = buildGroupedPacket({
    exportedAt,
    expenseParentAccountId: parentAccountId,
    selectedAccountCodes: [...selectedAccountCodes],
    groups,
  });
  return { packet, sides };
}

/** The packet and workbook bytes of the complete selection. */
export async function groupedSampleBytes(sample: GroupedSample): Promise<{ packet: Uint8Array; workbook: Uint8Array }> {
  const workbook = buildPairedWorkbook({ pairId: groupedPairLabel, sides: sample.sides, skipped: [], groupedExpenses: true });
  // The packet's bytes are made while the workers deflate the workbook's large parts.
  const finishWorkbook = await writeWorkbookParts(workbook);
  const packet = samplePacketBytes(sample.packet);
  return { packet, workbook: await finishWorkbook() };
}
