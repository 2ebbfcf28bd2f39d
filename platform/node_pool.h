// The door server's node numbers: a visit takes the lowest number of its
// range that no other visit holds, by an open-file-description lock on
// `jambix-node<N>.lock` in the door's folder. The lock lives as long as the
// descriptor, so a visit killed outright frees its node with its process;
// the files stay behind (removing one would let two holders in). Taking a
// node never waits.
#pragma once

#include <cstdint>

namespace platform {

class NodeLease {
 public:
  NodeLease() = default;
  ~NodeLease();
  NodeLease(const NodeLease&) = delete;
  NodeLease& operator=(const NodeLease&) = delete;

  // The lowest free node of first..last in the current folder; false when
  // every one is held (or none could be locked). A lease already held is
  // given up first.
  bool Take(int16_t first, int16_t last);
  int16_t Node() const { return node_; }
  void Release();

 private:
  int fd_ = -1;
  int16_t node_ = 0;
};

}  // namespace platform
