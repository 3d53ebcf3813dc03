#include "platform/posix/folder_trust.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace lw {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t k = path.find_last_of('/');
  if (k == std::string::npos) return ".";
  if (k == 0) return "/";
  return path.substr(0, k);
}

// The walk of one spelling of the path: every folder from the entry's own
// up to the root.
std::string WalkUp(const std::string& full_path, uid_t self) {
  auto trusted = [self](uid_t uid) { return uid == 0 || uid == self; };
  std::string child = full_path;
  while (child.size() > 1 && child.back() == '/') child.pop_back();
  while (child != "/" && child != ".") {
    const std::string folder = FolderOf(child);
    struct stat st;
    // A folder not there yet is made by whoever can write its parent, which
    // the next round judges.
    if (lstat(folder.c_str(), &st) != 0) {
      child = folder;
      continue;
    }
    // A folder that is a symbolic link: its own entry is judged in its
    // parent, on the next round, and where it leads by the resolved walk.
    if (!S_ISLNK(st.st_mode)) {
      const std::string say = "the folder " + folder + " ";
      if (!trusted(st.st_uid)) return say + "belongs to user " + std::to_string(st.st_uid);
      const bool others_write = (st.st_mode & S_IWOTH) != 0;
      const bool group_writes = (st.st_mode & S_IWGRP) != 0 && st.st_gid != 0;
      if (others_write || group_writes) {
        // In a sticky folder only an entry's owner (or the folder's) may
        // remove or rename it: safe for an entry of root's or the run's own.
        struct stat entry;
        const bool entry_trusted = lstat(child.c_str(), &entry) == 0 && trusted(entry.st_uid);
        if (!(st.st_mode & S_ISVTX) || !entry_trusted) {
          return say + (others_write ? "can be written by every user"
                                     : "can be written by group " + std::to_string(st.st_gid));
        }
      }
    }
    child = folder;
  }
  return std::string();
}

}  // namespace

std::string PosixFolderOpenToOthers(const std::string& full_path, uid_t self) {
  // Whoever may change an entry on the way may put another file in the
  // path's place: the path as written is walked, and so is the one its
  // folder resolves to, where links among the folders lead.
  std::string why = WalkUp(full_path, self);
  if (!why.empty()) return why;
  const std::string folder = FolderOf(full_path);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string resolved = real;
  free(real);
  if (resolved == folder) return std::string();
  const size_t slash = full_path.find_last_of('/');
  resolved += (resolved == "/" ? "" : "/") + full_path.substr(slash + 1);
  return WalkUp(resolved, self);
}

}  // namespace lw
