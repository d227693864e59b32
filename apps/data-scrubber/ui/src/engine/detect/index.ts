export * from './entityTypes';
export { detect_sensitive_values, type Detection, type DetectionContext } from './detect';
export { iban_form, normalize_value, org_base_name, value_key } from './normalize';
export { allocate_placeholder, type PlaceholderVault } from './placeholders';
export { is_accounting_term, is_placeholder_shape, label_type, looks_like_person_name, sa_id_status, type SaIdStatus } from './vocabulary';
export { KeywordAutomaton } from './keywordAutomaton';
