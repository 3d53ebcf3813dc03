#include "platform/profile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lw {
namespace {

// Asks the profile key by key, when each question comes.
class PerKeySection : public ProfileSection {
 public:
  PerKeySection(Profile& profile, std::string file, std::string section)
      : profile_(profile), file_(std::move(file)), section_(std::move(section)) {}

  std::string ReadString(std::string_view key) override {
    return profile_.ReadString(file_, section_, std::string(key));
  }

  std::vector<std::string> KeyNames() override { return profile_.KeyNames(file_, section_); }

 private:
  Profile& profile_;
  const std::string file_;
  const std::string section_;
};

}  // namespace

std::unique_ptr<ProfileSection> Profile::ReadSection(const std::string& file,
                                                     const std::string& section) {
  return std::make_unique<PerKeySection>(*this, file, section);
}

}  // namespace lw
