#include "cfggen/existing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cfggen/help_texts.h"
#include "cfggen/question.h"
#include "common/config_format.h"
#include "common/file_owners.h"
#include "common/safe_file.h"
#include "common/text_format.h"

namespace chronex::cfggen {

namespace {

// The user's choice: 'C' continue and overwrite, 'S' stop, 'R' rename.
char ask_what_to_do(Generator& generator) {
  const Question question{
      {format("\n\n\n A configuration file named %s already exists.", kConfigFileName),
       "\n If you want to", "\n Continue and overwite the file, answer C <return>",
       "\n Stop and think about it,        answer S <return>",
       "\n Rename old file and continue,   answer R <return>", "\n ans= "},
      kHelpExistingFile,
      "\n I don't understand %c"};
  char choice = 0;
  ask(generator, question, [&](char c) {
    choice = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return choice == 'C' || choice == 'S' || choice == 'R' ? Outcome::kSettled : Outcome::kRefused;
  });
  return choice;
}

// Whether the name config.old is free; otherwise why not (EEXIST when a
// file has it): an older saved file is never replaced (the rename itself
// comes once the new file is complete, and checks again).
Status old_name_free() {
  struct stat old;
  const int error = lstat(kOldConfigFileName, &old) == 0 ? EEXIST : errno;
  if (error == ENOENT) return ok_status();
  return Failure{std::strerror(error), error};
}

[[noreturn]] void stop(Generator& generator, const char* message) {
  print(generator, "%s", message);
  end_generator(1);
}

// Opens an existing chronex.cfg only to learn that it is there; none when it
// cannot be opened. Without O_NONBLOCK a chronex.cfg that is a FIFO would
// hold the open until some other process wrote to it, before the first
// question.
UniqueFile open_existing() {
  Result<OpenedFile> opened = open_without_blocking(kConfigFileName, O_RDONLY);
  if (!opened.ok()) return nullptr;
  Result<UniqueFile> file = stream_on(std::move(opened->fd), "r");
  return file.ok() ? std::move(file).value() : nullptr;
}

}  // namespace

void settle_existing_file(Generator& generator) {
  UniqueFile existing = open_existing();
  if (!existing) {
    return;
  }
  const char choice = ask_what_to_do(generator);
  const bool closed = close_file(existing).ok();
  if (choice == 'S') {
    end_generator(1);
  }
  if (choice == 'C' && !closed) {
    stop(generator, "\n file close failed.\n\n");
  }
  if (choice == 'R' && !closed) {
    stop(generator, "\n close before rename failed.\n\n");
  }
  const Status old_free = choice == 'R' ? old_name_free() : ok_status();
  if (!old_free.ok()) {
    print(generator, "\n attempt to rename failed\n\n");
    reason(generator, "cannot rename %s to %s: %s", kConfigFileName, kOldConfigFileName,
           old_free.failure().why.c_str());
    end_generator(1);
  }
  generator.keep_old = choice == 'R';
}

}  // namespace chronex::cfggen
