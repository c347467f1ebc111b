#include "cfggen/existing_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "cfggen/help_texts.h"
#include "cfggen/question.h"

namespace chronex::cfggen {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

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

// The name config.old is free: an older saved file is never replaced (the
// rename itself comes once the new file is complete, and checks again).
bool old_name_free() {
  struct stat old;
  return lstat(kOldConfigFileName, &old) != 0 && errno == ENOENT;
}

[[noreturn]] void stop(Generator& generator, const char* message) {
  print(generator, "%s", message);
  end_generator(1);
}

}  // namespace

void settle_existing_file(Generator& generator) {
  File existing(std::fopen(kConfigFileName, "r"), &std::fclose);
  if (!existing) {
    return;
  }
  const char choice = ask_what_to_do(generator);
  const bool closed = std::fclose(existing.release()) == 0;
  if (choice == 'S') {
    end_generator(1);
  }
  if (choice == 'C' && !closed) {
    stop(generator, "\n file close failed.\n\n");
  }
  if (choice == 'R' && !closed) {
    stop(generator, "\n close before rename failed.\n\n");
  }
  if (choice == 'R' && !old_name_free()) {
    stop(generator, "\n attempt to rename failed\n\n");
  }
  generator.keep_old = choice == 'R';
}

}  // namespace chronex::cfggen
