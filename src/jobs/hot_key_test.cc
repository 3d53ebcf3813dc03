#include "jobs/hot_key.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(HotKeyTest, ReadsModifiersInAnyOrderAndEveryKindOfKey) {
  const struct {
    const char* text;
    uint16_t hotkey;
  } cases[] = {
      {"Ctrl+Alt+F5", 0x0674},  {"alt + ctrl + f5", 0x0674}, {"Shift+Ctrl+A", 0x0341},
      {"Ctrl+Alt+n", 0x064E},   {"Ctrl+Shift+Alt+9", 0x0739}, {"Ctrl+F24", 0x0287},
      {"Alt+Home", 0x0424},     {"Alt+End", 0x0423},          {"Ctrl+PgUp", 0x0221},
      {"Ctrl+PgDn", 0x0222},    {"Ctrl+Insert", 0x022D},      {"Ctrl+Delete", 0x022E},
      {"Ctrl+Up", 0x0226},      {"Ctrl+Down", 0x0228},        {"Ctrl+Left", 0x0225},
      {"Ctrl+Right", 0x0227},   {"Ctrl+NumLock", 0x0290},     {"Ctrl+ScrollLock", 0x0291},
      {"Ctrl+Num0", 0x0260},    {"Ctrl+Alt+Num9", 0x0669},    {"F12", 0x007B},
      {"Ctrl+0xBA", 0x02BA},    {"Alt+0xde", 0x04DE},
  };
  for (const auto& c : cases) {
    const HotKeyReading r = ParseHotKey(c.text);
    EXPECT_EQ(r.problem, "") << c.text;
    EXPECT_EQ(r.hotkey, c.hotkey) << c.text;
  }
}

TEST(HotKeyTest, RefusesWhatItCannotReadAndWhatTheShellKeeps) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"Ctrl+Esc", "HotKey=Ctrl+Esc: Windows does not start shortcuts with Esc"},
      {"Alt+Enter", "HotKey=Alt+Enter: Windows does not start shortcuts with Enter"},
      {"Ctrl+Tab", "HotKey=Ctrl+Tab: Windows does not start shortcuts with Tab"},
      {"Ctrl+Space", "HotKey=Ctrl+Space: Windows does not start shortcuts with Space"},
      {"Ctrl+Backspace", "HotKey=Ctrl+Backspace: Windows does not start shortcuts with Backspace"},
      {"Ctrl+PrtSc", "HotKey=Ctrl+PrtSc: Windows does not start shortcuts with PrtSc"},
      {"Ctrl+Alt", "HotKey=Ctrl+Alt is not a hot key (see the README for the keys accepted)"},
      {"Ctrl+F25", "HotKey=Ctrl+F25 is not a hot key (see the README for the keys accepted)"},
      {"Ctrl+F0", "HotKey=Ctrl+F0 is not a hot key (see the README for the keys accepted)"},
      {"Ctrl+Num10", "HotKey=Ctrl+Num10 is not a hot key (see the README for the keys accepted)"},
      {"Ctrl+AB", "HotKey=Ctrl+AB is not a hot key (see the README for the keys accepted)"},
      {"Ctrl++A", "HotKey=Ctrl++A is not a hot key (modifiers are Ctrl, Alt and Shift, once each)"},
      {"Ctrl+Ctrl+A", "HotKey=Ctrl+Ctrl+A is not a hot key (modifiers are Ctrl, Alt and Shift, once each)"},
      {"Win+A", "HotKey=Win+A is not a hot key (modifiers are Ctrl, Alt and Shift, once each)"},
      {"", "HotKey= is not a hot key (see the README for the keys accepted)"},
      {"Ctrl+0x1B", "HotKey=Ctrl+0x1B: Windows does not start shortcuts with that key"},
      {"Ctrl+0x0", "HotKey=Ctrl+0x0 is not a hot key (see the README for the keys accepted)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHotKey(c.text).problem, c.problem) << c.text;
}

// A refused spelling that means a key the reader takes is answered with the
// spelling it takes, in the same words after the refusal; the keys the
// shell keeps for itself and the values that mean no key get no advice.
TEST(HotKeyTest, ARefusalNamesTheSpellingItTakes) {
  const std::string refused = " is not a hot key (see the README for the keys accepted)";
  const std::string modifiers = " is not a hot key (modifiers are Ctrl, Alt and Shift, once each)";
  const struct {
    const char* text;
    std::string problem;
  } cases[] = {
      {"Ctrl+Alt+Del", "HotKey=Ctrl+Alt+Del" + refused + "; write Ctrl+Alt+Delete"},
      {"ctrl+alt+del", "HotKey=ctrl+alt+del" + refused + "; write Ctrl+Alt+Delete"},
      {"Ctrl + Ins", "HotKey=Ctrl + Ins" + refused + "; write Ctrl+Insert"},
      {"Alt+PageDown", "HotKey=Alt+PageDown" + refused + "; write Alt+PgDn"},
      {"Ctrl+Num 7", "HotKey=Ctrl+Num 7" + refused + "; write Ctrl+Num7"},
      {"Ctrl+NumPad3", "HotKey=Ctrl+NumPad3" + refused + "; write Ctrl+Num3"},
      {"Ctrl+Pause", "HotKey=Ctrl+Pause" + refused + "; write Ctrl+0x13"},
      {"Ctrl+Alt+,", "HotKey=Ctrl+Alt+," + refused + "; write Ctrl+Alt+0xBC"},
      {"Ctrl-Alt-N", "HotKey=Ctrl-Alt-N" + refused + "; write Ctrl+Alt+N"},
      {"Strg+Alt+Entf", "HotKey=Strg+Alt+Entf" + modifiers + "; write Ctrl+Alt+Delete"},
      {"AltGr+E", "HotKey=AltGr+E" + modifiers + "; write Ctrl+Alt+E"},
      // A letter of another alphabet: its key's code, UTF-8 or Windows-1252.
      {"Ctrl+Alt+\xC3\x84", "HotKey=Ctrl+Alt+\xC3\x84" + refused +
                                 "; write Ctrl+Alt+0xDE, the code of the key \xC3\x84 on a German keyboard"},
      {"Ctrl+\xF6", "HotKey=Ctrl+\xF6" + refused + "; write Ctrl+0xC0, the code of the key \xF6 on a German keyboard"},
      {"Ctrl+\xC3\xA9", "HotKey=Ctrl+\xC3\xA9" + refused +
                             "; write the code of its key on the keyboard meant, in hexadecimal, as in Ctrl+0xDE"},
      // No advice: nothing the reader takes means the same.
      {"Win+A", "HotKey=Win+A" + modifiers},
      {"Ctrl+AB", "HotKey=Ctrl+AB" + refused},
      {"Ctrl+Alt", "HotKey=Ctrl+Alt" + refused},
      {"Ctrl+Ctrl+Del", "HotKey=Ctrl+Ctrl+Del" + modifiers},
      {"Ctrl+Esc", "HotKey=Ctrl+Esc: Windows does not start shortcuts with Esc"},
  };
  for (const auto& c : cases) {
    const HotKeyReading r = ParseHotKey(c.text);
    EXPECT_EQ(r.problem, c.problem) << c.text;
    EXPECT_EQ(r.hotkey, 0) << c.text;
  }
}

TEST(HotKeyTest, NamesReadBackAsTheSameWord) {
  for (const char* text : {"Ctrl+Alt+F5", "Shift+A", "Ctrl+Alt+Shift+Num7", "Alt+PgDn", "Ctrl+ScrollLock",
                           "Ctrl+0xBA"}) {
    const uint16_t word = ParseHotKey(text).hotkey;
    EXPECT_EQ(ParseHotKey(HotKeyName(word)).hotkey, word) << text;
  }
  EXPECT_EQ(HotKeyName(0x064E), "Ctrl+Alt+N");
  EXPECT_EQ(HotKeyName(0x02BA), "Ctrl+0xBA");
  EXPECT_EQ(HotKeyName(0), "");
}

}  // namespace
}  // namespace lw
