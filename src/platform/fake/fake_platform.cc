#include "platform/fake/fake_platform.h"

#include "platform/path_rules.h"
#include "platform/percent_expansion.h"

#include <algorithm>
#include <cctype>

namespace lw {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void FakeProfile::Set(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) {
  values_[file + "|" + Upper(section) + "|" + Upper(key)] = value;
}

std::string FakeProfile::ReadString(const std::string& file, const std::string& section,
                                    const std::string& key) {
  ++lookups;
  auto it = values_.find(file + "|" + Upper(section) + "|" + Upper(key));
  return it == values_.end() ? std::string() : it->second.substr(0, kMaxValue);
}

std::string FakeFileSystem::Key(const std::string& path) {
  std::string k = path;
  std::replace(k.begin(), k.end(), '/', '\\');
  while (k.size() > 1 && k.back() == '\\') k.pop_back();
  return Upper(k);
}

void FakeFileSystem::AddFolder(const std::string& path) { folders_.insert(Key(path)); }
void FakeFileSystem::AddFile(const std::string& path, const std::string& bytes) {
  files_[Key(path)] = bytes;
}
std::string FakeFileSystem::Content(const std::string& path) const {
  auto it = files_.find(Key(path));
  return it == files_.end() ? std::string() : it->second;
}
bool FakeFileSystem::Has(const std::string& path) const {
  return files_.count(Key(path)) || folders_.count(Key(path));
}

std::string FakeFileSystem::SystemPathForm(const std::string& path) {
  return posix_path_form ? PosixPathForm(path) : path;
}

bool FakeFileSystem::EntryExists(const std::string& pattern) {
  if (pattern.empty() || pattern.back() == '\\' || pattern.back() == '/') return false;
  return Has(pattern);
}
bool FakeFileSystem::FolderExists(const std::string& path) { return folders_.count(Key(path)) > 0; }
bool FakeFileSystem::FileExists(const std::string& path) { return files_.count(Key(path)) > 0; }

bool FakeFileSystem::MakeFolder(const std::string& path) {
  std::string key = Key(path);
  if (read_only.count(key) || folders_.count(key) || files_.count(key)) return false;
  size_t k = key.find_last_of("\\:");
  if (k != std::string::npos && k > 0) {
    std::string parent = key.substr(0, k);
    if (!(parent.size() == 2 && parent[1] == ':') && !folders_.count(parent)) return false;
  }
  folders_.insert(key);
  made_folders.push_back(path);
  return true;
}

FileSystem::AppendResult FakeFileSystem::AppendToFile(const std::string& path,
                                                      const std::string& bytes) {
  ++append_calls;
  if (busy_appends > 0) {
    --busy_appends;
    return AppendResult::kBusy;
  }
  std::string key = Key(path);
  if (read_only.count(key) || folders_.count(key)) return AppendResult::kFailed;
  files_[key] += bytes;
  return AppendResult::kOk;
}

std::string FakeFileSystem::WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::string key = Key(path);
  if (read_only.count(key) || folders_.count(key)) return "Access is denied";
  files_[key] = bytes;
  return std::string();
}

std::string FakeFileSystem::FullPath(const std::string& path) {
  if (path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return path;
  return current_folder + "\\" + path;
}

bool FakeConsole::WriteLine(const std::string& text) {
  if (fail_after >= 0 && static_cast<int>(lines.size()) >= fail_after) return false;
  lines.push_back(text);
  return true;
}

int32_t FakeLinkSaver::Save(const LinkProperties& props, const std::string& link_path) {
  saved.push_back({props, link_path});
  return result;
}

std::optional<std::string> FakeEnvironment::ExpandVariables(const std::string& text) {
  if (fail_expansion) return std::nullopt;
  // The same rules as the real environments, over the fake block.
  return ExpandPercentNames(text, [this](std::string_view name) { return LookUpVariable(block, name); });
}

std::array<uint8_t, 256> FakeEnvironment::UpperCaseMap() {
  std::array<uint8_t, 256> map{};
  for (int b = 0; b < 256; ++b) {
    map[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
  }
  return map;
}

FakePlatform::FakePlatform()
    : platform{&profile, &files, &console, &clock, &com, &links, &environment, &facts},
      scope_(platform) {}

}  // namespace lw
