#include "driver/audit_run.h"

#include <string>
#include <vector>

#include "driver/exit_codes.h"
#include "driver/teller.h"
#include "driver/screens.h"
#include "jobs/link_audit.h"
#include "jobs/run_context.h"

namespace lw {

int RunAudit(const ModeCall& call) {
  const std::vector<AuditedLink> links = AuditLinks(call.run, call.parameter);
  size_t with_findings = 0, findings = 0;
  // The run's text is UTF-8 here (the row's ModeText), as the audit's texts are.
  for (const AuditedLink& link : links) {
    if (!link.findings.empty()) ++with_findings;
    findings += link.findings.size();
    for (const AuditFinding& f : link.findings) {
      WriteConsoleLine(*call.run.console,
                       "Finding [" + std::string(f.name) + "]: " + link.path + ": " + f.text);
    }
  }
  WriteConsoleLine(*call.run.console, "Audit: " + std::to_string(links.size()) + " links, " +
                                          std::to_string(with_findings) + " with findings, " +
                                          std::to_string(findings) + " findings");
  for (const AuditedLink& link : links) call.report.Audited(link);
  return findings == 0 ? kExitDone : kExitAuditFindings;
}

}  // namespace lw
