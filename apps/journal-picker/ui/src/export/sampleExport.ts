// One export: the evidence workbook first, then the packet, from the same
// inputs, so the two files always describe the same sample. Either failure
// stops the export with its message, and nothing is handed on.

import { buildEvidenceWorkbook } from './evidenceWorkbook';
import { buildSamplePacket, samplePacketText, type Packet, type SampleExportInputs } from './packet';

export type SampleExport = { ok: true; workbook: Uint8Array; packet: Packet; packetText: string } | { ok: false; message: string };

/** The part of an export under way. */
export type ExportStep = 'workbook' | 'packet';

export async function buildSampleExport(inputs: SampleExportInputs, now: Date, onStep?: (step: ExportStep) => void): Promise<SampleExport> {
  onStep?.('workbook');
  const workbook = await buildEvidenceWorkbook(inputs);
  if (!workbook.ok) return workbook;
  onStep?.('packet');
  const built = buildSamplePacket(inputs, now);
  if (!built.ok) return built;
  return { ok: true, workbook: workbook.bytes, packet: built.packet, packetText: samplePacketText(built.packet) };
}
