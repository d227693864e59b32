// Evidence attached by hand to one sheet page: one in-force scan per sheet,
// corrections supersede the old record and never delete it.

export interface ScanPageEvidence {
  id: string;
  kind: 'scan_page';
  localPath: string;
  mimeType: string;
  sheetId: string;
  pageNumber: 1;
  formVersion: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  qualityWarnings: string[];
  createdAt: string;
  notes: string;
  identitySource: 'pdf_decoded' | 'unverified';
  status: 'active' | 'superseded';
  supersedesEvidenceId?: string;
  supersededAt?: string;
  supersededReason?: string;
  supersededByEvidenceId?: string;
}

export interface SheetIdentity {
  sheetId: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
  formVersion?: string;
}

export interface ScanAttachment {
  id: string;
  path: string;
  mimeType: string;
  target: SheetIdentity;
  formVersion: string;
  decoded?: SheetIdentity | null;
  notes?: string;
  createdAt: string;
  replacingId?: string;
  supersedesEvidenceId?: string;
}

export type EvidenceResult = { ok: true; value: ScanPageEvidence[] } | { ok: false; error: string };
type Stored = { id: string; kind?: string; sheetId?: string; pageNumber?: number; status?: string };

const inForce = (r: Stored) => r.status !== 'superseded';

export function attachScanPageEvidence(
  evidence: readonly ScanPageEvidence[],
  a: ScanAttachment,
): { ok: true; value: ScanPageEvidence } | { ok: false; error: string } {
  const path = a.path.trim();
  if (!path) return { ok: false, error: 'Choose a PDF file to attach.' };
  if (a.decoded && a.decoded.sheetId !== a.target.sheetId) {
    return {
      ok: false,
      error: `This PDF is sheet ${a.decoded.sheetId}. You are filing evidence for ${a.target.sheetId}. Choose the PDF for this sheet.`,
    };
  }
  const clash = (evidence as readonly Stored[]).some(
    (r) => r.kind === 'scan_page' && r.sheetId === a.target.sheetId && r.pageNumber === 1 && inForce(r) && r.id !== a.replacingId,
  );
  if (clash) {
    return { ok: false, error: `Evidence is already attached for ${a.target.sheetId}. Use "Correct this evidence" to replace it.` };
  }
  const who = a.decoded ?? a.target;
  return {
    ok: true,
    value: {
      id: a.id,
      kind: 'scan_page',
      localPath: path,
      mimeType: a.mimeType,
      sheetId: who.sheetId,
      pageNumber: 1,
      formVersion: a.decoded?.formVersion ?? a.formVersion,
      businessCode: who.businessCode,
      tankCode: who.tankCode,
      isoWeek: who.isoWeek,
      qualityWarnings: [],
      createdAt: a.createdAt,
      notes: (a.notes ?? '').trim(),
      identitySource: a.decoded ? 'pdf_decoded' : 'unverified',
      status: 'active',
      ...(a.supersedesEvidenceId ? { supersedesEvidenceId: a.supersedesEvidenceId } : {}),
    },
  };
}

export function supersedeEvidence(
  evidence: readonly ScanPageEvidence[],
  id: string,
  reason: string,
  at: string,
  replacedById: string,
): EvidenceResult {
  const why = reason.trim();
  if (!why) return { ok: false, error: 'Give a short reason for the correction.' };
  const record = evidence.find((r) => r.id === id);
  if (!record) return { ok: false, error: 'The evidence record no longer exists.' };
  if (!inForce(record)) return { ok: false, error: 'This evidence record is already superseded.' };
  return {
    ok: true,
    value: evidence.map((r) =>
      r.id === id ? { ...r, status: 'superseded', supersededAt: at, supersededReason: why, supersededByEvidenceId: replacedById } : r,
    ),
  };
}

export function correctScanPageEvidence(
  evidence: readonly ScanPageEvidence[],
  oldId: string,
  replacement: ScanAttachment,
  reason: string,
): EvidenceResult {
  const attached = attachScanPageEvidence(evidence, { ...replacement, replacingId: oldId, supersedesEvidenceId: oldId });
  if (!attached.ok) return attached;
  const superseded = supersedeEvidence(evidence, oldId, reason, replacement.createdAt, attached.value.id);
  if (!superseded.ok) return superseded;
  return { ok: true, value: [...superseded.value, attached.value] };
}
