/*
 * Puts questions 2a to 5 to the user and stores the accepted answers in generator.answers. Each
 * question pairs its texts with a callback and hands both to ask(), which repeats the prompt until
 * the callback reports kSettled. The callbacks write to the answers only when they settle, so a
 * refused character leaves the earlier value in place. The numeric time offset is a sub-dialogue
 * that reads a second line. The two functions at the end fix the order of the questions.
 */
#include "cfggen/option_questions.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "cfggen/answer_input.h"
#include "cfggen/help_texts.h"
#include "cfggen/question.h"
#include "common/config_format.h"

namespace chronex::cfggen {

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, and a plain char can be negative.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Settles `question` with the yes or the no letter of `option` in either
// case, stored in the case typed.
void ask_letter(Generator& generator, const Question& question, const OptionColumn& option,
                char* stored) {
  ask(generator, question, [&](char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the lowered copy is compared, so the option's letters must be lower case; H for the
    // speed matches h but is stored as H.
    if (lower != option.yes && lower != option.no) {
      return Outcome::kRefused;
    }
    *stored = c;
    return Outcome::kSettled;
  });
}

// Settles `question` with Y or N in either case: `yes` or `no`.
template <typename T>
void ask_yes_no(Generator& generator, const Question& question, T yes, T no, T* stored) {
  // T is deduced from yes, no and stored alike, so all three must agree in type: a char for 2f, an
  // int for 4 and 5.
  ask(generator, question, [&](char c) {
    switch (upper(c)) {
      case 'Y':
        *stored = yes;
        return Outcome::kSettled;
      case 'N':
        *stored = no;
        return Outcome::kSettled;
      default:
        return Outcome::kRefused;
    }
  });
}

void ask_serial_port(Generator& generator) {
  // The refusal must contain %c, because print_refusal cuts the text there to insert the
  // character.
  const Question question{{"\n\n2a. Which Serial Port will be used? \n    Enter:",
                           "\n 1 <return> for COM1 or \n 2 <return> for COM2", "\n ans ="},
                          kHelpSerialPort,
                          "\n I don't understand %c"};
  ask(generator, question, [&](char c) {
    if (c != '1' && c != '2') {
      return Outcome::kRefused;
    }
    generator.answers.port = c - '0';
    return Outcome::kSettled;
  });
}

void ask_modem_responses(Generator& generator) {
  const Question question{{"\n2b. Specify Modem Responses to Commands, Enter",
                           "\n E if modem echoes commands\n B if it does not", "\n ans ="},
                          kHelpModemResponses,
                          "\n I don't understand %c"};
  ask(generator, question, [&](char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != kEchoColumn.yes && lower != kEchoColumn.no) {
      return Outcome::kRefused;
    }
    // Stored in lower case, unlike the letters that ask_letter keeps as typed: E becomes e.
    generator.answers.echo = lower;
    return Outcome::kSettled;
  });
}

void ask_speed(Generator& generator) {
  const Question question{{"\n\n2c. Specify Transmission Speed and protocol", "\n\n    Enter",
                           "\n\n    h <return> for 1200 bits/s, 212A Modem",
                           "  \n    l <return> for  300 bits/s, 103  Modem", "  \n ans= "},
                          kHelpSpeed,
                          "\n I don't understand %c"};
  ask_letter(generator, question, kSpeedColumn, &generator.answers.speed);
}

void ask_pulse(Generator& generator) {
  const Question question{
      {"\n\n2d. Pulse Line-Printer Port Each Second?", "\n\n    Enter",
       "\n\n    y <return> for yes", "  \n    n <return> for no", "\n\n    ans= "},
      kHelpPulse,
      "\n I don't understand %c"};
  ask_letter(generator, question, kPulseColumn, &generator.answers.pulse);
}

void ask_set_clocks(Generator& generator) {
  const Question question{{"\n\n2e. Set computer clocks to received time?", "  \n     Enter",
                           "  \n     s <return> for set enable",
                           "  \n     d <return> for set disable", "  \n     ans= "},
                          kHelpSetClocks,
                          "\nI don't understand %c"};
  ask_letter(generator, question, kSetColumn, &generator.answers.set);
}

void ask_difference_file(Generator& generator) {
  const Question question{
      {"\n\n2f. Write Time Differences to file CHRONEX.DIF ?", "  \n    Enter",
       "  \n    y <return> for yes", "  \n    n <return> for no", "\n\n    ans= "},
      kHelpDifferenceFile,
      "\nI don't understand %c"};
  // The user types y or n, but the column has its own letters, so Y is stored as kFileColumn.yes.
  ask_yes_no(generator, question, kFileColumn.yes, kFileColumn.no, &generator.answers.file);
}

// 3 "n": the offset in hours on the next line: an optional sign and digits
// for a whole number of hours within what the client reads, -24 to +24.
// Three characters are kept; a longer answer (leading zeros) is kept as its
// sign and value, so what is written is what was meant. An empty offset is
// refused like a wrong one: it would give an empty line 3.
Outcome read_time_offset(Generator& generator) {
  // Drops what followed the n on its line, so that the offset is read from the next line.
  discard_rest_of_line(generator);
  print(generator, "\n local time - Universal time in hours=");
  const std::string offset = read_answer_line(generator);
  // A sign counts only when exactly one leads: -5 gives 1 and 5 gives 0. For +-5 or a lone + the
  // length stays 0, and the digit test below then meets the sign and refuses the answer.
  const size_t sign_length = offset.find_first_not_of("+-") == 1 ? 1 : 0;
  if (offset.size() == sign_length ||
      offset.find_first_not_of("0123456789", sign_length) != std::string::npos) {
    print(generator, "\n response must be a numerical value");
    // ask() prints no refusal for this outcome and repeats question 3 from its prompt, so the user
    // must type n again to reach the offset.
    return Outcome::kAskAgain;
  }
  const std::string magnitude = offset.substr(sign_length);
  // Skips leading zeros but keeps the last digit: 005 gives 2, and 000, where the search finds
  // nothing, also gives 2 and leaves 0.
  const size_t first = std::min(magnitude.find_first_not_of('0'), magnitude.size() - 1);
  // The length is tested first, so stoi sees at most two digits and cannot overflow: 100 fails on
  // length, 25 on value.
  if (magnitude.size() - first > 2 || std::stoi(magnitude.substr(first)) > kMaxUtcOffsetHours) {
    print(generator, "\n offset must be within -%d and +%d hours", kMaxUtcOffsetHours,
          kMaxUtcOffsetHours);
    return Outcome::kAskAgain;
  }
  // A typed -05 fits in three characters and stays as it is, while -0005 becomes -5. After the
  // range test, a sign and two digits are the longest result.
  generator.answers.time_zone =
      offset.size() <= 3 ? offset : offset.substr(0, sign_length) + magnitude.substr(first);
  return Outcome::kSettled;
}

void ask_time_zone(Generator& generator) {
  const Question question{
      {"\n3. Specify time zone for conversion to local time:",
       "\n e <return> for U. S. Eastern Time", "\n c <return> for U. S. Central Time",
       "\n m <return> for U. S. Mountain Time", "\n p <return> for U. S. Pacific Time",
       "\n z <return> for Universal (Greenwich) Time",
       "\n n <return> to enter time offset numerically", "\n ans= "},
      kHelpTimeZone,
      "\n I don't understand %c"};
  ask(generator, question, [&](char c) {
    // N is handled before the zone lookup because it starts the offset dialogue, which stores
    // time_zone itself.
    if (upper(c) == 'N') {
      return read_time_offset(generator);
    }
    if (zone_of_letter(static_cast<unsigned char>(c)) == nullptr) {
      return Outcome::kRefused;
    }
    generator.answers.time_zone = std::string(1, c);
    return Outcome::kSettled;
  });
}

void ask_daylight_saving(Generator& generator) {
  const Question question{{"\n\n4. Test for Daylight Savings Time? \n    Enter",
                           "  \n   y <return> for yes", "  \n   n <return> for no ", "\n   ans = "},
                          kHelpDaylightSaving,
                          "\n I don't understand %c"};
  ask_yes_no(generator, question, 1, 0, &generator.answers.daylight_saving);
}

void ask_cmos_clock(Generator& generator) {
  const Question question{
      {"\n\n5.  Do you have a CMOS battery clock ?\n   Enter\n", "  \n    y <return> for yes",
       "  \n    n <return> for no", "  \n   ans= "},
      kHelpCmosClock,
      "\n I don't understand %c"};
  ask_yes_no(generator, question, 1, 0, &generator.answers.cmos);
}

}  // namespace

// Piped input must give its answers in this same order.
void ask_line_options(Generator& generator) {
  ask_serial_port(generator);
  ask_modem_responses(generator);
  ask_speed(generator);
  ask_pulse(generator);
  ask_set_clocks(generator);
  ask_difference_file(generator);
}

void ask_time_questions(Generator& generator) {
  ask_time_zone(generator);
  ask_daylight_saving(generator);
  ask_cmos_clock(generator);
}

}  // namespace chronex::cfggen
