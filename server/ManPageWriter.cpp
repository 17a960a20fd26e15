// Writes the man page of ringguard-server (section 8) to the file named by its argument; the build runs it.
#include <cstdio>
#include <fstream>

#include "server/ServerOptions.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ringguard_server_manpage_writer OUTPUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << server::ServerManPageText();
  out.close();
  if (!out) {
    std::fprintf(stderr, "ringguard_server_manpage_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
