// floor: the least a bulk job can cost on this machine. Writes the files of a
// manifest (one "SIZE<TAB>PATH" line each), after making each distinct folder
// once. The benchmark suite gives it exactly the paths and sizes that a run of
// lwbuild produced, so the two are compared on the same files in the same
// folders.
//
//   floor MANIFEST           plain: open, write, close
//   floor --safe MANIFEST    safe: each file written whole under a temporary
//                            name in its folder (exclusive create), then
//                            renamed over its path, as lwbuild writes a link

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// mkdir -p; the folders already made are remembered so each costs one call.
void MakeFolders(const std::string& folder, std::unordered_set<std::string>& made) {
  if (folder.empty() || made.count(folder) != 0) return;
  if (mkdir(folder.c_str(), 0777) != 0 && errno == ENOENT) {
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(folder.substr(0, slash), made);
    mkdir(folder.c_str(), 0777);
  }
  made.insert(folder);
}

bool WritePlain(const std::string& path, const char* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
  return close(fd) == 0 && ok;
}

bool WriteSafe(const std::string& folder, const std::string& path, const char* data, size_t size,
               const std::string& tag, unsigned& counter) {
  std::string temp = folder + "/.lw" + tag + "-" + std::to_string(counter++) + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool safe = argc == 3 && std::strcmp(argv[1], "--safe") == 0;
  if (argc != 2 && !safe) {
    std::fprintf(stderr, "usage: floor [--safe] MANIFEST\n");
    return 2;
  }
  std::ifstream in(argv[argc - 1]);
  std::vector<char> bytes;
  std::unordered_set<std::string> made;
  const std::string tag = std::to_string(getpid());
  unsigned counter = 0;
  std::string line;
  int failed = 0;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    size_t size = std::stoul(line.substr(0, tab));
    std::string path = line.substr(tab + 1);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (slash != std::string::npos) MakeFolders(folder, made);
    if (bytes.size() < size) bytes.resize(size, 'L');
    bool ok = safe ? WriteSafe(folder, path, bytes.data(), size, tag, counter)
                   : WritePlain(path, bytes.data(), size);
    if (!ok) ++failed;
  }
  if (failed != 0) std::fprintf(stderr, "floor: %d files not written\n", failed);
  return failed == 0 ? 0 : 1;
}
