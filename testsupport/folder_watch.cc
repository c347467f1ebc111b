/*
 * Blocks on an inotify descriptor until the kernel reports an event for a given name. Events queue
 * from the constructor on, so the watch must exist before the action it is to see; wait_until
 * repeats wait_for around a condition of the caller's.
 */
#include "testsupport/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

namespace chronex {

FolderWatch::FolderWatch(const std::string& folder, uint32_t events)
    : fd_(inotify_init1(IN_CLOEXEC)) {
  inotify_add_watch(fd_, folder.c_str(), events);
}

FolderWatch::~FolderWatch() { close(fd_); }

bool FolderWatch::wait_for(const std::string& name, int bound_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    // The sign is checked first because poll takes a negative timeout as no limit at all.
    if (left.count() < 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      // Records vary in length: a 16-byte header, then `len` bytes of padded name, so 32 in all
      // for a `len` of 16.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool FolderWatch::wait_until(const std::string& name, const std::function<bool()>& holds,
                             int bound_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  // Tested before the first wait, so a condition that already holds needs no event.
  while (!holds()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!wait_for(name, static_cast<int>(left.count()))) return false;
  }
  return true;
}

}  // namespace chronex
