// Generated from the loan book's build settings by its native core
// (apps/loan-book/src/rates/rate_sources.cpp); a test checks that the two agree.

/** The bank's published lending-rates page. */
export const bankRatePage = "https://www.fnb.co.za/rates/LendingRates.html";
/** The revenue authority's page of tables of interest rates. */
export const sarsTablesPage = "https://www.sars.gov.za/legal-counsel/legal-counsel-publications/tables-of-interest-rates/";
/** The revenue authority's Table 3 (official rate of interest) PDF. */
export const sarsTable3Document = "https://www.sars.gov.za/wp-content/uploads/Legal/Tables/LAPD-IntR-Tables-Table-3-Official-Rate-of-Interest.pdf";
