export * from './records';
export { display_name, join_path, project_paths } from './paths';
export { INVALID_PROJECT_FILE, UNSUPPORTED_VAULT_FORMAT, meta_json, now_stamp, read_meta, read_vault, read_vault_bytes, vault_bytes, vault_json } from './files';
export * from './vault';
export * from './session';
