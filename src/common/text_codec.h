#ifndef LW_COMMON_TEXT_CODEC_H_
#define LW_COMMON_TEXT_CODEC_H_

// Text conversions: for the link encoder and reader, whose records hold 8-bit
// text while link files hold UTF-16 and, in a few legacy fields, 8-bit text
// in the reading machine's code page; and for the readers of a file's text
// (INI files in UTF-16, with or without a byte order mark).
//
// Which 8-bit encoding a record's text is in: the text comes from the job file
// and the environment of the writing machine. On POSIX the locale is UTF-8 in
// practice, but job files written on Windows arrive in Windows-1252. A text
// that is valid UTF-8 is taken as UTF-8 (a Windows-1252 text with non-ASCII
// letters is almost never valid UTF-8 by accident); any other text is taken as
// Windows-1252, so no byte is ever lost or rejected.
//
// The legacy 8-bit fields of a link file are written in Windows-1252, the
// code page of Western Windows installations (and Wine's default). A
// character it lacks becomes "?", as WideCharToMultiByte does; the encoder
// then also writes the field's Unicode twin where the format has one.

#include <functional>
#include <string>
#include <string_view>

namespace lw {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// A record's 8-bit text in UTF-16: UTF-8 when valid, otherwise Windows-1252.
std::u16string DecodeRecordText(std::string_view text);

// UTF-8 to UTF-16; the input must be valid UTF-8 (see IsValidUtf8).
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-16 units of `bytes`, two bytes each, little-endian or big-endian
// (after the byte order mark, where the text has one); an odd last byte is
// ignored.
std::u16string Utf16FromBytes(std::string_view bytes, bool big_endian);

// The bytes of `text`, two per unit, little-endian (no byte order mark).
std::string Utf16LeBytes(std::u16string_view text);

// True when `text` is well-formed UTF-16: every surrogate in a pair.
bool IsValidUtf16(std::u16string_view text);

// Windows-1252 bytes to UTF-16 (the five unassigned bytes map to the C1
// control characters of the same value, as Windows does).
std::u16string Cp1252ToUtf16(std::string_view text);

// UTF-16 to Windows-1252; a character that has no byte becomes "?".
std::string Utf16ToCp1252(std::u16string_view text);

// The same into `out`, which has room for text.size() bytes (a character is
// never more than one byte); returns the number of bytes written, fewer than
// text.size() when a surrogate pair became one "?". For writers that put the
// bytes straight into their own buffer.
size_t Utf16ToCp1252(std::u16string_view text, char* out);

// Decodes 8-bit text of one code page into UTF-16: how the legacy 8-bit
// fields of a link are read. They hold the code page of the machine that wrote
// the link, which only that machine knows; Cp1252ToUtf16 where nothing else is
// known.
using CodePageDecoder = std::function<std::u16string(std::string_view)>;

// True when every unit is below 0x80.
bool IsPlainAscii(std::u16string_view text);

// True when every byte is below 0x80: such a record text decodes to the same
// units whichever way it is read, one unit per byte, and each unit is its own
// Windows-1252 byte.
bool IsPlainAscii(std::string_view text);

}  // namespace lw

#endif  // LW_COMMON_TEXT_CODEC_H_
