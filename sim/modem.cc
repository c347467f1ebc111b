// The modem runs its timers (dial, escape, carrier loss, the service's next
// line) in time order, so a driver may advance it in steps of any size.
#include "sim/modem.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace chronex::sim {
namespace {

constexpr int64_t kDialUs = 8 * kMicrosPerSecond;           // from the dial command to its result
constexpr int64_t kEscapeGuardUs = kMicrosPerSecond;        // silence before and after "+++"
constexpr int64_t kEscapeGapUs = 3 * kMicrosPerSecond / 2;  // most between two "+"s

constexpr std::string_view kOk = "\r\nOK\r\n";
constexpr std::string_view kError = "\r\nERROR\r\n";
constexpr std::string_view kNoCarrier = "\r\nNO CARRIER\r\n";

// The answer to a dial that does not connect.
std::string_view failed_dial_answer(DialResult result) {
  switch (result) {
    case DialResult::kBusy:
      return "\r\nBUSY\r\n";
    case DialResult::kNoCarrier:
      return kNoCarrier;
    case DialResult::kNoDialtone:
      return "\r\nNO DIALTONE\r\n";
    case DialResult::kNoAnswer:
      return "\r\nNO ANSWER\r\n";
    case DialResult::kNone:
      return "";
    default:
      return kError;
  }
}

}  // namespace

Modem::Modem(const SimSetup& setup)
    : setup_(setup),
      service_(setup),
      byte_us_(byte_time_us(1200)),
      error_correction_(setup.error_correction_hold_us > 0),
      line_draw_(setup.line_seed) {
  if (setup.on_line_at_start) {
    connected_ = on_line_ = true;
    service_.connect(0);
    if (setup.carrier_lost_after_lines == 0) carrier_loss_us_ = 0;
  }
}

void Modem::set_bit_rate(int bits_per_second) {
  bits_per_second_ = bits_per_second;
  byte_us_ = byte_time_us(bits_per_second);
  service_.set_bit_rate(bits_per_second);
}

int64_t Modem::next_event_us() const {
  const int64_t line_us = connected_ ? service_.next_line_us() : kNever;
  const int64_t to_service_us = to_service_.empty() ? kNever : to_service_.front().first;
  return std::min(
      {next_output_us(), dial_done_us_, escape_done_us_, carrier_loss_us_, line_us, to_service_us});
}

void Modem::advance_to(int64_t at_us) {
  for (;;) {
    const int64_t line_us = connected_ ? service_.next_line_us() : kNever;
    const int64_t to_service_us = to_service_.empty() ? kNever : to_service_.front().first;
    const int64_t next =
        std::min({dial_done_us_, escape_done_us_, carrier_loss_us_, line_us, to_service_us});
    if (next > at_us) return;
    // A byte that reaches the service as a line is due still shapes it.
    if (next == to_service_us) {
      deliver_to_service(next);
    } else if (next == carrier_loss_us_) {
      lose_carrier(next);
    } else if (next == dial_done_us_) {
      finish_dial(next);
    } else if (next == escape_done_us_) {
      finish_escape(next);
    } else {
      forward_service_line(next);
    }
  }
}

void Modem::receive(uint8_t byte, int64_t at_us) {
  if (dead_) return;
  if (on_line_) {
    receive_on_line(byte, at_us);
  } else if (dial_done_us_ == kNever) {
    receive_command_byte(byte, at_us);
  }
}

int64_t Modem::next_output_us() const { return output_.empty() ? kNever : output_.front().first; }

uint8_t Modem::take_output() {
  const uint8_t byte = output_.front().second;
  output_.pop_front();
  return byte;
}

uint8_t Modem::status() const {
  if (dead_) return 0x00;
  return (setup_.cts ? 0x10 : 0) | (setup_.dsr ? 0x20 : 0) | (connected_ ? 0x80 : 0);
}

void Modem::receive_command_byte(uint8_t byte, int64_t at_us) {
  if (echo_ && !setup_.modem_silent)
    send(std::string_view(reinterpret_cast<char*>(&byte), 1), at_us);
  if (byte != '\r') {
    command_ += static_cast<char>(byte);
    return;
  }
  // Like a real modem, look for the "AT" that starts a command and pass over
  // whatever came before it.
  std::string line;
  line.swap(command_);
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) == 'A' &&
        std::toupper(static_cast<unsigned char>(line[i + 1])) == 'T') {
      commands_.push_back(line.substr(i));
      if (!setup_.modem_silent) execute(commands_.back(), at_us);
      return;
    }
  }
}

// Carries out the commands behind "AT" one after the other; a dial command
// takes the rest of the line and answers later.
void Modem::execute(const std::string& command, int64_t at_us) {
  if (!setup_.refused_text.empty() && command.find(setup_.refused_text) != std::string::npos) {
    send(result("\r\n" + setup_.refusal + "\r\n"), at_us);
    return;
  }
  size_t i = 2;
  auto number = [&] {
    int value = 0;
    while (i < command.size() && std::isdigit(static_cast<unsigned char>(command[i]))) {
      value = value * 10 + (command[i++] - '0');
    }
    return value;
  };
  auto upper = [&] {
    return i < command.size()
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(command[i++])))
               : '\0';
  };
  while (i < command.size()) {
    const char letter = upper();
    switch (letter) {
      case ' ':
        break;
      case 'Z':
        number();
        hang_up();
        factory_settings();
        break;
      case 'E':
        echo_ = number() != 0;
        break;
      case 'V':
        words_ = number() != 0;
        break;
      case 'L':
      case 'M':
      case 'Q':
      case 'X':
        number();
        break;
      case 'S':  // a register: Sn=v, or Sn? to read it
        number();
        if (i < command.size() && (command[i] == '=' || command[i] == '?')) {
          if (command[i++] == '=') number();
        }
        break;
      case '+':  // an extended command runs to a ";" or the end of the line
        i = std::min(command.find(';', i), command.size() - 1) + 1;
        break;
      case 'H':
        number();
        hang_up();
        break;
      case 'D':
        if (dial(at_us)) return;
        send(result(kError), at_us);
        return;
      case '&':
      case '\\':
      case '%': {
        const char name = upper();
        if (set_extended(letter, name, number())) break;
        send(result(kError), at_us);
        return;
      }
      default:
        send(result(kError), at_us);
        return;
    }
  }
  send(result(kOk), at_us);
}

// The settings of the usual modem families. \N0 (normal mode), &Q0
// (asynchronous mode) and &M0 (normal mode) turn error correction off; the
// same with another digit turns it on in a modem that has it. The others
// (&C, &D, &R, &S: what the carrier detect, DTR, RTS and DSR lines do;
// &K: flow control; %C: compression) only need to be understood.
bool Modem::set_extended(char prefix, char letter, int value) {
  const std::string name{prefix, letter};
  if (name == "&F") {
    factory_settings();
  } else if (name == "\\N" || name == "&Q" || name == "&M") {
    error_correction_ = setup_.error_correction_hold_us > 0 && value != 0;
  } else {
    return name == "&C" || name == "&D" || name == "&K" || name == "&R" || name == "&S" ||
           name == "%C";
  }
  return true;
}

void Modem::factory_settings() {
  echo_ = true;
  words_ = true;
  error_correction_ = setup_.error_correction_hold_us > 0;
}

std::string Modem::result(std::string_view words) const {
  if (words_ || words.empty()) return std::string(words);
  static constexpr std::pair<std::string_view, const char*> kNumbers[] = {
      {"OK", "0"},    {"CONNECT", "1"},     {"RING", "2"}, {"NO CARRIER", "3"},
      {"ERROR", "4"}, {"NO DIALTONE", "6"}, {"BUSY", "7"}, {"NO ANSWER", "8"}};
  const std::string_view bare = words.substr(2, words.size() - 4);  // without CR LF around it
  for (const auto& [name, number] : kNumbers) {
    if (bare == name) return std::string(number) + "\r";
  }
  return std::string(words);
}

bool Modem::dial(int64_t at_us) {
  if (connected_) return false;
  dial_done_us_ = at_us + kDialUs;
  return true;
}

void Modem::finish_dial(int64_t at_us) {
  dial_done_us_ = kNever;
  if (setup_.dial_result != DialResult::kConnect) {
    send(result(failed_dial_answer(setup_.dial_result)), at_us);
    return;
  }
  std::vector<std::string> lines = setup_.connect_lines;
  if (lines.empty()) {
    lines.push_back(error_correction_ ? "CONNECT " + std::to_string(bits_per_second_) + "/ARQ"
                                      : "CONNECT");
  }
  for (const std::string& line : lines) send("\r\n" + line + "\r\n", at_us);
  block_closes_us_ = -1;
  connected_ = on_line_ = true;
  lines_forwarded_ = 0;
  service_.connect(output_free_us_);
  if (setup_.carrier_lost_after_lines == 0) carrier_loss_us_ = output_free_us_;
}

void Modem::receive_on_line(uint8_t byte, int64_t at_us) {
  // Any byte after the third "+" spoils the escape.
  escape_done_us_ = kNever;
  if (byte != '+') {
    plus_count_ = 0;
  } else if (plus_count_ > 0 && at_us - last_plus_us_ <= kEscapeGapUs) {
    ++plus_count_;
  } else {
    plus_count_ = at_us - last_byte_us_ >= kEscapeGuardUs ? 1 : 0;
  }
  if (byte == '+') last_plus_us_ = at_us;
  if (plus_count_ == 3) {
    plus_count_ = 0;
    escape_done_us_ = at_us + kEscapeGuardUs;
  }
  last_byte_us_ = at_us;
  const int64_t behind = to_service_.empty() ? at_us : to_service_.back().first;
  to_service_.emplace_back(std::max(behind, at_us + line_delay(setup_.line_delay_back_us)), byte);
  deliver_to_service(at_us);
}

void Modem::deliver_to_service(int64_t at_us) {
  while (!to_service_.empty() && to_service_.front().first <= at_us) {
    service_.receive(to_service_.front().second, to_service_.front().first);
    to_service_.pop_front();
  }
}

int64_t Modem::line_delay(int64_t delay_us) {
  const int64_t jitter = setup_.line_jitter_us;
  if (jitter <= 0) return delay_us;
  return delay_us + static_cast<int64_t>(line_draw_() % static_cast<uint64_t>(jitter + 1));
}

void Modem::finish_escape(int64_t at_us) {
  escape_done_us_ = kNever;
  on_line_ = false;
  send(result(kOk), at_us);
}

// The line drops: the modem reports it and then shows no signal at all.
void Modem::lose_carrier(int64_t at_us) {
  carrier_loss_us_ = kNever;
  hang_up();
  dead_ = true;
  send(kNoCarrier, at_us);
}

// The service's lines reach the computer only while the modem is on line;
// in command mode they are lost, but the service keeps its own time.
void Modem::forward_service_line(int64_t at_us) {
  const ServiceLine line = service_.take_line(at_us);
  if (!on_line_) return;
  const int64_t arrives_us = line.start_us + line_delay(setup_.line_delay_us);
  if (error_correction_) {
    send_held(line.text, arrives_us);
  } else {
    send(line.text, arrives_us);
  }
  if (++lines_forwarded_ == setup_.carrier_lost_after_lines) carrier_loss_us_ = output_free_us_;
}

void Modem::hang_up() {
  connected_ = on_line_ = false;
  escape_done_us_ = kNever;
  carrier_loss_us_ = kNever;
  plus_count_ = 0;
  to_service_.clear();
  service_.disconnect();
}

void Modem::send(std::string_view text, int64_t start_us) {
  int64_t at = std::max(start_us, output_free_us_);
  for (const char c : text) {
    at += byte_us_;
    output_.emplace_back(at, static_cast<uint8_t>(c));
  }
  output_free_us_ = at;
}

// Each byte would have fully arrived a byte time after the one before; it
// goes out with the hold of its block, and never before the byte ahead of
// it has gone.
void Modem::send_held(std::string_view text, int64_t start_us) {
  int64_t arrived = start_us;
  for (const char c : text) {
    arrived += byte_us_;
    if (arrived > block_closes_us_) {
      const int64_t longest = setup_.error_correction_hold_us;
      block_hold_us_ = static_cast<int64_t>(hold_draw_() % static_cast<uint64_t>(longest + 1));
      block_closes_us_ = arrived + block_hold_us_;
    }
    const int64_t at = std::max(arrived + block_hold_us_, output_free_us_ + byte_us_);
    output_.emplace_back(at, static_cast<uint8_t>(c));
    output_free_us_ = at;
  }
}

}  // namespace chronex::sim
