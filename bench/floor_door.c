/* The floor a door's figures are measured against: a static C program making
 * only the system calls a door cannot do without. Built by bench/_floor.py
 * (cc -static -O2), never by the project's build.
 *
 *   floor_door idle     the line is JAMBIX_COM1 (a device path) or standard
 *                       input and output: ask the cursor position, read the
 *                       answer, show a welcome ending "to Continue", then
 *                       wait for a key with a 30-second timer, as an idle
 *                       node does (one poll per wake).
 *   floor_door frames N on standard input and output: wait for a key, then
 *                       N frames of 110 bytes on a 50 ms schedule, each a
 *                       write and a poll for a key until the frame's
 *                       deadline; "END" after the last.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

static void Put(int fd, const char* text) { (void)!write(fd, text, strlen(text)); }

static int Line(int* out) {
  const char* com = getenv("JAMBIX_COM1");
  if (com == NULL || strcmp(com, "stdio") == 0) {
    *out = 1;
    return 0;
  }
  int fd = open(com, O_RDWR | O_NOCTTY);
  *out = fd;
  return fd;
}

static int Idle(void) {
  int out;
  int in = Line(&out);
  if (in < 0) return 1;
  char buf[64];
  Put(out, "\x1b[6n");
  struct pollfd p = {in, POLLIN, 0};
  if (poll(&p, 1, 10000) > 0) (void)!read(in, buf, sizeof buf);
  Put(out, "\x1b[2J\x1b[1;1fWelcome. Press <Enter> to Continue");
  for (;;) {
    int r = poll(&p, 1, 30000);
    if (r > 0) {
      if (p.revents & (POLLHUP | POLLERR)) return 0;
      if (read(in, buf, sizeof buf) <= 0) return 0;
    }
  }
}

static int Frames(int count) {
  char frame[111];
  char buf[64];
  struct pollfd p = {0, POLLIN, 0};
  if (poll(&p, 1, 30000) <= 0 || read(0, buf, sizeof buf) <= 0) return 1;
  long long due = NowMs();
  for (int n = 0; n < count; ++n) {
    /* Three lanes redrawn: a position, a colour and a sprite each. */
    int len = 0;
    for (int lane = 0; lane < 3; ++lane) {
      memcpy(frame + len, "\x1b[11;23f\x1b[1;37;40m  \x15\x1b[13;25f\x1b[1;37;40m   ", 37);
      frame[len + 3] = (char)('1' + n % 5);
      len += 37;
    }
    (void)!write(1, frame, (size_t)len - 1);
    due += 50;
    for (;;) {
      long long left = due - NowMs();
      if (left <= 0) break;
      if (poll(&p, 1, (int)left) > 0 && read(0, buf, sizeof buf) <= 0) return 1;
    }
  }
  Put(1, "END");
  poll(&p, 1, 30000);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "idle") == 0) return Idle();
  if (argc >= 3 && strcmp(argv[1], "frames") == 0) return Frames(atoi(argv[2]));
  Put(2, "usage: floor_door idle | frames N\n");
  return 2;
}
