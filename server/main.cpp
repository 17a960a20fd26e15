// ringguard-server: the games server that RingGuard players share.
#include <cstdio>

int main() {
  std::fprintf(stderr, "ringguard-server: the HTTP layer is not built yet\n");
  return 1;
}
