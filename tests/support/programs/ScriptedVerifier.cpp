// A verifier for the pool's tests that speaks the verifiers' protocol and does what each replay's text
// says: "accept N", "reject CODE", "die", "hang", "garbage", "pid" (accepts with its process id as
// the score, after 20 ms). It ends at the end of its input, as a real verifier does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

int main() {
  for (;;) {
    unsigned char header[4];
    if (std::fread(header, 1, 4, stdin) != 4) return 0;
    const std::uint32_t n = header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t{header[3]} << 24;
    std::string replay(n, '\0');
    if (n > 0 && std::fread(replay.data(), 1, n, stdin) != n) return 0;
    if (replay.rfind("accept ", 0) == 0) {
      std::printf(
          "{\"accepted\":true,\"reason\":\"accepted\",\"text\":\"\",\"score\":%s,\"level\":1,"
          "\"playSeconds\":60.25}\n",
          replay.c_str() + 7);
    } else if (replay.rfind("reject ", 0) == 0) {
      std::printf("{\"accepted\":false,\"reason\":\"%s\",\"text\":\"refused\"}\n", replay.c_str() + 7);
    } else if (replay == "die") {
      return 3;
    } else if (replay == "hang") {
      for (;;) pause();
    } else if (replay == "pid") {
      // As long as a short game takes: a verifier freed a little before the others cannot play them all.
      usleep(20000);
      std::printf("{\"accepted\":true,\"score\":%d}\n", static_cast<int>(getpid()));
    } else {
      std::printf("not json\n");
    }
    std::fflush(stdout);
  }
}
