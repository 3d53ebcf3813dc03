#include "jobs/user_profile_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace lw {
namespace {

UserProfileEntry At(const std::string& folder, const std::string& sid = "S-1-5-21-1-2-3-1001") {
  UserProfileEntry e;
  e.sid = sid;
  e.folder = folder;
  e.hive = folder + "\\NTUSER.DAT";
  e.folder_exists = true;
  e.identity = folder;
  return e;
}

std::vector<std::string> Names(const ProfileSelection& s) {
  std::vector<std::string> names;
  for (const RunProfile& p : s.profiles) names.push_back(p.name);
  return names;
}

TEST(ProfilesValueTest, TheFourChoicesAndNothingElse) {
  struct Case {
    std::string value;
    bool valid, current, all, default_profile;
  } cases[] = {
      {"", true, true, false, false},
      {"current", true, true, false, false},
      {"All", true, false, true, false},
      {" default ", true, false, false, true},
      {"All;Default", true, false, true, true},
      {"DEFAULT ; all", true, false, true, true},
      {"Everyone", false, false, false, false},
      {"All;Current", false, false, false, false},  // Current stands alone
      {"All,Default", false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::optional<ProfileScope> scope = ParseProfiles(c.value);
    ASSERT_EQ(scope.has_value(), c.valid) << c.value;
    if (!scope) continue;
    EXPECT_EQ(scope->current, c.current) << c.value;
    EXPECT_EQ(scope->all, c.all) << c.value;
    EXPECT_EQ(scope->default_profile, c.default_profile) << c.value;
  }
}

class SelectProfilesTest : public ::testing::Test {
 protected:
  FakeUserProfiles part_;
  ProfileScope all_{false, true, false};
};

TEST_F(SelectProfilesTest, SystemSetupTemporaryAndMissingProfilesAreLeftOut) {
  UserProfileEntry missing = At("C:\\Users\\gone", "S-1-5-21-1-2-3-1009");
  missing.folder_exists = false;
  UserProfileEntry temp_state = At("C:\\Users\\tina", "S-1-5-21-1-2-3-1010");
  temp_state.temporary = true;
  part_.listing.profiles = {At("C:\\Windows\\system32\\config\\systemprofile", "S-1-5-18"),
                            At("C:\\Windows\\ServiceProfiles\\LocalService", "S-1-5-19"),
                            At("C:\\Windows\\ServiceProfiles\\NetworkService", "S-1-5-20"),
                            At("C:\\Users\\ann"),
                            At("C:\\Users\\defaultuser0", "S-1-5-21-1-2-3-1002"),
                            At("C:\\Users\\DefaultUser100000", "S-1-5-21-1-2-3-1003"),
                            At("C:\\Users\\Public", ""),
                            At("C:\\Users\\Default", ""),
                            At("C:\\Users\\bob.bak", "S-1-5-21-1-2-3-1004.bak"),
                            At("C:\\Users\\TEMP", "S-1-5-21-1-2-3-1005"),
                            At("C:\\Users\\TEMP.PC01", "S-1-5-21-1-2-3-1006"),
                            missing,
                            temp_state,
                            At("C:\\Users\\bob", "S-1-5-21-1-2-3-1007")};
  const ProfileSelection s = SelectProfiles(part_, all_, "", "");
  EXPECT_EQ(s.problem, "");
  EXPECT_EQ(Names(s), (std::vector<std::string>{"ann", "bob"}));
  EXPECT_TRUE(s.warnings.empty());
}

TEST_F(SelectProfilesTest, ExceptTakesWildcardsWithoutLetterCase) {
  part_.listing.profiles = {At("C:\\Users\\ann"), At("C:\\Users\\Kiosk01"), At("C:\\Users\\kiosk02"),
                            At("C:\\Users\\admin"), At("C:\\Users\\bob")};
  EXPECT_EQ(Names(SelectProfiles(part_, all_, " KIOSK* ; Admin ", "")), (std::vector<std::string>{"ann", "bob"}));
  EXPECT_EQ(Names(SelectProfiles(part_, all_, "?o?", "")),
            (std::vector<std::string>{"ann", "Kiosk01", "kiosk02", "admin"}));
}

TEST_F(SelectProfilesTest, ALinkOutIsNeverFollowedAndASharedFolderIsWrittenOnce) {
  UserProfileEntry evil = At("/srv/profiles/evil", "");
  evil.link_out = true;
  evil.folder_exists = false;
  UserProfileEntry twin = At("/srv/profiles/ann2", "");
  twin.identity = "/srv/profiles/ANN";  // a link inside the root to ann's folder
  UserProfileEntry ann = At("/srv/profiles/ann", "");
  ann.identity = "/srv/profiles/ann";
  part_.listing.profiles = {ann, twin, evil};
  const ProfileSelection s = SelectProfiles(part_, all_, "", "/srv/profiles");
  EXPECT_EQ(Names(s), std::vector<std::string>{"ann"});
  ASSERT_EQ(s.warnings.size(), 2u);
  EXPECT_EQ(s.warnings[0], "profile evil left out: its folder /srv/profiles/evil is a link out of the folder of "
                           "profiles, never followed");
  EXPECT_EQ(s.warnings[1], "profile ann2 shares its folder /srv/profiles/ann2 with profile ann: its shortcuts "
                           "are written once");
  EXPECT_EQ(part_.roots, std::vector<std::string>{"/srv/profiles"});
}

TEST_F(SelectProfilesTest, TheDefaultProfileComesLastAndOnlyWhenAskedFor) {
  part_.listing.profiles = {At("C:\\Users\\ann")};
  part_.default_profile = At("C:\\Users\\Default", "");
  EXPECT_EQ(Names(SelectProfiles(part_, {false, true, true}, "", "")),
            (std::vector<std::string>{"ann", "Default"}));
  const ProfileSelection only = SelectProfiles(part_, {false, false, true}, "", "");
  EXPECT_EQ(Names(only), std::vector<std::string>{"Default"});
  EXPECT_TRUE(only.profiles[0].is_default);
  EXPECT_EQ(part_.calls["List"], 1);  // Default alone lists nothing
}

TEST_F(SelectProfilesTest, WhatRefusesTheRunBeforeAnyProfile) {
  struct Case {
    const char* what;
    std::string unreadable;
    std::string listing_problem;
    bool default_missing;
    ProfileScope scope;
    std::string problem;
  } cases[] = {
      {"a plain account", "this account may not read other users' profiles", "", false, {false, true, false},
       "this account may not read other users' profiles"},
      {"no list", "", "the profiles folder /x is missing", false, {false, true, false},
       "the profiles folder /x is missing"},
      {"a missing Default", "", "", true, {false, false, true},
       "the Default profile's folder C:\\Users\\Default is missing"},
      {"nobody left", "", "", false, {false, true, false}, "no user profile is left to run the job for"},
  };
  for (const Case& c : cases) {
    FakeUserProfiles part;
    part.unreadable = c.unreadable;
    part.listing.problem = c.listing_problem;
    part.listing.profiles = {At("C:\\Users\\Public", "")};
    part.default_profile = At("C:\\Users\\Default", "");
    part.default_profile.folder_exists = !c.default_missing;
    const ProfileSelection s = SelectProfiles(part, c.scope, "", "");
    EXPECT_EQ(s.problem, c.problem) << c.what;
    EXPECT_TRUE(s.profiles.empty()) << c.what;
  }
}

// --- a profile's folders from its hive ------------------------------------------

class ProfileFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.environment.block = {"SystemRoot=C:\\Windows", "USERPROFILE=C:\\Windows\\system32\\config\\systemprofile",
                               "APPDATA=C:\\Windows\\system32\\config\\systemprofile\\AppData\\Roaming",
                               "USERNAME=SYSTEM", "PUBLIC=C:\\Users\\Public"};
  }
  RunProfile Profile(const std::string& folder) { return RunProfile{"ann", At(folder), false}; }
  FakePlatform fake_;
};

TEST_F(ProfileFactsTest, TheHiveRedirectsAndTheDefaultLayoutFillsIn) {
  UserHiveValues hive;
  hive.shell_folders = {{"Desktop", "%OneDrive%\\Desktop"},
                        {"personal", "D:\\Docs\\%USERNAME%"},
                        {"AppData", "%USERPROFILE%\\Roaming"}};
  hive.environment = {{"OneDrive", "%USERPROFILE%\\OneDrive - Contoso"}};
  const ProfileFacts f = ResolveProfileFacts(Profile("C:\\Users\\ann"), hive, fake_.environment);
  EXPECT_EQ(f.folders.at(16), "C:\\Users\\ann\\OneDrive - Contoso\\Desktop");
  EXPECT_EQ(f.folders.at(5), "D:\\Docs\\ann");
  EXPECT_EQ(f.folders.at(26), "C:\\Users\\ann\\Roaming");
  // Defaults written with %APPDATA% follow the hive's AppData.
  EXPECT_EQ(f.folders.at(2), "C:\\Users\\ann\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
  EXPECT_EQ(f.folders.at(33), "C:\\Users\\ann\\AppData\\Local\\Microsoft\\Windows\\INetCookies");
  EXPECT_EQ(f.user_name, "ann");
  EXPECT_EQ(f.variables, (std::vector<std::string>{"USERPROFILE=C:\\Users\\ann", "USERNAME=ann",
                                                    "HOMEPATH=\\Users\\ann", "APPDATA=C:\\Users\\ann\\Roaming",
                                                    "LOCALAPPDATA=C:\\Users\\ann\\AppData\\Local"}));
}

TEST_F(ProfileFactsTest, APosixFolderGetsSlashesAndCannotReachAnotherDrive) {
  UserHiveValues hive;
  hive.shell_folders = {{"Desktop", "%USERPROFILE%\\Desktop\\"}, {"Personal", "\\\\server\\docs\\ann"},
                        {"Favorites", "C:\\Users\\ann\\Favorites"}};
  const ProfileFacts f = ResolveProfileFacts(Profile("/mnt/c/Users/ann"), hive, fake_.environment);
  EXPECT_EQ(f.folders.at(16), "/mnt/c/Users/ann/Desktop");
  EXPECT_EQ(f.folders.at(5), "");
  EXPECT_EQ(f.folders.at(6), "");
  EXPECT_EQ(f.folders.at(7), "/mnt/c/Users/ann/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup");
}

TEST_F(ProfileFactsTest, TheProfilesContextAnswersItsOwnAndTheMachinesFacts) {
  fake_.folders.shell_folders[16] = "C:\\Windows\\system32\\config\\systemprofile\\Desktop";
  fake_.folders.shell_folders[25] = "C:\\Users\\Public\\Desktop";  // the common desktop
  fake_.machine.user_name = "SYSTEM";
  const RunContext run = RunContextOf(fake_.platform);
  const ProfileParts parts(run, ResolveProfileFacts(Profile("C:\\Users\\ann"), {}, fake_.environment));
  const RunContext& own = parts.context();
  EXPECT_EQ(own.folders->ShellFolderPath(16), "C:\\Users\\ann\\Desktop");
  EXPECT_EQ(own.folders->ShellFolderPath(25), "C:\\Users\\Public\\Desktop");
  EXPECT_EQ(own.machine->UserName(), "ann");
  EXPECT_EQ(own.environment->ExpandVariables("%USERPROFILE%|%APPDATA%|%SystemRoot%|%PUBLIC%|%HOMEPATH%|%nope%"),
            "C:\\Users\\ann|C:\\Users\\ann\\AppData\\Roaming|C:\\Windows|C:\\Users\\Public|\\Users\\ann|%nope%");
  EXPECT_EQ(own.environment->Variable("username"), "ann");
  const std::vector<std::string> block = own.environment->Block();
  EXPECT_EQ(std::count(block.begin(), block.end(), "USERNAME=SYSTEM"), 0);
  EXPECT_EQ(std::count(block.begin(), block.end(), "USERNAME=ann"), 1);
  EXPECT_EQ(std::count(block.begin(), block.end(), "SystemRoot=C:\\Windows"), 1);
  // The machine's own context is left as it was.
  EXPECT_EQ(run.folders->ShellFolderPath(16), "C:\\Windows\\system32\\config\\systemprofile\\Desktop");
}

TEST(RecordsToKeepTest, OnlyTheRecordsInAProfileRunThisTimeMayGo) {
  FakeRunText text;
  const std::vector<StateRecord> records = {
      {"h", "SHORTCUT1", "C:\\Users\\ann\\Desktop\\a.lnk"},
      {"h", "SHORTCUT1", "c:/users/ANN/Desktop/b.lnk"},            // another spelling of ann's folder
      {"h", "SHORTCUT1", "\\\\?\\C:\\Users\\ann\\c.lnk"},       // a resolved path
      {"h", "SHORTCUT1", "C:\\Users\\bob\\Desktop\\a.lnk"},      // bob was not run
      {"h", "SHORTCUT2", "C:\\Users\\annette\\Desktop\\a.lnk"},  // a folder beginning as ann's
      {"h", "SHORTCUT2", "D:\\Redirected\\ann\\a.lnk"},            // outside every profile
  };
  const std::vector<LinkOutcome> keep = RecordsToKeep(records, {"C:\\Users\\ann\\"}, text);
  std::vector<std::string> kept;
  for (const LinkOutcome& o : keep) {
    EXPECT_EQ(o.fate, LinkFate::kFailed);
    EXPECT_EQ(o.section, 0);
    kept.push_back(o.link_file);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"C:\\Users\\bob\\Desktop\\a.lnk", "C:\\Users\\annette\\Desktop\\a.lnk",
                                            "D:\\Redirected\\ann\\a.lnk"}));
}

}  // namespace
}  // namespace lw
