#include "cfggen/dial_questions.h"

#include <cctype>
#include <string>

#include "cfggen/answer_input.h"
#include "cfggen/help_texts.h"
#include "cfggen/question.h"
#include "common/config_format.h"
#include "common/service.h"

namespace chronex::cfggen {

namespace {

// The service's number as it follows the access parts: " 555 0142".
std::string number_part() {
  const std::string number = service_number;
  return " " + number.substr(0, 3) + " " + number.substr(3);
}

void print_too_long(Generator& generator) {
  print(generator, "\n Too long: the telephone number may have at most 25 characters.");
}

// A control character typed into the dial text would reach the modem as a
// command character, and a zero byte would cut line 1 short, the number with
// it: such an answer is refused. So are the eight-bit controls 0x80 to 0x9F
// (0x9B is a terminal's CSI), which reach the modem as well.
bool refuse_control_characters(Generator& generator, const std::string& typed) {
  for (const char c : typed) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      print(generator, "\n Control characters are not allowed in the telephone number.");
      return true;
    }
  }
  return false;
}

// 1a. Returns true for tone or pulse dialing, where 1b to 1d follow.
bool ask_dialing_mode(Generator& generator) {
  const Question question{
      {"\n1a.  Dialing Mode.  Please enter:", "\n       T <return> for tone (push-button) dialing",
       "\n       P <return> for pulse (rotary) dialing", "\n       M <return> for manual dialing",
       "\n   ans= "},
      kHelpDialingMode,
      "\n I don't understand %c"};
  std::string& dial_text = generator.answers.dial_text;
  ask(generator, question, [&](char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'T':
        dial_text = "T";
        return Outcome::kSettled;
      case 'P':
        dial_text = "P";
        return Outcome::kSettled;
      case 'M':
        dial_text = "Manual Dialing";
        return Outcome::kSettled;
      default:
        return Outcome::kRefused;
    }
  });
  return dial_text != "Manual Dialing";
}

// 1b. A digit dialled for an outside line, then the modem's two-second pause.
void ask_outside_line(Generator& generator) {
  const Question question{{"\n\n1b. Outside Line Access ?", "\n  n <return> if not required",
                           "\n  otherwise enter digit <return>.", "\n  ans = "},
                          kHelpOutsideLine,
                          "\nI don't understand %c"};
  std::string& dial_text = generator.answers.dial_text;
  ask(generator, question, [&](char c) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      dial_text += std::string(1, c) + ", ";
    } else if (c == 'n' || c == 'N') {
      dial_text += " ";
    } else {
      return Outcome::kRefused;
    }
    return Outcome::kSettled;
  });
}

// 1c "o": the access digits as the user types them on the next line.
Outcome read_other_access(Generator& generator) {
  discard_rest_of_line(generator);
  print(generator, "\n Enter Long Distance Access, end with <return>");
  print(generator, "\n ans=");
  const std::string access = read_answer_line(generator);
  if (refuse_control_characters(generator, access)) return Outcome::kAskAgain;
  std::string& dial_text = generator.answers.dial_text;
  if (dial_text.size() + access.size() + number_part().size() > kMaxDialTextLength) {
    print_too_long(generator);
    return Outcome::kAskAgain;
  }
  dial_text += access;
  return Outcome::kSettled;
}

// 1c. Whatever long distance needs before the number, then the number.
void ask_long_distance(Generator& generator) {
  const std::string area = service_area_code;
  const Question question{{"\n\n1c. Long Distance Access, Enter", "\n   n <return> if not required",
                           "\n   1 <return> if only 1 is required",
                           "\n   2 <return> if only " + area + " area code required",
                           "\n   3 <return> if 1 and " + area + " both required",
                           "\n   o <return> if some other access required", "\n  ans =  "},
                          kHelpLongDistance,
                          "\n I don't understand %c"};
  std::string& dial_text = generator.answers.dial_text;
  ask(generator, question, [&](char c) {
    switch (c) {
      case 'n':
      case 'N':
        break;
      case '1':
        dial_text += "1";
        break;
      case '2':
        dial_text += area;
        break;
      case '3':
        dial_text += "1" + area;
        break;
      case 'o':
      case 'O':
        return read_other_access(generator);
      default:
        return Outcome::kRefused;
    }
    return Outcome::kSettled;
  });
  dial_text += number_part();
}

// 1d. Codes dialled after the number, read as a whole line: only a "?" in
// its first place asks for help.
void ask_accounting_codes(Generator& generator) {
  const std::vector<std::string> prompt{
      "\n\n1d. If Accounting codes are necessary after the", " telephone number, Enter \n",
      "\n      <return> if not needed", "\n      or codes <return>", "\n ans = "};
  std::string& dial_text = generator.answers.dial_text;
  for (;;) {
    print_lines(generator, prompt);
    const std::string codes = read_answer_line(generator);
    if (codes.empty()) {
      return;
    }
    if (codes[0] == '?') {
      print_lines(generator, kHelpAccountingCodes);
    } else if (refuse_control_characters(generator, codes)) {
      continue;
    } else if (dial_text.size() + 1 + codes.size() > kMaxDialTextLength) {
      print_too_long(generator);
    } else {
      dial_text += "," + codes;
      return;
    }
  }
}

}  // namespace

void ask_dial_text(Generator& generator) {
  if (ask_dialing_mode(generator)) {
    ask_outside_line(generator);
    ask_long_distance(generator);
    ask_accounting_codes(generator);
  }
}

}  // namespace chronex::cfggen
