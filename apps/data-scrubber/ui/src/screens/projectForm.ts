// The project picker's form: its checks before a project is created or
// opened, and the test for a folder that a cloud service synchronises.

export type FormMode = 'none' | 'create' | 'open';

export interface ProjectForm {
  folder: string;
  name: string;
  passphrase: string;
  confirmation: string;
  cloudAcknowledged: boolean;
}

export const EMPTY_FORM: ProjectForm = { folder: '', name: '', passphrase: '', confirmation: '', cloudAcknowledged: false };

/** Fewest UTF-16 code units a new passphrase may have. */
export const MIN_PASSPHRASE_UNITS = 8;

const CLOUD_FOLDERS = ['onedrive', 'dropbox', 'google drive', 'icloud drive'];

/** The folder component that names a synchronising service, as written, or null. */
export function cloud_service(path: string): string | null {
  for (const component of path.split(/[\\/]/u)) {
    if (CLOUD_FOLDERS.includes(component.toLowerCase())) return component;
  }
  return null;
}

export function cloud_warning(service: string): string {
  return (
    `This folder appears to be synchronised to ${service}. Ledvik processes files on this computer, but the project folder may also be ` +
    `uploaded by ${service}. Choose a non-synchronised folder when client policy requires fully local storage.`
  );
}

/** The first rule a create form breaks, or null when it may be sent. */
export function create_form_error(form: ProjectForm): string | null {
  if (form.folder === '') return 'Choose a project folder first.';
  if (form.name.trim() === '') return 'Give the project a name.';
  if (form.passphrase.length < MIN_PASSPHRASE_UNITS) return 'Passphrase must be at least 8 characters.';
  if (form.confirmation !== form.passphrase) return 'Passphrases do not match.';
  if (cloud_service(form.folder) !== null && !form.cloudAcknowledged) return 'Acknowledge the cloud-synchronised folder warning before continuing.';
  return null;
}

export function open_form_error(form: ProjectForm): string | null {
  if (form.folder === '') return 'Choose the project folder first.';
  if (form.passphrase === '') return 'Enter the project passphrase.';
  return null;
}
