// The special folders on Linux: the XDG counterparts of the shell folders
// of the user, and the temporary folder. Windows' own folders and the
// all-users folders have none.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/folder_facts.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  std::vector<char> buf(16384);
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir) {
    return pw.pw_dir;
  }
  return std::string();
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder.
std::string XdgBase(const char* variable, const char* fallback_under_home) {
  std::string v = Env(variable);
  if (!v.empty() && v[0] == '/') return StripTrailingSlashes(v);
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback_under_home;
}

// `sub` under `base`; empty when the base is unknown.
std::string Under(const std::string& base, const char* sub) {
  return base.empty() ? std::string() : base + "/" + sub;
}

// One folder of ~/.config/user-dirs.dirs (lines such as
// XDG_DESKTOP_DIR="$HOME/Desktop"); `fallback` when the file or the line is
// missing, as xdg-user-dir does.
std::string XdgUserDir(const std::string& name, const std::string& fallback) {
  std::string config = XdgBase("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return fallback;
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_" + name + "_DIR=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
    if (value.compare(0, 5, "$HOME") == 0) {
      value = HomeFolder() + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;  // only absolute paths and $HOME-relative ones are allowed
    }
    return StripTrailingSlashes(value);
  }
  return fallback;
}

class PosixFolderFacts : public FolderFacts {
 public:
  std::string ShellFolderPath(int csidl) override {
    switch (csidl) {
      case 2:  // CSIDL_PROGRAMS: the user's application menu entries
        return Under(XdgBase("XDG_DATA_HOME", ".local/share"), "applications");
      case 5:  // CSIDL_PERSONAL
        return XdgUserDir("DOCUMENTS", HomeFolder());
      case 7:  // CSIDL_STARTUP: started at login
        return Under(XdgBase("XDG_CONFIG_HOME", ".config"), "autostart");
      case 16: {  // CSIDL_DESKTOPDIRECTORY
        std::string home = HomeFolder();
        return XdgUserDir("DESKTOP", home.empty() ? std::string() : home + "/Desktop");
      }
      case 20:  // CSIDL_FONTS: the user's fonts
        return Under(XdgBase("XDG_DATA_HOME", ".local/share"), "fonts");
      // The all-users folders (CSIDL_COMMON_STARTMENU 22, _STARTUP 24,
      // _DESKTOPDIRECTORY 25, _FAVORITES 31) have no counterpart: the
      // system's XDG folders (/usr/share/applications, /etc/xdg/autostart)
      // are read by Linux desktops, and a job's all-users section would drop
      // Windows links among their entries. They stay empty until a job can
      // say where the Windows profiles' folders are.
      case 26:  // CSIDL_APPDATA: the user's configuration folder
        return XdgBase("XDG_CONFIG_HOME", ".config");
      case 32:  // CSIDL_INTERNET_CACHE: the user's cache folder
        return XdgBase("XDG_CACHE_HOME", ".cache");
      default:
        return std::string();
    }
  }

  std::string WindowsFolder() override { return std::string(); }
  std::string SystemFolder() override { return std::string(); }

  std::string TempFolder() override {
    std::string tmp = Env("TMPDIR");
    return tmp.empty() ? std::string("/tmp") : StripTrailingSlashes(tmp);
  }
};

}  // namespace

FolderFacts* NewSystemFolderFacts() { return new PosixFolderFacts; }

}  // namespace lw
