#pragma once
// Fixtures that the planner program's hand-off tests share with this
// library's own: projects worked through their lifecycle to a finalised run,
// selection workbooks written by libxlsxwriter from a run's evidence, and the
// sample packet that copies a project's finalised runs.
//
//   auto project = ledvik::sample_planning::project::lifecycle_fixture::finalised();
//   auto paper = ledvik::sample_planning::selection_workbook::testing::paper_for(expected);
//   std::vector<std::uint8_t> bytes = ledvik::sample_planning::selection_workbook::testing::write_paper(paper);

#include "project/lifecycle/lifecycle_fixture.hpp"
#include "selection_workbook/selection_workbook_fixture.hpp"
#include "shared_reading_verification/packet_fixture.hpp"
