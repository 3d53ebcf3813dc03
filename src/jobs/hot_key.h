#ifndef LW_JOBS_HOT_KEY_H_
#define LW_JOBS_HOT_KEY_H_

// Hot keys written as people say them ("Ctrl+Alt+F5"), as the shell's hot
// key word: the key's virtual-key code in the low byte, the modifiers in the
// high byte (Shift 0x01, Ctrl 0x02, Alt 0x04).

#include <cstdint>
#include <string>

namespace lw {

// The result of reading a HotKey value.
struct HotKeyReading {
  uint16_t hotkey = 0;  // the word, when `problem` is empty
  std::string problem;  // why the value is refused; empty when it is read
};

// Reads `text`: modifiers Ctrl, Alt and Shift in any order and letter case,
// then one key, all joined by "+" (blanks around the parts allowed). Keys:
// A-Z, 0-9, F1-F24, Home, End, PgUp, PgDn, Insert, Delete, Up, Down, Left,
// Right, NumLock, ScrollLock, Num0-Num9, and any other key by its
// virtual-key code in hexadecimal ("0xBA"). Esc, Enter, Tab, Space, Backspace
// and PrtSc are refused: the shell does not start shortcuts with them.
HotKeyReading ParseHotKey(const std::string& text);

// The hot key word as ParseHotKey reads it: "Ctrl+Alt+N"; a key code without
// a name as its hexadecimal code ("Ctrl+0xBA"). Empty for 0.
std::string HotKeyName(uint16_t hotkey);

}  // namespace lw

#endif  // LW_JOBS_HOT_KEY_H_
