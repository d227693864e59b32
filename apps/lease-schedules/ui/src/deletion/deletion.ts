// What the "Archive & Delete" modal shows around a deletion.

export const archiveNotSavedText = 'Deletion aborted: Archive not saved.';
export const selectActiveCompanyText = 'Select an active company before deleting a lease.';

/** A failure's text as the modal shows it: any text naming the unsaved archive is exactly that sentence. */
export function removalFailureText(text: string): string {
  return text.includes(archiveNotSavedText) ? archiveNotSavedText : text;
}

/** The register list's detail line of a lease. */
export function registerLeaseDetail(leaseNumber: string, provider: string): string {
  return `${leaseNumber || 'Unnamed lease'} · ${provider || 'Unknown provider'}`;
}

/** The lease editor's detail line: the lease number, else the provider, else none. */
export const editorLeaseDetail = (leaseNumber: string, provider: string): string | null => leaseNumber || provider || null;
