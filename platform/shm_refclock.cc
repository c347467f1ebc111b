/*
 * Hands clock samples to a time daemon through a System V shared-memory record. The first send()
 * attaches to the segment and keeps the mapping for later samples; if attaching fails, send()
 * returns that failure and the next sample tries again. The order of the stores in send() is part
 * of the protocol with the reader.
 */
#include "platform/shm_refclock.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/time_units.h"

namespace chronex {
namespace {

void barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace

void ShmRefclock::warn_if_open_to_others(const shmid_ds& status) {
  const uid_t owner = status.shm_perm.uid;
  // The mask drops the kernel's own flag bits, so the mode fits the four octal digits printed
  // below.
  const unsigned mode = status.shm_perm.mode & 0777;
  if (reasons_ == nullptr || ((mode & 0002) == 0 && (owner == geteuid() || owner == 0))) return;
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode);
  reasons_->report("shm:" + std::to_string(unit_) + ": the segment belongs to user " +
                       std::to_string(owner) + " and has mode " + octal +
                       ": others than chronex can feed the time daemon through it",
                   Severity::kWarning);
}

ShmRefclock::~ShmRefclock() {
  // This only detaches: the segment stays for the daemon and for a later run.
  if (shared_ != nullptr) shmdt(const_cast<ShmTime*>(shared_));
}

Status ShmRefclock::attach() {
  const std::string name = "shm:" + std::to_string(unit_);
  const key_t key = kShmKeyBase + unit_;
  // Size 0 finds a segment of whatever size, so a wrong one reaches the size check below instead
  // of failing here.
  int id = shmget(key, 0, 0);
  if (id < 0 && errno == ENOENT) {
    id = shmget(key, sizeof(ShmTime), IPC_CREAT | IPC_EXCL | 0600);
    // Someone else made it in the meantime: take theirs, if it fits.
    if (id < 0 && errno == EEXIST) id = shmget(key, 0, 0);
  }
  shmid_ds status{};
  if (id < 0 || shmctl(id, IPC_STAT, &status) != 0) {
    const int error = errno;
    return Failure{name + ": " + std::strerror(error), error};
  }
  if (status.shm_segsz != sizeof(ShmTime)) {
    return Failure{name + ": the segment is " + std::to_string(status.shm_segsz) +
                   " bytes, not the " + std::to_string(sizeof(ShmTime)) + " of a clock's record"};
  }
  warn_if_open_to_others(status);
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    const int error = errno;
    return Failure{name + ": " + std::strerror(error), error};
  }
  shared_ = static_cast<volatile ShmTime*>(address);
  return ok_status();
}

Status ShmRefclock::send(const ClockSample& sample) {
  if (shared_ == nullptr) {
    Status attached = attach();
    if (!attached.ok()) return attached;
  }
  volatile ShmTime& t = *shared_;
  t.valid = 0;
  barrier();
  // From a count of 6 the record goes to 7 before the fields change and to 8 after, so a copy that
  // spans either step sees two different counts.
  t.count = t.count + 1;
  barrier();
  t.mode = 1;
  t.clock_sec = sample.utc_second;
  t.clock_usec = 0;
  t.clock_nsec = 0;
  // An arrival of 1700000000123456789 ns becomes 1700000000 s, 123456789 ns and 123456 us.
  t.receive_sec = sample.arrival_ns / kNanosPerSecond;
  t.receive_nsec = static_cast<uint32_t>(sample.arrival_ns % kNanosPerSecond);
  t.receive_usec = static_cast<int32_t>(t.receive_nsec / kNanosPerMicro);
  t.leap = 0;
  t.precision = kShmPrecision;
  t.nsamples = 0;
  barrier();
  t.count = t.count + 1;
  barrier();
  t.valid = 1;
  return ok_status();
}

}  // namespace chronex
