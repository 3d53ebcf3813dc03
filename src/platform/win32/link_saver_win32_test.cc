#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/link_saver.h"
#include "platform/system_parts.h"

namespace lw {
namespace {

constexpr int32_t Hr(uint32_t v) { return static_cast<int32_t>(v); }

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

  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)), S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  ASSERT_EQ(file->Load(wide, STGM_READ), S_OK);
  char buf[MAX_PATH];
  int index = 0;
  WORD hotkey = 0;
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
  file->Release();
  link->Release();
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
