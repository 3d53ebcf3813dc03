#include "jobs/result_text.h"

#include <cstdio>

#include "jobs/job_keys.h"

namespace lw {

std::string HresultHex(int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(code)));
  return text;
}

std::string ExplainResult(int32_t code) {
  struct Meaning {
    uint32_t code;
    std::string text;
  };
  // The codes the Windows shell's link object and our own savers answer.
  static const Meaning kMeanings[] = {
      {0x00000001, "the link object did not accept the target (S_FALSE); check " + std::string(KeyName(JobKey::kTargetFile))},
      {0x80004005, "the system reported an unspecified failure; try again, then check the disk"},
      {0x800401F0, "COM is not initialised on this thread; report this as a fault"},
      {0x80070002, "the drive or a folder of the path does not exist; check " + std::string(KeyName(JobKey::kShortcutFile))},
      {0x80070003, "the folder does not exist; " + KeyText(JobKey::kForceDir, "1") + " creates it"},
      {0x80070005,
       "access is denied: the link is read-only, a folder has its name, or you may not write "
       "in the folder"},
      {0x80070006, "the name is a device name Windows reserves (CON, PRN, AUX, COM1...); rename the link"},
      {0x80070013, "the medium is write-protected"},
      {0x80070020, "another program has the file open; close it and run again"},
      {0x80070035, "the network path was not found; check the server and share names"},
      {0x80070057, "a value was refused as invalid; check the section's fields"},
      {0x80070070, "the disk is full; free some space"},
      {0x8007007B,
       "the name holds a character Windows does not allow in file names (\\ / : * ? \" < > |)"},
      {0x800700CE, "the path is longer than 259 characters; use a shorter folder or name"},
  };
  const uint32_t u = static_cast<uint32_t>(code);
  for (const Meaning& m : kMeanings) {
    if (m.code == u) return HresultHex(code) + ": " + m.text;
  }
  return HresultHex(code) + ": see Troubleshooting in the README for this code";
}

}  // namespace lw
