#include "platform/console_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace chronex {

struct ConsoleWriter::Shared {
  struct Chunk {
    int fd;
    std::string text;
  };

  int output_fd;
  int error_fd;
  Reasons::LineMaker note_line;
  size_t limit;
  bool output_is_terminal;
  bool output_is_journal;
  bool error_is_journal;
  // The journal's stream: both outputs when both are the journal (systemd
  // then gives them one stream, and JOURNAL_STREAM can name only one).
  // Used by the writer thread alone, in the order the bytes are written.
  JournalStream journal;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Chunk> queue;
  size_t queued = 0;     // bytes in `queue`
  bool writing = false;  // the thread holds a chunk outside the queue
  size_t dropped = 0;    // bytes dropped since the console last took output
  bool finished = false;
  bool output_gone = false;  // EPIPE: nobody reads standard output any more
  bool error_gone = false;
  char last_output = '\n';  // the last byte queued for standard output

  void add(int fd, std::string_view text);
  std::string error_text(Severity severity, std::string_view text) const {
    return error_is_journal ? journal_lines(severity, text) : std::string(text);
  }
  void run();
  std::string as_written(const Chunk& chunk);
  bool write_all(int fd, const std::string& text);
};

void ConsoleWriter::Shared::add(int fd, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex);
  if (finished || text.empty()) return;
  if ((fd == output_fd && output_gone) || (fd == error_fd && error_gone)) return;
  if (queued + text.size() > limit) {
    dropped += text.size();
    return;
  }
  if (fd == output_fd) last_output = text.back();
  if (!queue.empty() && queue.back().fd == fd) {
    queue.back().text += text;
  } else {
    queue.push_back({fd, std::string(text)});
  }
  queued += text.size();
  changed.notify_all();
}

// Blocks as long as the reader does; a non-blocking descriptor (a terminal
// someone else made so) is waited for instead of spun on.
bool ConsoleWriter::Shared::write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;  // EPIPE or another lasting fault: this stream is gone
    }
  }
  return true;
}

std::string ConsoleWriter::Shared::as_written(const Chunk& chunk) {
  if (chunk.fd == output_fd) return output_is_journal ? journal.output(chunk.text) : chunk.text;
  return error_is_journal ? journal.error(chunk.text) : chunk.text;
}

void ConsoleWriter::Shared::run() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return !queue.empty() || finished; });
    if (queue.empty()) return;
    Chunk chunk = std::move(queue.front());
    queue.pop_front();
    writing = true;
    lock.unlock();
    const bool written = write_all(chunk.fd, as_written(chunk));
    lock.lock();
    writing = false;
    queued -= chunk.text.size();
    if (!written) (chunk.fd == output_fd ? output_gone : error_gone) = true;
    // The console took output again: say what was lost meanwhile.
    if (written && dropped > 0 && !error_gone) {
      const std::string note = error_text(
          Severity::kWarning, note_line(std::to_string(dropped) +
                                        " bytes of output dropped while the console took none"));
      dropped = 0;
      if (!note.empty()) {
        queue.push_front({error_fd, note});
        queued += note.size();
      }
    }
    changed.notify_all();
  }
}

ConsoleWriter::ConsoleWriter(int output_fd, int error_fd, Reasons::LineMaker note_line,
                             size_t limit)
    : shared_(std::make_shared<Shared>()) {
  shared_->output_fd = output_fd;
  shared_->error_fd = error_fd;
  shared_->note_line = std::move(note_line);
  shared_->limit = limit;
  shared_->output_is_terminal = isatty(output_fd) == 1;
  const char* journal_stream = std::getenv("JOURNAL_STREAM");
  shared_->output_is_journal = is_journal_stream(output_fd, journal_stream);
  shared_->error_is_journal = is_journal_stream(error_fd, journal_stream);
  // The thread keeps the shared state alive: if the console never drains
  // it may still be blocked in a write when the program ends.
  std::thread([shared = shared_] { shared->run(); }).detach();
}

ConsoleWriter::~ConsoleWriter() { finish(); }

void ConsoleWriter::write_output(std::string_view text) { shared_->add(shared_->output_fd, text); }
void ConsoleWriter::write_error(Severity severity, std::string_view text) {
  shared_->add(shared_->error_fd, shared_->error_text(severity, text));
}

std::string ConsoleWriter::error_line(Severity severity, std::string_view text) const {
  return shared_->error_text(severity, text);
}

void ConsoleWriter::finish(int64_t limit_us) {
  Shared& s = *shared_;
  bool terminal_line_end = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.finished) return;
    terminal_line_end = s.output_is_terminal && s.last_output != '\n';
  }
  if (terminal_line_end) write_output("\n");
  std::unique_lock<std::mutex> lock(s.mutex);
  s.finished = true;
  s.changed.notify_all();
  s.changed.wait_for(lock, std::chrono::microseconds(limit_us),
                     [&s] { return s.queue.empty() && !s.writing; });
}

}  // namespace chronex
