export * from './records';
export { MAX_FILE_NAME, MAX_VERSION, SANITIZED_SUFFIX, name_stem, output_file_name, resolve_output_path, safe_file_name, versioned_path, type NameClient } from './names';
export { export_replacer, type ExportReplacer } from './replacer';
export { MAX_TEXT_ROWS, date_text, sheet_texts } from './sheetTexts';
export { csv_cell, csv_files, csv_text, guard_csv_cell } from './csv';
export { markdown_cell, markdown_export, type MarkdownModel } from './markdown';
export { DISCLAIMERS, detailed_report, report_json, safe_report, type ReportModel } from './reports';
export { canaries_present, combine_verifications, fold, verification_failure, verify_text_output, verify_xlsx_output } from './verify';
export { blocked_text, default_export_options, export_project, run_export, run_name, type ExportClient, type RunSettings } from './run';
