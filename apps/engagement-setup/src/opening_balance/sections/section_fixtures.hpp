/*
 * Holds JSON texts as raw strings in pairs: the reply and file text of a record carry the same
 * values and differ in member order alone, so either can be compared byte for byte with what a
 * writer gives. Small records are written out whole, while the explanation, procedure and closing
 * papers are joined from pieces defined above them, reply pieces into reply texts and file pieces
 * into file texts. Those pieces are inline variables built at run time, so a piece must stay above
 * the text that joins it. A value changed in one form has to be changed in its partner too.
 */
#pragma once
// One small section record of each family, in both written forms: the reply
// form (members in declaration order) and the file form (members in byte
// order, written compact here). The record tests, the fuzz target's seeds and
// the benchmark build on them.

#include <string>

namespace ledvik::engagement_setup::opening_balance::fixtures {

// ---- Mapping --------------------------------------------------------------------

inline const std::string kMappingReply =
    R"({"revision":2,"priorBinding":"priorAuditedClosing:aa:bb:1",)"
    R"("clientBinding":"clientOpeningComparative:cc:dd:3",)"
    R"("groups":[{"id":"exact:1000","priorRowIds":["aa:TB:2"],"clientRowIds":["cc:TB:2"],)"
    R"("origin":"exact","note":"Exact unique account code"}],)"
    R"("events":[{"revision":1,"action":"group","group":{"id":"manual:1","priorRowIds":["aa:TB:3"],)"
    R"("clientRowIds":[],"origin":"manual","note":"Closed account"}},)"
    R"({"revision":2,"action":"unmap","group":{"id":"manual:1","priorRowIds":["aa:TB:3"],)"
    R"("clientRowIds":[],"origin":"manual","note":"Closed account"}}]})";

// The events group manual:1 at revision 1 and unmap it at revision 2, so the current groups hold
// exact:1000 alone and the paper stands at revision 2. The empty clientRowIds of manual:1 is
// written as [] and not left out. Sorting applies at every depth: an event runs action, group,
// revision, and a group starts with clientRowIds before id.
inline const std::string kMappingFile =
    R"({"clientBinding":"clientOpeningComparative:cc:dd:3",)"
    R"("events":[{"action":"group","group":{"clientRowIds":[],"id":"manual:1",)"
    R"("note":"Closed account","origin":"manual","priorRowIds":["aa:TB:3"]},"revision":1},)"
    R"({"action":"unmap","group":{"clientRowIds":[],"id":"manual:1",)"
    R"("note":"Closed account","origin":"manual","priorRowIds":["aa:TB:3"]},"revision":2}],)"
    R"("groups":[{"clientRowIds":["cc:TB:2"],"id":"exact:1000",)"
    R"("note":"Exact unique account code","origin":"exact","priorRowIds":["aa:TB:2"]}],)"
    R"("priorBinding":"priorAuditedClosing:aa:bb:1","revision":2})";

// ---- Movement -------------------------------------------------------------------

inline const std::string kMovementReply =
    R"({"methodVersion":"opening-balance-movements-v1","revision":2,"binding":"[\"b\"]",)"
    R"("decisions":[{"candidateId":"g1|g2","groupIds":["g1","g2"],"status":"unconfirmed",)"
    R"("treatment":"auditAdjustment","note":"Reopened","revision":2}],)"
    R"("events":[{"revision":1,"action":"confirm","decision":{"candidateId":"g1|g2",)"
    R"("groupIds":["g1","g2"],"status":"confirmed","treatment":"auditAdjustment",)"
    R"("note":"Same loan","revision":1}},)"
    R"({"revision":2,"action":"unconfirm","decision":{"candidateId":"g1|g2",)"
    R"("groupIds":["g1","g2"],"status":"unconfirmed","treatment":"auditAdjustment",)"
    R"("note":"Reopened","revision":2}}]})";

// The binding is a text that itself holds JSON. The raw string keeps its backslashes, so the
// parsed value is ["b"] as plain text, not an array. The current decision equals the one in the
// event of revision 2, and the revision inside an event's decision matches the event's own.
// Treatment sorts last here, although the record declares it before note.
inline const std::string kMovementFile =
    R"({"binding":"[\"b\"]",)"
    R"("decisions":[{"candidateId":"g1|g2","groupIds":["g1","g2"],"note":"Reopened",)"
    R"("revision":2,"status":"unconfirmed","treatment":"auditAdjustment"}],)"
    R"("events":[{"action":"confirm","decision":{"candidateId":"g1|g2","groupIds":["g1","g2"],)"
    R"("note":"Same loan","revision":1,"status":"confirmed","treatment":"auditAdjustment"},)"
    R"("revision":1},)"
    R"({"action":"unconfirm","decision":{"candidateId":"g1|g2","groupIds":["g1","g2"],)"
    R"("note":"Reopened","revision":2,"status":"unconfirmed","treatment":"auditAdjustment"},)"
    R"("revision":2}],)"
    R"("methodVersion":"opening-balance-movements-v1","revision":2})";

// ---- Explanation ----------------------------------------------------------------

inline const std::string kDraftReply =
    R"({"id":"allocation:1","kind":"priorYearAdjustment","origin":"auditorSelected",)"
    R"("status":"draft","members":[{"key":"exact:1000","auditedRowIds":["aa:TB:2"],)"
    R"("clientRowIds":["cc:TB:2"],"difference":"100","incomeStatement":false}],)"
    R"("note":"","reference":"","revision":1,)"
    R"("draftAmounts":{"exact:1000":"60","exact:4000":"-"},"needsEvidence":true})";

// Of the difference of 100 on exact:1000, 60 is allocated, which offsets the -60 on exact:4000.
// The second member has no allocated member at all, and the decision has evidence but neither
// draftAmounts nor needsEvidence. These are left out, not written as null, unlike a missing
// treatment or confirmationKey in the movement and procedure records.
inline const std::string kConfirmedReply =
    R"({"id":"allocation:1","kind":"priorYearAdjustment","origin":"auditorSelected",)"
    R"("status":"confirmed","members":[{"key":"exact:1000","auditedRowIds":["aa:TB:2"],)"
    R"("clientRowIds":["cc:TB:2"],"difference":"100","allocated":"60","incomeStatement":false},)"
    R"({"key":"exact:4000","auditedRowIds":["aa:TB:9"],"clientRowIds":[],"difference":"-60",)"
    R"("incomeStatement":true}],"note":"Unrecorded accrual","reference":"AJE 4","revision":2,)"
    R"("evidence":{"reference":"WP 12","reviewedBy":"AB","reviewedOn":"2024-03-01"}})";

// The confirmed decision is joined in twice, as the current decision and inside the event of
// revision 2, so the two cannot drift apart. The draft appears only in the event of revision 1.
// The commas and brackets between the pieces belong to the literals, since a piece is one complete
// object.
inline const std::string kExplanationReply =
    R"({"methodVersion":"opening-balance-explanations-v2","revision":2,)"
    R"("priorBinding":"priorAuditedClosing:aa:bb:1",)"
    R"("clientBinding":"clientOpeningComparative:cc:dd:3","decisions":[)" +
    kConfirmedReply + R"(],"events":[{"revision":1,"action":"draft","decision":)" + kDraftReply +
    R"(},{"revision":2,"action":"confirm","decision":)" + kConfirmedReply + "}]}";

// The draft amount "-" is not a number, and exact:4000 has an amount here without being among the
// members. A reader of drafts therefore has to take draft amounts as plain text and must not
// demand that their keys match the members. Both note and reference are empty texts, which are
// still written.
inline const std::string kDraftFile =
    R"({"draftAmounts":{"exact:1000":"60","exact:4000":"-"},"id":"allocation:1",)"
    R"("kind":"priorYearAdjustment","members":[{"auditedRowIds":["aa:TB:2"],)"
    R"("clientRowIds":["cc:TB:2"],"difference":"100","incomeStatement":false,"key":"exact:1000"}],)"
    R"("needsEvidence":true,"note":"","origin":"auditorSelected","reference":"","revision":1,)"
    R"("status":"draft"})";

// Evidence moves from last place to first, and allocated moves to the front of its member. In the
// second member, which has no allocated, auditedRowIds comes first instead, so an omitted member
// leaves no gap or placeholder.
inline const std::string kConfirmedFile =
    R"({"evidence":{"reference":"WP 12","reviewedBy":"AB","reviewedOn":"2024-03-01"},)"
    R"("id":"allocation:1","kind":"priorYearAdjustment","members":[{"allocated":"60",)"
    R"("auditedRowIds":["aa:TB:2"],"clientRowIds":["cc:TB:2"],"difference":"100",)"
    R"("incomeStatement":false,"key":"exact:1000"},{"auditedRowIds":["aa:TB:9"],)"
    R"("clientRowIds":[],"difference":"-60","incomeStatement":true,"key":"exact:4000"}],)"
    R"("note":"Unrecorded accrual","origin":"auditorSelected","reference":"AJE 4","revision":2,)"
    R"("status":"confirmed"})";

// In this order an event's revision follows its decision, so the joints differ from those of the
// reply text: each decision piece is followed by a literal that opens with the revision and closes
// the event.
inline const std::string kExplanationFile =
    R"({"clientBinding":"clientOpeningComparative:cc:dd:3","decisions":[)" + kConfirmedFile +
    R"(],"events":[{"action":"draft","decision":)" + kDraftFile +
    R"(,"revision":1},{"action":"confirm","decision":)" + kConfirmedFile +
    R"(,"revision":2}],"methodVersion":"opening-balance-explanations-v2",)"
    R"("priorBinding":"priorAuditedClosing:aa:bb:1","revision":2})";

// ---- Procedure ------------------------------------------------------------------

inline std::string response_reply(const std::string& id) {
  // The id is put in without JSON escaping, so it must hold no quote, backslash or control
  // character; the calls here pass M02 and X01. The null confirmationKey has to be spelled out
  // because the response record writes a missing key as null, and a text without it would read the
  // same but not match the written one.
  return R"({"id":")" + id +
         R"(","applicability":"undetermined","applicabilityReason":"","status":"notStarted",)"
         R"("evidenceRefs":[],"note":"","preparer":"","preparedOn":"","reviewer":"",)"
         R"("reviewedOn":"","reviewExtent":"","confirmationKey":null})";
}

// Must give the same values as response_reply for the same id. The id falls in the middle here,
// after evidenceRefs, so the text is joined from two literals around it. The id needs the same
// care, as it is not escaped.
inline std::string response_file(const std::string& id) {
  // Byte order is not dictionary order: capitals sort before small letters, so reviewExtent comes
  // before reviewedOn because E (0x45) is less than e (0x65). Likewise preparedOn precedes
  // preparer, as d is less than r, and applicability precedes applicabilityReason, being its
  // prefix.
  return R"({"applicability":"undetermined","applicabilityReason":"","confirmationKey":null,)"
         R"("evidenceRefs":[],"id":")" +
         id +
         R"(","note":"","preparedOn":"","preparer":"","reviewExtent":"","reviewedOn":"",)"
         R"("reviewer":"","status":"notStarted"})";
}

// The second evidence reference is an empty text, so a reader or writer that drops empty entries
// would change the record. The confirmationKey is present here, in contrast to the null of
// response_reply, and is again JSON held as text: it parses to ["M01"] with its inner quotes
// escaped.
inline const std::string kPerformedReply =
    R"({"id":"M01","applicability":"applicable","applicabilityReason":"","status":"performed",)"
    R"("evidenceRefs":["WP 1",""],"note":"Agreed","preparer":"AB","preparedOn":"2024-03-01",)"
    R"("reviewer":"CD","reviewedOn":"2024-03-02","reviewExtent":"Full",)"
    R"("confirmationKey":"[\"M01\"]"})";

// The list of evidence references keeps its order, "WP 1" before the empty text: only object
// members are sorted, never array entries.
inline const std::string kPerformedFile =
    R"({"applicability":"applicable","applicabilityReason":"","confirmationKey":"[\"M01\"]",)"
    R"("evidenceRefs":["WP 1",""],"id":"M01","note":"Agreed","preparedOn":"2024-03-01",)"
    R"("preparer":"AB","reviewExtent":"Full","reviewedOn":"2024-03-02","reviewer":"CD",)"
    R"("status":"performed"})";

// A conclusion nobody has filled in: the texts are empty, evidenceSufficient is a real JSON false
// and not a text, and only confirmationKey may be null, as the record refuses null for its other
// members.
inline const std::string kConclusionReply =
    R"({"status":"draft","text":"","evidenceSufficient":false,"actor":"","date":"",)"
    R"("confirmationKey":null})";

// Status and text come last here although they are declared first, so this text shows at once
// whether a writer sorted the members.
inline const std::string kConclusionFile =
    R"({"actor":"","confirmationKey":null,"date":"","evidenceSufficient":false,"status":"draft",)"
    R"("text":""})";

// The key of a response in the map repeats the id inside it, and both must be changed together.
// M01 stands before M02 because the responses are held in a std::map, which runs through its keys
// in order; with the two swapped the text would still read but would not be written back the same.
// X01 is an additional procedure, so it sits in the list and not in the map.
inline const std::string kProcedureReply =
    R"({"methodVersion":"opening-balance-method-proposed-v1",)"
    R"("approvalState":"pending-ostrel-methodology-approval","revision":3,)"
    R"("responses":{"M01":)" + kPerformedReply + R"(,"M02":)" + response_reply("M02") +
    R"(},"additional":[{"action":"Inspect the bank letter","response":)" + response_reply("X01") +
    R"(}],"conclusion":)" + kConclusionReply + "}";

// The additional list moves to the front and the responses to nearly the end. Only file pieces may
// be joined in here, because a reply piece would leave an unsorted object inside a sorted one.
inline const std::string kProcedureFile =
    R"({"additional":[{"action":"Inspect the bank letter","response":)" + response_file("X01") +
    R"(}],"approvalState":"pending-ostrel-methodology-approval","conclusion":)" +
    kConclusionFile +
    R"(,"methodVersion":"opening-balance-method-proposed-v1","responses":{"M01":)" +
    kPerformedFile + R"(,"M02":)" + response_file("M02") + R"(},"revision":3})";

// ---- Closing --------------------------------------------------------------------

// The prior review with every map and list filled, the client review with
// none of them.
inline const std::string kPriorReviewReply =
    R"({"profitPortions":{"aa:TB:7":{"amount":"-40.00","evidence":"Ledger"}},)"
    R"("profitOwnership":[{"summaryRowId":"aa:TB:8","detailRowIds":["aa:TB:7"],)"
    R"("evidence":"Subtotal"}],)"
    R"("accountClasses":{"aa:TB:2":"balanceSheet","aa:TB:7":"incomeStatement"},)"
    R"("sourceBinding":"priorAuditedClosing:aa:bb:1","period":"2024-02-29",)"
    R"("scope":"completeLedger","representation":"detail","basis":"partlyClosed",)"
    R"("retainedRowIds":["aa:TB:5"],"profitRowIds":["aa:TB:7"],"equityRowIds":["aa:TB:6"],)"
    R"("equityEvidence":{"aa:TB:6":"Dividend minute"},"coverageConfirmed":true,)"
    R"("evidence":"TB","actor":"AB","reviewedOn":"2024-03-01","confirmed":true,)"
    R"("reportOnly":null})";

// Emptiness takes two shapes here. The members profitPortions, profitOwnership and accountClasses
// are absent, while the row id lists and equityEvidence are written as [] and {}. The reportOnly
// object is filled here and null in the prior review, so the pair covers both cases.
inline const std::string kClientReviewReply =
    R"({"sourceBinding":"clientOpeningComparative:cc:dd:3","period":"2024-02-29",)"
    R"("scope":"unknown","representation":"reportOnly","basis":"uncertain",)"
    R"("retainedRowIds":[],"profitRowIds":[],"equityRowIds":[],"equityEvidence":{},)"
    R"("coverageConfirmed":false,"evidence":"","actor":"","reviewedOn":"","confirmed":false,)"
    R"("reportOnly":{"amount":"12.50","period":"2024-02-29","reference":"Mgmt accounts",)"
    R"("rationale":"Not in ledger","assuranceStatus":"none","approved":false}})";

// The magnitude carries no sign; the side is given apart, in polarity. Amounts are JSON texts and
// not numbers, so the two decimals of "1000.00" survive reading and writing, where a number could
// come back as 1000.
inline const std::string kAfsReply =
    R"({"magnitude":"1000.00","polarity":"credit","units":"whole","precision":"cents",)"
    R"("currency":"ZAR","period":"2024-02-29","version":"Signed","reference":"AFS p4",)"
    R"("versionConfirmed":true})";

// The two reviews share one shape but stand under different keys, so swapping the pieces would
// still give valid JSON with the wrong source bindings. The manualProfit amount "-5" is signed and
// has no decimals, unlike "-40.00" in the prior review: amounts keep the spelling they came with.
inline const std::string kClosingReply =
    R"({"methodVersion":"opening-balance-closing-basis-v1","revision":3,"priorReview":)" +
    kPriorReviewReply + R"(,"clientReview":)" + kClientReviewReply + R"(,"afs":)" + kAfsReply +
    R"(,"manualProfit":{"amount":"-5","period":"2024-02-29","reference":"Board pack"},)"
    R"("note":"Bridged","confirmationKey":"[\"opening-balance-closing-basis-v1\"]",)"
    R"("confirmedBy":"CD","confirmedOn":"2024-03-05"})";

// Here profitOwnership comes before profitPortions, the reverse of the reply text, since O sorts
// before P. Further on, reportOnly precedes representation because their fourth letters are o and
// r.
inline const std::string kPriorReviewFile =
    R"({"accountClasses":{"aa:TB:2":"balanceSheet","aa:TB:7":"incomeStatement"},"actor":"AB",)"
    R"("basis":"partlyClosed","confirmed":true,"coverageConfirmed":true,)"
    R"("equityEvidence":{"aa:TB:6":"Dividend minute"},"equityRowIds":["aa:TB:6"],)"
    R"("evidence":"TB","period":"2024-02-29",)"
    R"("profitOwnership":[{"detailRowIds":["aa:TB:7"],"evidence":"Subtotal",)"
    R"("summaryRowId":"aa:TB:8"}],)"
    R"("profitPortions":{"aa:TB:7":{"amount":"-40.00","evidence":"Ledger"}},)"
    R"("profitRowIds":["aa:TB:7"],"reportOnly":null,"representation":"detail",)"
    R"("retainedRowIds":["aa:TB:5"],"reviewedOn":"2024-03-01","scope":"completeLedger",)"
    R"("sourceBinding":"priorAuditedClosing:aa:bb:1"})";

inline const std::string kClientReviewFile =
    R"({"actor":"","basis":"uncertain","confirmed":false,"coverageConfirmed":false,)"
    R"("equityEvidence":{},"equityRowIds":[],"evidence":"","period":"2024-02-29",)"
    R"("profitRowIds":[],"reportOnly":{"amount":"12.50","approved":false,)"
    R"("assuranceStatus":"none","period":"2024-02-29","rationale":"Not in ledger",)"
    R"("reference":"Mgmt accounts"},"representation":"reportOnly","retainedRowIds":[],)"
    R"("reviewedOn":"","scope":"unknown","sourceBinding":"clientOpeningComparative:cc:dd:3"})";

// A name that is the start of another sorts first, so version comes before versionConfirmed.
inline const std::string kAfsFile =
    R"({"currency":"ZAR","magnitude":"1000.00","period":"2024-02-29","polarity":"credit",)"
    R"("precision":"cents","reference":"AFS p4","units":"whole","version":"Signed",)"
    R"("versionConfirmed":true})";

// The confirmationKey precedes confirmedBy because the names first differ at a and e. The client
// review now comes before the prior one, the other way round from the reply text.
inline const std::string kClosingFile =
    R"({"afs":)" + kAfsFile + R"(,"clientReview":)" + kClientReviewFile +
    R"(,"confirmationKey":"[\"opening-balance-closing-basis-v1\"]","confirmedBy":"CD",)"
    R"("confirmedOn":"2024-03-05",)"
    R"("manualProfit":{"amount":"-5","period":"2024-02-29","reference":"Board pack"},)"
    R"("methodVersion":"opening-balance-closing-basis-v1","note":"Bridged","priorReview":)" +
    kPriorReviewFile + R"(,"revision":3})";

// ---- Journal reviews ------------------------------------------------------------

inline const std::string kJournalReviewsReply =
    R"({"allocation:1":{"precisionVersion":1,"priorBinding":"priorAuditedClosing:aa:bb:1",)"
    R"("explanationKey":"{\"id\":\"allocation:1\"}",)"
    R"("retainedDestination":{"sourceBinding":"clientOpeningComparative:cc:dd:3",)"
    R"("rowId":"cc:TB:5","evidence":"RE account","reviewedBy":"AB","reviewedOn":""},)"
    R"("destinations":{"exact:1000":{"sourceBinding":"clientOpeningComparative:cc:dd:3",)"
    R"("rowId":"cc:TB:2","evidence":"Same code","reviewedBy":"AB","reviewedOn":"2024-03-01"}},)"
    R"("adjustment":{"split":{"id":"AJE 4","partId":"1","evidence":"Shared journal",)"
    R"("supportedTotals":{"exact:1000":"100","exact:4000":"-100"}},)"
    R"("priorJournalId":"AJE 4","evidence":"Signed AJE list","reviewedBy":"CD",)"
    R"("reviewedOn":"2024-03-02","portions":{)"
    R"("exact:1000":{"supported":"+60","processed":[{"id":"JNL 9","amount":"10",)"
    R"("evidence":"Client journal"}],"remaining":"50"},)"
    R"("exact:4000":{"supported":"-60","processed":[],"remaining":"-60"}}},)"
    R"("currency":"ZAR","units":"thousands","basisEvidence":"TB heading"}})";

// On exact:1000, 60 is supported and 10 already processed, which leaves 50; on exact:4000 nothing
// is processed, so -60 remains in full. The split totals of 100 and -100 belong to the whole
// shared journal, of which this part takes 60 each way. The plus sign in "+60" has to survive, so
// the amount cannot be reduced to a number and printed again. The outer key is an explanation
// decision's id and the portion keys are member keys: these are data, yet they are sorted like
// member names.
inline const std::string kJournalReviewsFile =
    R"({"allocation:1":{"adjustment":{"evidence":"Signed AJE list","portions":{)"
    R"("exact:1000":{"processed":[{"amount":"10","evidence":"Client journal","id":"JNL 9"}],)"
    R"("remaining":"50","supported":"+60"},)"
    R"("exact:4000":{"processed":[],"remaining":"-60","supported":"-60"}},)"
    R"("priorJournalId":"AJE 4","reviewedBy":"CD","reviewedOn":"2024-03-02",)"
    R"("split":{"evidence":"Shared journal","id":"AJE 4","partId":"1",)"
    R"("supportedTotals":{"exact:1000":"100","exact:4000":"-100"}}},)"
    R"("basisEvidence":"TB heading","currency":"ZAR",)"
    R"("destinations":{"exact:1000":{"evidence":"Same code","reviewedBy":"AB",)"
    R"("reviewedOn":"2024-03-01","rowId":"cc:TB:2",)"
    R"("sourceBinding":"clientOpeningComparative:cc:dd:3"}},)"
    R"("explanationKey":"{\"id\":\"allocation:1\"}","precisionVersion":1,)"
    R"("priorBinding":"priorAuditedClosing:aa:bb:1",)"
    R"("retainedDestination":{"evidence":"RE account","reviewedBy":"AB","reviewedOn":"",)"
    R"("rowId":"cc:TB:5","sourceBinding":"clientOpeningComparative:cc:dd:3"},)"
    R"("units":"thousands"}})";

}  // namespace ledvik::engagement_setup::opening_balance::fixtures
