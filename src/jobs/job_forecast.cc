#include "jobs/job_forecast.h"

#include <algorithm>

#include "platform/path_rules.h"
#include "jobs/link_compare.h"
#include "jobs/shortcut_writer.h"

namespace lw {

bool SectionForecast::Fails() const {
  if (plan.action == SectionAction::kNotRead || plan.action == SectionAction::kRefuse) return true;
  return std::any_of(findings.begin(), findings.end(), [](const CheckFinding& f) { return f.error; });
}

SectionForecast ForeseeSection(const JobSettings& settings, int32_t n, TokenEngine* tokens,
                               SectionCheckContext& context, ForeseenFileSystem& files) {
  SectionForecast forecast;
  SectionPlan& plan = forecast.plan;
  plan = PrepareSection(settings, n, settings.LogPath, tokens);
  DecideSection(plan, files);
  const ShortcutSpec& spec = plan.spec;
  if (plan.action == SectionAction::kWrite && spec.MakeFolder) {
    // As EnsureShortcutFolder makes it; a folder that cannot be made is
    // then missing, and CheckSection says why.
    const std::string folder = FolderPart(spec.LinkFile);
    if (!folder.empty()) {
      try {
        MakeFolderPathOn(files, folder);
      } catch (...) {
      }
    }
  }
  forecast.findings = CheckSection(settings, plan, tokens, context, files);
  if (forecast.Fails()) return forecast;
  if (plan.action == SectionAction::kWrite) {
    files.WriteWholeFile(spec.LinkFile, StoredBytes(spec.link, LinkKindOf(spec.LinkFile)));
  } else if (plan.action == SectionAction::kDelete) {
    files.RemoveFile(spec.LinkFile);
  }
  return forecast;
}

}  // namespace lw
