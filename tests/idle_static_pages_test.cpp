// An idle node's static data holds no page it never writes between pages it
// does: each such hole is a page of .bss kept resident for nothing in every
// node. The C library's 16 kB thread-key table, never written by a
// single-threaded door, sat between the objects every node writes at start
// (the malloc state, the CPU features) until the link put it last.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_steps.h"

using testing_support::DoorProcess;
using testing_support::TempDir;

namespace {

struct Mapping {
  std::uintptr_t begin = 0, end = 0;
  std::string perms, path;
};

std::vector<Mapping> Mappings(pid_t pid) {
  std::vector<Mapping> maps;
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string range, offset, device, inode;
    Mapping m;
    fields >> range >> m.perms >> offset >> device >> inode >> m.path;
    m.begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    m.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    maps.push_back(m);
  }
  return maps;
}

// One flag a page: resident or not (bit 63 of the page's pagemap entry,
// readable for a process of one's own without privilege).
std::vector<bool> Resident(pid_t pid, const Mapping& m) {
  const long page = sysconf(_SC_PAGESIZE);
  std::vector<bool> resident;
  const int fd = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return resident;
  for (std::uintptr_t at = m.begin; at < m.end; at += page) {
    std::uint64_t entry = 0;
    if (pread(fd, &entry, sizeof entry, static_cast<off_t>(at / page * sizeof entry)) != sizeof entry) break;
    resident.push_back(entry >> 63);
  }
  close(fd);
  return resident;
}

std::string Pattern(const std::vector<bool>& pages) {
  std::string text;
  for (bool p : pages) text += p ? '#' : '.';
  return text;
}

TEST(IdleStaticPages, TheWrittenStaticDataHasNoUnwrittenPageInside) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' build links the C library shared";
#endif
  TempDir node, logs;
  testing_support::WriteNode(node, testing_support::Com1DoorSys());
  DoorProcess door;
  ASSERT_TRUE(door.Ready()) << "no pty";
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  ASSERT_TRUE(door.WaitForText("to Continue")) << logs.Read("stderr");
  door.Drain(0.2);  // the idle wait reached

  // .bss is the anonymous mapping just after the program's writable one.
  const std::vector<Mapping> maps = Mappings(door.Pid());
  for (const Mapping& m : maps) {
    if (m.path.find("libc.so") != std::string::npos) GTEST_SKIP() << "a door linked shared: the C library's .bss is its own";
  }
  const Mapping* bss = nullptr;
  for (size_t i = 0; i + 1 < maps.size(); ++i) {
    if (maps[i].perms == "rw-p" && maps[i].path.find("trakka") != std::string::npos &&
        maps[i + 1].path.empty() && maps[i + 1].begin == maps[i].end) {
      bss = &maps[i + 1];
      break;
    }
  }
  ASSERT_NE(bss, nullptr) << "no .bss mapping after the program's data";
  const std::vector<bool> pages = Resident(door.Pid(), *bss);
  ASSERT_FALSE(pages.empty());
  size_t last = pages.size();
  while (last > 0 && !pages[last - 1]) --last;
  for (size_t i = 0; i < last; ++i) {
    EXPECT_TRUE(pages[i]) << "page " << i << " of .bss is never written but lies between written ones: "
                          << Pattern(pages);
  }
}

}  // namespace
