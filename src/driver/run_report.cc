#include "driver/run_report.h"

namespace lw {

void ReportTeller::Job(const JobNotice& notice) {
  if (notice.finding) report_.findings.push_back(*notice.finding);
  if (notice.ends_run && !notice.line.empty()) {
    if (!report_.message.empty()) report_.message += "\n";
    report_.message += notice.line;
  }
}

void ReportTeller::Section(const SectionOutcome& outcome) { report_.sections.push_back(outcome); }

void ReportTeller::ProfileFinished(const ProfileCounts& counts) { report_.profiles.push_back(counts); }

void ReportTeller::Finished(const SectionCounts& counts) { report_.counts = counts; }

}  // namespace lw
