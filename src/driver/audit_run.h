#ifndef LW_DRIVER_AUDIT_RUN_H_
#define LW_DRIVER_AUDIT_RUN_H_

// The audit mode, `lwbuild /A FOLDER`: every link under a folder read and
// judged (jobs/link_audit.h), nothing changed; its lines, and each link
// told to the call's teller (with --json, the report's "links").

#include "driver/mode_call.h"

namespace lw {

// One line per finding, "Finding [NAME]: PATH: text", in path order, then
// "Audit: N links, M with findings, K findings". Returns kExitDone when
// nothing is found, kExitAuditFindings otherwise.
int RunAudit(const ModeCall& call);

}  // namespace lw

#endif  // LW_DRIVER_AUDIT_RUN_H_
