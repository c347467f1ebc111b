// What every fuzz target shares: a scratch folder as the working directory
// (chronex and chroncfg keep their files in the current directory), a reader
// that turns the fuzzer's bytes into choices, and the checks of properties
// that must hold whatever the input.
#ifndef CHRONEX_FUZZ_FUZZ_SUPPORT_H_
#define CHRONEX_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace chronex::fuzz {

// Every target runs each input in a scratch folder of its own (chronex and
// chroncfg use the current directory), and only there: libFuzzer reads its
// corpus, writes its findings and starts itself again (to merge) relative to
// the folder it was started in. A finding is written while the input runs,
// so it goes to the starting folder unless a prefix was given; and corpus
// paths are made absolute too, so nothing depends on where the input runs.
inline std::string& scratch_folder() {
  static std::string folder;
  return folder;
}
inline std::string& start_folder() {
  static std::string folder;
  return folder;
}

// Call from LLVMFuzzerInitialize (which may not change argv[0]).
inline void prepare_scratch_folder(int* argc, char*** argv) {
  static std::vector<std::string> args;
  const std::filesystem::path start = std::filesystem::current_path();
  bool has_prefix = false;
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    const size_t eq = arg.find('=');
    if (arg[0] != '-') {
      arg = std::filesystem::absolute(arg).string();
    } else if (arg.rfind("-artifact_prefix=", 0) == 0 ||
               arg.rfind("-exact_artifact_path=", 0) == 0) {
      has_prefix = has_prefix || arg.rfind("-artifact_prefix=", 0) == 0;
      const std::string path = arg.substr(eq + 1);
      // A prefix ending in "/" names a folder and must keep its slash.
      if (!path.empty() && path[0] != '/') arg = arg.substr(0, eq + 1) + (start / path).string();
    }
    args.push_back(arg);
  }
  if (!has_prefix) args.push_back("-artifact_prefix=" + start.string() + "/");
  static std::vector<char*> pointers;
  pointers.push_back((*argv)[0]);
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(pointers.size() - 1);
  *argv = pointers.data();

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/chronex_fuzz_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  scratch_folder() = pattern;
  start_folder() = start.string();
  std::atexit([] { std::filesystem::remove_all(scratch_folder()); });
}

// While it lives, the current directory is the scratch folder, emptied
// first, so no input sees another's files.
class InScratchFolder {
 public:
  InScratchFolder() {
    if (chdir(scratch_folder().c_str()) != 0) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
      std::filesystem::remove_all(entry.path());
    }
  }
  ~InScratchFolder() {
    if (chdir(start_folder().c_str()) != 0) std::abort();
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;
};

inline void write_file(const char* name, std::string_view bytes) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The fuzzer's bytes, taken from the front as small choices; what is left
// is the target's free-form input. Past the end every choice is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A value from `low` to `high`, both included.
  int in_range(int low, int high) { return low + byte() % (high - low + 1); }
  bool flag() { return (byte() & 1) != 0; }
  // The next `n` bytes (fewer at the end).
  std::string_view take(size_t n) {
    n = std::min(n, size_ - pos_);
    std::string_view taken(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return taken;
  }
  std::string_view rest() { return take(size_ - pos_); }
  bool empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Stops the fuzzer with the reason; libFuzzer saves the input as a crash.
[[noreturn]] inline void violated(const char* property, std::string_view detail) {
  std::fprintf(stderr, "property violated: %s\n%.*s\n", property, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// Nothing but printable characters, CR, LF and TAB may reach the console: a
// control character there would drive the user's terminal.
inline void check_console_safe(std::string_view output) {
  for (const char ch : output) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r' || c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) continue;
    violated("only printable characters, CR, LF and TAB on the console", output);
  }
}

// The exit statuses chronex may end with on the simulated PC.
inline void check_chronex_status(int status) {
  if (status < 0 || status > 8) violated("a known exit status", std::to_string(status));
}

// Every run ends with its summary, the last line of standard error.
inline void check_summary(const std::string& errors) {
  const size_t last = errors.size() < 2 ? std::string::npos : errors.rfind('\n', errors.size() - 2);
  const std::string summary = errors.substr(last == std::string::npos ? 0 : last + 1);
  const bool known = summary.rfind("chronex: call ", 0) == 0 ||
                     summary.rfind("chronex: no call: ", 0) == 0 ||
                     summary.rfind("chronex: no connection: ", 0) == 0;
  if (!known || summary.back() != '\n') violated("a run ends with its summary", errors);
}

}  // namespace chronex::fuzz

#endif  // CHRONEX_FUZZ_FUZZ_SUPPORT_H_
