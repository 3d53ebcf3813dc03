// Answers profile lookups with the Windows API itself, for the differential
// test of our own INI reader (tests/tools/ini_query.cc is its native twin).
//
//   ini_probe QUERYFILE
//
// QUERYFILE holds lines of hex-encoded byte strings (so that any byte, blanks
// and tabs included, survives the trip):
//   F <path>            the INI file for the lookups that follow
//   Q <section> <key>   one lookup; an empty field is written as "-"
// For every Q line one line "R <value>" is printed, the value hex-encoded
// ("-" when empty). Each lookup is one GetPrivateProfileStringA call with the
// default "" and a 2048-byte buffer, exactly as the program's own profile
// lookup on Windows makes it.

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string FromHex(const std::string& hex) {
  if (hex == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  if (bytes.empty()) return "-";
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ini_probe QUERYFILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  std::string file;
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string tag, a, b;
    fields >> tag >> a >> b;
    if (tag == "F") {
      file = FromHex(a);
    } else if (tag == "Q") {
      char buf[2048];
      DWORD n = GetPrivateProfileStringA(FromHex(a).c_str(), FromHex(b).c_str(), "", buf,
                                         sizeof buf, file.c_str());
      out += "R " + ToHex(std::string(buf, n)) + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
