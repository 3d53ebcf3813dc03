#include "jobs/hot_key.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"
#include "common/text_codec.h"
#include "jobs/job_keys.h"

namespace lw {
namespace {

// Bits of the word's high byte: Ctrl and Alt make 0x06, which with the key N (0x4E) gives 0x064E.
constexpr uint16_t kShift = 0x01;
constexpr uint16_t kCtrl = 0x02;
constexpr uint16_t kAlt = 0x04;

// Reading ignores the letter case of the name; HotKeyName writes it just as the table spells it.
struct NamedKey {
  const char* name;
  uint8_t code;  // virtual-key code
};

// The named keys besides letters, digits, F1-F24 and Num0-Num9.
constexpr NamedKey kNamedKeys[] = {
    {"Home", 0x24},     {"End", 0x23},        {"PgUp", 0x21},  {"PgDn", 0x22},
    {"Insert", 0x2D},   {"Delete", 0x2E},     {"Up", 0x26},    {"Down", 0x28},
    {"Left", 0x25},     {"Right", 0x27},      {"NumLock", 0x90}, {"ScrollLock", 0x91},
};

// Keys a shortcut cannot have: the shell takes them for itself.
constexpr const char* kRefusedKeys[] = {"Esc", "Escape", "Enter", "Return", "Tab",
                                        "Space", "Backspace", "PrtSc", "PrintScreen"};

// The result points into the caller's text, which must outlive it. Text made of blanks alone
// becomes empty.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// The virtual-key codes of the refused keys: "0x1B" is Esc however written.
constexpr uint8_t kRefusedCodes[] = {0x1B, 0x0D, 0x09, 0x20, 0x08, 0x2C};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiUpper(c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A number from `digits` within [low, high], or -1.
int SmallNumber(std::string_view digits, int low, int high) {
  // Two digits at most, so the sum cannot overflow, and no leading zero: "05" is refused while a
  // lone "0" passes on to the range check.
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= low && n <= high ? n : -1;
}

// The virtual-key code of a key name, or -1.
int KeyCode(std::string_view key) {
  // For letters and digits the virtual-key code equals the upper-case ASCII character.
  if (key.size() == 1) {
    const char c = AsciiUpper(key[0]);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return -1;
  }
  // Reading key[0] needs a key that is not empty, which ParseHotKey checks before the call. "F5"
  // gives 0x70 + 5 - 1 = 0x74; a lone "F" was already taken as a letter above.
  if (AsciiUpper(key[0]) == 'F') {
    const int n = SmallNumber(key.substr(1), 1, 24);
    if (n > 0) return 0x70 + n - 1;
  }
  // The length of four leaves one digit after "Num", so "Num7" gives 0x67 and "Num10" does not
  // match.
  if (key.size() == 4 && SameAsciiNoCase(key.substr(0, 3), "Num")) {
    const int n = SmallNumber(key.substr(3), 0, 9);
    if (n >= 0) return 0x60 + n;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (SameAsciiNoCase(key, k.name)) return k.code;
  }
  // Any other key by its code, as HotKeyName writes a key without a name.
  if (key.size() == 4 && key[0] == '0' && AsciiUpper(key[1]) == 'X' && HexDigit(key[2]) >= 0 &&
      HexDigit(key[3]) >= 0) {
    // "0xBA" gives 11 * 16 + 10 = 186. The codes 0 and 0xFF are turned away.
    const int code = HexDigit(key[2]) * 16 + HexDigit(key[3]);
    if (code > 0 && code < 0xFF) return code;
  }
  return -1;
}

// Other spellings of the modifiers, and of the named keys, that people
// write (and other keyboards print), with the one this reader takes.
struct Spelling {
  const char* written;
  const char* accepted;
};
constexpr Spelling kModifierSpellings[] = {
    {"Ctl", "Ctrl"}, {"Strg", "Ctrl"}, {"AltGr", "Ctrl+Alt"}, {"Shft", "Shift"}, {"Umschalt", "Shift"},
};
constexpr Spelling kKeySpellings[] = {
    {"Del", "Delete"},     {"Entf", "Delete"},       {"Ins", "Insert"},      {"Einfg", "Insert"},
    {"PageUp", "PgUp"},    {"Page Up", "PgUp"},      {"Prior", "PgUp"},      {"PageDown", "PgDn"},
    {"Page Down", "PgDn"}, {"Next", "PgDn"},         {"Pos1", "Home"},       {"Ende", "End"},
    {"UpArrow", "Up"},     {"ArrowUp", "Up"},        {"DownArrow", "Down"},  {"ArrowDown", "Down"},
    {"LeftArrow", "Left"}, {"ArrowLeft", "Left"},    {"RightArrow", "Right"}, {"ArrowRight", "Right"},
    {"Scroll", "ScrollLock"}, {"ScrLk", "ScrollLock"}, {"Scroll Lock", "ScrollLock"},
    {"NumLk", "NumLock"},  {"Num Lock", "NumLock"},  {"Pause", "0x13"},      {"Break", "0x13"},
    // The punctuation keys whose codes are the same on every keyboard.
    {",", "0xBC"},         {"-", "0xBD"},            {".", "0xBE"},
};

// The letters of other alphabets that have a key of their own on a common
// keyboard, and that key's virtual-key code there.
struct LetterKey {
  char16_t upper, lower;
  const char* code;
  const char* keyboard;
};
constexpr LetterKey kLetterKeys[] = {
    {u'\u00C4', u'\u00E4', "0xDE", "German"},  {u'\u00D6', u'\u00F6', "0xC0", "German"},
    {u'\u00DC', u'\u00FC', "0xBA", "German"},  {u'\u1E9E', u'\u00DF', "0xDB", "German"},
    {u'\u00C5', u'\u00E5', "0xDD", "Swedish"}, {u'\u00D1', u'\u00F1', "0xC0", "Spanish"},
};

// The one character `key` holds beyond ASCII (UTF-8, or one Windows-1252
// byte), or 0.
char16_t OneLetterBeyondAscii(std::string_view key) {
  if (key.empty()) return 0;
  std::u16string text;
  if (key.size() == 1) {
    if (static_cast<unsigned char>(key[0]) < 0x80) return 0;
    text = Cp1252ToUtf16(key);
  } else if (IsValidUtf8(key)) {
    text = Utf8ToUtf16(key);
  }
  return text.size() == 1 && text[0] >= 0x80 ? text[0] : 0;
}

HotKeyReading Read(const std::string& text);

// What to write instead of a refused `text`, as words that follow the
// refusal ("; write Ctrl+Alt+Delete"); empty when no spelling of the same
// key is known. The parts may be joined by "-" as well ("Ctrl-Alt-N").
std::string AcceptedSpelling(std::string_view text) {
  const char separator = text.find('+') == std::string_view::npos && text.size() > 1 &&
                                 text.find('-', 1) != std::string_view::npos
                             ? '-'
                             : '+';
  std::vector<std::string_view> parts;
  for (std::string_view rest = text;;) {
    const size_t k = rest.find(separator);
    parts.push_back(Trim(rest.substr(0, k)));
    if (k == std::string_view::npos) break;
    rest.remove_prefix(k + 1);
  }
  std::string rewritten;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string modifier(parts[i]);
    for (const Spelling& m : kModifierSpellings) {
      if (SameAsciiNoCase(parts[i], m.written)) modifier = m.accepted;
    }
    rewritten += modifier + "+";
  }
  const std::string_view key = parts.back();
  if (const char16_t letter = OneLetterBeyondAscii(key)) {
    for (const LetterKey& k : kLetterKeys) {
      if (letter != k.upper && letter != k.lower) continue;
      const HotKeyReading r = Read(rewritten + k.code);
      if (!r.problem.empty()) return std::string();
      return "; write " + HotKeyName(r.hotkey) + ", the code of the key " + std::string(key) + " on a " +
             k.keyboard + " keyboard";
    }
    const HotKeyReading r = Read(rewritten + "0xDE");
    return r.problem.empty() ? "; write the code of its key on the keyboard meant, in hexadecimal, as in " +
                                   HotKeyName(r.hotkey)
                             : std::string();
  }
  std::string spelt(key);
  std::string compact;  // "Num 7", "numpad7", "KP7": Num7
  for (char c : key) {
    if (c != ' ') compact += c;
  }
  for (const char* pad : {"NumPad", "KP"}) {
    const std::string p = pad;
    if (compact.size() == p.size() + 1 && SameAsciiNoCase(compact.substr(0, p.size()), p)) {
      spelt = "Num" + compact.substr(p.size());
    }
  }
  if (compact.size() == 4 && SameAsciiNoCase(compact.substr(0, 3), "Num")) spelt = compact;
  for (const Spelling& k : kKeySpellings) {
    if (SameAsciiNoCase(key, k.written)) spelt = k.accepted;
  }
  const std::string candidate = rewritten + spelt;
  if (candidate == text) return std::string();
  const HotKeyReading r = Read(candidate);
  return r.problem.empty() ? "; write " + HotKeyName(r.hotkey) : std::string();
}

HotKeyReading Read(const std::string& text) {
  // The value as the job file writes it, then why it is refused.
  auto refuse = [&text](const std::string& why) {
    return HotKeyReading{0, KeyText(JobKey::kHotKey, text) + why};
  };
  HotKeyReading r;
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  for (;;) {
    const size_t plus = rest.find('+');
    parts.push_back(Trim(rest.substr(0, plus)));
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  uint16_t modifiers = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    uint16_t m = SameAsciiNoCase(parts[i], "Ctrl") || SameAsciiNoCase(parts[i], "Control") ? kCtrl
                 : SameAsciiNoCase(parts[i], "Alt")                              ? kAlt
                 : SameAsciiNoCase(parts[i], "Shift")                            ? kShift
                                                                      : 0;
    if (m == 0 || (modifiers & m)) {
      return refuse(" is not a hot key (modifiers are Ctrl, Alt and Shift, once each)");
    }
    modifiers |= m;
  }
  const std::string_view key = parts.back();
  for (const char* refused : kRefusedKeys) {
    if (SameAsciiNoCase(key, refused)) {
      return refuse(": Windows does not start shortcuts with " + std::string(key));
    }
  }
  const int code = key.empty() ? -1 : KeyCode(key);
  for (uint8_t refused : kRefusedCodes) {
    if (code == refused) {
      return refuse(": Windows does not start shortcuts with that key");
    }
  }
  if (code < 0) {
    return refuse(" is not a hot key (see the README for the keys accepted)");
  }
  r.hotkey = static_cast<uint16_t>((modifiers << 8) | code);
  return r;
}

}  // namespace

HotKeyReading ParseHotKey(const std::string& text) {
  HotKeyReading r = Read(text);
  // A refusal for a key that the shell keeps for itself stands alone; one
  // for a spelling this reader does not take names the spelling it does.
  if (r.problem.find(" is not a hot key (") != std::string::npos) r.problem += AcceptedSpelling(text);
  return r;
}

// Modifiers come out in a fixed order, Ctrl, Alt, Shift, whatever order they were read in: 0x0341
// becomes "Ctrl+Shift+A".
std::string HotKeyName(uint16_t hotkey) {
  if (hotkey == 0) return std::string();
  std::string name;
  const unsigned modifiers = hotkey >> 8;
  if (modifiers & kCtrl) name += "Ctrl+";
  if (modifiers & kAlt) name += "Alt+";
  if (modifiers & kShift) name += "Shift+";
  const unsigned key = hotkey & 0xFF;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    name += static_cast<char>(key);
  } else if (key >= 0x70 && key <= 0x87) {
    name += "F" + std::to_string(key - 0x70 + 1);
  } else if (key >= 0x60 && key <= 0x69) {
    name += "Num" + std::to_string(key - 0x60);
  } else {
    for (const NamedKey& k : kNamedKeys) {
      if (k.code == key) return name + k.name;
    }
    char code[8];
    // Padded to two digits because KeyCode accepts the hexadecimal form only at four characters in
    // length.
    std::snprintf(code, sizeof code, "0x%02X", key);
    name += code;
  }
  return name;
}

}  // namespace lw
