#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lnk/internet_shortcut.h"
#include "lnk/shell_link_read.h"
#include "platform/link_saver.h"
#include "platform/system_parts.h"
#include "platform/win32/com_ref.h"

namespace lw {
namespace {

constexpr int32_t Hr(uint32_t v) { return static_cast<int32_t>(v); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(b[at + k]);
  return v;
}

class Win32LinkSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
    dir_ = std::string(temp) + "lw-saver-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::string& name : Entries()) {
      std::string path = dir_ + "\\" + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileA(path.c_str())) RemoveDirectoryA(path.c_str());
    }
    RemoveDirectoryA(dir_.c_str());
    CoUninitialize();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir_ + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Wine announces itself through an export of its ntdll.
  static bool UnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  }
  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::unique_ptr<LinkSaver> saver_{NewSystemLinkSaver()};
  std::string dir_;
};

TEST_F(Win32LinkSaverTest, SavesEveryPropertyThroughTheShellsLinkObject) {
  LinkProperties props;
  props.target = "C:\\Tools\\tool.exe";
  props.arguments = "/a \"b c\"";
  props.working_directory = "C:\\Tools";
  props.description = "Tool";
  props.icon_path = "C:\\Tools\\tool.exe";
  props.icon_index = 2;
  props.hotkey = 0x0641;
  props.show_command = 3;
  std::string path = dir_ + "\\App.lnk";
  ASSERT_EQ(saver_->Save(props, path), 0);

  ComRef<IShellLinkA> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             link.Put()), S_OK);
  ComRef<IPersistFile> file;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, file.Put()), S_OK);
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  ASSERT_EQ(file->Load(wide, STGM_READ), S_OK);
  char buf[MAX_PATH] = {};
  int index = 0;
  WORD hotkey = 0;
  link->GetPath(buf, MAX_PATH, nullptr, 0);
  EXPECT_STREQ(buf, "C:\\Tools\\tool.exe");
  link->GetArguments(buf, MAX_PATH);
  EXPECT_STREQ(buf, "/a \"b c\"");
  link->GetWorkingDirectory(buf, MAX_PATH);
  EXPECT_STREQ(buf, "C:\\Tools");
  link->GetDescription(buf, MAX_PATH);
  EXPECT_STREQ(buf, "Tool");
  link->GetIconLocation(buf, MAX_PATH, &index);
  EXPECT_STREQ(buf, "C:\\Tools\\tool.exe");
  EXPECT_EQ(index, 2);
  link->GetHotkey(&hotkey);
  EXPECT_EQ(hotkey, 0x0641);
  // The show command from the file's header (ShowCommand, offset 0x3C):
  // Wine's GetShowCmd answers 1 after a load whatever the file holds.
  std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 0x40u);
  EXPECT_EQ(U32At(bytes, 0x3C), 3u);
}

// A shell object's target is the ID list the shell parses from its name,
// either spelling: one root item of its class and no path; the other
// properties are set as for a file. A malformed name writes nothing.
TEST_F(Win32LinkSaverTest, ShellObjectsGetTheShellsIdListAndNoPath) {
  LinkProperties props;
  props.target = "shell:::{645ff040-5081-101b-9f08-00aa002f954e}";
  props.arguments = "/x";
  props.description = "Bin";
  const std::string path = dir_ + "\\Bin.lnk";
  ASSERT_EQ(saver_->Save(props, path), 0);
  const std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 0x4Cu + 2 + 0x16);
  EXPECT_EQ(U32At(bytes, 0x14) & 0x3, 0x1u);  // the ID list, no LinkInfo
  EXPECT_EQ(bytes.substr(0x4C, 5), std::string("\x16\x00\x14\x00\x1F", 5));
  EXPECT_EQ(bytes.substr(0x4C + 6, 16),
            std::string("\x40\xF0\x5F\x64\x81\x50\x1B\x10\x9F\x08\x00\xAA\x00\x2F\x95\x4E", 16));
  const std::optional<LinkProperties> read = lnk::ReadShellLink(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->target, "::{645FF040-5081-101B-9F08-00AA002F954E}");
  EXPECT_EQ(read->arguments, "/x");
  EXPECT_EQ(read->description, "Bin");

  props.target = "::{not a class}";
  EXPECT_EQ(saver_->Save(props, dir_ + "\\Bad.lnk"), Hr(0x80070057));
  EXPECT_EQ(Entries(), std::vector<std::string>{"Bin.lnk"});
}

// The link object cannot be made on a thread without COM: its code comes
// back unchanged and nothing is written.
TEST_F(Win32LinkSaverTest, WithoutComOnTheThreadTheCreationCodeIsReturned) {
  LinkProperties props;
  props.target = "C:\\Tools\\tool.exe";
  std::string path = dir_ + "\\App.lnk";
  int32_t hr = 0;
  std::thread([&] { hr = saver_->Save(props, path); }).join();
  EXPECT_EQ(hr, Hr(0x800401F0));  // CO_E_NOTINITIALIZED
  EXPECT_FALSE(Exists(path));
}

TEST_F(Win32LinkSaverTest, FailuresReturnTheShellsCodes) {
  LinkProperties props;
  props.target = "C:\\Tools\\tool.exe";
  EXPECT_EQ(saver_->Save(props, dir_ + "\\missing\\App.lnk"), Hr(0x80070003));
  // 260 units do not fit the conversion buffer: nothing is written.
  std::string name(259 - dir_.size() - 1 - 4 + 1, 'n');
  std::string over = dir_ + "\\" + name + ".lnk";
  ASSERT_EQ(over.size(), 260u);
  EXPECT_EQ(saver_->Save(props, over), Hr(0x800700CE));
  EXPECT_FALSE(Exists(over));
  EXPECT_FALSE(Exists(over.substr(0, 259)));
}

// A link replaces the entry at its name, whole, and nothing else: another
// name of a hard link keeps its old bytes, a read-only file and a folder are
// refused, and no temporary file is left. The bytes are the ones the link
// object's own file save wrote (its stream save, into memory).
TEST_F(Win32LinkSaverTest, ReplacesTheEntryWholeAndLeavesNoTemporaryFile) {
  LinkProperties props;
  props.target = "C:\\Tools\\tool.exe";
  props.description = "Tool";
  const std::string one = dir_ + "\\one.lnk";
  const std::string two = dir_ + "\\two.lnk";
  std::ofstream(one, std::ios::binary) << "old bytes";
  ASSERT_TRUE(CreateHardLinkA(two.c_str(), one.c_str(), nullptr));
  ASSERT_EQ(saver_->Save(props, two), 0);
  EXPECT_EQ(ReadFile(one), "old bytes");
  const std::string saved = ReadFile(two);
  ASSERT_GE(saved.size(), 0x4Cu);
  EXPECT_EQ(U32At(saved, 0), 0x4Cu);

  // The object's file save gives the same bytes but for the IDList's
  // time stamps, which the shell takes from the target when it is there
  // (here it is not).
  ComRef<IShellLinkA> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.Put()), S_OK);
  link->SetPath(props.target.c_str());
  link->SetDescription(props.description.c_str());
  link->SetArguments("");
  link->SetWorkingDirectory("");
  link->SetIconLocation("", 0);
  link->SetShowCmd(props.show_command);
  link->SetHotkey(props.hotkey);
  ComRef<IPersistFile> file;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, file.Put()), S_OK);
  const std::string direct = dir_ + "\\direct.lnk";
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, direct.c_str(), -1, wide, MAX_PATH);
  ASSERT_EQ(file->Save(wide, TRUE), S_OK);
  EXPECT_EQ(ReadFile(direct), saved);

  const std::string ro = dir_ + "\\ro.lnk";
  std::ofstream(ro, std::ios::binary) << "read-only";
  ASSERT_TRUE(SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(saver_->Save(props, ro), Hr(0x80070005));
  EXPECT_EQ(ReadFile(ro), "read-only");
  ASSERT_TRUE(CreateDirectoryA((dir_ + "\\dir.lnk").c_str(), nullptr));
  EXPECT_EQ(saver_->Save(props, dir_ + "\\dir.lnk"), Hr(0x80070005));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dir.lnk", "direct.lnk", "one.lnk", "ro.lnk", "two.lnk"}));
}

// Elevation goes through IShellLinkDataList::SetFlags and the taskbar's
// properties through the link object's IPropertyStore, every call checked.
// Windows writes all three into the file; Wine 8 answers S_OK to every call
// (SetFlags, SetValue, Commit) but keeps none of them: the save succeeds and
// the file holds the classic properties only.
TEST_F(Win32LinkSaverTest, ElevationAndTaskbarPropertiesGoThroughTheLinkObject) {
  LinkProperties props;
  props.target = "C:\\Tools\\tool.exe";
  props.arguments = "/a";
  props.hotkey = 0x0641;
  props.run_as_admin = true;
  props.app_user_model_id = "Company.Product";
  props.prevent_pinning = true;
  std::string path = dir_ + "\\App.lnk";
  ASSERT_EQ(saver_->Save(props, path), 0);
  std::optional<LinkProperties> read = lnk::ReadShellLink(ReadFile(path));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->target, props.target);
  EXPECT_EQ(read->arguments, props.arguments);
  EXPECT_EQ(read->hotkey, props.hotkey);
  bool kept = !UnderWine();
  EXPECT_EQ(read->run_as_admin, kept);
  EXPECT_EQ(read->app_user_model_id, kept ? props.app_user_model_id : "");
  EXPECT_EQ(read->prevent_pinning, kept);
}

TEST_F(Win32LinkSaverTest, InternetShortcutIsTheEncodersTextWrittenWhole) {
  LinkProperties props;
  props.target = "https://intranet.example/a";
  props.icon_path = "C:\\Windows\\System32\\shell32.dll";
  props.icon_index = 13;
  std::string path = dir_ + "\\Intranet.url";
  std::ofstream(path, std::ios::binary) << std::string(5000, 'x');  // replaced whole
  ASSERT_EQ(saver_->SaveInternetShortcut(props, path), 0);
  EXPECT_EQ(ReadFile(path), lnk::EncodeInternetShortcut(props));
  EXPECT_EQ(Entries(), std::vector<std::string>{"Intranet.url"});  // no temporary file left
  // Trailing blanks and dots of a name are dropped, as every Windows file
  // function drops them.
  ASSERT_EQ(saver_->SaveInternetShortcut(props, dir_ + "\\Dots.url. "), 0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Dots.url", "Intranet.url"}));
}

TEST_F(Win32LinkSaverTest, InternetShortcutFailuresReturnWindowsCodesAndLeaveNothing) {
  LinkProperties props;
  props.target = "https://intranet.example/";
  ASSERT_TRUE(CreateDirectoryA((dir_ + "\\folder.url").c_str(), nullptr));
  std::string name(259 - dir_.size() - 1 - 4 + 1, 'n');
  std::string over = dir_ + "\\" + name + ".url";
  ASSERT_EQ(over.size(), 260u);
  struct Case {
    std::string path;
    int32_t result;
  } cases[] = {
      {dir_ + "\\missing\\x.url", Hr(0x80070003)},
      {dir_ + "\\folder.url", Hr(0x80070005)},
      {dir_ + "\\a?b.url", Hr(0x8007007B)},
      {dir_ + "\\a*b.url", Hr(0x8007007B)},
      {over, Hr(0x800700CE)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saver_->SaveInternetShortcut(props, c.path), c.result) << c.path;
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder.url"});
}

}  // namespace
}  // namespace lw
