#include "driver/program.h"
#include "platform/platform.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  return lw::RunShortcutProgram(lw::SystemPlatforms(), lw::ProcessArguments(argc, argv),
                                lw::InvokedName(argc, argv));
}
