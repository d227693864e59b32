export { LOAD_FAILURE, NO_SHEETS, EXPANSION_LIMIT, load_workbook } from './load';
export { cell_text, is_formula_cell, is_merged_part, read_formula, value_text } from './cells';
export * from './scan';
export { build_replacer, type Replacer } from './replacer';
export { make_safe_copy, type SafeCopyOptions } from './safeCopy';
export { count_embedded_objects, object_count, strip_embedded_objects, type EmbeddedObjectCount } from './embedded';
export * from './readiness';
