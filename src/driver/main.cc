#include "platform/console.h"
#include "platform/platform.h"

int main() {
  lw::Sys().console->WriteLine("Orvel Linkwright");
  return 0;
}
