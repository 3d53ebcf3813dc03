#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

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
    DeleteFileA((dir_ + "\\App.lnk").c_str());
    RemoveDirectoryA(dir_.c_str());
    CoUninitialize();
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

}  // namespace
}  // namespace lw
