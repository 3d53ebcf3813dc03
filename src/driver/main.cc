#include "driver/program.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  return lw::RunShortcutProgram(lw::ProcessArguments(argc, argv), lw::InvokedName(argc, argv));
}
