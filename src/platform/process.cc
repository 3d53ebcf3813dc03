#include "platform/process.h"

namespace lw {
namespace {

std::string AfterLastOf(const std::string& path, const char* separators) {
  const size_t k = path.find_last_of(separators);
  return k == std::string::npos ? path : path.substr(k + 1);
}

}  // namespace

std::string InvokedName(int argc, char** argv) {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return std::string();
  return AfterLastOf(argv[0], "/");
}

ProgramNames WindowsProgramNames(const std::string& program_path) {
  return {"LWBUILD", "LWBUILD.EXE", AfterLastOf(program_path, "\\:")};
}

ProgramNames PosixProgramNames(const std::string& invoked, const std::string& program_path) {
  std::string name = invoked;
  if (name.empty()) name = AfterLastOf(program_path, "/");
  if (name.empty()) name = "lwbuild";
  return {name, name, name};
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  auto blank = [](unsigned char c) { return c >= 1 && c <= 32; };
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    // Blanks and empty quote pairs before a word.
    for (;;) {
      while (i < n && blank(static_cast<unsigned char>(line[i]))) ++i;
      if (i + 1 < n && line[i] == '"' && line[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    std::string word;
    while (i < n && line[i] != '\0' && !blank(static_cast<unsigned char>(line[i]))) {
      if (line[i] == '"') {
        ++i;
        while (i < n && line[i] != '\0' && line[i] != '"') word += line[i++];
        if (i < n && line[i] == '"') ++i;
      } else {
        word += line[i++];
      }
    }
    if (word.empty()) break;
    words.push_back(word);
  }
  return words;
}

}  // namespace lw
