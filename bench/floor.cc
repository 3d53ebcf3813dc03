// floor: the least a bulk job can cost on this machine. Writes the files of a
// manifest (one "SIZE<TAB>PATH" line each) with open, write, close, after
// making each distinct folder once. The benchmark suite gives it exactly the
// paths and sizes that a run of lwbuild produced, so the two are compared on
// the same files in the same folders.
//
//   floor MANIFEST

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor MANIFEST\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<char> zeros;
  std::unordered_set<std::string> made;
  std::string line;
  int failed = 0;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    size_t size = std::stoul(line.substr(0, tab));
    std::string path = line.substr(tab + 1);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) MakeFolders(path.substr(0, slash), made);
    if (zeros.size() < size) zeros.resize(size, 'L');
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, zeros.data(), size) != static_cast<ssize_t>(size)) ++failed;
    if (fd >= 0) close(fd);
  }
  if (failed != 0) std::fprintf(stderr, "floor: %d files not written\n", failed);
  return failed == 0 ? 0 : 1;
}
