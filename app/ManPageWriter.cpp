// Writes the man page of ringguard (section 6) to the file named by its argument; the build runs it.
#include <cstdio>
#include <fstream>

#include "app/Options.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ringguard_manpage_writer OUTPUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << app::ManPageText();
  out.close();
  if (!out) {
    std::fprintf(stderr, "ringguard_manpage_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
